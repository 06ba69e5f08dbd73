#pragma once

#include <exception>
#include <memory>
#include <string>

class ClParser;
class ClLine;
class PaSetupAll;
class GoSetupAccessor;
class BeSettings;
class OgSetupAccessor;
class GoMain;
class BeInput;
class OgOutput;
class SuSetup;
class SuTargetSetup;
class SuContinuation;

// One subsystem's part of the setup chain: declares its options, runs the rest
// of the chain (which parses the command line), then reads its values.
class SuSubSystem {
public:
    virtual void Setup(SuSetup& setup, SuContinuation& next) = 0;
    virtual ~SuSubSystem() = default;
};

// The target's part of the setup chain; the last link before the parsing.
class SuTargetSetupSystem {
public:
    virtual void Setup(SuTargetSetup& setup, SuContinuation& next) = 0;
    virtual ~SuTargetSetupSystem() = default;
};

class SuContinuation {
public:
    virtual void Run() = 0;
    virtual ~SuContinuation() = default;
};

// Ends the setup at once; the reason has been reported already.
class SuTerminate : public std::exception {
public:
    const char* what() const noexcept override { return "setup terminated"; }
};

using SuSubSystemFactory = SuSubSystem* (*)();
using SuTargetSetupFactory = SuTargetSetupSystem* (*)();

// The setup object of a run, through which the subsystems exchange their
// settings objects. It lives only during the setup.
class SuSetup {
public:
    class Action {
    public:
        virtual ~Action() = default;
        virtual bool Do() = 0;
    };

    virtual ~SuSetup() = default;
    virtual void SetMessagesSettings(void* settings) = 0;
    virtual void SetParserSettings(PaSetupAll* settings) = 0;
    virtual void SetOptimizerSettings(GoSetupAccessor* settings) = 0;
    virtual void SetBackEndSettings(BeSettings* settings) = 0;
    virtual void SetOutputSettings(OgSetupAccessor* settings) = 0;
    virtual void SetOptimizerInput(GoMain* input) = 0;
    virtual GoMain* OptimizerInput() = 0;
    virtual void SetBackEndInput(BeInput* input) = 0;
    virtual BeInput* BackEndInput() = 0;
    virtual void SetOutputGenerator(OgOutput* generator) = 0;
    virtual OgOutput* OutputGenerator() = 0;
    virtual void SetRootParser(ClParser* parser) = 0;
    virtual ClParser* RootParser() = 0;
    virtual ClLine& CommandLine() = 0;
    virtual const char* SourceFileName() = 0;
    virtual const char* FurtherSourceFileName(unsigned index) = 0;
    virtual std::string OutputFileName() = 0;
    virtual void SetOutputFileName(const std::string& name) = 0;
    virtual void AddAction(std::unique_ptr<Action> action) = 0;
    virtual void DisableActions() = 0;
};

// The setup as the target sees it: the other subsystems' settings objects.
class SuTargetSetup : public SuSetup {
public:
    virtual void* MessagesSettings() = 0;
    virtual PaSetupAll* ParserSettings() = 0;
    virtual GoSetupAccessor* OptimizerSettings() = 0;
    virtual BeSettings* BackEndSettings() = 0;
    virtual OgSetupAccessor* OutputSettings() = 0;
};

// Runs the whole setup; false when it failed or stopped (help, errors, no
// source file).
bool RunSetup(int argc, char** argv, SuTargetSetupFactory targetFactory,
              const SuSubSystemFactory* factories, int factoryCount);
