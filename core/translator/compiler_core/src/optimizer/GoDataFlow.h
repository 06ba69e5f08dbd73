// Stand-in: the data flow of a function as the memory accesses of the CVM
// trees ask it; the data-flow object implements these questions.

#pragma once

class GeBitVector;
class GoCvm;
class GoIndExprCvm;

class GoDataFlow {
public:
    virtual ~GoDataFlow() = default;
    // The variables that a memory access may touch by its scope.
    virtual void AccessSet(GeBitVector& out, const GoIndExprCvm* access) = 0;
    // The indirect variables and the parts of other variables.
    virtual const GeBitVector& ExcludedSet() = 0;
    // The variables a node may read and write; whether it counts as unknown.
    virtual void NodeEffects(const GoCvm* node, GeBitVector& uses, GeBitVector& defs,
                             bool& unknown) = 0;
};
