#pragma once

#include <string>

// The source file named on the command line, recorded by the parser subsystem.
extern std::string PaSourceFileName;

// Runs the front end over the source file, then the back end when there were
// no errors. A fatal message or the error limit throws MsConsoleException.
int CompileStep();

// The back end's entry: converts the module's IL and hands it on.
void BackEndEntry();
