// The common-subexpression values of a function.

#include "codegen/CgCseTable.h"

#include "codegen/CgCvm.h"
#include "codegen/CgCvmForest.h"
#include "codegen/CgInterface.h"
#include "codegen/CgRegisterAllocator.h"

#include <algorithm>
#include <set>

namespace {

// Kinds 63 and 65 are uses, 64 and 66 definitions; 65 and 66 are the ones that mark a value as
// address form.
bool IsUseNode(const CgCvm* node) {
    return node && (node->Kind() == 63 || node->Kind() == 65);
}

bool IsCseNode(const CgCvm* node) {
    return node && node->Kind() >= 63 && node->Kind() <= 66;
}

// Passes the root by value, so a callback can replace nodes below the root but not the root
// itself.
template <class F> void ForEachTree(CgCvmForest& forest, F f) {
    for (const auto& block : forest.Blocks())
        for (CgForestStatement& statement : block->statements)
            if (statement.tree && !statement.IsEmpty())
                f(statement.tree);
}

// The number of places a use's number asks for before the value is kept.
uint32_t PlacesAskedFor(uint32_t number) {
    // The highest of the tested bits wins: 0x48 gives 5 because 0x40 is tested before 0x08, and
    // 0x07 gives 1.
    if (number & 0x40)
        return 5;
    if (number & 0x20)
        return 4;
    if (number & 0x10)
        return 3;
    if (number & 0x08)
        return 2;
    return 1;
}

} // namespace

// Release edits the trees and deletes the loads and stores made for them, so the forest's trees
// must still exist here.
CgCseTable::~CgCseTable() {
    for (auto& value : values_)
        value->Release();
}

// Replaces a use whose second operand is itself a use by that inner use. This belongs before
// Collect, whose records keep pointers to the nodes they find.
void CgCseTable::Flatten() {
    ForEachTree(forest_, [&](CgCvm* root) {
        std::vector<CgCvm*> pending{root};
        while (!pending.empty()) {
            CgCvm* node = pending.back();
            pending.pop_back();
            if (IsUseNode(node) && IsUseNode(node->Second()) && node->Parent()) {
                CgCvm* inner = node->Second();
                CgCvm* parent = node->Parent();
                inner->Detach();
                // The side has to be taken while the outer node leaves its parent, so that the
                // inner node lands in the same operand slot.
                int side = node->Detach();
                CgCvm::Attach(parent, side, inner);
                // The outer node still holds its address operand; its variable references must not
                // count once it has left the tree.
                node->UnregisterVariables();
                forest_.AddRemovedNode(node);
                // The inner node itself is not examined again.
                if (inner->Second())
                    pending.push_back(inner->Second());
                if (inner->First())
                    pending.push_back(inner->First());
                continue;
            }
            if (node->Second())
                pending.push_back(node->Second());
            if (node->First())
                pending.push_back(node->First());
        }
    });
}

CgCseValue* CgCseTable::ValueOf(CgVariableLocation* location) {
    auto found = byLocation_.find(location);
    return found == byLocation_.end() ? nullptr : found->second;
}

// Makes one value per location and records its uses and definitions. The order of values_ matters:
// Decide walks it from the front, so that inner values are settled before those enclosing them.
void CgCseTable::Collect() {
    // Serial pairs already entered in enclosing_, so that several nestings of the same two values
    // give one entry.
    std::set<std::pair<uint32_t, uint32_t>> paired;
    ForEachTree(forest_, [&](CgCvm* root) {
        // Pre-order, first operand first; a marker entry pops the stack of
        // enclosing values once a node's operands are done.
        std::vector<CgCseValue*> stack;
        std::vector<std::pair<CgCvm*, bool>> pending{{root, false}};
        while (!pending.empty()) {
            auto [node, done] = pending.back();
            pending.pop_back();
            if (done) {
                stack.pop_back();
                continue;
            }
            bool pushed = false;
            if (IsCseNode(node) && node->First() &&
                (node->First()->Kind() == 40 || node->First()->Kind() == 43)) {
                CgVariableLocation* location = node->First()->VariableLocation();
                CgCseValue* value = ValueOf(location);
                if (!value) {
                    values_.push_back(std::make_unique<CgCseValue>());
                    // The raw pointer stays good through later growth and rotation, which move
                    // only the owning pointers.
                    value = values_.back().get();
                    value->serial = static_cast<uint32_t>(values_.size());
                    value->location = location;
                    byLocation_[location] = value;
                }
                if (node->Kind() == 63 || node->Kind() == 65)
                    value->AddUse(node);
                else
                    value->AddDefinition(node);
                if (!stack.empty()) {
                    // An inner value stands before the values enclosing it.
                    auto at = [&](CgCseValue* v) {
                        return std::find_if(values_.begin(), values_.end(),
                                            [&](const auto& p) { return p.get() == v; });
                    };
                    auto own = at(value);
                    auto firstEnclosing = std::find_if(values_.begin(), own, [&](const auto& p) {
                        return std::find(stack.begin(), stack.end(), p.get()) != stack.end();
                    });
                    // Moves the value just ahead of the first one enclosing it and keeps the
                    // others in order: with A, B, C and C found inside A, the result is C, A, B. A
                    // value that already stands in front is left alone.
                    if (firstEnclosing != own)
                        std::rotate(firstEnclosing, own, own + 1);
                    for (CgCseValue* outer : stack)
                        if (outer != value && paired.insert({value->serial, outer->serial}).second)
                            enclosing_.emplace_back(value, outer);
                }
                stack.push_back(value);
                pushed = true;
            }
            // The marker goes in below the operands, so it is popped after both subtrees are done.
            // The second operand is pushed before the first so that the first is visited first.
            if (pushed)
                pending.push_back({node, true});
            if (node->Second())
                pending.push_back({node->Second(), false});
            if (node->First())
                pending.push_back({node->First(), false});
        }
    });
}

// Has to run before Decide, which counts only uses in load form.
void CgCseTable::Materialize() {
    for (auto& value : values_) {
        value->AllToMemory();
        value->state = kKept;
    }
}

// Tells whether to keep the value. Sets repeat when the target declined at least one place; those
// uses stay in plain form while accepted ones return to load form.
bool CgCseTable::DecideValue(CgCseValue& value, bool final, bool& repeat) {
    repeat = false;
    // Invalidates an earlier profit, so AdjustAllocation passes over the value until Profit has
    // run again.
    value.computed = 0;
    CgInterface& target = forest_.Interface();
    std::vector<CgCseUse*> places;
    // No tree changes while the places are gathered.
    CgRootFinder roots;
    // The finder remembers roots, which the form changes below would make stale; hence the places
    // are gathered in a loop of their own.
    for (auto& use : value.Uses())
        if (use->InLoadForm() && use->IsLive(roots))
            places.push_back(use.get());
    // A value loaded in fewer than two live places is recomputed, except that a single place is
    // enough in address form.
    if (places.size() < 2 && !(places.size() == 1 && value.addressForm))
        return false;
    uint32_t accepted = 0;
    uint32_t minimum = 0xFFFFFFFFu;
    for (CgCseUse* use : places) {
        // The target must see the expression itself in the tree, so the use goes to plain form for
        // the question and back afterwards.
        use->ToPlainForm();
        bool answer = target.AcceptsTree(*use->CurrentExpression(), use->CseNumber(),
                                         final ? value.location : nullptr);
        use->MakeLoad();
        if (!answer) {
            repeat = true;
            use->ToPlainForm();
            continue;
        }
        ++accepted;
        // The least demanding accepted use sets the bar: numbers 0x20, 0x10 and 0x08 ask for 4, 3
        // and 2, so three accepted places meet the minimum of 2. With none accepted, the minimum
        // keeps its initial maximum and the value is not kept.
        minimum = std::min(minimum, PlacesAskedFor(use->CseNumber()));
    }
    // The interface answers only yes or no, so the count decides; the costs
    // (Profit) decide for a target whose answer leaves it open.
    return accepted >= minimum;
}

// One pass over the values; a false result means that forms changed and another pass may decide
// differently. Recomputed values are skipped unless a change inside them brings them back.
bool CgCseTable::Decide(bool final) {
    bool stable = true;
    std::vector<CgCseValue*> again;
    for (auto& owned : values_) {
        CgCseValue& value = *owned;
        if (value.state == kRecomputed)
            continue;
        bool repeat = false;
        bool keep = DecideValue(value, final, repeat);
        if (repeat)
            stable = false;
        if (!keep) {
            value.AllToPlain();
            value.state = kRecomputed;
            stable = false;
        }
        // A change to an inner value alters the expressions around it, so the enclosing values
        // must be judged anew.
        if (repeat || !keep)
            for (auto [inner, outer] : enclosing_)
                if (inner == &value && std::find(again.begin(), again.end(), outer) == again.end())
                    again.push_back(outer);
        if (value.state == kKept && value.location &&
            value.location->RootKind() == CgLocationConstants::kFrame)
            value.state = kKeptInFrame;
    }
    // Done after the loop, because an enclosing value usually comes later in the same pass and its
    // own decision would otherwise follow the reset. All its uses return to load form, including
    // those declined before.
    for (CgCseValue* value : again) {
        value->AllToMemory();
        value->state = kKept;
    }
    return stable;
}

void CgCseTable::AdjustAllocation() {
    for (auto& value : values_) {
        if (value->state != kKept || !value->computed || !value->location ||
            value->location->RootKind() != CgLocationConstants::kRegister)
            continue;
        reg_node_C01* reg = value->location->AllocatedRegister();
        if (!reg)
            continue;
        // Only ever lowers the cost: a cost of 50 with a profit of 12 becomes 12, while a cost of
        // 5 stays 5.
        set_spill_cost_C01(reg, std::min<int32_t>(get_spill_cost_C01(reg), value->profit));
    }
}

// Puts back the optimizer's form but keeps the loads and stores for reuse; the destructor deletes
// them.
void CgCseTable::Restore() {
    for (auto& value : values_)
        value->AllToCseForm();
}
