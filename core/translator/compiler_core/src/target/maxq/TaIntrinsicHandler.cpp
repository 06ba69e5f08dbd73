/*
 * Fills a table of intrinsic declarations once and answers lookups by comparing function symbols
 * with it. A lookup turns the symbol into a temporary descriptor, picks the declarations with the
 * same name and compares signatures. Symbols and declarations share one descriptor type, and the
 * declared mark tells them apart in the result. Descriptors are reference counted, so a lookup can
 * return a table entry or a temporary through the same handle.
 */
#include "target/maxq/TaIntrinsicHandler.h"

#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

// --- Descriptors -------------------------------------------------------------------

bool IntrinsicDescriptor::Matches(const IntrinsicDescriptor& other) const {
    // Ids are compared only between two declarations. A symbol's descriptor carries id -1 and is
    // undeclared, so its id can't block a match.
    if (id != other.id && declared && other.declared)
        return false;
    if (name != other.name || resultParst != other.resultParst || tag != other.tag)
        return false;
    // Vector equality covers count and order: parsts {9, 1} match __daddexp, while {1, 9} or {9}
    // do not.
    if (argumentParsts != other.argumentParsts)
        return false;
    for (size_t i = 0; i < argumentFlags.size(); ++i) {
        int32_t mine = argumentFlags[i];
        // A flag absent on the other side counts as 0, so a 1 here fails against it, while a 2
        // still passes.
        int32_t theirs = i < other.argumentFlags.size() ? other.argumentFlags[i] : 0;
        if (mine != 2 && theirs != 2 && mine != theirs)
            return false;
    }
    return true;
}

IntrinsicDescriptorHandle::IntrinsicDescriptorHandle(IntrinsicDescriptor* descriptor)
    : descriptor_(descriptor) {
    if (descriptor_)
        ++descriptor_->referenceCount;
}

IntrinsicDescriptorHandle::IntrinsicDescriptorHandle(const IntrinsicDescriptorHandle& other)
    : IntrinsicDescriptorHandle(other.descriptor_) {}

IntrinsicDescriptorHandle& IntrinsicDescriptorHandle::operator=(
    const IntrinsicDescriptorHandle& other) {
    // Taking the new reference before releasing the old one keeps self-assignment valid: a count
    // of 1 goes to 2 and back to 1 instead of reaching 0 and deleting the descriptor.
    if (other.descriptor_)
        ++other.descriptor_->referenceCount;
    Release();
    descriptor_ = other.descriptor_;
    return *this;
}

void IntrinsicDescriptorHandle::Release() {
    if (descriptor_ && --descriptor_->referenceCount == 0)
        delete descriptor_;
    // Clearing the pointer makes a second Release, such as the one in the destructor, do nothing.
    descriptor_ = nullptr;
}

IntrinsicDescriptorHandle IntrinsicDescriptorHandle::Make(int32_t id, const std::string& name,
                                                          int32_t resultParst, int32_t tag) {
    auto* descriptor = new IntrinsicDescriptor;
    descriptor->id = id;
    descriptor->name = name;
    descriptor->resultParst = resultParst;
    descriptor->tag = tag;
    // The descriptor starts with a count of 0, and this handle raises it to 1.
    return IntrinsicDescriptorHandle(descriptor);
}

IntrinsicDescriptorHandle IntrinsicDescriptorHandle::MakeFromSymbol(PaSymbol* function) {
    const char* name = function->Name();
    // A std::string can't be built from a null pointer, hence the substitute for a missing name.
    IntrinsicDescriptorHandle handle = Make(-1, name ? name : "", 0, 0);
    PaType* type = function->Type();
    if (!type)
        return handle;
    if (PaType* result = type->ResultType())
        handle->resultParst = result->Parst();
    for (unsigned i = 0, n = type->ParamCount(); i < n; ++i) {
        PaType* parameter = type->ParamType(i);
        // A parameter without a type is stored as 0 rather than skipped, so the count and the
        // later positions stay right.
        handle.AddArgument(parameter ? parameter->Parst() : 0, 2);
    }
    return handle;
}

void IntrinsicDescriptorHandle::AddArgument(int32_t parst, int32_t flag) {
    descriptor_->argumentParsts.push_back(parst);
    descriptor_->argumentFlags.push_back(flag);
}

bool IntrinsicDescriptorHandle::Matches(const IntrinsicDescriptorHandle& other) const {
    if (!descriptor_)
        return false;
    if (descriptor_ == other.descriptor_)
        return true;
    return other.descriptor_ && descriptor_->Matches(*other.descriptor_);
}

// --- The table ---------------------------------------------------------------------

void TtIntrinsicHandler::Register(const IntrinsicDescriptorHandle& handle) {
    // The mark is set on the shared descriptor, so the caller's handle sees it too. The handle
    // must not be null.
    handle->declared = 1;
    declarations_.emplace(handle->name, handle);
}

IntrinsicDescriptorHandle TtIntrinsicHandler::Find(PaSymbol* function) {
    IntrinsicDescriptorHandle own = IntrinsicDescriptorHandle::MakeFromSymbol(function);
    // The tag takes part in matching, so it must be set before the search below.
    own->tag = SymbolTag(function);
    PaFunctionSymbol* marked = function->AsFunctionSymbol();
    if (!marked || !marked->HasAttribute0())
        return own;
    auto [first, last] = declarations_.equal_range(own->name);
    if (first == last)
        return {};
    // A multimap keeps equal keys in insertion order, so the earliest registered match wins.
    for (auto it = first; it != last; ++it)
        if (it->second.Matches(own))
            return it->second;
    // Both outcomes are undeclared, so IsIntrinsic and Declaration treat them alike; only direct
    // callers of Find see a difference.
    if (RejectUnmatched(function))
        return {};
    return own;
}

bool TtIntrinsicHandler::IsIntrinsic(PaSymbol* function, int32_t& id) {
    IntrinsicDescriptorHandle found = Find(function);
    // On failure the caller's id is left untouched.
    if (!found.IsDeclared())
        return false;
    id = found->id;
    return true;
}

const IntrinsicDescriptor* TtIntrinsicHandler::Declaration(PaSymbol* function) {
    IntrinsicDescriptorHandle found = Find(function);
    // A declaration stays in the table, which holds a reference of its own.
    return found.IsDeclared() ? found.Get() : nullptr;
}

int32_t TtIntrinsicHandler::IdOf(const void* declaration) const {
    for (const auto& [name, handle] : declarations_)
        if (handle.Get() == declaration)
            return handle->id;
    return -1;
}

// --- The MAXQ intrinsics ------------------------------------------------------------

TaIntrinsicHandler::TaIntrinsicHandler() {
    struct Declaration {
        const char* name;
        int32_t result;
        std::vector<int32_t> arguments;
    };
    // Parsts: 1 signed char, 2 unsigned char, 4 unsigned int, 9 float,
    // 15 void, 22 generic function pointer.
    const Declaration declarations[] = {
        {"__no_operation", 15, {}},
        {"__disable_interrupt", 15, {}},
        {"__enable_interrupt", 15, {}},
        {"__reenable_interrupt", 15, {}},
        {"__swap_bytes", 4, {4}},
        {"__set_interrupt_vector", 15, {22}},
        {"__get_interrupt_state", 2, {}},
        {"__set_interrupt_state", 15, {2}},
        {"__clear_watchdog_timer", 15, {}},
        {"__dgetexp", 1, {9}},
        {"__dnormexp", 9, {9}},
        {"__daddexp", 9, {9, 1}},
        {"fabs", 9, {9}},
    };
    // Ids follow the order of the table: __no_operation is 0, __swap_bytes 4 and fabs 12.
    // Inserting or moving a row renumbers those after it.
    int32_t id = 0;
    for (const Declaration& d : declarations) {
        IntrinsicDescriptorHandle handle = IntrinsicDescriptorHandle::Make(id++, d.name, d.result, 0);
        for (int32_t parst : d.arguments)
            handle.AddArgument(parst, 1);
        // The table's copy of the handle keeps the descriptor alive after the local one is
        // destroyed.
        Register(handle);
    }
}

TaIntrinsicHandler& TaIntrinsicHandler::Instance() {
    // A function-local static is constructed on the first call, so the table is filled before any
    // lookup through it.
    static TaIntrinsicHandler handler;
    return handler;
}
