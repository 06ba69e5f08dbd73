#pragma once

// What the code generator knows about the arguments of a function or a call.
//
// Stand-in: the function information carries only what the tree nodes and the
// target interface ask; it comes complete with the code-generator factory.

#include "backend/BeCallingConvention.h"
#include "backend/BeSwitchTable.h"

#include <cstdint>

class PaType;

// One argument: on the stack (size and padding) or in a code-generator
// register set. A new argument is on the stack with size 0, offset 0 and
// class -1.
class CgFunctionArgument : public BeFunctionArgument {
public:
    explicit CgFunctionArgument(uint32_t index = 0, PaType* type = nullptr)
        : index_(index), type_(type) {}

    bool GetRegister(int32_t& registerSet) const override {
        if (!inRegister_)
            return false;
        registerSet = registerClass_;
        return true;
    }
    bool GetStackPlacement(uint32_t& size, uint32_t& padding) const override {
        if (inRegister_)
            return false;
        size = stackSize_;
        padding = stackOffset_;
        return true;
    }
    void SetRegister(int32_t registerSet) override {
        inRegister_ = true;
        registerClass_ = registerSet;
        stackSize_ = 0;
        stackOffset_ = 0;
    }
    void SetStackPlacement(uint32_t size, uint32_t padding) override {
        inRegister_ = false;
        registerClass_ = -1;
        stackSize_ = size;
        stackOffset_ = padding;
    }
    PaType* Type() const override { return type_; }
    void SetType(PaType* type) { type_ = type; }
    // The argument's position among the function's arguments.
    uint32_t Index() const { return index_; }

private:
    uint32_t index_;
    PaType* type_;
    bool inRegister_ = false;
    uint32_t stackSize_ = 0;
    uint32_t stackOffset_ = 0;
    int32_t registerClass_ = -1;
};

class CgFunctionInfo;
