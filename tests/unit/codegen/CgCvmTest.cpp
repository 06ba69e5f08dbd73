// The code-generator tree nodes: copying, the nodes that cannot be copied,
// call and return points, statement weights, assigned variables and the tree
// links.

#include "codegen/codegen_support.h"

#include "backend/BeCallingConvention.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tests build their trees by hand from the node constructors, without the factory. A
// CgVariableLocation is declared before the trees that refer to it, so it outlives them, and the
// trees leave its reference list through UnregisterVariables before the test ends.
class CgCvmTest : public CgTest {
protected:
    // Hides the Int(ik_int) that the address tests use: inside this fixture the name makes a
    // constant value, not a type.
    SsValue Int(int32_t v) { return SsValue::FromInt(MaxqScalarType(3), v); }
    // An expression statement storing 5 into the variable.
    CgCvm* StoreStatement(CgVariableLocation& location, bool whole) {
        // The tree is 47 over 49, with the variable node 43 as the store's first child and the
        // constant 39 as its second. Tests reach the variable through First()->First().
        auto* address = new CgVariableCvm(43, 27, &location);
        auto* store = new CgStoreIndCvm(3, false, nullptr, whole, nullptr, address,
                                        new CgConstCvm(3, Int(5), nullptr));
        CgCvm* root = new CgQuitExprCvm(15, store);
        // Building the nodes is not relied on to link them upwards. The weight test needs the
        // links, because it asks a leaf for the weight set on the root.
        CgCvm::SetParentLinks(root);
        return root;
    }
};

TEST_F(CgCvmTest, CloneCopiesATreeWithFreshLabelling) {
    CgVariableLocation location(CgLocationConstants::kWorkSegment, nullptr, nullptr, nullptr, 0);
    std::unique_ptr<CgCvm> tree(StoreStatement(location, true));
    tree->SetStatementWeight(7);
    CgCvm* variable = tree->First()->First();
    variable->SetFlagA(true);
    variable->SetFlagB(true);
    // All three nodes get values other than the defaults, so the -1 and false read from the copy
    // show that Clone resets them and not that they were unset all along.
    for (CgCvm* n : {tree.get(), tree->First(), variable}) {
        n->SetTerminal(3);
        n->SetState(4);
        n->SetSwap(true);
    }
    std::unique_ptr<CgCvm> copy(tree->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Kind(), 47);
    EXPECT_EQ(copy->Parent(), nullptr);
    EXPECT_EQ(copy->StatementWeight(), 7u);
    CgCvm* store = copy->First();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Kind(), 49);
    EXPECT_TRUE(store->WholeVariable());
    EXPECT_EQ(store->Parent(), nullptr); // the copy sets no parent links
    EXPECT_EQ(store->Terminal(), -1);
    EXPECT_EQ(store->State(), -1);
    EXPECT_FALSE(store->Swap());
    CgCvm* copiedVariable = store->First();
    EXPECT_EQ(copiedVariable->Location(), &location);
    EXPECT_FALSE(copiedVariable->FlagA());
    EXPECT_FALSE(copiedVariable->FlagB());
    EXPECT_EQ(store->Second()->Value()->ToWord(0), 5u);
    // The copy's variable node is a reference of the location like the
    // original's.
    EXPECT_EQ(location.References().size(), 2u);
    // Both trees are still alive here. The two calls take their own variable nodes off the shared
    // location, from two references down to none.
    copy->UnregisterVariables();
    tree->UnregisterVariables();
    EXPECT_TRUE(location.References().empty());
}

TEST_F(CgCvmTest, StatementNodesCannotBeCloned) {
    auto* label = new CgLabelCvm(15);
    std::vector<std::unique_ptr<CgCvm>> nodes;
    nodes.emplace_back(label);
    nodes.emplace_back(new CgJumpCvm(6, 15, label, nullptr));
    nodes.emplace_back(new CgVSwitchCvm(15, nullptr, new CgConstCvm(3, Int(1), nullptr)));
    nodes.emplace_back(new CgEnterCvm(15, nullptr, 15));
    for (const auto& node : nodes) {
        // An impossible pointer serves as a marker. If Clone returned at all, even with null, the
        // assignment would overwrite it.
        CgCvm* copy = reinterpret_cast<CgCvm*>(1);
        EXPECT_EQ(Errors([&] { copy = node->Clone(); }), "[CgDriver]: Cannot clone CVM")
            << node->Kind();
        EXPECT_EQ(copy, reinterpret_cast<CgCvm*>(1)) << "the report ends the compilation";
    }
    // A jump names its target's label.
    EXPECT_EQ(nodes[1]->Label(), label->Label());
    // Without this check the comparison above would also hold for two null labels.
    EXPECT_NE(label->Label(), nullptr);
}

TEST_F(CgCvmTest, CallPointsAreVerified) {
    auto* list = new CgCvm(2, 15, nullptr, nullptr);
    auto* callee = new CgCvm(40, 20, nullptr, nullptr);
    DiCallPoint* request = reinterpret_cast<DiCallPoint*>(0x10);
    std::unique_ptr<CgCvm> call(new CgCallCvm(3, 3, nullptr, callee, list, request, request,
                                              nullptr, nullptr, {}, nullptr, nullptr, 9, true));
    // Verify goes on after its first report, unlike the failing Clone above: both messages arrive,
    // joined by a bar.
    EXPECT_EQ(Errors([&] { call->Verify(); }),
              "[CoreUtil/General]: Call Point not used!|[CoreUtil/General]: Return Point not used!");
    std::unique_ptr<CgCvm> copy(call->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Errors([&] { copy->Verify(); }), "");
    EXPECT_TRUE(copy->CallFlag());
    // The original was built with 9. The copy starts from 0, while the call flag is carried over.
    EXPECT_EQ(static_cast<CgCallCvm*>(copy.get())->ConstructionWord(), 0u);
    // The copy shares the return-point record.
    EXPECT_EQ(copy->ReturnPoint(), call->ReturnPoint());
    // The return point was asked for in the comparison above and the call point is asked for here,
    // so the original has no unused point left to report.
    call->CallPoint();
    EXPECT_EQ(Errors([&] { call->Verify(); }), "");
}

TEST_F(CgCvmTest, StatementWeightIsTheRootsWeight) {
    CgVariableLocation location(CgLocationConstants::kWorkSegment, nullptr, nullptr, nullptr, 0);
    std::unique_ptr<CgCvm> tree(StoreStatement(location, false));
    tree->SetStatementWeight(12);
    EXPECT_EQ(tree->First()->Second()->StatementWeight(), 12u);
    CgConstCvm alone(3, Int(1), nullptr);
    EXPECT_EQ(alone.StatementWeight(), 0u);
    // A store that does not write the whole variable assigns none.
    EXPECT_EQ(tree->First()->AssignedVariable(), nullptr);
    std::unique_ptr<CgCvm> whole(StoreStatement(location, true));
    EXPECT_EQ(whole->First()->AssignedVariable(), whole->First()->First());
    tree->UnregisterVariables();
    whole->UnregisterVariables();
}

TEST_F(CgCvmTest, IllegalOperationsAndTreeLinks) {
    CgConstCvm constant(3, Int(1), nullptr);
    EXPECT_EQ(Errors([&] { constant.Amount(); }), "[CoreUtil/General]: Illegal CVM 39");
    EXPECT_EQ(constant.IntValue(3), 1);
    std::unique_ptr<CgCvm> parent(new CgCvm(14, 3, nullptr, nullptr));
    CgCvm* operand = new CgConstCvm(3, Int(2), nullptr);
    // The number selects the child: 2 fills Second(). The slot was empty, and the call returns
    // null.
    EXPECT_EQ(CgCvm::Attach(parent.get(), 2, operand), nullptr);
    EXPECT_EQ(operand->Parent(), parent.get());
    // Slot 1 is free, so the refusal comes from the operand's existing parent and not from the
    // place asked for.
    EXPECT_EQ(Errors([&] { CgCvm::Attach(parent.get(), 1, operand); }),
              "[CoreUtil/General]: Already has parent.");
    // Detach returns the slot it emptied and hands the node back, which is why the test deletes
    // the operand itself.
    EXPECT_EQ(operand->Detach(), 2);
    EXPECT_EQ(parent->Second(), nullptr);
    delete operand;
}

TEST_F(CgCvmTest, CallsAssignTheirHiddenResultVariable) {
    // f(&r) where the first argument is the hidden result address.
    PaType* result = PaTypeOf(Struct({get_integer_type(ik_long)}));
    a_type* routine = alloc_type(tk_routine);
    routine->variant.routine.return_type = result->IlType();
    PaType* pointer = PaTypeOf(routine)->PointerTo();
    CgVariableLocation location(CgLocationConstants::kWorkSegment, nullptr, result, nullptr, 0);
    auto* value = new CgVariableCvm(43, 27, &location);
    // The argument's first child is the rest of the chain, here the end node 2, and its second
    // child is the value. The final true marks it as the hidden result address.
    auto* argument = new CgParaCvm(44, 27, 0, new CgCvm(2, 15, nullptr, nullptr), value, true);
    std::vector<BeFunctionArgument*> arguments = {argument->FunctionArgument()};
    auto layout = std::make_unique<BeArgLayoutConcrete>(arguments, true, 0);
    std::unique_ptr<CgCvm> call(new CgCallCvm(3, 15, nullptr, new CgCvm(40, 20, nullptr, nullptr),
                                              argument, nullptr, nullptr, nullptr, nullptr, {},
                                              pointer, std::move(layout), 0, false));
    // The call finds the variable through its argument: the value that carries the result's
    // address is also what the call assigns.
    EXPECT_EQ(call->AssignedVariable(), value);
    EXPECT_EQ(call->ResultArgument(), value);
    // A copy's layout names the copy's arguments.
    std::unique_ptr<CgCvm> copy(call->Clone());
    // The layout holds pointers to argument records. Had the copy kept the original's, it would
    // refer to records of another tree.
    EXPECT_EQ(copy->ArgumentLayout()->Argument(0), copy->Second()->FunctionArgument());
    EXPECT_EQ(copy->AssignedVariable(), copy->Second()->Second());
    call->UnregisterVariables();
    copy->UnregisterVariables();
}

} // namespace
