#pragma once
// Stand-in: a stack of the target as the output reads it from the owner of a
// frame kind; the back end's stacks are not built yet.

#include <cstdint>
#include <string>

class BeStackObject {
public:
    virtual ~BeStackObject() = default;
    virtual uint32_t Identity() const = 0;
    // A static overlay area rather than a run-time stack.
    virtual bool IsStatic() const = 0;
    // Also the name of the stack's segment.
    virtual std::string Name() const = 0;
};
