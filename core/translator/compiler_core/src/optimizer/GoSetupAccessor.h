// The interface through which the target's setup configures the optimizer's
// target settings: default switches, loop idioms, the operators it performs
// directly, size limits, its #pragma optimize words and its target control.
// Node kinds arrive in the target interfaces' numbering.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GoTargetControl;
class GoTargetSettingsImpl;

class GoSetupAccessor {
public:
    virtual ~GoSetupAccessor() = default;
    // A loop idiom: kind, routine, element, result and count classes, and
    // the memory attributes of its one, two or three addresses.
    virtual void AddLoopIdiom(int32_t kind, uint32_t routine, uint16_t elementClass,
                              uint16_t resultClass, uint16_t countClass, uint16_t first,
                              uint16_t second, uint16_t third) = 0;
    virtual void AddLoopIdiom(int32_t kind, uint32_t routine, uint16_t elementClass,
                              uint16_t resultClass, uint16_t countClass, uint16_t first,
                              uint16_t second) = 0;
    virtual void AddLoopIdiom(int32_t kind, uint32_t routine, uint16_t elementClass,
                              uint16_t resultClass, uint16_t countClass, uint16_t first) = 0;
    virtual void EnableSwitch(int n) = 0;
    // The value type classes and memory attributes for which the target
    // performs the operator directly.
    virtual void SetKindSupport(int kind, const std::vector<int>& classes,
                                const std::vector<int>& memories) = 0;
    virtual void SetKindMemories(int kind, const std::vector<int>& memories) = 0;
    virtual void SetKindClasses(int kind, const std::vector<int>& classes) = 0;
    virtual void AddKindClass(int kind, int typeClass) = 0;
    virtual void EnableFeature(int n) = 0;
    virtual void EnableSizeFeature(int n) = 0;
    virtual void DisableSwitch(int n) = 0;
    virtual void SetRoutine(uint32_t key, int kind) = 0;
    // Chip sizes 0 to 3 select the unrolling and inlining limits.
    virtual void SetChipSize(int chip) = 0;
    virtual void SetUnrollBudget(int32_t n) = 0;
    virtual void SetUnrollFactorLimit(int32_t n) = 0;
    virtual void SetLimit3(int32_t n) = 0;
    virtual void SetInlineBudget(int32_t n) = 0;
    virtual void SetLimit5(int32_t n) = 0;
    // Takes the control; the previous one is deleted.
    virtual void SetTargetControl(GoTargetControl* control) = 0;
    // A word that #pragma optimize accepts as the target's own.
    virtual void AddPragmaTokens(const std::string& word) = 0;
    virtual void SetByte6(uint8_t value) = 0;
    virtual void SetLittleEndian(bool little) = 0;
};

// The optimizer's accessor over the target settings of the optimizer main.
// Made during the optimizer's setup; it clears the default switches a target
// must enable itself.
class GoSetupAccessorConcrete : public GoSetupAccessor {
public:
    explicit GoSetupAccessorConcrete(GoTargetSettingsImpl& settings);

    void AddLoopIdiom(int32_t kind, uint32_t routine, uint16_t elementClass, uint16_t resultClass,
                      uint16_t countClass, uint16_t first, uint16_t second,
                      uint16_t third) override;
    void AddLoopIdiom(int32_t kind, uint32_t routine, uint16_t elementClass, uint16_t resultClass,
                      uint16_t countClass, uint16_t first, uint16_t second) override;
    void AddLoopIdiom(int32_t kind, uint32_t routine, uint16_t elementClass, uint16_t resultClass,
                      uint16_t countClass, uint16_t first) override;
    void EnableSwitch(int n) override;
    void SetKindSupport(int kind, const std::vector<int>& classes,
                        const std::vector<int>& memories) override;
    void SetKindMemories(int kind, const std::vector<int>& memories) override;
    void SetKindClasses(int kind, const std::vector<int>& classes) override;
    void AddKindClass(int kind, int typeClass) override;
    void EnableFeature(int n) override;
    void EnableSizeFeature(int n) override;
    void DisableSwitch(int n) override;
    void SetRoutine(uint32_t key, int kind) override;
    void SetChipSize(int chip) override;
    void SetUnrollBudget(int32_t n) override;
    void SetUnrollFactorLimit(int32_t n) override;
    void SetLimit3(int32_t n) override;
    void SetInlineBudget(int32_t n) override;
    void SetLimit5(int32_t n) override;
    void SetTargetControl(GoTargetControl* control) override;
    void AddPragmaTokens(const std::string& word) override;
    void SetByte6(uint8_t value) override;
    void SetLittleEndian(bool little) override;

private:
    GoTargetSettingsImpl& settings_;
};
