// What the target declared to the optimizer during setup: the default
// transformation switches, the memory operations it performs directly, the
// loop idioms and operator routines it offers, size limits for unrolling and
// inlining, its own #pragma optimize words, a few feature bytes and the
// target control. The optimizer main owns the one object; the target fills
// it through the setup accessor and the passes only read it afterwards.

#pragma once

#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/loop/GoLoopIdiom.h"
#include "util/GeBitVector.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>

class GoFunction;
class GoTargetControl;
class PaType;

class GoTargetSettings {
public:
    virtual ~GoTargetSettings() = default;
    // The first descriptor of the query's kind that matches it.
    virtual bool FindLoopIdiom(const GoLoopIdiomQuery& query, GoLoopIdiomBinding& out) = 0;
    // Whether the target performs the operation of the CVM kind directly on
    // a value of the type through an address of the type.
    virtual bool Supports(int32_t kind, PaType* valueType, PaType* addressType) = 0;
    virtual uint8_t HasMemoryOperators() = 0;
    virtual uint8_t HasBitFieldOperators() = 0;
    virtual uint8_t FlipFloatJumps() = 0;
    // The goal-dependent byte for speed or for size.
    virtual uint8_t GoalSwitch(bool speed) = 0;
    // Keeps a copy; the copy, or null for a kind outside 0 to 11.
    virtual const GoLoopIdiomDescriptor* AddLoopIdiom(const GoLoopIdiomDescriptor& descriptor) = 0;
    virtual void SetDefaultSwitch(int n) = 0;
    virtual void SetOperator(int32_t kind, const GeBitVector& classes,
                             const GeBitVector& memories) = 0;
    virtual void SetOperatorMemories(int32_t kind, const GeBitVector& memories) = 0;
    virtual void SetOperatorClasses(int32_t kind, const GeBitVector& classes) = 0;
    virtual void AddOperatorClass(int32_t kind, uint32_t typeClass) = 0;
    virtual void EnableFeature(int n) = 0;
    virtual void EnableSizeFeature(int n) = 0;
    virtual const GoOptimizeFlags& DefaultSwitches() = 0;
    virtual void ClearDefaultSwitch(int n) = 0;
    // The target control's misaligned-access method for a CVM kind.
    virtual int32_t TargetQuery(int32_t kind, int32_t word) = 0;
    virtual void SetRoutine(uint32_t key, int32_t kind) = 0;
    virtual uint8_t HasLoopIdioms() = 0;
    virtual bool FindRoutine(uint32_t key, int32_t& kind) = 0;
    virtual void SetUnrollBudget(int32_t n) = 0;
    virtual void SetUnrollFactorLimit(int32_t n) = 0;
    virtual void SetLimit3(int32_t n) = 0;
    virtual void SetInlineBudget(int32_t n) = 0;
    virtual void SetLimit5(int32_t n) = 0;
    virtual void SetByte6(uint8_t value) = 0;
    // Takes the control; the previous one is deleted.
    virtual void SetTargetControl(GoTargetControl* control) = 0;
    virtual void AddPragmaWord(const std::string& text) = 0;
    // The limits for the function: the set values when it is optimized for
    // speed, fixed small ones for size.
    virtual int32_t UnrollBudget(GoFunction* function) = 0;
    virtual int32_t UnrollFactorLimit(GoFunction* function) = 0;
    virtual int32_t Limit3(uint32_t word) = 0;
    virtual int32_t InlineBudget(GoFunction* function) = 0;
    virtual int32_t Limit5(uint32_t word) = 0;
    virtual uint8_t Byte6() = 0;
    virtual GoTargetControl& TargetControl() = 0;

    // Whether #pragma optimize accepts the word as the target's own.
    bool IsPragmaWord(const std::string& text) const;

protected:
    std::list<std::string> pragmaWords_;
};

class GoTargetSettingsImpl : public GoTargetSettings {
public:
    // Starts with a default target control.
    GoTargetSettingsImpl();
    ~GoTargetSettingsImpl() override;
    GoTargetSettingsImpl(const GoTargetSettingsImpl&) = delete;
    GoTargetSettingsImpl& operator=(const GoTargetSettingsImpl&) = delete;

    bool FindLoopIdiom(const GoLoopIdiomQuery& query, GoLoopIdiomBinding& out) override;
    bool Supports(int32_t kind, PaType* valueType, PaType* addressType) override;
    uint8_t HasMemoryOperators() override { return hasMemoryOperators_; }
    uint8_t HasBitFieldOperators() override { return hasBitFieldOperators_; }
    uint8_t FlipFloatJumps() override { return flipFloatJumps_; }
    uint8_t GoalSwitch(bool speed) override { return speed ? speedSwitch_ : sizeSwitch_; }
    const GoLoopIdiomDescriptor* AddLoopIdiom(const GoLoopIdiomDescriptor& descriptor) override;
    void SetDefaultSwitch(int n) override { defaultSwitches_.Set(n); }
    void SetOperator(int32_t kind, const GeBitVector& classes,
                     const GeBitVector& memories) override;
    void SetOperatorMemories(int32_t kind, const GeBitVector& memories) override;
    void SetOperatorClasses(int32_t kind, const GeBitVector& classes) override;
    void AddOperatorClass(int32_t kind, uint32_t typeClass) override;
    void EnableFeature(int n) override;
    void EnableSizeFeature(int n) override;
    const GoOptimizeFlags& DefaultSwitches() override { return defaultSwitches_; }
    void ClearDefaultSwitch(int n) override { defaultSwitches_.Clear(n); }
    int32_t TargetQuery(int32_t kind, int32_t word) override;
    void SetRoutine(uint32_t key, int32_t kind) override { routines_[key] = kind; }
    uint8_t HasLoopIdioms() override { return hasLoopIdioms_; }
    bool FindRoutine(uint32_t key, int32_t& kind) override;
    void SetUnrollBudget(int32_t n) override { unrollBudget_ = n; }
    void SetUnrollFactorLimit(int32_t n) override { unrollFactorLimit_ = n; }
    void SetLimit3(int32_t n) override { limit3_ = n; }
    void SetInlineBudget(int32_t n) override { inlineBudget_ = n; }
    void SetLimit5(int32_t n) override { limit5_ = n; }
    void SetByte6(uint8_t value) override { byte6_ = value; }
    void SetTargetControl(GoTargetControl* control) override;
    void AddPragmaWord(const std::string& text) override { pragmaWords_.push_back(text); }
    int32_t UnrollBudget(GoFunction* function) override;
    int32_t UnrollFactorLimit(GoFunction* function) override;
    int32_t Limit3(uint32_t) override { return limit3_; }
    int32_t InlineBudget(GoFunction* function) override;
    int32_t Limit5(uint32_t) override { return limit5_; }
    uint8_t Byte6() override { return byte6_; }
    GoTargetControl& TargetControl() override { return *targetControl_; }

    // The target's byte order: 1 when byte i of a value lies at offset i.
    uint8_t LittleEndian() const { return littleEndian_; }
    void SetLittleEndian(bool little) { littleEndian_ = little ? 1 : 0; }

private:
    void NoteOperatorKind(int32_t kind);

    GoOptimizeFlags defaultSwitches_;
    // Per CVM kind: the value type classes and the memory attributes of the
    // addressed memory the target handles directly.
    std::map<int32_t, GeBitVector> operandTable_;
    std::map<int32_t, GeBitVector> memoryTable_;
    std::deque<GoLoopIdiomDescriptor> loopIdioms_[GoLoopIdiomDescriptor::kKindCount];
    std::map<uint32_t, int32_t> routines_;
    uint8_t hasMemoryOperators_ = 0;
    uint8_t hasBitFieldOperators_ = 0;
    uint8_t flipFloatJumps_ = 0;
    uint8_t speedSwitch_ = 0;
    uint8_t sizeSwitch_ = 0;
    uint8_t hasLoopIdioms_ = 0;
    int32_t unrollBudget_ = 100;
    int32_t unrollFactorLimit_ = 3;
    int32_t limit3_ = 50;
    int32_t inlineBudget_ = 64;
    int32_t limit5_ = 8;
    uint8_t byte6_ = 1;
    uint8_t littleEndian_ = 1;
    std::unique_ptr<GoTargetControl> targetControl_;
};
