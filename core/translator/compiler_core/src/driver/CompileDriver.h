#pragma once

class GeTracerScope;

// The back end's entry point, stored after a successful setup; the compile step
// calls it when the front end reported no errors.
extern void (*BackEndHook)();

// The "Parser" phase scope, opened by the driver and closed by the compile step
// just before it calls the back end.
extern GeTracerScope* ParserScope;
