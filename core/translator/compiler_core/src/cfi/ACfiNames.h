/*
 * Collects named frame declarations and keeps them for later lookup. The builder has one open
 * block at a time; a directive object carries the operands of one declaration and is applied to
 * that block, which stores the result as entries. An extension block points at a base block and
 * overrides the lookups, the listings and the CFA and cell add calls. Entries refer to one another
 * by raw pointer, so blocks own them on the heap and the builder owns the blocks. Directives have
 * to come before a block's first GetTable call.
 */
#pragma once
// Names blocks of assembler call frame information: named groups of
// declarations of resources, CFAs, resource parts and frame cells. The
// builder keeps every block by name for the rest of the run; common blocks
// name the names block they use.

#include "cfi/CfiNameTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Where CFI directive errors go.
class ACfiErrorStream {
public:
    virtual ~ACfiErrorStream() = default;
    // Forwards to the pointer overload, so a concrete stream has just that one to implement. The
    // text passes as a C string, so whatever follows an embedded null character is lost.
    virtual void Error(const std::string& text) { Error(text.c_str()); }
    virtual void Error(const char* text) = 0;
};

// Segment kind codes as CFI text names them, and their object-format
// segment types (-1 for an unknown code); the inverse maps a type back (0
// for a type no code has).
int32_t ACfiSegmentKindToType(int32_t kind);
int32_t ACfiSegmentTypeToKind(int32_t type);

// The three flags match the three ways a block adds a CFA. Resource and segment are kept as names,
// not pointers, so a stack frame can name a resource that the block does not declare;
// CheckStackFrames reports those.
struct ACfiCfaEntry {
    std::string name;
    bool stackFrame = false;
    bool staticOverlay = false;
    bool baseAddress = false;
    std::string resourceName;
    std::string segmentName;
    int32_t segmentKind = 0;
    CfiNameRef handle;  // set when the block's table is built
};

// parts and frame are borrowed pointers to entries that a block owns, so an entry must not be used
// after those are gone.
struct ACfiResourceEntry {
    int kind = 0;  // 0 resource, 1 virtual resource
    int32_t bits = 0;
    std::string name;
    std::vector<ACfiResourceEntry*> parts;
    bool frameCell = false;
    ACfiCfaEntry* frame = nullptr;
    int32_t offset = 0;
    CfiNameRef handle;  // set when the block's table is built
};

class ACfiNamesBlock {
public:
    explicit ACfiNamesBlock(std::string name) : name_(std::move(name)) {}
    virtual ~ACfiNamesBlock() = default;
    // Entries point at one another, so a member-wise copy would leave pointers into the old block.
    ACfiNamesBlock(const ACfiNamesBlock&) = delete;
    ACfiNamesBlock& operator=(const ACfiNamesBlock&) = delete;

    const std::string& Name() const { return name_; }
    virtual bool IsExtension() const { return false; }
    // The block's names table, built on the first call; directives applied
    // later do not reach it.
    virtual CfiNameTableRef GetTable();
    // Names compare without regard to case.
    virtual ACfiCfaEntry* FindCfa(const std::string& name) const;
    virtual ACfiResourceEntry* FindResource(const std::string& name) const;
    virtual ACfiResourceEntry* FindCfaResource(const ACfiCfaEntry& cfa) const;
    virtual bool AddStackFrame(const std::string& name, const std::string& resource,
                               int32_t kind);
    virtual bool AddStaticOverlayFrame(const std::string& name, const std::string& segment,
                                       int32_t kind);
    virtual bool AddBaseAddress(const std::string& name, int32_t kind);
    virtual bool AddFrameCell(const std::string& name, ACfiCfaEntry* cfa, int32_t offset,
                              int32_t bits);
    virtual std::vector<ACfiCfaEntry*> ListCfas() const;
    virtual std::vector<ACfiResourceEntry*> ListResources() const;
    // False, with the missing resources listed in the message, when a stack
    // frame names a resource the block does not declare.
    virtual bool CheckStackFrames(std::string& message) const;

    // Not virtual, unlike the CFA add calls: an extension block runs the same code as a plain one
    // here.
    bool AddResource(const std::string& name, int32_t bits);
    bool AddVirtualResource(const std::string& name, int32_t bits);
    void SetResourceParts(ACfiResourceEntry& resource,
                          const std::vector<ACfiResourceEntry*>& parts);

protected:
    ACfiCfaEntry* OwnCfa(const std::string& name) const;
    ACfiResourceEntry* OwnResource(const std::string& name) const;
    ACfiCfaEntry* AddCfa(const std::string& name);

    std::string name_;
    CfiNameTableRef table_;
    // An entry is its own heap object, so growing the vector moves the owning pointers and not the
    // entries. Pointers handed out by the lookups survive later additions.
    std::vector<std::unique_ptr<ACfiCfaEntry>> cfas_;
    std::vector<std::unique_ptr<ACfiResourceEntry>> resources_;
};

class ACfiNamesExtensionBlock : public ACfiNamesBlock {
public:
    ACfiNamesExtensionBlock(std::string name, ACfiNamesBlock* base)
        : ACfiNamesBlock(std::move(name)), base_(base) {}
    bool IsExtension() const override { return true; }
    CfiNameTableRef GetTable() override;
    ACfiCfaEntry* FindCfa(const std::string& name) const override;
    ACfiResourceEntry* FindResource(const std::string& name) const override;
    ACfiResourceEntry* FindCfaResource(const ACfiCfaEntry& cfa) const override;
    // Stack and overlay frames are refused in an extension: the call returns false and changes
    // nothing.
    bool AddStackFrame(const std::string&, const std::string&, int32_t) override { return false; }
    bool AddStaticOverlayFrame(const std::string&, const std::string&, int32_t) override {
        return false;
    }
    bool AddBaseAddress(const std::string& name, int32_t kind) override;
    bool AddFrameCell(const std::string& name, ACfiCfaEntry* cfa, int32_t offset,
                      int32_t bits) override;
    std::vector<ACfiCfaEntry*> ListCfas() const override;
    std::vector<ACfiResourceEntry*> ListResources() const override;
    ACfiNamesBlock* Base() const { return base_; }

private:
    ACfiNamesBlock* base_;
};

class ACfiNamesBuilder {
public:
    // One names directive; applied to the open block.
    class Directive {
    public:
        explicit Directive(std::string name) : name_(std::move(name)) {}
        virtual ~Directive() = default;
        // Two virtual steps decide the effect: the directive picks the block call, and the block
        // picks plain or extension behaviour.
        virtual bool Apply(ACfiNamesBuilder& builder, ACfiNamesBlock& block,
                           ACfiErrorStream& errors) = 0;

    protected:
        std::string name_;
    };
    class StackFrame;
    class StaticOverlayFrame;
    class BaseAddress;
    class Resource;
    class VirtualResource;
    class FrameCell;
    class ResourceParts;

    // Looks a segment up by name: its object-format type.
    using SegmentFinder = bool (*)(const std::string& name, uint16_t& type);

    virtual ~ACfiNamesBuilder() = default;
    bool Start(ACfiErrorStream& errors, const std::string& name);
    virtual bool StartExtension(ACfiErrorStream& errors, const std::string& name,
                                const std::string& base);
    virtual bool ApplyDirective(ACfiErrorStream* errors, Directive& directive);
    bool End(ACfiErrorStream& errors, const std::string& name);

    ACfiNamesBlock* Find(const std::string& name) const;
    // A bare function pointer, so the finder cannot carry captured state. It is null until set,
    // and GetSegmentFinder hands that null on, so test it before calling.
    void SetSegmentFinder(SegmentFinder finder) { segmentFinder_ = finder; }
    SegmentFinder GetSegmentFinder() const { return segmentFinder_; }

    static ACfiNamesBuilder& Instance();

private:
    ACfiNamesBlock* current_ = nullptr;
    std::map<std::string, std::unique_ptr<ACfiNamesBlock>> blocks_;
    // A second owner beside the map. Moving a unique_ptr here leaves the block at its address, so
    // an extension's base pointer to it still holds.
    std::vector<std::unique_ptr<ACfiNamesBlock>> replaced_;
    SegmentFinder segmentFinder_ = nullptr;
};

class ACfiNamesBuilder::StackFrame : public Directive {
public:
    StackFrame(std::string name, std::string resource, int32_t kind)
        : Directive(std::move(name)), resource_(std::move(resource)), kind_(kind) {}
    bool Apply(ACfiNamesBuilder&, ACfiNamesBlock& block, ACfiErrorStream& errors) override;

private:
    std::string resource_;
    int32_t kind_;
};

// Holds no kind, though AddStaticOverlayFrame takes one. Its Apply is the one that names the
// builder parameter, and the builder holds the segment finder.
class ACfiNamesBuilder::StaticOverlayFrame : public Directive {
public:
    StaticOverlayFrame(std::string name, std::string segment)
        : Directive(std::move(name)), segment_(std::move(segment)) {}
    bool Apply(ACfiNamesBuilder& builder, ACfiNamesBlock& block,
               ACfiErrorStream& errors) override;

private:
    std::string segment_;
};

class ACfiNamesBuilder::BaseAddress : public Directive {
public:
    BaseAddress(std::string name, int32_t kind) : Directive(std::move(name)), kind_(kind) {}
    bool Apply(ACfiNamesBuilder&, ACfiNamesBlock& block, ACfiErrorStream& errors) override;

private:
    int32_t kind_;
};

// VirtualResource inherits Apply and replaces just the Add hook, so a change to Apply reaches both
// kinds.
class ACfiNamesBuilder::Resource : public Directive {
public:
    Resource(std::string name, int32_t bits) : Directive(std::move(name)), bits_(bits) {}
    bool Apply(ACfiNamesBuilder&, ACfiNamesBlock& block, ACfiErrorStream& errors) override;

protected:
    virtual bool Add(ACfiNamesBlock& block) { return block.AddResource(name_, bits_); }
    int32_t bits_;
};

class ACfiNamesBuilder::VirtualResource : public Resource {
public:
    using Resource::Resource;

protected:
    bool Add(ACfiNamesBlock& block) override { return block.AddVirtualResource(name_, bits_); }
};

// Holds the CFA by name while AddFrameCell wants the entry, so the name has to be resolved first
// and the CFA must be findable by then.
class ACfiNamesBuilder::FrameCell : public Directive {
public:
    FrameCell(std::string name, std::string cfa, int32_t offset, int32_t bits)
        : Directive(std::move(name)), cfa_(std::move(cfa)), offset_(offset), bits_(bits) {}
    bool Apply(ACfiNamesBuilder&, ACfiNamesBlock& block, ACfiErrorStream& errors) override;

private:
    std::string cfa_;
    int32_t offset_;
    int32_t bits_;
};

// SetResourceParts takes entries, not strings, and returns nothing, so a part name that resolves
// to no entry has to be caught before that call.
class ACfiNamesBuilder::ResourceParts : public Directive {
public:
    ResourceParts(std::string name, std::vector<std::string> parts)
        : Directive(std::move(name)), parts_(std::move(parts)) {}
    bool Apply(ACfiNamesBuilder&, ACfiNamesBlock& block, ACfiErrorStream& errors) override;

private:
    std::vector<std::string> parts_;
};
