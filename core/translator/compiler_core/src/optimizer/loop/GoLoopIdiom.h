// Loop idioms a target can replace by one of its routines: the descriptor a
// target registers during setup, the query the idiom replacement builds for
// a recognised loop, and the binding a matching descriptor gives back.

#pragma once

#include <cstdint>

class PaType;

class GoLoopIdiom {
public:
    virtual ~GoLoopIdiom() = default;
    virtual void SetCountLimit(uint32_t limit) = 0;
    virtual void SetAppliedRoutine(uint32_t routine) = 0;
};

// The loop as the replacement recognised it; absent types are null.
struct GoLoopIdiomQuery {
    int32_t kind = 0;
    PaType* elementType = nullptr;
    PaType* resultType = nullptr;
    PaType* countType = nullptr;
    PaType* addressTypes[3] = {};
    bool hasTripCount = false;
    uint64_t tripCount = 0;
    uint8_t applied = 0;
    uint32_t appliedRoutine = 0;
};

// The parameter types the routine's arguments are converted to.
struct GoLoopIdiomBinding {
    uint32_t routine = 0;
    PaType* resultType = nullptr;
    PaType* elementType = nullptr;
    PaType* countType = nullptr;
    PaType* addressTypes[3] = {};
    bool exchangeFirstTwo = false;
    bool exchangeSecondAndThird = false;
};

class GoLoopIdiomDescriptor : public GoLoopIdiom {
public:
    // Idiom kinds 0 to 11.
    static constexpr int32_t kKindCount = 12;

    GoLoopIdiomDescriptor(int32_t kind, uint32_t routine, uint16_t elementClass,
                          uint16_t resultClass, uint16_t countClass, uint16_t firstAttribute);
    GoLoopIdiomDescriptor(int32_t kind, uint32_t routine, uint16_t elementClass,
                          uint16_t resultClass, uint16_t countClass, uint16_t firstAttribute,
                          uint16_t secondAttribute);
    GoLoopIdiomDescriptor(int32_t kind, uint32_t routine, uint16_t elementClass,
                          uint16_t resultClass, uint16_t countClass, uint16_t firstAttribute,
                          uint16_t secondAttribute, uint16_t thirdAttribute);

    void SetCountLimit(uint32_t limit) override { countLimit_ = limit; }
    void SetAppliedRoutine(uint32_t routine) override {
        appliedRoutine_ = routine;
        applied_ = 1;
    }

    int32_t Kind() const { return kind_; }
    uint32_t Routine() const { return routine_; }
    uint32_t CountLimit() const { return countLimit_; }

    // Whether the descriptor replaces the queried loop; fills the binding
    // only then.
    bool Match(const GoLoopIdiomQuery& query, GoLoopIdiomBinding& binding) const;

private:
    int32_t kind_;
    uint32_t routine_;
    uint16_t elementClass_;
    uint16_t resultClass_;
    uint16_t countClass_;
    uint32_t countLimit_ = 0;
    uint32_t appliedRoutine_ = 0;
    uint8_t applied_ = 0;
    uint16_t firstAttribute_;
    uint16_t secondAttribute_;
    uint16_t thirdAttribute_;
};

// Whether n names one of the reducing idioms: sum, product, dot product and
// the two searches (0 to 4).
bool GoIsValidIdiomSelector(int32_t n);
