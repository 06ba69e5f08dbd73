// Parameter moves at function entry: the copies of the incoming parameters
// into the variables the function body uses. They are ordered so that no
// register parameter is overwritten before it is saved; memory-to-memory
// copies of the same value are dropped, and a register parameter whose copy
// lives in the frame can be pushed by the prologue instead of moved.

#include "codegen/CgCvm.h"
#include "codegen/CgCvmForest.h"
#include "codegen/CgInterface.h"
#include "codegen/CgVariableTab.h"

#include <algorithm>
#include <vector>

namespace {

// The parts of a parameter statement: a quit-expression root over a store of
// the source into the destination.
struct MoveShape {
    CgCvm* store = nullptr;
    CgCvm* destination = nullptr;
    // The node after the conversions; its first operand names the source.
    CgCvm* source = nullptr;
    CgVariableLocation* destinationLocation = nullptr;
    CgVariableLocation* sourceLocation = nullptr;
    bool converted = false;
};

CgVariableLocation* VariableOf(CgCvm* node) {
    if (!node || (node->Kind() != 40 && node->Kind() != 43))
        return nullptr;
    CgLocation* location = node->Location();
    return location ? location->AsVariableLocation() : nullptr;
}

bool Shape(const CgForestStatement& statement, MoveShape& shape) {
    CgCvm* root = statement.tree;
    if (!root || root->Kind() != 47 || !root->First())
        return false;
    shape.store = root->First();
    if (shape.store->Kind() != 49 || !shape.store->First() || !shape.store->Second())
        return false;
    shape.destination = shape.store->First();
    CgCvm* source = shape.store->Second();
    while (source->Kind() == 34 && source->First()) {
        shape.converted = true;
        source = source->First();
    }
    shape.source = source;
    shape.destinationLocation = VariableOf(shape.destination);
    shape.sourceLocation = VariableOf(source->First());
    return shape.destinationLocation && shape.sourceLocation;
}

// Smaller classes move first: 0 the entry (or anything not a move),
// 1 register to memory, 2 register to register, 3 memory to memory with a
// conversion, 4 memory to register, 6 memory to memory, 7 empty.
int32_t MoveClass(const CgForestStatement& statement) {
    CgCvm* root = statement.tree;
    if (!root || root->Kind() != 47)
        return 0;
    if (!root->First())
        return 7;
    MoveShape shape;
    if (!Shape(statement, shape))
        return 0;
    bool source = shape.sourceLocation->IsRegister();
    bool destination = shape.destinationLocation->IsRegister();
    if (source)
        return destination ? 2 : 1;
    if (destination)
        return 4;
    return shape.converted ? 3 : 6;
}

bool IsCall(int32_t kind) {
    return kind == 1 || kind == 3 || kind == 4 || kind == 5;
}

// Memory operators that take their first operand as the address.
bool IsAddressedMemoryOperator(int32_t kind) {
    switch (kind) {
    case 19: case 20: case 21: case 22: case 23: case 26: case 27: case 31: case 32: case 33:
    case 42: case 50: case 55: case 56:
        return true;
    default:
        return false;
    }
}

// Memory operators whose first location set is their access set.
bool HasAccessSet(int32_t kind) {
    switch (kind) {
    case 19: case 20: case 21: case 22: case 23: case 26: case 27: case 31: case 32: case 33:
    case 41: case 42: case 48: case 49: case 50: case 51: case 52: case 53: case 55: case 56:
        return true;
    default:
        return false;
    }
}

void DeleteTree(CgCvm* node) {
    if (!node)
        return;
    node->Detach();
    node->UnregisterVariables();
    delete node;
}

} // namespace

void CgCvmForest::PropagateParameterCopies() {
    if (!interface_.AllowsParameterCopyPropagation() || info_.OptimizationLevel() < 3 ||
        noParameterCopyPropagation_ || blocks_.empty())
        return;
    std::vector<CgForestStatement>& statements = blocks_.front()->statements;
    for (uint32_t i = 1; i <= parameterStatementCount_ && i < statements.size(); ++i) {
        CgForestStatement& statement = statements[i];
        if (MoveClass(statement) != 4)
            continue;
        MoveShape shape;
        if (!Shape(statement, shape))
            continue;
        CgCvm* storedValue = shape.store->Second();
        if (info_.OptimizationLevel() < 6 &&
            (storedValue->Kind() != 48 || storedValue->Parst() != shape.store->Parst()))
            continue;
        if (shape.source->Kind() != 48)
            continue;
        CgVariableLocation* parameter = shape.sourceLocation;
        CgVariableLocation* copy = shape.destinationLocation;
        CgCvm* use = copy->OtherReference(shape.destination);
        CgCvm* user = use ? use->Parent() : nullptr;
        if (!user)
            continue;
        CgCvm* removed = nullptr;
        if (IsAddressedMemoryOperator(user->Kind()) && user->First() == use &&
            storedValue == shape.source) {
            CgCvm* address = shape.source->First();
            address->Detach();
            use->Detach();
            CgCvm::Attach(user, 1, address);
            removed = use;
        } else if (user->Kind() == 48 && user->Parent()) {
            CgCvm* parent = user->Parent();
            storedValue->Detach();
            int side = user->Detach();
            CgCvm::Attach(parent, side, storedValue);
            removed = user;
        } else {
            continue;
        }
        DeleteTree(shape.store);
        DeleteTree(removed);
        ReplaceLocation(copy, parameter);
        info_.VariableTable().RemoveLocation(copy);
    }
}

void CgCvmForest::SortParameterMoves() {
    info_.VariableTable().ClearFrameCopies();
    if (blocks_.empty())
        return;
    std::vector<CgForestStatement>& statements = blocks_.front()->statements;
    size_t end = std::min<size_t>(statements.size(), size_t{parameterStatementCount_} + 1);
    for (size_t i = 1; i < end; ++i)
        statements[i].Enable();
    // Runs of non-empty statements are sorted by destination index; an empty
    // statement keeps its place.
    auto index = [](const CgForestStatement& statement) {
        MoveShape shape;
        return Shape(statement, shape) ? shape.destinationLocation->Index() : 0u;
    };
    size_t i = 1;
    while (i < end) {
        if (statements[i].IsEmpty()) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < end && !statements[j].IsEmpty())
            ++j;
        std::stable_sort(statements.begin() + static_cast<ptrdiff_t>(i),
                         statements.begin() + static_cast<ptrdiff_t>(j),
                         [&](const CgForestStatement& a, const CgForestStatement& b) {
                             return index(a) < index(b);
                         });
        i = j;
    }
}

void CgCvmForest::OrderParameterMoves() {
    SortParameterMoves();
    if (blocks_.empty())
        return;
    CgForestBlock& first = *blocks_.front();
    std::vector<CgForestStatement>& statements = first.statements;
    size_t end = std::min<size_t>(statements.size(), size_t{parameterStatementCount_} + 1);
    // The moves are regrouped by class, each group in its first order; the
    // statements disabled here go before the empty ones, the later one first.
    // Groups 0-4 are the move classes, 5 the disabled, 6 the empty statements.
    std::vector<CgForestStatement> groups[7];
    for (size_t i = 1; i < end; ++i) {
        CgForestStatement& statement = statements[i];
        int32_t c = MoveClass(statement);
        MoveShape shape;
        if (c == 6) {
            statement.Disable();
            c = 5;
        } else if (c == 1 && pushParameters_ && Shape(statement, shape) &&
                   shape.destinationLocation->RootKind() == CgLocationConstants::kFrame) {
            info_.VariableTable().PushParameterToFrame(shape.sourceLocation,
                                                       shape.destinationLocation);
            statement.Disable();
            if (first.liveIn.Contains(shape.sourceLocation))
                first.liveIn.Remove(shape.sourceLocation);
            if (!first.liveIn.Contains(shape.destinationLocation))
                first.liveIn.Insert(shape.destinationLocation);
            c = 5;
        }
        if (c == 7)
            c = 6;
        groups[c].push_back(std::move(statement));
    }
    std::reverse(groups[5].begin(), groups[5].end());
    size_t to = 1;
    for (std::vector<CgForestStatement>& group : groups)
        for (CgForestStatement& statement : group)
            statements[to++] = std::move(statement);
}

void CgCvmForest::ReplaceLocation(CgVariableLocation* old, CgVariableLocation* replacement) {
    auto replaced = [&](CgLocationSet* set) -> CgLocationSet* {
        if (!set || !set->Contains(old))
            return nullptr;
        CgLocationSet* copy = NewLocationSet(set);
        copy->Remove(old);
        if (!copy->Contains(replacement))
            copy->Insert(replacement);
        return copy;
    };
    std::vector<CgCvm*> pending;
    std::vector<CgCvm*> order;
    for (const auto& block : blocks_) {
        for (CgForestStatement& statement : block->statements) {
            if (!statement.tree || statement.IsEmpty())
                continue;
            // Operands before their node.
            pending.assign(1, statement.tree);
            order.clear();
            while (!pending.empty()) {
                CgCvm* node = pending.back();
                pending.pop_back();
                order.push_back(node);
                if (node->First())
                    pending.push_back(node->First());
                if (node->Second())
                    pending.push_back(node->Second());
            }
            for (auto it = order.rbegin(); it != order.rend(); ++it) {
                CgCvm* node = *it;
                int32_t kind = node->Kind();
                bool both = IsCall(kind) || kind == 54;
                if (both || HasAccessSet(kind))
                    if (CgLocationSet* set = replaced(node->FirstLocationSet()))
                        node->SetFirstLocationSet(set);
                if (both || kind == 45)
                    if (CgLocationSet* set = replaced(node->SecondLocationSet()))
                        node->SetSecondLocationSet(set);
            }
        }
    }
}
