#pragma once

#include "parser/PaMainInternal.h"
#include "setup/SuSetup.h"

#include <memory>

class GeTracerScope;

// A reporter run after the compile driver has returned, when the stack that
// failed has been unwound.
using DeferredReporter = void (*)();

// The runner: turns every way a run can end into the process exit code.
int TopLevelRun(int argc, char** argv, SuTargetSetupFactory targetFactory);

int CompileDriver(int argc, char** argv, SuTargetSetupFactory targetFactory,
                  DeferredReporter* deferred);

// Makes every failed allocation throw MsConsole::BadAlloc.
void InstallNewHandler();
void ThrowBadAlloc();

void DeferredOutOfMemoryReport();
void DeferredUnexpectedExceptionReport();

// Callbacks run once, in registration order, after a compilation that ended
// with exit code 0. The list owns the handles until the process ends.
void RegisterEndOfCompileHandle(std::unique_ptr<PaMainInternal::Handle> handle);
void RunEndOfCompileHandles();
