#pragma once

// MAXQ configurations made by the real setup from command lines before the
// first test of an area runs; each area lists the option sets it needs and
// registers the environment once.

#include "setup/SuSetup.h"
#include "setup/TSuTargetSetupSystem.h"
#include "target/maxq/TaTargetConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace maxq_configs {

inline std::string Key(const std::vector<const char*>& options) {
    std::string key;
    for (const char* option : options)
        key += std::string(option) + " ";
    return key;
}

inline std::map<std::string, TaTargetConfig>& Configs() {
    static std::map<std::string, TaTargetConfig> configs;
    return configs;
}

} // namespace maxq_configs

class MaxqConfigEnvironment : public ::testing::Environment {
public:
    // `before` runs first, while the console still takes message families.
    explicit MaxqConfigEnvironment(std::vector<std::vector<const char*>> optionSets,
                                   std::function<void()> before = {})
        : optionSets_(std::move(optionSets)), before_(std::move(before)) {}

    void SetUp() override {
        if (before_)
            before_();
        for (const auto& options : optionSets_) {
            std::vector<const char*> args = {"yemmaxq"};
            args.insert(args.end(), options.begin(), options.end());
            args.push_back("a.c");
            const SuSubSystemFactory* none = nullptr;
            bool made = RunSetup(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                                 CreateMaxqTargetSetup, none, 0);
            ASSERT_TRUE(made && TaTargetConfig::Instance) << maxq_configs::Key(options);
            maxq_configs::Configs().emplace(maxq_configs::Key(options), *TaTargetConfig::Instance);
        }
    }

private:
    std::vector<std::vector<const char*>> optionSets_;
    std::function<void()> before_;
};

// The configuration of a command line, e.g. {"--core=MAXQ68"}; one the area
// did not list fails the test.
inline const TaTargetConfig& MaxqConfig(std::vector<const char*> options) {
    auto found = maxq_configs::Configs().find(maxq_configs::Key(options));
    if (found == maxq_configs::Configs().end()) {
        ADD_FAILURE() << "no configuration for '" << maxq_configs::Key(options) << "'";
        return maxq_configs::Configs().begin()->second;
    }
    return found->second;
}
