// The MAXQ configurations of the tests, made by the real setup from command
// lines before the first test runs.

#include "maxq/maxq_support.h"
#include "assembler/AbBackend.h"
#include "setup/SuSetup.h"
#include "setup/TSuTargetSetupSystem.h"

#include <map>

namespace {

const std::vector<std::vector<const char*>> kOptionSets = {
    {},
    {"--code_model=s"},
    {"--core=MAXQ68"},
    {"--core=MAXQ68", "--code_model=s"},
};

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

std::unique_ptr<OgAssemblerFactory>& Factory() {
    static std::unique_ptr<OgAssemblerFactory> factory;
    return factory;
}

class ConfigEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The assembler's messages join the console before it starts.
        static AbBackend backend;
        Factory().reset(as_factory_new(&backend));
        for (const auto& options : kOptionSets) {
            std::vector<const char*> args = {"yemmaxq"};
            args.insert(args.end(), options.begin(), options.end());
            args.push_back("a.c");
            const SuSubSystemFactory* none = nullptr;
            bool made = RunSetup(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                                 CreateMaxqTargetSetup, none, 0);
            ASSERT_TRUE(made && TaTargetConfig::Instance) << Key(options);
            Configs().emplace(Key(options), *TaTargetConfig::Instance);
        }
    }
};

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ConfigEnvironment);

} // namespace

const TaTargetConfig& MaxqConfig(std::vector<const char*> options) {
    auto found = Configs().find(Key(options));
    if (found == Configs().end()) {
        ADD_FAILURE() << "no configuration for '" << Key(options) << "' (maxq_configs.cpp)";
        return Configs().begin()->second;
    }
    return found->second;
}

OgAssemblerFactory* TestAssemblerFactory() {
    return Factory().get();
}
