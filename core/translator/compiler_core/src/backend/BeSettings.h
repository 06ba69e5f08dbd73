#pragma once

#include <cstdint>

class BeInput;

// What the target setup hands the back-end subsystem.
class BeSetupAccessor {
public:
    virtual ~BeSetupAccessor() = default;
    virtual void SetBackend(BeInput* backend) = 0;
    virtual void SetCommonSetting(uint8_t value) = 0;
};

// The back end's settings: the one setting that the target broadcasts to
// every subsystem (set: the least significant part of a split value comes
// first) and the back end that the target's factory built.
class BeSettings : public BeSetupAccessor {
public:
    BeSettings() = default;
    BeSettings(const BeSettings&) = default;
    BeSettings& operator=(const BeSettings&) = default;

    void SetBackend(BeInput* value) override { backend = value; }
    void SetCommonSetting(uint8_t value) override { commonSetting = value; }

    uint8_t commonSetting = 0;
    BeInput* backend = nullptr;
};
