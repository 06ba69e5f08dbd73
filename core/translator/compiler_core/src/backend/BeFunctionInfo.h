#pragma once

// What the back end knows about the function being generated: its symbol and
// type, its argument layout, the per-function settings that the tree factory
// passes in, and the frame layout that the target's prologue builds
// (codegen/CgFunctionInfo.h).

#include <cstdint>

class BeArgumentLayout;
class BeFrameLayout;
class BeLocation;
class PaSymbol;
class PaType;

class BeFunctionInfo {
public:
    // A walk over the parameters that the prologue pushes onto the frame.
    struct PushedParameter {
        uint32_t index = 0;
        BeLocation* parameter = nullptr;
        BeLocation* frameCopy = nullptr;
    };

    virtual ~BeFunctionInfo() = default;
    virtual PaSymbol* FunctionSymbol() const = 0;
    virtual PaType* FunctionType() const = 0;
    // 1: the forest does not push parameters.
    virtual int32_t IntSettingA() const = 0;
    virtual int32_t IntSettingB() const = 0;
    virtual uint8_t FlagSettingC() const = 0;
    virtual uint8_t FlagSettingD() const = 0;
    virtual BeArgumentLayout* ArgumentLayout() const = 0;
    // A new frame layout (owned by the caller) over the variable table.
    virtual BeFrameLayout* CreateFrameLayout(bool growsUp) = 0;
    virtual int32_t WorkSegmentSize(const void* key) const = 0;
    // The next argument, from the walk's index on, that has a frame copy;
    // false when there is none or when parameters are not pushed.
    virtual bool NextPushedParameter(PushedParameter& walk) const = 0;
    virtual uint8_t OptimizationLevel() const = 0;
    // Selects the cost quantity of the common-subexpression decisions and of
    // the switch lowerings.
    virtual uint8_t FlagSettingB() const = 0;
    virtual uint8_t FlagSettingA() const = 0;
    virtual uint8_t CfiSettingB() const = 0;
    virtual bool HasNoSymbolFlag() const = 0;
    virtual bool HasName(const char* text) const = 0;
};
