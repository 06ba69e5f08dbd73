#pragma once

// How arguments and results pass between caller and callee: which arguments
// travel in registers, how much stack the others take, in which order they are
// laid out, and when a result comes back through a hidden pointer.

#include <cstdint>
#include <memory>
#include <vector>

class PaType;

// The result type of a function type, or of the function type a pointer
// points to; null for any other type.
PaType* BeFunctionResultType(PaType* type);

// One argument of a function or a call.
class BeFunctionArgument {
public:
    virtual ~BeFunctionArgument() = default;
    // True and the code-generator register set when the argument is in a
    // register.
    virtual bool GetRegister(int32_t& registerSet) const = 0;
    // True and the stack size and padding when the argument is on the stack.
    virtual bool GetStackPlacement(uint32_t& size, uint32_t& padding) const = 0;
    virtual void SetRegister(int32_t registerSet) = 0;
    virtual void SetStackPlacement(uint32_t size, uint32_t padding) = 0;
    virtual PaType* Type() const = 0;

    bool IsInRegister() const {
        int32_t scratch = -1;
        return GetRegister(scratch);
    }
};

class BeArgumentLayout {
public:
    virtual ~BeArgumentLayout() = default;
    virtual BeFunctionArgument* Argument(uint32_t index) = 0;
    virtual const BeFunctionArgument* Argument(uint32_t index) const = 0;
    virtual uint32_t Count() const = 0;
    virtual bool HasResultPointer() const = 0;
    virtual int32_t ResultPointerIndex() const = 0;
    // The argument `index` is placed at `position`.
    virtual void Pin(uint32_t index, uint32_t position) = 0;
    // The argument at a position of the layout.
    virtual uint32_t OrderAt(uint32_t position) const = 0;
};

class BeArgLayoutConcrete : public BeArgumentLayout {
public:
    enum Pinned : uint8_t { kFree = 0, kPinnedHere = 1, kPinnedElsewhere = 2 };

    BeArgLayoutConcrete(std::vector<BeFunctionArgument*> arguments, bool hasResultPointer,
                        int32_t resultPointerIndex);
    // A copy of another layout's decisions over other argument objects (the
    // same arguments of a copied call).
    BeArgLayoutConcrete(const BeArgLayoutConcrete& other,
                        std::vector<BeFunctionArgument*> arguments);

    BeFunctionArgument* Argument(uint32_t index) override;
    const BeFunctionArgument* Argument(uint32_t index) const override;
    uint32_t Count() const override { return count_; }
    bool HasResultPointer() const override { return hasResultPointer_ != 0; }
    int32_t ResultPointerIndex() const override { return resultPointerIndex_; }
    void Pin(uint32_t index, uint32_t position) override;
    uint32_t OrderAt(uint32_t position) const override;

    // Places the free arguments around the pinned ones, then moves the
    // register arguments to the front, keeping the relative order of both
    // parts.
    void Order();

private:
    uint32_t count_;
    uint8_t hasResultPointer_;
    int32_t resultPointerIndex_;
    std::vector<BeFunctionArgument*> arguments_; // not owned
    std::vector<uint8_t> pinned_;
    std::vector<uint32_t> order_;
};

class BeCallingConvention {
public:
    BeCallingConvention(int32_t stackSlotSize, int32_t noPadding, int32_t maxRegisterResultSize)
        : stackSlotSize_(stackSlotSize), maxRegisterResultSize_(maxRegisterResultSize),
          noPadding_(noPadding) {}
    virtual ~BeCallingConvention() = default;

    // Null when the result comes back in registers (a scalar of at most
    // maxRegisterResultSize bytes); else the pointer type to the result type.
    virtual PaType* ResultPointerType(PaType* resultType, uint64_t size);
    virtual PaType* ResultPointerTypeFor(PaType* functionType, PaType* resultType, uint64_t size);
    // Whether the hidden result pointer follows the other arguments.
    virtual bool ResultPointerLast(PaType* functionType);
    virtual void AssignRegisters(PaType* functionType, BeArgumentLayout& layout);
    virtual uint32_t ArgumentPadding(uint32_t size, uint32_t rounded);

    // Null when there is no result (no type, or void).
    PaType* ResultPointerTypeOf(PaType* functionType, PaType* resultType);
    // The argument on the stack, its size rounded up to the stack slot.
    void LayoutStackArgument(BeFunctionArgument& argument);
    // A layout of the arguments: all on the stack, then the registers the
    // convention gives, then ordered.
    std::unique_ptr<BeArgLayoutConcrete> CreateArgumentLayout(
        PaType* functionType, const std::vector<BeFunctionArgument*>& arguments,
        bool hasResultPointer, int32_t resultPointerIndex);

    int32_t StackSlotSize() const { return stackSlotSize_; }
    int32_t MaxRegisterResultSize() const { return maxRegisterResultSize_; }

private:
    int32_t stackSlotSize_;
    int32_t maxRegisterResultSize_;
    int32_t noPadding_;
};
