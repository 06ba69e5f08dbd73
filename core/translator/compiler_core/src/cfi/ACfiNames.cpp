/*
 * Keeps the declarations of CFAs and resources that the other CFI blocks refer to, and turns them
 * into a name table on demand. Directives check a declaration and add it to the block that is
 * current in the builder; End then closes the block. GetTable is called later, builds the table
 * once and writes the handles back into the entries, so declarations have to be complete by then.
 * An extension block keeps only its own entries and asks its base for the rest. Entries and blocks
 * are held by unique pointers, so the plain pointers between them stay valid while the lists grow.
 */
#include "cfi/ACfiNames.h"

#include <array>
#include <cctype>

namespace {

// Names match without regard to case, so "Sp" and "SP" are the same entry. The cast to unsigned
// char is needed because toupper is undefined for negative values other than EOF, and a plain char
// may be negative.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The index is the kind and the value is the type. Each value occurs once, which
// ACfiSegmentTypeToKind needs to invert the table; a repeated one would hide the earlier kind.
constexpr int32_t kKindToType[] = {0, 1, 7, 2, 16, 13, 12, 14, 10, 8, 15, 11, 9, 3, 4, 5, 6};

}  // namespace

// A kind outside the table gives -1, while the opposite direction answers 0 for an unknown type.
int32_t ACfiSegmentKindToType(int32_t kind) {
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(kKindToType)))
        return -1;
    return kKindToType[kind];
}

int32_t ACfiSegmentTypeToKind(int32_t type) {
    // Built once, on the first call. Entries that no kind maps to stay 0 from the initialization,
    // so such types give the same answer as those outside 0 to 255. For example, entry 2 of the
    // table is 7, so type 7 gives kind 2.
    static const std::array<int32_t, 256> inverse = [] {
        std::array<int32_t, 256> t{};
        for (int32_t k = 0; k < static_cast<int32_t>(std::size(kKindToType)); ++k)
            t[kKindToType[k]] = k;
        return t;
    }();
    return type >= 0 && type < 256 ? inverse[type] : 0;
}

// ---------------------------------------------------------------------------
// Names blocks

ACfiCfaEntry* ACfiNamesBlock::OwnCfa(const std::string& name) const {
    for (const auto& c : cfas_)
        if (SameName(c->name, name))
            return c.get();
    return nullptr;
}

ACfiResourceEntry* ACfiNamesBlock::OwnResource(const std::string& name) const {
    for (const auto& r : resources_)
        if (SameName(r->name, name))
            return r.get();
    return nullptr;
}

// Duplicates are not tested here; the callers ask OwnCfa first. The returned pointer survives
// later additions, since the vector holds pointers and not the entries themselves.
ACfiCfaEntry* ACfiNamesBlock::AddCfa(const std::string& name) {
    cfas_.push_back(std::make_unique<ACfiCfaEntry>());
    cfas_.back()->name = name;
    return cfas_.back().get();
}

ACfiCfaEntry* ACfiNamesBlock::FindCfa(const std::string& name) const { return OwnCfa(name); }

// The table is built on the first call and then kept, so an entry added afterwards gets no handle.
// The order of the passes matters: all resources need their handles before parts can be linked, as
// a part may be declared after its whole, and stack frames refer to resource handles too.
CfiNameTableRef ACfiNamesBlock::GetTable() {
    if (!table_.IsEmpty())
        return table_;
    table_ = CfiNameTableRef::Create();
    for (const auto& r : resources_) {
        r->handle = r->kind == 1 ? table_->AddVirtualResource(r->name, static_cast<uint8_t>(r->bits))
                                 : table_->AddResource(r->name, static_cast<uint8_t>(r->bits));
    }
    for (const auto& r : resources_)
        for (ACfiResourceEntry* part : r->parts)
            table_->AddResourcePart(r->handle, part->handle);
    for (const auto& c : cfas_) {
        if (c->stackFrame) {
            // A stack frame on a resource not declared (yet) stays out.
            if (ACfiResourceEntry* sp = OwnResource(c->resourceName))
                c->handle = table_->AddStackFrameCfa(sp->handle, c->segmentKind);
        } else if (c->staticOverlay) {
            c->handle = table_->AddStaticOverlayCfa(c->segmentName);
        } else {
            c->handle = table_->AddBaseAddressCfa(c->segmentKind);
        }
    }
    return table_;
}

CfiNameTableRef ACfiNamesExtensionBlock::GetTable() {
    if (!table_.IsEmpty())
        return table_;
    // Building the base table first also fills in the handles of the base's entries, which the
    // frame cells below may refer to.
    table_ = CfiNameTableRef::Create(base_->GetTable());
    for (const auto& c : cfas_)
        c->handle = table_->AddBaseAddressCfa(c->segmentKind);
    // Cells come after the CFAs because a cell may lie in a frame declared by this same block. A
    // cell whose frame has no handle is left without one.
    for (const auto& r : resources_)
        if (r->frame && !r->frame->handle.IsEmpty())
            r->handle = table_->AddFrameCell(r->frame->handle, r->offset,
                                             static_cast<uint8_t>(r->bits));
    return table_;
}

ACfiResourceEntry* ACfiNamesBlock::FindResource(const std::string& name) const {
    return OwnResource(name);
}

// Only stack frames are tied to a resource; for other kinds, or when the resource has not been
// declared, the result is null.
ACfiResourceEntry* ACfiNamesBlock::FindCfaResource(const ACfiCfaEntry& cfa) const {
    return cfa.stackFrame ? OwnResource(cfa.resourceName) : nullptr;
}

bool ACfiNamesBlock::AddStackFrame(const std::string& name, const std::string& resource,
                                   int32_t kind) {
    if (OwnCfa(name))
        return false;
    ACfiCfaEntry* c = AddCfa(name);
    c->stackFrame = true;
    c->resourceName = resource;
    c->segmentKind = kind;
    return true;
}

bool ACfiNamesBlock::AddStaticOverlayFrame(const std::string& name, const std::string& segment,
                                           int32_t kind) {
    if (OwnCfa(name))
        return false;
    ACfiCfaEntry* c = AddCfa(name);
    c->staticOverlay = true;
    c->segmentName = segment;
    c->segmentKind = kind;
    return true;
}

bool ACfiNamesBlock::AddBaseAddress(const std::string& name, int32_t kind) {
    if (OwnCfa(name))
        return false;
    ACfiCfaEntry* c = AddCfa(name);
    c->baseAddress = true;
    c->segmentKind = kind;
    return true;
}

// A plain names block cannot hold frame cells. The refusal reaches the user through the error in
// FrameCell::Apply.
bool ACfiNamesBlock::AddFrameCell(const std::string&, ACfiCfaEntry*, int32_t, int32_t) {
    return false;
}

std::vector<ACfiCfaEntry*> ACfiNamesBlock::ListCfas() const {
    std::vector<ACfiCfaEntry*> list;
    for (const auto& c : cfas_)
        list.push_back(c.get());
    return list;
}

std::vector<ACfiResourceEntry*> ACfiNamesBlock::ListResources() const {
    std::vector<ACfiResourceEntry*> list;
    for (const auto& r : resources_)
        list.push_back(r.get());
    return list;
}

// The text is written to message in any case, so it means something only when the result is false.
// Two frames on undeclared resources A and B end the message with "A, B".
bool ACfiNamesBlock::CheckStackFrames(std::string& message) const {
    message = "StackFrame(s) not declared as a resource: ";
    bool missing = false;
    for (const auto& c : cfas_) {
        if (!c->stackFrame || OwnResource(c->resourceName))
            continue;
        if (missing)
            message += ", ";
        message += c->resourceName;
        missing = true;
    }
    return !missing;
}

bool ACfiNamesBlock::AddResource(const std::string& name, int32_t bits) {
    if (OwnResource(name))
        return false;
    resources_.push_back(std::make_unique<ACfiResourceEntry>());
    resources_.back()->name = name;
    resources_.back()->bits = bits;
    return true;
}

// The entry that AddResource has just appended is the last one, so the kind can be set on it.
// GetTable reads this kind to choose between a virtual and an ordinary resource.
bool ACfiNamesBlock::AddVirtualResource(const std::string& name, int32_t bits) {
    if (!AddResource(name, bits))
        return false;
    resources_.back()->kind = 1;
    return true;
}

// The parts are appended, so the caller must make sure that there are none yet, as
// ResourceParts::Apply does. The pointers do not own the entries.
void ACfiNamesBlock::SetResourceParts(ACfiResourceEntry& resource,
                                      const std::vector<ACfiResourceEntry*>& parts) {
    resource.parts.insert(resource.parts.end(), parts.begin(), parts.end());
}

// Own entries come first and the base follows; a base that is an extension itself carries the
// search further down.
ACfiCfaEntry* ACfiNamesExtensionBlock::FindCfa(const std::string& name) const {
    if (ACfiCfaEntry* c = OwnCfa(name))
        return c;
    return base_->FindCfa(name);
}

ACfiResourceEntry* ACfiNamesExtensionBlock::FindResource(const std::string& name) const {
    if (ACfiResourceEntry* r = OwnResource(name))
        return r;
    return base_->FindResource(name);
}

// The extension's own resources are frame cells and cannot carry a stack frame, so the question
// goes to the base.
ACfiResourceEntry* ACfiNamesExtensionBlock::FindCfaResource(const ACfiCfaEntry& cfa) const {
    return base_->FindCfaResource(cfa);
}

bool ACfiNamesExtensionBlock::AddBaseAddress(const std::string& name, int32_t kind) {
    // A name from the base may not be hidden by a new one. The inherited method then tests the
    // block's own names.
    if (base_->FindCfa(name))
        return false;
    return ACfiNamesBlock::AddBaseAddress(name, kind);
}

bool ACfiNamesExtensionBlock::AddFrameCell(const std::string& name, ACfiCfaEntry* cfa,
                                           int32_t offset, int32_t bits) {
    if (base_->FindResource(name) || OwnResource(name))
        return false;
    resources_.push_back(std::make_unique<ACfiResourceEntry>());
    ACfiResourceEntry& r = *resources_.back();
    r.name = name;
    r.bits = bits;
    r.frameCell = true;
    r.frame = cfa;
    r.offset = offset;
    return true;
}

// The entries of the base come first and may themselves stem from several levels.
// ACfiCommonBuilder::StartExtension subtracts the base's entries again to find the new ones.
std::vector<ACfiCfaEntry*> ACfiNamesExtensionBlock::ListCfas() const {
    std::vector<ACfiCfaEntry*> list = base_->ListCfas();
    for (const auto& c : cfas_)
        list.push_back(c.get());
    return list;
}

std::vector<ACfiResourceEntry*> ACfiNamesExtensionBlock::ListResources() const {
    std::vector<ACfiResourceEntry*> list = base_->ListResources();
    for (const auto& r : resources_)
        list.push_back(r.get());
    return list;
}

// ---------------------------------------------------------------------------
// The builder

ACfiNamesBuilder& ACfiNamesBuilder::Instance() {
    static ACfiNamesBuilder builder;
    return builder;
}

ACfiNamesBlock* ACfiNamesBuilder::Find(const std::string& name) const {
    auto it = blocks_.find(name);
    return it == blocks_.end() ? nullptr : it->second.get();
}

// An existing name is refused here, while StartExtension replaces the block that has it.
bool ACfiNamesBuilder::Start(ACfiErrorStream& errors, const std::string& name) {
    if (blocks_.count(name)) {
        errors.Error("A name block with this name exist already");
        return false;
    }
    auto block = std::make_unique<ACfiNamesBlock>(name);
    current_ = block.get();
    blocks_[name] = std::move(block);
    return true;
}

bool ACfiNamesBuilder::StartExtension(ACfiErrorStream& errors, const std::string& name,
                                      const std::string& base) {
    // The base is looked up before the map changes, so a block may extend one of its own name: the
    // old block moves to replaced_ and serves as the base of the new one.
    ACfiNamesBlock* b = Find(base);
    if (!b) {
        errors.Error("Trying to extend a name block that hasn't been defined");
        return false;
    }
    auto block = std::make_unique<ACfiNamesExtensionBlock>(name, b);
    current_ = block.get();
    // A block of that name is replaced; one that others extend stays alive
    // for them.
    if (auto it = blocks_.find(name); it != blocks_.end())
        replaced_.push_back(std::move(it->second));
    blocks_[name] = std::move(block);
    return true;
}

bool ACfiNamesBuilder::ApplyDirective(ACfiErrorStream* errors, Directive& directive) {
    // Without an open block, or without an error stream, the directive is not applied and no
    // message is given.
    if (!errors || !current_)
        return false;
    return directive.Apply(*this, *current_, *errors);
}

bool ACfiNamesBuilder::End(ACfiErrorStream& errors, const std::string& name) {
    if (!current_) {
        errors.Error("No open names block");
        return false;
    }
    if (name != current_->Name()) {
        errors.Error("Wrong name used to close this name block");
        return false;
    }
    std::string message;
    // Stack frames are checked only on closing, because a frame may name a resource that is
    // declared after it. On failure the block stays current, so the resource can still be added.
    if (!current_->CheckStackFrames(message)) {
        errors.Error(message);
        return false;
    }
    current_ = nullptr;
    return true;
}

// ---------------------------------------------------------------------------
// Directives

bool ACfiNamesBuilder::StackFrame::Apply(ACfiNamesBuilder&, ACfiNamesBlock& block,
                                         ACfiErrorStream& errors) {
    if (block.FindResource(name_)) {
        errors.Error("Already defined " + name_ + " as a resource");
        return false;
    }
    if (!block.AddStackFrame(name_, resource_, kind_)) {
        errors.Error("Already defined " + name_ + " as a CFA");
        return false;
    }
    if (kind_ == 0) {
        errors.Error("Expected a segment");
        return false;
    }
    return true;
}

bool ACfiNamesBuilder::StaticOverlayFrame::Apply(ACfiNamesBuilder& builder,
                                                 ACfiNamesBlock& block,
                                                 ACfiErrorStream& errors) {
    uint16_t type = 0;
    SegmentFinder find = builder.GetSegmentFinder();
    // The finder supplies the segment's type and has to be installed in the builder; without one
    // every static overlay frame is refused. The test comes first, so that nothing is added for an
    // unknown segment.
    if (!find || !find(segment_, type)) {
        errors.Error("Expected a segment");
        return false;
    }
    if (block.FindResource(name_)) {
        errors.Error("Already defined " + name_ + " as a resource");
        return false;
    }
    // The kind is derived from the segment's type, unlike in the other frame directives, which are
    // given it directly.
    if (!block.AddStaticOverlayFrame(name_, segment_, ACfiSegmentTypeToKind(type))) {
        errors.Error("Already defined " + name_ + " as a cfa");
        return false;
    }
    return true;
}

bool ACfiNamesBuilder::BaseAddress::Apply(ACfiNamesBuilder&, ACfiNamesBlock& block,
                                          ACfiErrorStream& errors) {
    if (block.FindResource(name_)) {
        errors.Error("Already defined " + name_ + " as a resource");
        return false;
    }
    if (!block.AddBaseAddress(name_, kind_)) {
        errors.Error("Already defined " + name_ + " as a cfa");
        return false;
    }
    if (kind_ == 0) {
        errors.Error("Expected a segment");
        return false;
    }
    return true;
}

bool ACfiNamesBuilder::Resource::Apply(ACfiNamesBuilder&, ACfiNamesBlock& block,
                                       ACfiErrorStream& errors) {
    if (bits_ <= 0) {
        errors.Error("Expected a size larger than zero");
        return false;
    }
    if (block.FindCfa(name_)) {
        errors.Error("Already defined " + name_ + " as a cfa");
        return false;
    }
    // An extension's own resources are its frame cells.
    if (block.IsExtension() || !Add(block)) {
        errors.Error("Already defined " + name_ + " as a resource");
        return false;
    }
    return true;
}

bool ACfiNamesBuilder::FrameCell::Apply(ACfiNamesBuilder&, ACfiNamesBlock& block,
                                        ACfiErrorStream& errors) {
    // The lookup includes the base, so a cell may lie in an inherited frame as well as in one of
    // the extension's own.
    ACfiCfaEntry* cfa = block.FindCfa(cfa_);
    if (!cfa) {
        errors.Error("The cfa " + cfa_ + " is not defined");
        return false;
    }
    if (bits_ <= 0) {
        errors.Error("Expected a size larger than zero");
        return false;
    }
    if (block.FindCfa(name_)) {
        errors.Error("Already defined " + name_ + " as a cfa");
        return false;
    }
    if (!block.AddFrameCell(name_, cfa, offset_, bits_)) {
        errors.Error("Already defined " + name_ + " as a resource");
        return false;
    }
    return true;
}

bool ACfiNamesBuilder::ResourceParts::Apply(ACfiNamesBuilder&, ACfiNamesBlock& block,
                                            ACfiErrorStream& errors) {
    ACfiResourceEntry* resource = block.FindResource(name_);
    if (!resource) {
        errors.Error("The resource " + name_ + " is not defined");
        return false;
    }
    if (!resource->parts.empty()) {
        errors.Error("The resource " + name_ + " already has a resourceparts definition");
        return false;
    }
    if (parts_.size() < 2) {
        errors.Error("Must have two or more resource parts");
        return false;
    }
    std::vector<ACfiResourceEntry*> parts;
    // Summed in 64 bits, so that many large parts cannot overflow before the comparison.
    int64_t sum = 0;
    for (const std::string& p : parts_) {
        ACfiResourceEntry* part = block.FindResource(p);
        if (!part) {
            errors.Error("The resource " + p + " is not defined");
            return false;
        }
        parts.push_back(part);
        sum += part->bits;
    }
    // Parts of 32 and 32 bits fit a resource of 64 bits; 32 and 16 give 48 and are refused. As
    // sizes are above zero and there are two or more parts, each part is smaller than its whole,
    // so a resource cannot contain itself, directly or through other parts.
    if (sum != resource->bits) {
        errors.Error("The size of the sum of the resource parts doesn't match the parted "
                     "resource size");
        return false;
    }
    // The parts are stored only after all names and the sum have been checked, so a refused
    // directive leaves the resource without parts and it can be given again.
    block.SetResourceParts(*resource, parts);
    return true;
}
