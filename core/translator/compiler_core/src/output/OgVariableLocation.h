#pragma once
// Where a variable lives over a piece of code: at a static label, at an
// offset in a stack frame, in registers, or nowhere; and the table in which
// the segment parts enter the locations with their place, for the debug
// writers.

#include "cfi/CfiResourceList.h"
#include "optimizer/SsValue.h"
#include "util/GeRcObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class OgAsmLabelConcrete;
class OgFrameKind;
class OgSegmentPart;
class PaSymbol;

// A handle of one back-end record (a frame cell, a symbol).
class OgSymbolRef {
public:
    OgSymbolRef() = default;
    explicit OgSymbolRef(const uint8_t* record) : record_(record) {}
    // The first byte of the record.
    uint8_t GetKind() const { return record_ ? record_[0] : 0; }
    const uint8_t* Record() const { return record_; }
    bool operator==(const OgSymbolRef&) const = default;

private:
    const uint8_t* record_ = nullptr;
};

using OgRegisterRef = GeRcRef<const CfiResourceList>;

class OgVariableLocation {
public:
    // Kinds: 0 static label, 1 stack frame, 2 register, 3 constant value, 4 none.
    enum : int32_t { kStatic = 0, kFrame = 1, kRegister = 2, kConstant = 3, kNone = 4 };

    class Impl {
    public:
        class Static;
        class Frame;
        class Register;
        class Constant;
        virtual ~Impl() = default;
        virtual Impl* Clone() const { return new Impl(*this); }
        virtual int32_t Kind() const { return kNone; }
        virtual const Static* AsStatic() const { return nullptr; }
        virtual const Frame* AsFrame() const { return nullptr; }
        virtual const Register* AsRegister() const { return nullptr; }
        virtual const Constant* AsConstant() const { return nullptr; }
    };

    // No location.
    OgVariableLocation();
    OgVariableLocation(const OgVariableLocation& other);
    OgVariableLocation& operator=(const OgVariableLocation& other);
    virtual ~OgVariableLocation();
    virtual std::unique_ptr<OgVariableLocation> Clone() const {
        return std::make_unique<OgVariableLocation>(*this);
    }

    // base: for a frame without a stack, the resource the frame's offsets
    // are taken from.
    static OgVariableLocation MakeFrame(OgSymbolRef cell, const OgFrameKind* stack,
                                        uint32_t offset, CfiNameRef base = CfiNameRef());
    static OgVariableLocation MakeRegister(const OgRegisterRef& resource);
    static OgVariableLocation MakeStatic(OgAsmLabelConcrete* label);

    int32_t Kind() const { return impl_->Kind(); }
    // Each query assumes the location has the matching kind.
    OgAsmLabelConcrete* GetStaticLabel() const;
    OgSymbolRef GetFrameCell() const;
    const OgFrameKind* GetFrameStack() const;
    uint32_t GetFrameValue() const;
    CfiNameRef GetFrameBase() const;
    OgRegisterRef GetRegister() const;
    SsValue GetConstantValue() const;

    // Same kind and the same place (frame stacks compared by their owner).
    bool Equals(const OgVariableLocation& other) const;

private:
    explicit OgVariableLocation(Impl* impl) : impl_(impl) {}
    Impl* impl_;
};

class OgVariableLocation::Impl::Static : public OgVariableLocation::Impl {
public:
    explicit Static(OgAsmLabelConcrete* label) : label(label) {}
    Impl* Clone() const override { return new Static(*this); }
    int32_t Kind() const override { return kStatic; }
    const Static* AsStatic() const override { return this; }
    OgAsmLabelConcrete* label;
};

class OgVariableLocation::Impl::Frame : public OgVariableLocation::Impl {
public:
    Frame(OgSymbolRef cell, const OgFrameKind* stack, uint32_t offset, CfiNameRef base)
        : cell(cell), stack(stack), offset(offset), base(base) {}
    Impl* Clone() const override { return new Frame(*this); }
    int32_t Kind() const override { return kFrame; }
    const Frame* AsFrame() const override { return this; }
    OgSymbolRef cell;
    const OgFrameKind* stack;
    uint32_t offset;
    CfiNameRef base;
};

class OgVariableLocation::Impl::Register : public OgVariableLocation::Impl {
public:
    explicit Register(const OgRegisterRef& resource) : resource(resource) {}
    Impl* Clone() const override { return new Register(*this); }
    int32_t Kind() const override { return kRegister; }
    const Register* AsRegister() const override { return this; }
    OgRegisterRef resource;
};

// The kind of a constant value; no location is made of it yet.
class OgVariableLocation::Impl::Constant : public OgVariableLocation::Impl {
public:
    explicit Constant(const SsValue& value) : value(value) {}
    Impl* Clone() const override { return new Constant(*this); }
    int32_t Kind() const override { return kConstant; }
    const Constant* AsConstant() const override { return this; }
    SsValue value;
};

class OgVariableLocationTable {
public:
    struct Key {
        PaSymbol* variable = nullptr;
        uint32_t inlineCallSite = 0;
        intptr_t blockContext = 0;
    };
    struct Entry {
        Key key;
        std::unique_ptr<OgVariableLocation> location;
        OgSegmentPart* part = nullptr;
        uint32_t offset = 0;
    };

    void Add(const Key& key, const OgVariableLocation& location, OgSegmentPart* part,
             uint32_t offset) {
        ranges_[Words(key)].push_back(entries_.size());
        entries_.push_back(Entry{key, location.Clone(), part, offset});
    }
    const std::vector<Entry>& Entries() const { return entries_; }
    // The ranges of one variable in the order they were entered; none for a
    // key that is not there.
    std::vector<const Entry*> Ranges(const Key& key) const {
        std::vector<const Entry*> found;
        auto it = ranges_.find(Words(key));
        if (it != ranges_.end())
            for (size_t i : it->second)
                found.push_back(&entries_[i]);
        return found;
    }

private:
    // Lookup only: the map is never walked, so its order does not reach any output.
    using KeyWords = std::tuple<const PaSymbol*, uint32_t, intptr_t>;
    static KeyWords Words(const Key& key) {
        return {key.variable, key.inlineCallSite, key.blockContext};
    }
    std::vector<Entry> entries_;
    std::map<KeyWords, std::vector<size_t>> ranges_;
};
