#pragma once

#include "setup/SuSetup.h"

#include <list>
#include <string>

class GoInput;
class PaSetupAll;

// The parser subsystem's part of the setup chain: declares the parser's
// options, reads them back and hands them and the target's description to
// the front end.
class PaSubSystem : public SuSubSystem {
public:
    void Setup(SuSetup& setup, SuContinuation& next) override;
};

SuSubSystem* PaSubSystemFactory();

// The source file to open for a name: the name when such a file exists,
// else, for a name without extension, the name with ".c" when that exists.
std::string PaCompleteSourceName(const std::string& name);
// The completed names of the setup's source file and further source files,
// in order; empty without a source file.
std::list<std::string> PaCompleteSourceNames(SuSetup& setup);

// The -D definitions of "--wesk_config": the header name and the file name
// as string literals.
std::list<std::string> PaWeskConfigMacros(const std::string& path);

// The parser settings of the run (null before the setup).
PaSetupAll* PaSettings();
// The optimizer's input, recorded for the back-end entry.
extern GoInput* PaOptimizerInput;

// The two hooks of a unit's start: the target description for the primary
// unit, the language set-up for every unit.
void PaInstallTargetDescription();
void PaRunDeferredLanguageSetup();
