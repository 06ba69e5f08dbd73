#pragma once

// The compile-time model of what a function has pushed on the hardware stack,
// and the stack-usage records that keep the amounts per frame kind: in use
// now, the most ever in use, and in use at the function's entry. Code
// emission hands the maximum to the output, which reports it.

#include "output/OgModuleFunctions.h"

#include <algorithm>
#include <cstdint>
#include <list>

// The stack usage of a function or a module; amounts are kept per frame kind
// (by the kind's index; 0 when there is no frame kind).
class BeStackUsage {
public:
    explicit BeStackUsage(const OgFrameKind* frameKind) : frameKind(frameKind) {}

    void RaiseMaximum() { maximum.Set(Key(), std::max(maximum.Get(Key()), current.Get(Key()))); }
    uint32_t Key() const { return frameKind ? frameKind->Index() : 0; }
    // The one-entry vector {frame kind -> entryBase}.
    OgIdVector EntryBaseVector() const {
        OgIdVector v;
        v.Set(Key(), entryBase);
        return v;
    }

    const OgFrameKind* frameKind;
    OgIdVector current;
    OgIdVector maximum;
    OgIdVector atEntry;
    uint32_t entryBase = 0;
    uint32_t other = 0;
};

class BeStack {
public:
    // One pushed element; kind 0 marks it released.
    struct Element {
        uint16_t kind;
        uint32_t size;
        void* reference;
    };
    using Iterator = std::list<Element>::iterator;

    // The usage record must be given.
    explicit BeStack(BeStackUsage* usage);
    virtual ~BeStack();
    BeStack(const BeStack&) = delete;
    BeStack& operator=(const BeStack&) = delete;

    virtual void Enter(uint32_t initialAmount);
    virtual void Leave();
    // The top element (End when empty).
    virtual Iterator Top();
    virtual Iterator End();
    virtual Iterator Push(uint16_t kind, uint32_t size);
    virtual uint32_t Pop();
    // Pops down to and including the first element of the kind.
    virtual uint32_t PopToElement(uint16_t kind);
    // The sizes from the top down to and including the first element of the
    // kind.
    virtual uint32_t SizeToElement(uint16_t kind);
    virtual void Release(Iterator element);
    // Releases the elements from the top down to and including the first of
    // the kind (all when there is none).
    virtual void ReleaseToElement(uint16_t kind);
    // Pops the released elements at the top.
    virtual uint32_t PopReleased();
    virtual uint32_t SizeOfReleased();
    // The sizes of the elements above the given one.
    virtual uint32_t OffsetToElement(Iterator element);
    // The amount pushed since Enter.
    virtual uint32_t Size() const { return total_; }

private:
    void Change(int64_t delta);

    const OgFrameKind* frameKind_;
    BeStackUsage* usage_;
    std::list<Element> elements_; // the top first
    uint32_t total_ = 0;
};

// The MAXQ stack model.
class TBeStack : public BeStack {
public:
    using BeStack::BeStack;
    ~TBeStack() override = default;
};
