#pragma once

#include "cmdline/ClParser.h"
#include "console/MsConsole.h"
#include "setup/SuSetup.h"

#include <list>
#include <string>
#include <utility>
#include <vector>

// Several options that share one parser, each mapped to a value of V; every
// piece of every occurrence is collected as a (value, piece) pair in
// command-line order.
template <class V, class A> class ClMMultiVal : public ClParser {
public:
    explicit ClMMultiVal(std::vector<std::pair<V, A*>> options) : options_(std::move(options)) {}

    int Match(const ClToken& token, const ClToken* next) override {
        bool neededSeparate = false;
        for (size_t i = 0; i < options_.size(); ++i) {
            ClToken value;
            int r = options_[i].second->Match(token, value);
            if (r == 1) {
                occurrences_.push_back({i, ClOccurrence{token, value, false}});
                return 1;
            }
            if (r == 2) {
                if (next) {
                    occurrences_.push_back(
                        {i, ClOccurrence{token, ClSeparateParameter(*next), true}});
                    return 2;
                }
                neededSeparate = true;
            }
        }
        if (neededSeparate)
            throw ClParser::ParseError{"Option requires a separate parameter: " + token.text,
                                       token.range};
        return 0;
    }

    bool Check() override {
        for (const auto& [index, occurrence] : occurrences_) {
            A* arg = options_[index].second;
            try {
                arg->Parse(occurrence);
            } catch (const std::invalid_argument& e) {
                throw ClArgParser::ParseError{occurrence, e.what()};
            }
            arg->SetGiven();
            std::list<std::string> pieces;
            arg->Split(pieces);
            for (const std::string& piece : pieces)
                values_.push_back({options_[index].first, piece});
        }
        return !occurrences_.empty();
    }

    std::string Name() const override {
        std::string name;
        for (const auto& option : options_) {
            if (!name.empty())
                name += "/";
            name += option.second->DashedName();
        }
        return name;
    }

    std::unique_ptr<ClParser> Clone() const override {
        return std::unique_ptr<ClParser>(new ClMMultiVal(*this));
    }

    void CollectHelp(std::vector<ClArg*>& args) const override {
        for (const auto& option : options_)
            if (!option.second->IsDebugOnly())
                args.push_back(option.second);
    }

    const std::list<std::pair<V, std::string>>& Values() const { return values_; }

private:
    std::vector<std::pair<V, A*>> options_;
    std::list<std::pair<size_t, ClOccurrence>> occurrences_;
    std::list<std::pair<V, std::string>> values_;
};

// The console's part of the setup chain: registers the "Ms" family, declares
// the console options, and applies them once the command line is parsed.
class MsSubSystem : public SuSubSystem {
public:
    void Setup(SuSetup& setup, SuContinuation& next) override;
};

SuSubSystem* MsSubSystemFactory();
