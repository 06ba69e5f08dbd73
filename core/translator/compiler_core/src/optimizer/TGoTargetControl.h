#pragma once

class TaTargetConfig;

// What the optimizer asks the target.
class GoTargetControl {
public:
    virtual ~GoTargetControl() = default;
};

// The MAXQ answers; keeps the target configuration.
class TGoTargetControl : public GoTargetControl {
public:
    explicit TGoTargetControl(const TaTargetConfig& config) : config_(config) {}
    const TaTargetConfig& Config() const { return config_; }

private:
    const TaTargetConfig& config_;
};
