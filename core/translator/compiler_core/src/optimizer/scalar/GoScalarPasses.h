// The entries of the scalar passes that the per-function pass sequences
// run, one per pass.

#pragma once

#include "optimizer/scalar/GoBitFieldPass.h"
#include "optimizer/scalar/GoForwarding.h"
#include "optimizer/scalar/GoDistributeShifts.h"

#include <cstdint>

class GoConstEval;
class GoCtrlFlow;
class GoEnterCvm;
class GoExprCvm;
class GoFunction;
class GoFunctionImpl;
struct GoStaticLists;
class GoSymbolSet;

// Canonicalization of a whole function, given its entry root, and of single
// expressions that other passes build (GoCanonicalize.cpp; the
// misaligned-access rewriting in GoCanonicalizeMisaligned.cpp).
class GoCanonicalize {
public:
    explicit GoCanonicalize(GoFunctionImpl& function);

    static void Function(GoEnterCvm* entry);
    // Rewrites the loads and stores of misaligned data.
    static void RewriteMisaligned(GoEnterCvm* entry);

    // A detached expression whose value is used, in canonical form; one that
    // needs statements of its own is an internal error, freed, and null.
    GoExprCvm* Expression(GoExprCvm* expression);
    // A detached comparison in canonical form, folded (null as above).
    GoExprCvm* Comparison(GoExprCvm* comparison);
    // The node with its constants folded and placed; use it in its place.
    GoExprCvm* CheckConstant(GoExprCvm* node);

private:
    GoFunctionImpl& function_;
};

// String intrinsic folding.
void GoStringIntrinsics(GoFunction& function);

// Forward substitution (GoForwardSubstitution.h).
#include "optimizer/scalar/GoForwardSubstitution.h"

// Small variable widening.
class GoSmallVariableWidening {
public:
    static void Run(GoFunction& function);
};

// The bit-level expression simplifier (GoDistributeShifts.h).

// Boolean branches (GoBoolBranch.h): GoBoolBranchPass::RunOnce is true when
// another run is wanted.
#include "optimizer/scalar/GoBoolBranch.h"

// Dead code elimination.
void GoDeadCodeElimination(GoFunction& function);

// Tail recursion elimination; true when a call was transformed.
bool GoTailRecursionElimination(GoFunction& function);

// Copy propagation.
bool GoCopyPropagation(GoFunction& function);

// The jumps value numbering has redirected, kept across its rounds
// (GoValueNumber.h).
#include "optimizer/scalar/GoValueNumber.h"

// Value numbering in mode 0, 1 or 2; the low byte of the result is the
// change flag.
uint32_t GoValueNumberPass(GoFunction& function, GoConstEval& constEval,
                           GoRedirectHistory& history, int32_t mode);

// Static-to-auto conversion; adds the symbols it converted.
bool GoStaticToAuto(GoFunction& function, const GoStaticLists& lists, GoSymbolSet& converted);

// Scalar promotion.
void GoScalarPromotion(GoFunction& function);

// Conversion stripping and address reassociation.
void GoStripNoOpConversions(GoFunction& function);
void GoReassociateAddressOffsets(GoFunction& function);

// The boolean adapter.
class GoBoolAdapter {
public:
    static void Function(GoFunction& function);
};

// The clamp and conditional-expression adapters.
class GoClampAdapter {
public:
    static void Function(GoFunction& function);
};

class GoQMarkAdapter {
public:
    static void Function(GoFunction& function);
};

// Post-increment addressing (GoPostIncrement.h).
#include "optimizer/scalar/GoPostIncrement.h"

// Compound assignment formation.
class GoCompoundAssignmentPass {
public:
    static void Run(GoFunction& function);
};

// Global common-subexpression elimination.
class GoGcse {
public:
    static void Function(GoFunction& function);
};

// Variable shattering (GoVariableShattering.h).
#include "optimizer/scalar/GoVariableShattering.h"
