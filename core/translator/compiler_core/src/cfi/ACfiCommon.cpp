// Common blocks: their alignments, return address and initial row, the
// common builder with its line tracer, and the common directives.
#include "cfi/ACfiBlocks.h"

#include "util/GeCheck.h"

#include <set>

namespace {

// The cast is unchecked, so the block must really be a common block. That holds for blocks from
// the common builder's FindOpenBlock, which hands out current_, and Start and StartExtension set
// it to such blocks.
ACfiCommonBlock& Common(ACfiBlock& block) { return static_cast<ACfiCommonBlock&>(block); }

}  // namespace

// ---------------------------------------------------------------------------
// Common blocks

ACfiCommonBlock::ACfiCommonBlock(std::string name, ACfiNamesBlock& names, ACfiErrorStream& errors)
    : ACfiBlock(std::move(name), names.GetTable()), names_(names), errors_(errors) {
    // The base initializer has already called names.GetTable(), so the names table exists by now.
    // Only resources with parts, and those parts, enter states_: ACfiDataBlock::CheckStates
    // compares a whole with its parts and has nothing to compare for a resource without any.
    for (ACfiResourceEntry* r : names.ListResources()) {
        if (r->parts.empty())
            continue;
        states_.Add(r);
        for (ACfiResourceEntry* part : r->parts)
            states_.Add(part);
    }
}

// Reading the value also freezes it. A caller may build on what it got here, so SetDataAlignment
// refuses from then on, even if no directive ever set an alignment.
int32_t ACfiCommonBlock::DataAlignment() {
    dataAlignmentFixed_ = true;
    return dataAlignment_;
}

uint32_t ACfiCommonBlock::CodeAlignment() {
    codeAlignmentFixed_ = true;
    return codeAlignment_;
}

// The first call builds the object and later calls return the same one, so rows_ is handed over as
// it stands at that first call. The alignments are read through their getters on purpose: that
// fixes them, and the built object cannot disagree with a later directive. Without a return
// address an empty name reference is passed.
OgCallFrameInfo::CommonRef ACfiCommonBlock::GetCommon() {
    if (common_.IsNull()) {
        uint32_t code = CodeAlignment();
        int32_t data = DataAlignment();
        common_ = OgCallFrameInfo::Common::MakeBasicWithoutLink(
            names_.GetTable(), code, data,
            returnAddress_ ? returnAddress_->handle : CfiNameRef(), returnAddressSegment_, rows_);
    }
    return common_;
}

bool ACfiCommonBlock::SetCodeAlignment(int32_t value) {
    if (codeAlignmentFixed_)
        return false;
    // The cast loses nothing for the range 1 to 256 that CodeAlign::Apply lets through; the setter
    // itself does not test the range. The flag set next makes a second setting fail, even with the
    // same value.
    codeAlignment_ = static_cast<uint16_t>(value);
    codeAlignmentFixed_ = true;
    return true;
}

bool ACfiCommonBlock::SetDataAlignment(int32_t value) {
    if (dataAlignmentFixed_)
        return false;
    // Signed, because the data alignment may be negative; DataAlign::Apply keeps it within -256 to
    // 256 and away from 0.
    dataAlignment_ = static_cast<int16_t>(value);
    dataAlignmentFixed_ = true;
    return true;
}

bool ACfiCommonBlock::SetReturnAddress(const std::string& name, int32_t segmentKind) {
    ACfiResourceEntry* r = FindResource(name);
    // An empty handle means that the resource did not get into the names table, as happens to a
    // frame cell whose CFA has no handle. The address can be set once; a second attempt leaves the
    // first in place.
    if (returnAddressSet_ || !r || r->handle.IsEmpty())
        return false;
    returnAddress_ = r;
    returnAddressSegment_ = segmentKind;
    returnAddressSet_ = true;
    return true;
}

// The result is a message for the user, and an empty string means that nothing is lacking.
// ACfiCommonBuilder::End relies on that.
std::string ACfiCommonBlock::CheckComplete() const {
    return returnAddressSet_ ? std::string() : "Return address resource not set";
}

// A name known to the base comes back as null, as if it were undeclared, so an extension cannot
// give a new rule to what the base has already set up. The base must be asked explicitly, because
// FindCfa of an extension names block falls back to its own base and would find the name there.
ACfiCfaEntry* ACfiCommonExtensionBlock::FindCfa(const std::string& name) const {
    return base_.NamesBlock().FindCfa(name) ? nullptr : names_.FindCfa(name);
}

ACfiResourceEntry* ACfiCommonExtensionBlock::FindResource(const std::string& name) const {
    return base_.NamesBlock().FindResource(name) ? nullptr : names_.FindResource(name);
}

// Asking the base for its object builds that one first if needed, which also fixes the base's
// alignments. In a chain of extensions the call walks down to the plain common block and builds
// upwards from there.
OgCallFrameInfo::CommonRef ACfiCommonExtensionBlock::GetCommon() {
    if (common_.IsNull())
        common_ = OgCallFrameInfo::Common::MakeExtended(base_.GetCommon(), names_.GetTable(), rows_);
    return common_;
}

// The alignment and return address directives ask RefuseInExtension before they call a setter, so
// the user gets an ordinary error and this check is left for callers that skip that question.
bool ACfiCommonExtensionBlock::SetCodeAlignment(int32_t) {
    GeCheck(false, "Shouldn't call this");
    return false;
}

bool ACfiCommonExtensionBlock::SetDataAlignment(int32_t) {
    GeCheck(false, "Shouldn't call this");
    return false;
}

bool ACfiCommonExtensionBlock::SetReturnAddress(const std::string&, int32_t) {
    GeCheck(false, "Shouldn't call this");
    return false;
}

// ---------------------------------------------------------------------------
// Line tracer

void ACfiLineTracer::SetCfa(ACfiCfaEntry* cfa, int state) {
    // An entry that was not registered is ignored. This matters in an extension block, where the
    // CFAs of the base are not traced.
    auto it = cfaIndex_.find(cfa);
    if (it != cfaIndex_.end())
        cfas_[it->second].second = state;
}

void ACfiLineTracer::SetResource(ACfiResourceEntry* resource, int state) {
    auto it = resourceIndex_.find(resource);
    if (it != resourceIndex_.end())
        resources_[it->second].second = state;
}

// An unregistered resource reads as kNone, the same as a registered one without a rule. So
// AllWithParts with kNone also holds for a resource of the base that an extension does not trace.
int ACfiLineTracer::ResourceState(const ACfiResourceEntry* resource) const {
    auto it = resourceIndex_.find(resource);
    return it == resourceIndex_.end() ? kNone : resources_[it->second].second;
}

void ACfiLineTracer::SetWithParts(ACfiResourceEntry* resource, int state) {
    SetResource(resource, state);
    SetParts(resource, state);
}

void ACfiLineTracer::SetParts(ACfiResourceEntry* resource, int state) {
    ACfiForEachPart(resource, [&](ACfiResourceEntry* part) { SetResource(part, state); });
}

// The resource itself counts too: one differing state, in the whole or in a visited part, makes
// the result false.
bool ACfiLineTracer::AllWithParts(ACfiResourceEntry* resource, int state) const {
    bool all = ResourceState(resource) == state;
    ACfiForEachPart(resource,
                    [&](ACfiResourceEntry* part) { all = all && ResourceState(part) == state; });
    return all;
}

// Each gap is reported before the result is returned, so the user sees them all in one run.
// kReserved and kUndefined count as set up; only kNone is a gap.
bool ACfiLineTracer::Check(ACfiErrorStream& errors) const {
    bool ok = true;
    for (const auto& [cfa, state] : cfas_) {
        if (state == kNone) {
            errors.Error("No initial setup for CFA " + cfa->name);
            ok = false;
        }
    }
    for (const auto& [resource, state] : resources_) {
        if (state == kNone) {
            errors.Error("No initial setup for resource " + resource->name);
            ok = false;
        }
    }
    for (const auto& [resource, state] : resources_) {
        if (state != kConcat)
            continue;
        // At least one direct part must carry a rule of its own. With parts in the states
        // kUndefined and kRule the concatenation passes; with kUndefined and kReserved it is an
        // error.
        bool defined = false;
        for (ACfiResourceEntry* part : resource->parts) {
            int s = ResourceState(part);
            // A part that is itself concatenated counts as defined here without a look at its own
            // parts. It is in resources_ as well, so the loop tests it in its own turn.
            defined = defined || s == kConcat || s == kRule;
        }
        if (!defined) {
            errors.Error("The concatenated resource " + resource->name +
                         " Have only undefined parts");
            ok = false;
        }
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Common builder

ACfiCommonBuilder& ACfiCommonBuilder::Instance() {
    static ACfiCommonBuilder builder(ACfiNamesBuilder::Instance());
    return builder;
}

bool ACfiCommonBuilder::Start(ACfiErrorStream& errors, const std::string& name,
                              const std::string& namesName) {
    // Both names are checked before anything changes, so a refused start leaves the current block
    // and its tracer as they were.
    if (FindBlock(name)) {
        errors.Error("The common block " + name + " has already been defined");
        return false;
    }
    ACfiNamesBlock* names = names_.Find(namesName);
    if (!names) {
        errors.Error("The names block " + namesName + " hasn't been defined");
        return false;
    }
    extension_ = false;
    auto block = std::make_unique<ACfiCommonBlock>(name, *names, errors);
    // The plain pointer is taken before the move, since AddBlock takes over the ownership and the
    // local pointer is empty afterwards.
    current_ = block.get();
    AddBlock(std::move(block));
    open_ = true;
    tracer_ = std::make_unique<ACfiLineTracer>();
    // Everything the names block lists is traced, so each CFA and resource needs an initial rule
    // before End accepts the block. If the names block is an extension, its list includes the
    // entries of its base.
    for (ACfiCfaEntry* c : names->ListCfas())
        tracer_->AddCfa(c);
    for (ACfiResourceEntry* r : names->ListResources())
        tracer_->AddResource(r);
    return true;
}

bool ACfiCommonBuilder::StartExtension(ACfiErrorStream& errors, const std::string& name,
                                       const std::string& namesName, const std::string& baseName) {
    if (FindBlock(name)) {
        errors.Error("The common block " + name + " has already been defined");
        return false;
    }
    ACfiCommonBlock* base = FindCommon(baseName);
    if (!base) {
        errors.Error("The common block that is to be extended " + baseName +
                     " hasn't been defined");
        return false;
    }
    ACfiNamesBlock* names = names_.Find(namesName);
    if (!names) {
        errors.Error("The extended names block " + namesName + " hasn't been defined");
        return false;
    }
    // Only an extension names block can add names to those the base common block already covers.
    if (!names->IsExtension()) {
        errors.Error("The extended names block " + namesName + " isn't extended");
        return false;
    }
    extension_ = true;
    auto block = std::make_unique<ACfiCommonExtensionBlock>(name, *names, *base, errors);
    current_ = block.get();
    AddBlock(std::move(block));
    open_ = true;
    tracer_ = std::make_unique<ACfiLineTracer>();
    std::vector<ACfiCfaEntry*> baseCfas = base->NamesBlock().ListCfas();
    std::vector<ACfiResourceEntry*> baseResources = base->NamesBlock().ListResources();
    std::set<const ACfiCfaEntry*> oldCfas(baseCfas.begin(), baseCfas.end());
    std::set<const ACfiResourceEntry*> oldResources(baseResources.begin(), baseResources.end());
    // The list of an extension names block starts with the entries of its base, and those got
    // their initial rules in the base common block. If the base lists a and b and the extension
    // lists a, b and c, only c is traced and needs a rule here.
    for (ACfiCfaEntry* c : names->ListCfas())
        if (!oldCfas.count(c))
            tracer_->AddCfa(c);
    for (ACfiResourceEntry* r : names->ListResources())
        if (!oldResources.count(r))
            tracer_->AddResource(r);
    return true;
}

// Each failing path returns before the state is cleared, so the block stays open with its tracer.
// The missing rules can still be given and the block closed again.
bool ACfiCommonBuilder::End(ACfiErrorStream& errors, const std::string& name) {
    if (!current_) {
        errors.Error("No open common block");
        return false;
    }
    if (name != current_->Name()) {
        errors.Error("Wrong name used to close this common block");
        return false;
    }
    // The tracer goes first, so a block with missing initial rules reports those and the return
    // address message only appears once they are complete.
    if (!tracer_->Check(errors))
        return false;
    std::string message = current_->CheckComplete();
    if (!message.empty()) {
        errors.Error(message);
        return false;
    }
    open_ = false;
    current_ = nullptr;
    tracer_.reset();
    return true;
}

ACfiNamesBlock* ACfiCommonBuilder::GetNamesBlock() {
    return current_ ? &current_->NamesBlock() : nullptr;
}

ACfiBlock* ACfiCommonBuilder::FindOpenBlock(ACfiErrorStream& errors, const std::string* thread) {
    // Only one common block is current at a time, so there is nothing for a thread name to select,
    // and giving one is an error even when a block is open.
    if (thread) {
        errors.Error("Thread name '" + *thread + "' illegal for common blocks.");
        return nullptr;
    }
    if (!open_ || !current_) {
        errors.Error("Common block directive outside common block.");
        return nullptr;
    }
    found_ = current_;
    return found_;
}

bool ACfiCommonBuilder::ApplyDirective(ACfiErrorStream& errors, Directive& directive) {
    if (!found_)
        return false;
    return directive.Apply(*this, *found_, errors);
}

// Rules of a common block also keep the line tracer.

void ACfiCommonBuilder::RuleOnResource(ACfiResourceEntry* resource) {
    // A rule on the whole covers its parts, so these count as undefined and need no rule of their
    // own in Check.
    tracer_->SetResource(resource, ACfiLineTracer::kRule);
    tracer_->SetParts(resource, ACfiLineTracer::kUndefined);
}

// A stack frame CFA takes its resource with it: the resource and its parts must still be without
// any rule, and are then reserved. A second rule for the same CFA therefore fails too, as the
// resource is no longer kNone. Other CFAs, and stack frames whose resource is not found, pass
// untouched.
void ACfiCommonBuilder::CheckInitialSetup(ACfiBlock& block, ACfiCfaEntry* cfa) {
    if (!cfa->stackFrame)
        return;
    ACfiResourceEntry* sp = block.NamesBlock().FindCfaResource(*cfa);
    if (!sp)
        return;
    if (!tracer_->AllWithParts(sp, ACfiLineTracer::kNone)) {
        // The CFA is still given a row that marks it as not used, and the row is counted, before
        // the exception leaves. The tracer is not changed.
        block.RowSink().Notused(cfa->handle);
        CountRule();
        throw CfiError("Initial setup for CFA " + cfa->name +
                       " failed, associated resource already assigned a value (or one of it's "
                       "part)");
    }
    // Reserved is enough to satisfy Check, so the resource behind the CFA needs no rule of its
    // own.
    tracer_->SetWithParts(sp, ACfiLineTracer::kReserved);
}

void ACfiCommonBuilder::UndefineFrameParts(ACfiBlock& block, ACfiCfaEntry* cfa) {
    if (!cfa->stackFrame)
        return;
    if (ACfiResourceEntry* sp = block.NamesBlock().FindCfaResource(*cfa))
        UndefineParts(block.RowSink(), block, sp, true, true);
}

void ACfiCommonBuilder::SetConcat(ACfiBlock& block, ACfiResourceEntry* resource) {
    ACfiBlockBuilder::SetConcat(block, resource);
    // Only the whole is marked. The parts keep their states, because each needs its own rule or an
    // explicit undefined.
    tracer_->SetResource(resource, ACfiLineTracer::kConcat);
}

void ACfiCommonBuilder::SetUndefined(ACfiBlock& block, ACfiResourceEntry* resource) {
    ACfiBlockBuilder::SetUndefined(block, resource);
    tracer_->SetWithParts(resource, ACfiLineTracer::kUndefined);
}

void ACfiCommonBuilder::SetCfaExpression(ACfiBlock& block, ACfiCfaEntry* cfa,
                                         const OgLocationExprRef& expression) {
    // This must come before the base call: it throws when the resource is taken, and the CFA rule
    // must not be recorded then. The tracer follows after the base call, and the frame's parts are
    // undefined last, once the CFA has its rule.
    CheckInitialSetup(block, cfa);
    ACfiBlockBuilder::SetCfaExpression(block, cfa, expression);
    tracer_->SetCfa(cfa, ACfiLineTracer::kRule);
    UndefineFrameParts(block, cfa);
}

void ACfiCommonBuilder::SetResourceExpression(ACfiBlock& block, ACfiResourceEntry* resource,
                                              const OgLocationExprRef& expression) {
    ACfiBlockBuilder::SetResourceExpression(block, resource, expression);
    RuleOnResource(resource);
}

void ACfiCommonBuilder::SetCfa(ACfiBlock& block, ACfiCfaEntry* cfa, ACfiResourceEntry* resource,
                               int32_t offset) {
    CheckInitialSetup(block, cfa);
    ACfiBlockBuilder::SetCfa(block, cfa, resource, offset);
    tracer_->SetCfa(cfa, ACfiLineTracer::kRule);
    UndefineFrameParts(block, cfa);
}

void ACfiCommonBuilder::SetFrame(ACfiBlock& block, ACfiResourceEntry* resource, ACfiCfaEntry* cfa,
                                 int32_t offset) {
    ACfiBlockBuilder::SetFrame(block, resource, cfa, offset);
    RuleOnResource(resource);
}

void ACfiCommonBuilder::SetCopy(ACfiBlock& block, ACfiResourceEntry* resource,
                                ACfiResourceEntry* source) {
    ACfiBlockBuilder::SetCopy(block, resource, source);
    RuleOnResource(resource);
}

void ACfiCommonBuilder::SetSameValue(ACfiBlock& block, ACfiResourceEntry* resource) {
    ACfiBlockBuilder::SetSameValue(block, resource);
    RuleOnResource(resource);
}

void ACfiCommonBuilder::SetUsage(ACfiBlock& block, ACfiCfaEntry* cfa, bool used) {
    ACfiBlockBuilder::SetUsage(block, cfa, used);
    // Marking a CFA as not used is an initial setup as well, so both values of used satisfy Check.
    tracer_->SetCfa(cfa, ACfiLineTracer::kRule);
}

// ---------------------------------------------------------------------------
// Common directives

namespace {

// Alignments and the return address belong to the block an extension
// extends.
bool RefuseInExtension(ACfiCommonBlock& block, ACfiErrorStream& errors) {
    if (!block.IsExtension())
        return false;
    errors.Error("Not allowed in a common block that extends another");
    return true;
}

}  // namespace

bool ACfiCommonBuilder::CodeAlign::Apply(ACfiBlockBuilder&, ACfiBlock& block,
                                         ACfiErrorStream& errors) {
    if (value_ < 1 || value_ > 256) {
        errors.Error("Expected a code-alignment in range [1, 256]");
        return false;
    }
    // This has to precede the setter, which for an extension block ends in a failed GeCheck
    // instead of a message.
    if (RefuseInExtension(Common(block), errors))
        return false;
    if (!Common(block).SetCodeAlignment(value_)) {
        errors.Error("Code alignment already set or has been used");
        return false;
    }
    return true;
}

bool ACfiCommonBuilder::DataAlign::Apply(ACfiBlockBuilder&, ACfiBlock& block,
                                         ACfiErrorStream& errors) {
    if (value_ == 0 || value_ < -256 || value_ > 256) {
        errors.Error("Expected a data-alignment in range [-256, 256] and not 0");
        return false;
    }
    if (RefuseInExtension(Common(block), errors))
        return false;
    if (!Common(block).SetDataAlignment(value_)) {
        errors.Error("Data alignment already set or has been used");
        return false;
    }
    return true;
}

bool ACfiCommonBuilder::ReturnAddress::Apply(ACfiBlockBuilder&, ACfiBlock& block,
                                             ACfiErrorStream& errors) {
    if (RefuseInExtension(Common(block), errors))
        return false;
    if (!Common(block).SetReturnAddress(name_, segmentKind_)) {
        errors.Error("Already defined return address resource or " + name_ +
                     " isn't a resource defined in the names block");
        return false;
    }
    if (segmentKind_ == 0) {
        errors.Error("Expected a segment");
        return false;
    }
    return true;
}

bool ACfiCommonBuilder::Usage::Apply(ACfiBlockBuilder& builder, ACfiBlock& block,
                                     ACfiErrorStream& errors) {
    ACfiCfaEntry* cfa = block.NamesBlock().FindCfa(cfa_);
    // A stack frame whose resource was not declared has an entry but no handle, and a row could
    // not refer to it.
    if (!cfa || cfa->handle.IsEmpty()) {
        errors.Error(cfa_ + " is not a CFA identifier!");
        return false;
    }
    // Any CFA may be marked not used, while used is reserved for static overlay frames; the other
    // kinds get their rule from an expression or from a resource and offset.
    if (used_ && !cfa->staticOverlay) {
        errors.Error("Only static overlay CFA " + cfa_ + " can only have rule used");
        return false;
    }
    builder.SetUsage(block, cfa, used_);
    return true;
}
