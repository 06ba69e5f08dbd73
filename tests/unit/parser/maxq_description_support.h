#pragma once

// The MAXQ description of a target configuration, recorded, checked and
// installed in a front end that is ready to scan.

#include "frontend/scanner_support.h"
#include "parser/MaxqFrontEndDescription.h"
#include "parser/PaInitImpl.h"
#include "parser/PaInitMacros.h"
#include "parser/PaKeywords.h"
#include "parser/PaSetupAll.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "setup/TSuTargetSetupSystem.h"
#include "target/maxq/TaTargetConfig.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

class MaxqDescriptionTest : public ScannerTest {
protected:
    void TearDown() override {
        settings_.reset();
        target_builtin_preinclude = nullptr;
        PaQor::ClearPreInclude();
        PaQor::SetTargetControl(nullptr);
        PaTypeToOther::Instance().Clear();
        PaClearTypeTables();
        PaClearKeywordTables();
        language_dialect = ld_c;
        embedded_cplusplus_mode = FALSE;
        extended_embedded_cplusplus_mode = FALSE;
        const_string_literals_set_explicitly = FALSE;
        ScannerTest::TearDown();
    }

    // The target configuration of the options (made before any test runs:
    // the setup registers its messages with a console not yet started).
    static const TaTargetConfig& Config(const std::string& options);

    // Records the MAXQ description of the options in a new settings object.
    PaSetupAll& Describe(const std::string& options = "") {
        const TaTargetConfig& config = Config(options);
        MsConsole::Instance().SetMessageHandler(&messages);
        MsConsole::Instance().Start();
        settings_ = std::make_unique<PaSetupAll>(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, false);
        MakeMaxqFrontEndDescription(config, *settings_);
        return *settings_;
    }

    // Describes, checks and installs the description; plainChar as the
    // option gives it (1 signed).
    PaSetupAll& Install(const std::string& options = "", int plainChar = 0,
                        std::list<std::string> definitions = {}) {
        PaSetupAll& s = Describe(options);
        s.Initialize();
        s.SetQorVariables("t.c", {}, definitions, {}, {}, plainChar, 0, 0, 0,
                          PaPreprocSettings(), 0, false, false, false, "", false, false, false,
                          "");
        s.InstallTargetDescription();
        return s;
    }

    // The internal errors and other messages an action reported (the console
    // ends the compilation at an internal error), their texts joined by '|'.
    template <class Action> std::string Reported(Action action) {
        messages.seen.clear();
        try {
            action();
        } catch (const MsConsoleException&) {
        }
        MsConsole::Instance().Start();
        std::string joined;
        for (const SeenMessage& m : messages.seen) {
            std::string text = m.text;
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            joined += (joined.empty() ? "" : "|") + text;
        }
        messages.seen.clear();
        return joined;
    }

    // The macros of the installed description, as "name=value" and
    // "name(n)=value" for function-like ones.
    std::vector<std::string> Macros() const {
        std::vector<std::string> out;
        for (const PaMacro& m : PaTargetMacroList(settings_->Impl())) {
            std::string name = m.name;
            if (m.parameters >= 0)
                name += "(" + std::to_string(m.parameters) + ")";
            out.push_back(name + "=" + m.value);
        }
        return out;
    }

    std::unique_ptr<PaSetupAll> settings_;
};

// The configurations the tests use, by their options separated by blanks.
class MaxqConfigurations : public ::testing::Environment {
public:
    static std::map<std::string, std::unique_ptr<TaTargetConfig>>& All() {
        static std::map<std::string, std::unique_ptr<TaTargetConfig>> all;
        return all;
    }
    void SetUp() override {
        for (const char* options :
             {"", "--core=maxq68", "--code_model=s", "--data_model=s --place_const_in_code",
              "--accumulators=8", "--accumulators=32",
              "--core=maxq68 --data_model=l --code_model=l"}) {
            std::vector<std::string> words;
            std::istringstream in(options);
            for (std::string w; in >> w;)
                words.push_back(w);
            std::vector<const char*> args = {"yemmaxq"};
            for (const std::string& w : words)
                args.push_back(w.c_str());
            args.push_back("a.c");
            const SuSubSystemFactory* none = nullptr;
            if (RunSetup(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                         CreateMaxqTargetSetup, none, 0))
                All()[options] = std::make_unique<TaTargetConfig>(*TaTargetConfig::Instance);
        }
    }
};

inline const TaTargetConfig& MaxqDescriptionTest::Config(const std::string& options) {
    auto it = MaxqConfigurations::All().find(options);
    if (it == MaxqConfigurations::All().end())
        throw std::runtime_error("no configuration for " + options);
    return *it->second;
}

inline ::testing::Environment* const maxq_configurations =
    ::testing::AddGlobalTestEnvironment(new MaxqConfigurations);
