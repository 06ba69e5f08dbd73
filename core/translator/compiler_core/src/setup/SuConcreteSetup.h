/*
 * Stores what the links of the setup chain hand to each other during one run. Settings and input
 * pointers are kept exactly as given, are null until their setter is called, and are not deleted
 * here. The source names arrive from the innermost link, so they are meaningful only once parsing
 * has returned.
 */
#pragma once

#include "setup/SuSetup.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

// The setup object of one run.
class SuConcreteSetup : public SuTargetSetup {
public:
    SuConcreteSetup(ClParser* root, ClLine& line) : root_(root), line_(line) {}
    ~SuConcreteSetup() override = default;

    void SetMessagesSettings(void* settings) override { messages_ = settings; }
    void SetParserSettings(PaSetupAll* settings) override { parser_ = settings; }
    void SetOptimizerSettings(GoSetupAccessor* settings) override { optimizer_ = settings; }
    void SetBackEndSettings(BeSettings* settings) override { backEnd_ = settings; }
    void SetOutputSettings(OgSetupAccessor* settings) override { output_ = settings; }
    void SetOptimizerInput(GoMain* input) override { optimizerInput_ = input; }
    GoMain* OptimizerInput() override { return optimizerInput_; }
    void SetBackEndInput(BeInput* input) override { backEndInput_ = input; }
    BeInput* BackEndInput() override { return backEndInput_; }
    void SetOutputGenerator(OgOutput* generator) override { outputGenerator_ = generator; }
    OgOutput* OutputGenerator() override { return outputGenerator_; }
    void SetRootParser(ClParser* parser) override { root_ = parser; }
    ClParser* RootParser() override { return root_; }
    ClLine& CommandLine() override { return line_; }
    const char* SourceFileName() override { return sourceFileName_.c_str(); }
    // Counts from the second source file: for a, b and c, index 0 gives b, 1 gives c and 2 gives
    // null, which lets a caller loop until null.
    const char* FurtherSourceFileName(unsigned index) override {
        return index < furtherSourceFileNames_.size() ? furtherSourceFileNames_[index].c_str()
                                                      : nullptr;
    }
    std::string OutputFileName() override { return outputFileName_; }
    void SetOutputFileName(const std::string& name) override { outputFileName_ = name; }
    // Takes ownership; an action that never runs is still destroyed with this object.
    void AddAction(std::unique_ptr<Action> action) override {
        actions_.push_back(std::move(action));
    }
    // There is no way back, and it also covers actions added earlier, because the flag is read
    // only in RunActions.
    void DisableActions() override { actionsEnabled_ = false; }

    void* MessagesSettings() override { return messages_; }
    PaSetupAll* ParserSettings() override { return parser_; }
    GoSetupAccessor* OptimizerSettings() override { return optimizer_; }
    BeSettings* BackEndSettings() override { return backEnd_; }
    OgSetupAccessor* OutputSettings() override { return output_; }

    void SetSourceFileName(const std::string& name) { sourceFileName_ = name; }
    void AddFurtherSourceFileName(const std::string& name) {
        furtherSourceFileNames_.push_back(name);
    }
    // Runs the actions (removal of stale output files) unless disabled.
    void RunActions();

private:
    void* messages_ = nullptr;
    PaSetupAll* parser_ = nullptr;
    GoSetupAccessor* optimizer_ = nullptr;
    BeSettings* backEnd_ = nullptr;
    OgSetupAccessor* output_ = nullptr;
    GoMain* optimizerInput_ = nullptr;
    BeInput* backEndInput_ = nullptr;
    OgOutput* outputGenerator_ = nullptr;
    // Replaced for the duration of the parsing by a wider group, then put back.
    ClParser* root_;
    ClLine& line_;
    std::string sourceFileName_;
    // A deque does not move its elements on push_back, so pointers already returned by
    // FurtherSourceFileName stay valid while names are added. A vector could move short strings
    // and break them.
    std::deque<std::string> furtherSourceFileNames_;
    std::string outputFileName_;
    bool actionsEnabled_ = true;
    std::vector<std::unique_ptr<Action>> actions_;
};
