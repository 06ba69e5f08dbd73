#pragma once

#include <vector>

class GoTargetControl;

// The optimizer settings as the target setup fills them.
class GoSetupAccessor {
public:
    virtual ~GoSetupAccessor() = default;
    virtual void SetChipSize(int chip) = 0;
    virtual void SetTargetControl(GoTargetControl* control) = 0;
    virtual void SetKindSupport(int cvmKind, const std::vector<int>& first,
                                const std::vector<int>& second) = 0;
    virtual void SetOptimizerValue(int value) = 0;
    virtual void SetLittleEndian(bool little) = 0;
};
