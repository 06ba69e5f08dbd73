// Rules of common and data blocks: the resource states, the block builder's
// rule recording, the rule directives and the row builder.
#include "cfi/ACfiBlocks.h"

#include "util/GeCheck.h"

#include <utility>

namespace {

// Names inside rules: only entries that made it into the block's table.
ACfiResourceEntry* FindResource(ACfiNamesBlock& names, const std::string& name) {
    // An entry whose handle is still empty counts as not found, so a directive that names it gets
    // the same error as for an unknown name and no empty handle reaches the row.
    ACfiResourceEntry* r = names.FindResource(name);
    return r && !r->handle.IsEmpty() ? r : nullptr;
}

ACfiCfaEntry* FindCfa(ACfiNamesBlock& names, const std::string& name) {
    ACfiCfaEntry* c = names.FindCfa(name);
    return c && !c->handle.IsEmpty() ? c : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Resource states

void ACfiResourceStates::Add(ACfiResourceEntry* resource) {
    // Adding a resource twice keeps its first position and its present state. The index holds one
    // position that serves both vectors, so entries_ and states_ must grow together.
    if (Has(resource))
        return;
    index_.emplace(resource, entries_.size());
    entries_.push_back(resource);
    states_.push_back(kUndefined);
}

// A resource that was never added reads as kUndefined, the same answer as for one that was added
// but has no rule yet.
int ACfiResourceStates::Get(const ACfiResourceEntry* resource) const {
    auto it = index_.find(resource);
    return it == index_.end() ? kUndefined : states_[it->second];
}

// Clears the resource and the parts below it. Parts that are not tracked are skipped, and when the
// resource itself is not tracked its parts keep their states.
void ACfiResourceStates::MarkUndefined(ACfiResourceEntry* resource) {
    auto it = index_.find(resource);
    if (it == index_.end())
        return;
    states_[it->second] = kUndefined;
    ACfiForEachPart(resource, [this](ACfiResourceEntry* part) {
        auto p = index_.find(part);
        if (p != index_.end())
            states_[p->second] = kUndefined;
    });
}

void ACfiResourceStates::MarkRule(ACfiResourceEntry* resource) {
    auto it = index_.find(resource);
    if (it == index_.end())
        return;
    states_[it->second] = kRule;
    // A rule for the whole resource replaces whatever its parts had. MarkUndefined is called on
    // each direct part and goes on from there to that part's own parts.
    for (ACfiResourceEntry* part : resource->parts)
        MarkUndefined(part);
}

// Unlike MarkRule, this leaves the states of the parts alone: a concatenated resource takes its
// value from them, so their rules must stay in force.
void ACfiResourceStates::MarkConcat(ACfiResourceEntry* resource) {
    auto it = index_.find(resource);
    if (it != index_.end())
        states_[it->second] = kConcat;
}

// ---------------------------------------------------------------------------
// Block builder: rule recording

ACfiBlock* ACfiBlockBuilder::FindBlock(const std::string& name) const {
    auto it = blocks_.find(name);
    return it == blocks_.end() ? nullptr : it->second.get();
}

void ACfiBlockBuilder::AddBlock(std::unique_ptr<ACfiBlock> block) {
    // Callers refuse a name that is taken before they make the block.
    const std::string name = block->Name();
    // The name is copied beforehand because the block moves into the map in the same call that
    // uses the name as key. emplace never replaces an existing entry, so a name already taken
    // makes the check's condition false.
    GeCheck(blocks_.emplace(name, std::move(block)).second, "Adding an already defined block");
}

// Writes an undefined rule for the parts of a resource, so that no older rule for a part outlives
// a new one for the whole. The setters for resource rules pass false for mark because their own
// MarkRule or MarkUndefined call already covers the parts, and false for countEach so that one
// directive counts as one rule.
void ACfiBlockBuilder::UndefineParts(OgCallFrameInfoRowBuilder& row, ACfiBlock& block,
                                     ACfiResourceEntry* resource, bool mark, bool countEach) {
    ACfiForEachPart(resource, [&](ACfiResourceEntry* part) {
        // A part declared after the table was built is not in it.
        if (!part->handle.IsEmpty())
            row.Undefined(part->handle);
        // With countEach set, a part is counted even if it had no handle and nothing was written
        // for it.
        if (countEach)
            ++ruleCount_;
        if (mark)
            block.MarkUndefined(part);
    });
}

// The one setter for a resource that does not undefine the parts, since their rules are what the
// concatenation is made of.
void ACfiBlockBuilder::SetConcat(ACfiBlock& block, ACfiResourceEntry* resource) {
    OgCallFrameInfoRowBuilder& row = block.RowSink();
    row.Concat(resource->handle);
    ++ruleCount_;
    block.MarkConcat(resource);
}

void ACfiBlockBuilder::SetUndefined(ACfiBlock& block, ACfiResourceEntry* resource) {
    OgCallFrameInfoRowBuilder& row = block.RowSink();
    ++ruleCount_;
    row.Undefined(resource->handle);
    UndefineParts(row, block, resource, false, false);
    block.MarkUndefined(resource);
}

void ACfiBlockBuilder::SetCfaExpression(ACfiBlock& block, ACfiCfaEntry* cfa,
                                        const OgLocationExprRef& expression) {
    OgCallFrameInfoRowBuilder& row = block.RowSink();
    row.CfaExpression(cfa->handle, expression);
    ++ruleCount_;
    // A stack-frame CFA can have a resource behind it. The parts of that resource are undefined in
    // the row along with the new expression; when the names block finds no such resource, only the
    // expression is recorded.
    if (cfa->stackFrame)
        if (ACfiResourceEntry* sp = block.NamesBlock().FindCfaResource(*cfa))
            UndefineParts(row, block, sp, false, false);
}

void ACfiBlockBuilder::SetResourceExpression(ACfiBlock& block, ACfiResourceEntry* resource,
                                             const OgLocationExprRef& expression) {
    OgCallFrameInfoRowBuilder& row = block.RowSink();
    ++ruleCount_;
    row.ExpressionRule(resource->handle, expression);
    UndefineParts(row, block, resource, false, false);
    block.MarkRule(resource);
}

// The CFA receives the rule here and the resource is only its base, so no resource state changes
// and no parts are undefined.
void ACfiBlockBuilder::SetCfa(ACfiBlock& block, ACfiCfaEntry* cfa, ACfiResourceEntry* resource,
                              int32_t offset) {
    OgCallFrameInfoRowBuilder& row = block.RowSink();
    ++ruleCount_;
    row.Cfa(cfa->handle, resource->handle, offset);
}

// The reverse of SetCfa: the resource receives the rule and the CFA is the base, so the resource
// is marked and its parts lose their rules.
void ACfiBlockBuilder::SetFrame(ACfiBlock& block, ACfiResourceEntry* resource, ACfiCfaEntry* cfa,
                                int32_t offset) {
    OgCallFrameInfoRowBuilder& row = block.RowSink();
    ++ruleCount_;
    row.Frame(resource->handle, cfa->handle, offset);
    UndefineParts(row, block, resource, false, false);
    block.MarkRule(resource);
}

// Only the target changes state; the source is merely referred to and keeps the rule it has.
void ACfiBlockBuilder::SetCopy(ACfiBlock& block, ACfiResourceEntry* resource,
                               ACfiResourceEntry* source) {
    OgCallFrameInfoRowBuilder& row = block.RowSink();
    ++ruleCount_;
    row.ResourceRule(resource->handle, source->handle);
    UndefineParts(row, block, resource, false, false);
    block.MarkRule(resource);
}

// An unchanged value is a rule like the others: the state becomes kRule, not kUndefined, and the
// parts give up rules of their own.
void ACfiBlockBuilder::SetSameValue(ACfiBlock& block, ACfiResourceEntry* resource) {
    OgCallFrameInfoRowBuilder& row = block.RowSink();
    ++ruleCount_;
    row.SameValue(resource->handle);
    UndefineParts(row, block, resource, false, false);
    block.MarkRule(resource);
}

void ACfiBlockBuilder::SetUsage(ACfiBlock& block, ACfiCfaEntry* cfa, bool used) {
    OgCallFrameInfoRowBuilder& row = block.RowSink();
    ++ruleCount_;
    if (used)
        row.Used(cfa->handle);
    else
        row.Notused(cfa->handle);
}

// ---------------------------------------------------------------------------
// Rule directives

ACfiResourceEntry* ACfiBlockBuilder::SetBase::TargetResource(ACfiBlock& block,
                                                            ACfiErrorStream& errors) const {
    // The error is reported here, so a directive that gets null just returns false and adds no
    // second message.
    ACfiResourceEntry* r = FindResource(block.NamesBlock(), target_);
    if (!r)
        errors.Error(target_ + " is not a resource identifier");
    return r;
}

bool ACfiBlockBuilder::Undefined::Apply(ACfiBlockBuilder& builder, ACfiBlock& block,
                                        ACfiErrorStream& errors) {
    ACfiResourceEntry* r = TargetResource(block, errors);
    if (!r)
        return false;
    builder.SetUndefined(block, r);
    return true;
}

bool ACfiBlockBuilder::Samevalue::Apply(ACfiBlockBuilder& builder, ACfiBlock& block,
                                        ACfiErrorStream& errors) {
    ACfiResourceEntry* r = TargetResource(block, errors);
    if (!r)
        return false;
    builder.SetSameValue(block, r);
    return true;
}

bool ACfiBlockBuilder::Concat::Apply(ACfiBlockBuilder& builder, ACfiBlock& block,
                                     ACfiErrorStream& errors) {
    ACfiResourceEntry* r = TargetResource(block, errors);
    if (!r)
        return false;
    // A resource without parts has nothing to concatenate, so it is refused before the row or the
    // block's states are touched.
    if (r->parts.empty()) {
        errors.Error("The rule concat is used on resource " + target_ +
                     " which doesn't have resource parts");
        return false;
    }
    builder.SetConcat(block, r);
    return true;
}

bool ACfiBlockBuilder::Assign::Apply(ACfiBlockBuilder& builder, ACfiBlock& block,
                                     ACfiErrorStream& errors) {
    try {
        // Resources are tried before CFAs, so a name that is both is taken as the resource. A
        // CfiError thrown while the rule is recorded becomes an ordinary error message and a false
        // result.
        if (ACfiResourceEntry* r = FindResource(block.NamesBlock(), target_)) {
            builder.SetResourceExpression(block, r, expression_);
            return true;
        }
        if (ACfiCfaEntry* c = FindCfa(block.NamesBlock(), target_)) {
            builder.SetCfaExpression(block, c, expression_);
            return true;
        }
    } catch (const CfiError& e) {
        errors.Error(e.what());
        return false;
    }
    errors.Error(target_ + " is not a resource or CFA identifier");
    return false;
}

// The kinds of the two names choose the rule: resource from resource is a copy, resource from CFA
// is a frame rule with offset 0, and CFA from resource is a CFA rule with offset 0. A CFA given as
// the source of another CFA is refused with the same message as an unknown name.
bool ACfiBlockBuilder::Copy::Apply(ACfiBlockBuilder& builder, ACfiBlock& block,
                                   ACfiErrorStream& errors) {
    ACfiNamesBlock& names = block.NamesBlock();
    try {
        if (ACfiResourceEntry* r = FindResource(names, target_)) {
            if (ACfiResourceEntry* s = FindResource(names, source_)) {
                builder.SetCopy(block, r, s);
                return true;
            }
            if (ACfiCfaEntry* c = FindCfa(names, source_)) {
                builder.SetFrame(block, r, c, 0);
                return true;
            }
            errors.Error("The resource " + source_ + " is not defined");
            return false;
        }
        if (ACfiCfaEntry* c = FindCfa(names, target_)) {
            if (ACfiResourceEntry* s = FindResource(names, source_)) {
                builder.SetCfa(block, c, s, 0);
                return true;
            }
            errors.Error("The resource " + source_ + " is not defined");
            return false;
        }
    } catch (const CfiError& e) {
        errors.Error(e.what());
        return false;
    }
    errors.Error(target_ + " is not a resource or CFA identifier");
    return false;
}

bool ACfiBlockBuilder::Offset::Apply(ACfiBlockBuilder& builder, ACfiBlock& block,
                                     ACfiErrorStream& errors) {
    ACfiNamesBlock& names = block.NamesBlock();
    const int32_t alignment = block.DataAlignment();
    // The remainder must be zero for either sign: with an alignment of 2, -4 passes, while -3
    // leaves -1 and is refused. The alignment is a divisor here and so has to be non-zero.
    if (offset_ % alignment != 0) {
        errors.Error("Offset not correctly data-aligned");
        return false;
    }
    // Used only for its sign, which depends on the alignment too: offset -4 gives -2 with
    // alignment 2, but 2 with alignment -2. The setters receive the undivided offset.
    const int32_t quotient = offset_ / alignment;
    try {
        if (ACfiResourceEntry* r = FindResource(names, target_)) {
            // A resource plus an offset would be a computed value, not a place relative to a CFA,
            // so this base gets its own message before the CFA lookup.
            if (FindResource(names, base_)) {
                errors.Error("This is not a value expression");
                return false;
            }
            ACfiCfaEntry* c = FindCfa(names, base_);
            if (!c) {
                errors.Error(base_ + " is not a resource or CFA identifier");
                return false;
            }
            // A resource needs a quotient of zero or less. With alignment 2, offset -4 is accepted
            // and 4 is refused.
            if (quotient > 0) {
                errors.Error("Offset not correctly data-aligned (wrong sign)");
                return false;
            }
            builder.SetFrame(block, r, c, offset_);
            return true;
        }
        if (ACfiCfaEntry* c = FindCfa(names, target_)) {
            if (ACfiResourceEntry* s = FindResource(names, base_)) {
                // The opposite sign rule from the resource case: with alignment 2, offset 4 is
                // accepted and -4 is refused. Zero passes in both cases.
                if (quotient < 0) {
                    errors.Error("Offset not correctly data-aligned (wrong sign)");
                    return false;
                }
                builder.SetCfa(block, c, s, offset_);
                return true;
            }
            // The base is looked up as a CFA only to give a more exact message; one CFA cannot be
            // defined from another here.
            if (FindCfa(names, base_)) {
                errors.Error("CFA " + base_ + " not legal here");
                return false;
            }
            errors.Error(base_ + " is not a resource or CFA identifier");
            return false;
        }
    } catch (const CfiError& e) {
        errors.Error(e.what());
        return false;
    }
    errors.Error(target_ + " is not a resource or CFA identifier");
    return false;
}

// ---------------------------------------------------------------------------
// Row builder

ACfiRowBuilder& ACfiRowBuilder::Instance() {
    // A single instance serves the whole process, so there is one current row at a time, shared by
    // all callers.
    static ACfiRowBuilder builder;
    return builder;
}

bool ACfiRowBuilder::StartRow(ACfiErrorStream* errors, const std::string* thread,
                              ACfiBlockBuilder* builder, const std::string& target) {
    // Checked first because the failures below are reported through this stream.
    if (!errors) {
        GeCheck(false, "Missing CFI output object");
        return false;
    }
    if (!builder) {
        errors->Error("No block currently open");
        return false;
    }
    // Replaces any row still active. The row keeps plain pointers to the builder and the error
    // stream, so both must live until EndRow or the next StartRow.
    row_ = std::make_unique<Row>();
    row_->builder = builder;
    row_->errors = errors;
    row_->block = builder->FindOpenBlock(*errors, thread);
    // Stays null when the target is not a known CFA, for example when it is a resource.
    // ResolveIdentifier uses this to decide whether an expression may mention a CFA.
    if (ACfiNamesBlock* names = builder->GetNamesBlock())
        row_->cfa = FindCfa(*names, target);
    return true;
}

// May be called with no row active. Afterwards FrameExpression and ResolveIdentifier fail until
// the next StartRow.
bool ACfiRowBuilder::EndRow(ACfiErrorStream*, ACfiBlockBuilder* builder) {
    if (builder)
        builder->ResetCurrentBlock();
    row_.reset();
    return true;
}

// Builds a load of size bytes from the CFA plus offset, in the CFA's segment kind: size 2 and
// offset -4 give a 2-byte load at CFA + (-4). On failure out is left as it was.
bool ACfiRowBuilder::FrameExpression(const std::string& name, uint8_t size, int32_t offset,
                                     OgLocationExprRef& out) {
    if (!row_) {
        GeCheck(false, "Inactive Row Builder. Please call StartRow before building frame "
                       "expression.");
        return false;
    }
    ACfiNamesBlock* names = row_->builder->GetNamesBlock();
    ACfiCfaEntry* cfa = names ? FindCfa(*names, name) : nullptr;
    if (!cfa) {
        row_->errors->Error(name + " is not a CFA identifier!");
        return false;
    }
    // The row can be active without an open block, and then there is no alignment to check
    // against. Unlike the Offset directive, this accepts either sign.
    if (row_->block && offset % row_->block->DataAlignment() != 0) {
        row_->errors->Error("Offset not correctly data-aligned");
        return false;
    }
    OgLocationExprRef address =
        OgLocationExpr::MakeBinaryOp(OgLocationExpr::kAdd, OgLocationExprRef::MakeFrameAddress(cfa->handle),
                                     OgLocationExprRef::MakeLiteral(offset));
    out = OgLocationExpr::MakeLoad(address, size, cfa->segmentKind);
    return true;
}

bool ACfiRowBuilder::ResolveIdentifier(const std::string& name, OgLocationExprRef& out) {
    if (!row_)
        return false;
    ACfiNamesBlock* names = row_->builder->GetNamesBlock();
    if (names) {
        if (ACfiResourceEntry* r = FindResource(*names, name)) {
            out = OgLocationExprRef::MakeRegister(r->handle);
            return true;
        }
        if (ACfiCfaEntry* c = FindCfa(*names, name)) {
            // While the row defines a CFA, its expression may name no CFA at all, not even the one
            // being defined; it has to be built from resources.
            if (row_->cfa) {
                row_->errors->Error("Refering to CFA " + name + " in an expression for CFA " +
                                    row_->cfa->name);
                return false;
            }
            out = OgLocationExprRef::MakeFrameAddress(c->handle);
            return true;
        }
    }
    // Reached when the name is neither a resource nor a CFA with a handle, or when the builder has
    // no names block.
    row_->errors->Error("Unknown operator " + name);
    return false;
}
