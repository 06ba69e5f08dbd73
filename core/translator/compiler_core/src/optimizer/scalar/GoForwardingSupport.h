// Small tree questions shared by temporary forwarding and call result
// forwarding.

#pragma once

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/scalar/GoScalarTree.h"

class GoBasicBlock;
class GoFunction;
class GeBitVector;

namespace GoForwarding {

using GoScalarTree::IsCall;
// Reads and writes its memory in one node (compound assignments,
// increments and decrements, their bit-field forms).
bool IsUpdate(int32_t kind);

// The variable that a memory access names through its own variable address
// (no offset part, offset 0); null otherwise.
GoVar* DirectVariable(const GoCvm* access);

// Sets the vector to the variables live at the end of the block: those the
// data flow does not find dead there. Without data flow every variable.
void LiveAtEnd(GoFunction& function, const GoBasicBlock* block, GeBitVector& live);

// A conditional jump, a switch, a return value or an expression statement.
bool IsVisited(const GoRootCvm* root);

// Takes the root off the block's ring and deletes it with its trees.
void DeleteStatement(GoBasicBlock* block, GoRootCvm* root);

// Deletes a detached expression tree.
void DeleteTree(GoExprCvm* tree);

} // namespace GoForwarding
