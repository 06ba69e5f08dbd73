// The MAXQ configurations of the code generator's tests, made by the real
// setup from command lines before the first test runs.

#include "codegen/codegen_support.h"

#include "backend/BeMessages.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// MaxqConfig finds an entry by its joined options, so a test must name the same options in the
// same order as here. {"--accumulators=8", "--core=MAXQ68"} would miss the entry that lists the
// core first.
const std::vector<std::vector<const char*>> kOptionSets = {
    {},
    {"--accumulators=8"},
    {"--accumulators=16"},
    {"--accumulators=32"},
    {"--core=MAXQ68"},
    {"--core=MAXQ68", "--accumulators=8"},
    {"--core=MAXQ68", "--accumulators=32"},
    {"--cmp_sets_c"},
    {"--place_const_in_code"},
    {"--core=MAXQ68", "--place_const_in_code"},
};

// A blank follows each option, the last one too: {"--cmp_sets_c"} gives "--cmp_sets_c " and the
// empty set gives "".
std::string Key(const std::vector<const char*>& options) {
    std::string key;
    for (const char* option : options)
        key += std::string(option) + " ";
    return key;
}

std::map<std::string, TaTargetConfig>& Configs() {
    static std::map<std::string, TaTargetConfig> configs;
    return configs;
}

class ConfigEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        RegisterBeMessages();
        for (const auto& options : kOptionSets) {
            std::vector<const char*> args = {"yemmaxq"};
            args.insert(args.end(), options.begin(), options.end());
            args.push_back("a.c");
            const SuSubSystemFactory* none = nullptr;
            bool made = RunSetup(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                                 CreateMaxqTargetSetup, none, 0);
            // The assertion leaves SetUp at the first set that fails, so the sets after it get no
            // map entry.
            ASSERT_TRUE(made && TaTargetConfig::Instance) << Key(options);
            // The next turn runs the setup again, so the result is stored in the map before that.
            Configs().emplace(Key(options), *TaTargetConfig::Instance);
        }
    }
};

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ConfigEnvironment);

} // namespace

// A miss records a test failure and still returns a reference, to the entry with the smallest key.
// With the empty set stored that is the default configuration, as "" sorts first.
const TaTargetConfig& MaxqConfig(std::vector<const char*> options) {
    auto found = Configs().find(Key(options));
    if (found == Configs().end()) {
        ADD_FAILURE() << "no configuration for '" << Key(options) << "' (configs.cpp)";
        return Configs().begin()->second;
    }
    return found->second;
}
