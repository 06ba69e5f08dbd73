#pragma once
// The intrinsic functions: a table of declarations (name, result and argument
// types as parsts) and the lookup that decides whether a function symbol is
// one of them, and which. A function is an intrinsic only when its symbol is
// marked intrinsic in the source and its name and signature match a
// declaration; otherwise its calls stay ordinary calls.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PaSymbol;

struct IntrinsicDescriptor {
    int32_t referenceCount = 0;
    int32_t id = -1;
    std::string name;
    int32_t resultParst = 0;
    int32_t tag = 0;
    std::vector<int32_t> argumentParsts;
    // 1 in a declaration, 2 (matches any flag) in a descriptor of a symbol.
    std::vector<int32_t> argumentFlags;
    uint8_t declared = 0;

    // The signature comparison of a declaration with another descriptor.
    bool Matches(const IntrinsicDescriptor& other) const;
};

// A counted reference to a descriptor; the last release deletes it.
class IntrinsicDescriptorHandle {
public:
    IntrinsicDescriptorHandle() = default;
    IntrinsicDescriptorHandle(const IntrinsicDescriptorHandle& other);
    IntrinsicDescriptorHandle& operator=(const IntrinsicDescriptorHandle& other);
    ~IntrinsicDescriptorHandle() { Release(); }

    static IntrinsicDescriptorHandle Make(int32_t id, const std::string& name, int32_t resultParst,
                                          int32_t tag);
    // The descriptor of a function symbol: its name, result and parameter
    // parsts, flags 2, not declared.
    static IntrinsicDescriptorHandle MakeFromSymbol(PaSymbol* function);

    void AddArgument(int32_t parst, int32_t flag);
    bool IsDeclared() const { return descriptor_ && descriptor_->declared; }
    bool Matches(const IntrinsicDescriptorHandle& other) const;
    void Release();
    IntrinsicDescriptor* Get() const { return descriptor_; }
    IntrinsicDescriptor* operator->() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ != nullptr; }

private:
    explicit IntrinsicDescriptorHandle(IntrinsicDescriptor* descriptor);

    IntrinsicDescriptor* descriptor_ = nullptr;
};

class TtIntrinsicHandler {
public:
    TtIntrinsicHandler() = default;
    TtIntrinsicHandler(const TtIntrinsicHandler&) = delete;
    TtIntrinsicHandler& operator=(const TtIntrinsicHandler&) = delete;
    virtual ~TtIntrinsicHandler() = default;

    // Marks the descriptor declared and keeps it under its name, after the
    // declarations of the same name registered before.
    void Register(const IntrinsicDescriptorHandle& handle);
    // The first declaration that matches the symbol; the symbol's own
    // descriptor when it is not marked intrinsic or (unless rejected) matches
    // none; null when no declaration has its name.
    IntrinsicDescriptorHandle Find(PaSymbol* function);
    // True, with the id, when the symbol is a declared intrinsic.
    bool IsIntrinsic(PaSymbol* function, int32_t& id);
    // The same, answering the declaration itself (it lives as long as the
    // handler); null for a function that is not an intrinsic.
    const IntrinsicDescriptor* Declaration(PaSymbol* function);

    // The id of a declaration of this table; -1 for anything else.
    int32_t IdOf(const void* declaration) const;

    virtual bool RejectUnmatched(PaSymbol*) { return false; }
    virtual int32_t SymbolTag(PaSymbol*) { return 0; }

private:
    std::multimap<std::string, IntrinsicDescriptorHandle> declarations_;
};

// The thirteen MAXQ intrinsics, numbered 0 to 12.
class TaIntrinsicHandler : public TtIntrinsicHandler {
public:
    TaIntrinsicHandler();
    ~TaIntrinsicHandler() override = default;

    // The one handler of the run, made on first use.
    static TaIntrinsicHandler& Instance();
};
