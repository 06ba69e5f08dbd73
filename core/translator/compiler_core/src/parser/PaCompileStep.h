#pragma once

#include <string>

class GeTracerScope;

// The source file named on the command line, recorded by the parser subsystem.
extern std::string PaSourceFileName;

// The back-end entry, stored by the compile driver before the compile step
// runs; only PaStartBackEnd calls it.
extern void (*PaBackEndCallback)();

// The "Parser" phase scope, opened by the compile driver and closed by
// PaStartBackEnd just before the back end runs.
extern GeTracerScope* PaParserScope;

// Runs the front end over the source files, then, unless only preprocessing
// was asked for, the back end (also after errors: the back-end entry then
// converts nothing). Always 0. A fatal message or the error limit throws
// MsConsoleException through it.
int PaCompile();

// Closes the "Parser" scope and calls the back-end entry.
void PaStartBackEnd();
