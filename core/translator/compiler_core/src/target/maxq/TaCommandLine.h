/*
 * Defines the MAXQ command-line options and the class through which they are queried. An option
 * with a fixed word list keeps its words, their values and the current value together; parsing a
 * word replaces the current value, and the help text is built from the same list. The option block
 * groups these options with plain flags and sets their defaults. TaCommandLine only points to that
 * block, so each query reflects whatever has been parsed so far.
 */
#pragma once

#include "cmdline/ClArg.h"
#include "cmdline/ClParser.h"

#include <stdexcept>
#include <string>
#include <vector>

class SuSetup;

// An option whose parameter is one word out of a fixed list, mapped to a value
// of the enumeration E.
template <class E, int N> class TtClMapperArg : public ClArgSinglePara {
public:
    using ValueType = E;

    // The default is stored without being checked against the word list, which is still empty at
    // this point.
    TtClMapperArg(const char* name, char letter, E defaultValue, const char* helpText)
        : ClArgSinglePara(name, letter, true, true), help_(helpText), value_(defaultValue) {}

    // The word is copied but the help text is kept as a pointer, so it must outlive the option;
    // string literals do. Returning the option itself lets calls be chained.
    TtClMapperArg& AddValue(const char* word, E value, const char* helpText) {
        values_.push_back({word, value, helpText});
        return *this;
    }

    // Lookup throws before the assignment happens, so an unknown word leaves the previous value in
    // place.
    void SetValue(const std::string& text) override { value_ = Lookup(text); }

    // The search is case-sensitive and runs in the order of registration, so if a word was added
    // twice the first entry wins. An empty list rejects every word.
    E Lookup(const std::string& word) const {
        for (const Entry& entry : values_) {
            if (entry.word == word)
                return entry.value;
        }
        throw std::invalid_argument("illegal argument: " + word);
    }

    E Value() const { return value_; }

    // Joins the words in registration order: the accumulators option gives {8|16|32}.
    std::string ParameterSyntax() const {
        std::string syntax = "{";
        for (size_t i = 0; i < values_.size(); ++i) {
            if (i)
                syntax += "|";
            syntax += values_[i].word;
        }
        return syntax + "}";
    }

    std::string Description() const {
        size_t longest = 0;
        for (const Entry& entry : values_)
            longest = std::max(longest, entry.word.size());
        std::string text = help_;
        for (const Entry& entry : values_) {
            // Pads each word to the longest one so that the help column lines up: with 8, 16 and
            // 32 the longest is 2, so "8" gets one space.
            text += "\n   " + entry.word + std::string(longest - entry.word.size(), ' ');
            // A null help text adds nothing, while an empty one still adds the five spaces.
            if (entry.help)
                text += std::string("     ") + entry.help;
            if (entry.value == value_)
                text += " (default)";
        }
        return text;
    }

    std::string ParameterName() const override { return ParameterSyntax(); }
    std::string HelpText() const override { return Description(); }

private:
    struct Entry {
        std::string word;
        E value;
        const char* help;
    };
    std::string help_;
    E value_;
    // Registration order matters: it sets the order of the syntax and the help, and which
    // duplicate Lookup finds.
    std::vector<Entry> values_;
};

namespace TaCore {
enum Id { MAXQ20 = 0, MAXQ68 = 1 };
}
namespace TaAccumulators {
// Ordinals, not counts; GetAccumulatorCount turns them into 8, 16 or 32.
enum Id { Acc8 = 0, Acc16 = 1, Acc32 = 2 };
}
namespace TaStackDepth {
enum Id { Depth4 = 0, Depth8, Depth16, Depth32, Depth64, Depth128, Depth256 };
}
namespace TaDataModel {
enum Id { Large = 0, Small = 1 };
}
namespace TaCodeModel {
enum Id { Large = 0, Small = 1 };
}

// The MAXQ options, declared with the setup before the command line is parsed.
struct TaCommandLineOptions {
    // Holds the addresses of the options below once the TaCommandLine constructor has run, so the
    // block must stay where it was allocated and not be copied or moved.
    ClAny group;
    TtClMapperArg<TaCore::Id, 1> core{"core", 0, TaCore::MAXQ20, "The processor core"};
    TtClMapperArg<TaAccumulators::Id, 1> accumulators{"accumulators", 0, TaAccumulators::Acc16,
                                                      "The number of accumulators"};
    TtClMapperArg<TaStackDepth::Id, 1> stackDepth{"stack_depth", 0, TaStackDepth::Depth4,
                                                  "Depth of the hardware call stack"};
    TtClMapperArg<TaDataModel::Id, 1> dataModel{"data_model", 0, TaDataModel::Large,
                                                "The data model"};
    TtClMapperArg<TaCodeModel::Id, 1> codeModel{"code_model", 0, TaCodeModel::Large,
                                                "The code model"};
    ClFlagArg placeConstInCode{"place_const_in_code", 0, "Constants are placed in code memory"};
    // This flag and the next are independent: setting one does not clear the other, and
    // TaCommandLine reports each as it stands.
    ClFlagArg fastcall{"fastcall", 0, "All functions are __fastcall"};
    ClFlagArg noFastcall{"no_fastcall", 0, "Disable __fastcall"};
    ClFlagArg noEbk{"no_ebk", 0, "Disable the backend optimizer"};
    ClFlagArg cmpSetsC{"cmp_sets_c", 0, "Enable use of improved CMP instruction"};
    ClFlagArg noCrossCall{"no_cross_call", 0, "Disable cross call optimization"};
};

class TaCommandLine {
public:
    explicit TaCommandLine(SuSetup& setup);
    virtual ~TaCommandLine() = default;

    int GetCore() const;
    int GetAccumulatorCount() const;
    int GetStackDepth() const { return options_->stackDepth.Value(); }
    // Small and Large are the only values the option can take, so exactly one of this and
    // IsLargeDataModel is true; the code model pair works the same way.
    bool IsSmallDataModel() const { return options_->dataModel.Value() == TaDataModel::Small; }
    bool IsLargeDataModel() const { return options_->dataModel.Value() == TaDataModel::Large; }
    bool IsSmallCodeModel() const { return options_->codeModel.Value() == TaCodeModel::Small; }
    bool IsLargeCodeModel() const { return options_->codeModel.Value() == TaCodeModel::Large; }
    bool IsFastcall() const { return options_->fastcall.Value(); }
    bool IsNoFastcall() const { return options_->noFastcall.Value(); }
    bool IsPlaceConstInCode() const { return options_->placeConstInCode.Value(); }
    bool IsNoEbk() const { return options_->noEbk.Value(); }
    bool IsCmpSetsC() const { return options_->cmpSetsC.Value(); }
    bool IsNoCrossCall() const { return options_->noCrossCall.Value(); }

private:
    // Kept until the process ends: the parser points into it.
    TaCommandLineOptions* options_;
};
