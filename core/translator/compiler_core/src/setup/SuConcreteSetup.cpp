/*
 * Builds the setup as a chain of continuations, innermost link first, and runs it from the
 * outermost. Command-line parsing sits at the centre, so a subsystem can declare options before it
 * calls the next link and read their values once that call returns. After the whole chain has
 * returned, message tables are written and the queued actions run. Exceptions that end the setup
 * are reported here where needed and turned into a false result.
 */
#include "setup/SuConcreteSetup.h"

#include "cmdline/ClLine.h"
#include "cmdline/ClParser.h"
#include "console/MsConsole.h"
#include "parser/PaSubSystem.h"
#include "setup/SuSetupOptions.h"

namespace {

class SuSetupContinuation : public SuContinuation {
public:
    SuSetupContinuation(SuSubSystem* subsystem, SuSetup& setup, SuContinuation& next)
        : subsystem_(subsystem), setup_(setup), next_(next) {}
    void Run() override { subsystem_->Setup(setup_, next_); }

private:
    SuSubSystem* subsystem_;
    SuSetup& setup_;
    SuContinuation& next_;
};

class SuTargetSetupContinuation : public SuContinuation {
public:
    SuTargetSetupContinuation(SuTargetSetupSystem* target, SuTargetSetup& setup,
                              SuContinuation& next)
        : target_(target), setup_(setup), next_(next) {}
    void Run() override { target_->Setup(setup_, next_); }

private:
    SuTargetSetupSystem* target_;
    SuTargetSetup& setup_;
    SuContinuation& next_;
};

bool DoSetup(int argc, char** argv, SuTargetSetupFactory targetFactory,
             const SuSubSystemFactory* factories, int factoryCount) {
    // Must precede the construction of the line, whose errors are already reported with these
    // texts.
    RegisterSetupMessages();
    bool success = false;
    // Declared ahead of line and root, which are both given its address, so that it is destroyed
    // after them.
    SuCommandFileArg commandFileArg;

    std::unique_ptr<ClLine> line;
    try {
        line = std::make_unique<ClLine>(argc, argv, &commandFileArg);
    } catch (const ClLine::CommandFileRecursionError& e) {
        ReportCommandFileRecursion(e);
        return false;
    } catch (const ClLine::UnmatchedQuoteError& e) {
        ReportUnmatchedQuote(e);
        return false;
    } catch (const ClLine::UnmatchedSlashStarError& e) {
        ReportUnmatchedSlashStar(e);
        return false;
    }

    ClAny root;
    ClMultiVal<ClCommandFileArg> commandFiles(&commandFileArg, 0);
    root.Add(&commandFiles);
    SuConcreteSetup setup(&root, *line);
    SuDoItResult result;

    // Each link refers to the one pushed before it. The links are separate heap objects, so these
    // references survive the vector growing.
    std::vector<std::unique_ptr<SuContinuation>> chain;
    chain.push_back(std::make_unique<SuDoItContinuation>(*line, setup, result));
    std::unique_ptr<SuTargetSetupSystem> target(targetFactory());
    chain.push_back(std::make_unique<SuTargetSetupContinuation>(target.get(), setup, *chain.back()));
    // Goes backwards so that factories[0] ends up outermost: with two factories the order is 0, 1,
    // target, parsing, and the returns unwind the other way.
    for (int i = factoryCount - 1; i >= 0; --i)
        chain.push_back(std::make_unique<SuSetupContinuation>(factories[i](), setup, *chain.back()));

    try {
        chain.back()->Run();
        // True when tables were requested without a source file. Nothing is left to set up then,
        // so the actions are skipped.
        if (WriteDiagnosticsTables(result, setup.SourceFileName(), PaCompleteSourceNames(setup)))
            throw SuTerminate();
        setup.RunActions();
        success = true;
    } catch (const ClLine::UnmatchedError& e) {
        ReportArgumentList(e.tokens, MsConsole::CommandLineError, MsMessageId('S', 'u', 2));
        // Leaves DoSetup past the sibling handlers; RunSetup catches it and returns false.
        throw SuTerminate();
    } catch (const ClLine::ParaBeginsWithMinusError& e) {
        ReportParaBeginsWithMinus(e);
    } catch (const ClParser::ParseError& e) {
        ReportParseError(e);
    } catch (const ClArgParser::ParseError& e) {
        ReportArgParseError(e);
    } catch (const ClLine::CommandFileRecursionError& e) {
        // Command files named by the options variable are read while parsing.
        ReportCommandFileRecursion(e);
    } catch (const ClLine::UnmatchedQuoteError& e) {
        ReportUnmatchedQuote(e);
    } catch (const ClLine::UnmatchedSlashStarError& e) {
        ReportUnmatchedSlashStar(e);
    }
    return success;
}

} // namespace

void SuConcreteSetup::RunActions() {
    if (!actionsEnabled_)
        return;
    // Runs in the order of adding. The result of Do is not consulted, so one action returning
    // false does not hold back the rest.
    for (auto& action : actions_)
        action->Do();
}

bool RunSetup(int argc, char** argv, SuTargetSetupFactory targetFactory,
              const SuSubSystemFactory* factories, int factoryCount) {
    try {
        return DoSetup(argc, argv, targetFactory, factories, factoryCount);
    } catch (const SuTerminate&) {
        return false;
    } catch (const MsConsoleException&) {
        return false;
    }
}
