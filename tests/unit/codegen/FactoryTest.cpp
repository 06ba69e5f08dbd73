// The code-generator tree factory over the MAXQ interface and calling
// convention: forests and their entry, conversions, calls, located variables,
// constants, stores and block moves, parameters and the checks of the makers.

#include "codegen/codegen_support.h"

#include "backend/TBeCallingConvention.h"
#include "codegen/CgCvmFactory.h"
#include "codegen/CgCvmForest.h"
#include "codegen/CgFunctionInfo.h"
#include "codegen/CgRegisterAllocator.h"
#include "codegen/CgVariableTab.h"
#include "codegen/TCgInterface.h"
#include "parser/PaKeywords.h"
#include "parser/qor/symbol_tbl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the factory against a real MAXQ interface and calling convention. Forest must be called
// before Table or StatementKinds, since both read forest_. Trees are either given to the forest by
// AddStatement or held by a unique_ptr in the test; a tree must not be owned both ways.
class FactoryTest : public CgTest {
protected:
    void SetUp() override {
        CgTest::SetUp();
        InstallTargetControl();
        // The interface and the convention are handed to the factory as raw pointers, and the
        // fixture does not delete either.
        auto* target = new TCgInterface(MaxqConfig({}));
        factory_ = std::make_unique<CgCvmFactory>(new TBeCallingConvention(*target), target);
    }
    void TearDown() override {
        // Teardown runs backwards through the set-up: the forest goes before the factory that made
        // it, and both go before the base fixture takes down its own state.
        forest_.reset();
        factory_.reset();
        CgTest::TearDown();
    }
    // Makes a new forest for a function f of the given type and drops the previous one. References
    // and locations taken from the earlier forest must not be used after a second call.
    CgCvmForest& Forest(PaType* type, BeForestSettings settings = BeForestSettings()) {
        forest_.reset(factory_->CreateForest(FunctionSymbol("f", type), nullptr, settings));
        return *forest_;
    }
    CgVariableTab& Table() { return forest_->VariableTable(); }
    // An argument chain of the values, in order.
    CgCvm* Arguments(std::vector<std::pair<PaType*, CgCvm*>> values) {
        // The kind 2 node ends the chain and stands alone for an empty argument list.
        CgCvm* chain = factory_->OperatorCvm(2, nullptr, nullptr, nullptr);
        // Each 44 node takes the rest of the chain as its first child, so the chain is built from
        // the last value outwards. For values a, b the result is 44(44(2, b), a), with a
        // outermost.
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            chain = factory_->OperatorCvm(44, it->first, chain, it->second);
        return chain;
    }
    // The node is an int constant whatever the test converts it from, since CastCvm gets the
    // source type as a separate argument.
    CgCvm* Constant(int32_t value) {
        return factory_->ConstCvm(Int(ik_int), SsValue::FromInt(MaxqScalarType(3), value));
    }
    // Every statement of the forest's first block, by kind.
    std::vector<int32_t> StatementKinds() {
        std::vector<int32_t> kinds;
        // Looks at the first block only, which is enough here because these tests check straight
        // sequences that begin with the entry node 10.
        for (const CgForestStatement& statement : forest_->Blocks().front()->statements)
            kinds.push_back(statement.tree->Kind());
        return kinds;
    }

    std::unique_ptr<CgCvmFactory> factory_;
    std::unique_ptr<CgCvmForest> forest_;
};

TEST_F(FactoryTest, AForestStartsWithItsEntry) {
    BeForestSettings settings;
    settings.optimizationLevel = 2;
    settings.flagSettingA = 2;
    settings.flagSettingB = 1;
    CgCvmForest& forest = Forest(FunctionType(Int(ik_int), {Int(ik_int)}), settings);
    EXPECT_EQ(register_table_C01(), &forest.Descriptor()) << "the allocator is bound to the target";
    // The function info does not simply repeat the settings: level 2 reads back as 3, and so does
    // a flag A of 2, while a flag B of 1 stays 1.
    EXPECT_EQ(forest.FunctionInfo()->OptimizationLevel(), 3);
    EXPECT_EQ(forest.FunctionInfo()->FlagSettingA(), 3);
    EXPECT_EQ(forest.FunctionInfo()->FlagSettingB(), 1);
    EXPECT_TRUE(forest.NoParameterCopyPropagation()) << "level 2 is remembered";
    EXPECT_FALSE(forest.PushParameters());
    // The function has an int parameter, yet only the entry is there. Copies of declared
    // parameters appear when ParameterLocation is called, not when the forest is made.
    EXPECT_EQ(StatementKinds(), (std::vector<int32_t>{10}));
    CgCvm* entry = forest.Blocks().front()->statements.front().tree;
    EXPECT_EQ(entry->FunctionInfo(), forest.FunctionInfo());
    // The return type's parst, 3 for int, is kept apart from the node's own parst, which is 15.
    EXPECT_EQ(entry->ReturnParst(), 3);
    EXPECT_EQ(entry->Parst(), 15);
    // An int result needs no address from the caller, so there is no location to hold one.
    EXPECT_EQ(factory_->ReturnValueLocation(), nullptr);
}

TEST_F(FactoryTest, AStructureResultAddressIsCopiedAtEntry) {
    PaType* structure = PaTypeOf(Struct({get_integer_type(ik_long)}));
    // The forest is made inside the lambda so that reports are collected. Its returned reference
    // is dropped there, and the test goes back to forest_ for it.
    std::string e = Errors([&] { Forest(FunctionType(structure, {Int(ik_int)})); });
    EXPECT_EQ(e, "");
    CgCvmForest& forest = *forest_;
    CgVariableLocation* result = factory_->ReturnValueLocation();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->IsRegister());
    EXPECT_EQ(result->Type()->ReferencedType(), structure);
    // The copy of the hidden address counts as a parameter statement, although no declared
    // parameter has been given a home yet.
    EXPECT_EQ(forest.ParameterStatementCount(), 1u);
    EXPECT_EQ(StatementKinds(), (std::vector<int32_t>{10, 47}));
    CgCvm* store = forest.Blocks().front()->statements[1].tree->First();
    ASSERT_EQ(store->Kind(), 49);
    EXPECT_EQ(store->First()->Location(), result);
    EXPECT_EQ(store->Second()->Kind(), 48);
    // The hidden address arrives as parameter 0, ahead of the declared int. The entry loads it
    // from there and stores it in the register location.
    EXPECT_EQ(store->Second()->First()->Location(), Table().ParameterAt(0));
    // The function gives back a pointer, parst 27, in place of the structure.
    EXPECT_EQ(forest.Blocks().front()->statements.front().tree->ReturnParst(), 27);
}

TEST_F(FactoryTest, ConversionsGoOneWidthAtATime) {
    Forest(FunctionType(PaType::VoidType(), {}));
    PaType* schar = Int(ik_signed_char);
    // In these tests parsts 1 and 2 are the signed and unsigned 8-bit integers, 3 and 4 the 16-bit
    // ones, and 5 and 6 the 32-bit ones. Going from 1 to 5 therefore passes through 3.
    CgCvm* value = factory_->ConstCvm(schar, SsValue::FromInt(MaxqScalarType(1), -2));
    std::unique_ptr<CgCvm> widened(factory_->CastCvm(schar, Int(ik_long), value));
    // The outermost node is the last step: 34 (3 to 5) over 34 (1 to 3) over the value.
    ASSERT_EQ(widened->Kind(), 34);
    EXPECT_EQ(widened->Parst(), 5);
    EXPECT_EQ(widened->SourceParst(), 3);
    ASSERT_EQ(widened->First()->Kind(), 34);
    EXPECT_EQ(widened->First()->Parst(), 3);
    EXPECT_EQ(widened->First()->SourceParst(), 1);
    EXPECT_EQ(widened->First()->First(), value);
    // Equal parsts and a change of signedness need no node.
    CgCvm* same = Constant(1);
    // int and short are both parst 3, so CastCvm returns the operand itself. The unique_ptr then
    // owns that one node, and the raw pointer serves only for the comparison.
    std::unique_ptr<CgCvm> kept(factory_->CastCvm(Int(ik_int), Int(ik_short), same));
    EXPECT_EQ(kept.get(), same);
    CgCvm* sign = Constant(1);
    std::unique_ptr<CgCvm> unsign(factory_->CastCvm(Int(ik_int), Int(ik_unsigned_int), sign));
    EXPECT_EQ(unsign.get(), sign);
    // Narrowing steps down the ladder.
    std::unique_ptr<CgCvm> narrowed(factory_->CastCvm(Int(ik_long), Int(ik_char), Constant(3)));
    // The steps are 5 to 3, then 3 to 2. The way down stays signed until the destination is
    // reached.
    EXPECT_EQ(narrowed->Parst(), 2) << "the last step lands on the destination's signedness";
    EXPECT_EQ(narrowed->SourceParst(), 3);
    EXPECT_EQ(narrowed->First()->SourceParst(), 5);
}

// The float routines take and give 32-bit integers only: a conversion
// between a float and a narrower integer goes through one. Pointers convert
// through integers of their own size.
TEST_F(FactoryTest, FloatAndPointerConversionSteps) {
    Forest(FunctionType(PaType::VoidType(), {}));
    PaType* single = PaTypeOf(get_float_type(fk_float));
    PaType* pointer = Int(ik_int)->PointerTo();
    struct Case {
        PaType* source;
        PaType* destination;
        std::vector<std::pair<int32_t, int32_t>> steps; // (source parst, parst), innermost first
    };
    // The integer between keeps the signedness of the integer side: int reaches float as 3, 5, 9
    // and unsigned int as 4, 6, 9. A pointer widens to long through 4 and not 3, while a long
    // reaches a pointer through 3.
    const Case cases[] = {
        {single, Int(ik_int), {{9, 5}, {5, 3}}},
        {single, Int(ik_unsigned_char), {{9, 5}, {5, 3}, {3, 2}}},
        {single, Int(ik_long), {{9, 5}}},
        {Int(ik_int), single, {{3, 5}, {5, 9}}},
        {Int(ik_unsigned_int), single, {{4, 6}, {6, 9}}},
        {Int(ik_signed_char), single, {{1, 3}, {3, 5}, {5, 9}}},
        {Int(ik_unsigned_long), single, {{6, 9}}},
        // A pointer goes through the unsigned integer of its size; an
        // integer reaches a pointer from the integer of the pointer's size.
        {pointer, Int(ik_unsigned_int), {{27, 4}}},
        {pointer, Int(ik_long), {{27, 4}, {4, 5}}},
        {pointer, Int(ik_unsigned_char), {{27, 4}, {4, 2}}},
        {Int(ik_unsigned_int), pointer, {{4, 27}}},
        {Int(ik_signed_char), pointer, {{1, 3}, {3, 27}}},
        {Int(ik_long), pointer, {{5, 3}, {3, 27}}},
    };
    for (const Case& c : cases) {
        CgCvm* value = Constant(1);
        std::unique_ptr<CgCvm> converted(factory_->CastCvm(c.source, c.destination, value));
        std::vector<std::pair<int32_t, int32_t>> steps;
        // Walks from the last conversion down to the original operand and inserts each step at the
        // front, so the list reads innermost first. For signed char to float the nodes met are 5
        // to 9, 3 to 5 and 1 to 3, which come out reversed, as in the table. The walk ends on the
        // operand's identity, not on its kind.
        for (CgCvm* node = converted.get(); node != value; node = node->First()) {
            ASSERT_EQ(node->Kind(), 34);
            steps.insert(steps.begin(), {node->SourceParst(), node->Parst()});
        }
        EXPECT_EQ(steps, c.steps) << c.source->Parst() << " to " << c.destination->Parst();
    }
}

TEST_F(FactoryTest, AStructureResultOfACallIsLoadedFromANewWorkSegmentLocation) {
    Forest(FunctionType(PaType::VoidType(), {}));
    PaType* structure = PaTypeOf(Struct({get_integer_type(ik_long)}));
    PaType* type = FunctionType(structure, {Int(ik_int)});
    // Locations are numbered from zero, so the count taken before the call is the index of the one
    // location the call adds.
    uint32_t before = Table().LocationCount();
    BeCallParts parts;
    parts.calleeType = type;
    CgCvm* call = factory_->FCallCvm(structure, factory_->FunctionCvm(type, FunctionSymbol("g", type)),
                                     Arguments({{Int(ik_int), Constant(4)}}), parts, 3);
    // FCallCvm returns a load, 48, around the call and not the call itself, so the caller can use
    // the structure like any other value in memory.
    ASSERT_EQ(call->Kind(), 48);
    ASSERT_EQ(Table().LocationCount(), before + 1);
    CgVariableLocation* result = Table().LocationAt(before);
    EXPECT_TRUE(result->IsWorkSegment());
    EXPECT_TRUE(call->FirstLocationSet()->Contains(result));
    // Under the load the chain is 3 with second child 44 (hidden), whose first child is 44 (the
    // declared 4), which ends in 2. The hidden argument is put in front, and the layout counts two
    // arguments for a function declared with one.
    CgCvm* inner = call->First();
    ASSERT_EQ(inner->Kind(), 3);
    CgCvm* hidden = inner->Second();
    ASSERT_EQ(hidden->Kind(), 44);
    EXPECT_TRUE(hidden->IsResultAddress());
    EXPECT_EQ(hidden->Second()->Location(), result);
    EXPECT_EQ(inner->ResultArgument(), hidden->Second());
    EXPECT_EQ(inner->AssignedVariable(), hidden->Second());
    CgCvm* declared = hidden->First();
    EXPECT_EQ(declared->Kind(), 44);
    EXPECT_FALSE(declared->IsResultAddress());
    EXPECT_EQ(declared->First()->Kind(), 2);
    EXPECT_EQ(inner->ArgumentLayout()->Count(), 2u);
    // The tree goes to the forest as a statement, so the test holds no owner for it.
    factory_->AddStatement(factory_->OperatorCvm(47, structure, call, nullptr));
}

TEST_F(FactoryTest, ArgumentsAreRelinkedInTheOrderOfTheirLayout) {
    Forest(FunctionType(PaType::VoidType(), {}));
    // Three chars make 3 bytes with alignment 1, an odd size that tells the plain size from the
    // one rounded up to even.
    PaType* bytes = PaTypeOf(Struct({get_integer_type(ik_char), get_integer_type(ik_char),
                                     get_integer_type(ik_char)}));
    PaType* type = FunctionType(PaType::VoidType(), {bytes, Int(ik_char)});
    CgVariableLocation* source = Table().NewWorkSegmentLocation(bytes, nullptr, 0);
    CgCvm* load = factory_->IndCvm(48, false, bytes, bytes, factory_->NewLocationSet(),
                                   factory_->VariableCvm(43, bytes->PointerTo(), source), nullptr,
                                   0);
    CgCvm* arguments = Arguments({{bytes, load}, {Int(ik_char), Constant(1)}});
    // The structure is the first value and therefore the outermost node, so the kind seen here is
    // that of its argument.
    ASSERT_EQ(arguments->Kind(), 45) << "an aggregate is copied";
    EXPECT_EQ(arguments->Second()->Kind(), 43) << "the load gives way to its address";
    EXPECT_EQ(arguments->SizeRounded(), 3u);
    // 3 bytes are rounded up to the next even number, 4.
    EXPECT_EQ(arguments->SizeEven(), 4u);
    EXPECT_EQ(arguments->Alignment(), 1u);
    BeCallParts parts;
    parts.calleeType = type;
    CgCvm* call = factory_->FCallCvm(PaType::VoidType(),
                                     factory_->FunctionCvm(type, FunctionSymbol("g", type)),
                                     arguments, parts, 3);
    // The register argument comes first.
    CgCvm* first = call->Second();
    // Before the call the chain is 45 (structure), 44 (char), 2; afterwards it is 44, 45, 2. The
    // char keeps index 1, its declared position, although it now stands first, so position in the
    // chain must not be taken for the argument number.
    EXPECT_EQ(first->Kind(), 44);
    EXPECT_TRUE(first->FunctionArgument()->IsInRegister());
    EXPECT_EQ(first->FunctionArgument()->Index(), 1u);
    EXPECT_EQ(first->First()->Kind(), 45);
    EXPECT_EQ(first->First()->First()->Kind(), 2);
    factory_->AddStatement(factory_->OperatorCvm(47, PaType::VoidType(), call, nullptr));
}

// A thunk call keeps the arguments that travel in registers and leaves the
// stack arguments where they are: what their values read becomes what the
// call reads, and the call writes no variable of its own. It stands as a
// statement by itself; in the first part of a split function, which has no
// exit of its own, an exit follows it.
TEST_F(FactoryTest, AThunkCallLeavesItsStackArgumentsInPlace) {
    // Ten int arguments are more than the registers take: eight travel in registers, which leaves
    // arguments 8 and 9 on the stack.
    std::vector<PaType*> parameters(10, Int(ik_int));
    PaType* type = FunctionType(Int(ik_int), parameters);
    for (uint8_t split : {1, 0}) {
        SCOPED_TRACE(split);
        BeForestSettings settings;
        settings.intSettingA = 1;
        settings.flagSettingD = split;
        Forest(type, settings);
        // Values and sources are collected afresh in each pass, because the locations come from
        // the table of the current forest and the previous forest is gone.
        std::vector<std::pair<PaType*, CgCvm*>> values;
        std::vector<CgVariableLocation*> sources;
        for (int i = 0; i < 10; ++i) {
            CgVariableLocation* source = Table().NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
            // Every load gets a read set with its own source, so the sets checked below show
            // exactly which loads were folded into the call.
            BeLocationSet* reads = factory_->NewLocationSet();
            reads->Insert(source);
            values.push_back(
                {Int(ik_int),
                 factory_->IndCvm(48, false, Int(ik_int), Int(ik_int), reads,
                                  factory_->VariableCvm(43, Int(ik_int)->PointerTo(), source),
                                  nullptr, 0)});
            sources.push_back(source);
        }
        BeCallParts parts;
        parts.calleeType = type;
        // The last argument of FCallCvm is the kind of the call node: 5 here, where the ordinary
        // calls in the other tests pass 3.
        CgCvm* call =
            factory_->FCallCvm(Int(ik_int), factory_->FunctionCvm(type, FunctionSymbol("g", type)),
                               Arguments(values), parts, 5);
        ASSERT_EQ(call->Kind(), 5);
        uint32_t kept = 0;
        // The walk follows first children and stops at the end node 2, so it counts just the
        // arguments still in the chain.
        for (CgCvm* a = call->Second(); a->Kind() == 44; a = a->First()) {
            EXPECT_TRUE(a->FunctionArgument()->IsInRegister());
            ++kept;
        }
        EXPECT_EQ(kept, 8u);
        ASSERT_NE(call->FirstLocationSet(), nullptr);
        EXPECT_TRUE(call->FirstLocationSet()->Contains(sources[8]));
        EXPECT_TRUE(call->FirstLocationSet()->Contains(sources[9]));
        // Argument 0 travels in a register and keeps its own load in the chain, so its source is
        // not among the call's reads.
        EXPECT_FALSE(call->FirstLocationSet()->Contains(sources[0]));
        // The outer check makes sure that asking for the assigned variable raises no report, on
        // top of the null answer.
        EXPECT_EQ(Errors([&] { EXPECT_EQ(call->AssignedVariable(), nullptr); }), "");

        // Kind 46 returns the call's value. In a split function this gives back the call node
        // itself; otherwise it gives an exit node 11.
        CgCvm* answer = factory_->OperatorCvm(46, Int(ik_int), call, nullptr);
        if (split) {
            EXPECT_EQ(answer, call);
            factory_->AddStatement(answer);
            EXPECT_EQ(StatementKinds(), (std::vector<int32_t>{10, 5}));
        } else {
            ASSERT_EQ(answer->Kind(), 11);
            // One AddStatement is enough: the list ends up with the call 5 and then the exit 11,
            // in that order, so the call must not be added again.
            factory_->AddStatement(answer);
            EXPECT_EQ(StatementKinds(), (std::vector<int32_t>{10, 5, 11}));
        }
    }
}

// Only a wrapper made around a forwarded call's result (mode 3) keeps the
// function it calls on entry.
TEST_F(FactoryTest, AWrapperKnowsTheFunctionItCallsOnEntry) {
    PaType* type = FunctionType(Int(ik_int), {Int(ik_int)});
    PaSymbol* target = FunctionSymbol("g", type);
    for (int32_t mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        BeForestSettings settings;
        settings.intSettingA = mode;
        // The target is given in every mode, so a null answer below comes from the mode and not
        // from a missing setting.
        settings.thunkTarget = target;
        CgCvmForest& forest = Forest(type, settings);
        // The forest hands out its function info through a more general type, and ThunkTarget is
        // reached on the concrete class.
        auto* info = dynamic_cast<CgFunctionInfo*>(forest.FunctionInfo());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->ThunkTarget(), mode == 3 ? target : nullptr);
    }
}

TEST_F(FactoryTest, ALocatedVariablesAddressIsAConstant) {
    Forest(FunctionType(PaType::VoidType(), {}));
    PaSymbol* port = VariableSymbol("port", Int(ik_int), 1);
    // A fixed address turns the variable's address into a number known at compile time.
    port->AsVariableSymbol()->SetAbsoluteAddress(true, 0x1234);
    BeLocation* located = factory_->NewVariableLocation(Int(ik_int), false, port, 0, false);
    EXPECT_TRUE(located->IsStatic());
    PaType* pointer = Int(ik_int)->PointerTo();
    // Kind 40 is asked for and 39 comes back: the address 0x1234 as a constant. The node still
    // names the location, so the link to the variable is not lost.
    std::unique_ptr<CgCvm> address(factory_->VariableCvm(40, pointer, located));
    ASSERT_EQ(address->Kind(), 39);
    EXPECT_EQ(address->Value()->ToWord(0), 0x1234u);
    EXPECT_EQ(address->Location(), located);
    // Kind 43 is not folded, even for the same located variable, so a caller that needs a variable
    // node can rely on getting one.
    std::unique_ptr<CgCvm> other(factory_->VariableCvm(43, pointer, located));
    EXPECT_EQ(other->Kind(), 43);
    EXPECT_EQ(other->Location(), located);
    // This node is registered with its location and must be taken off. The constant above is no
    // variable node and needs no such step.
    other->UnregisterVariables();
    BeLocation* local = factory_->NewVariableLocation(Int(ik_int), false,
                                                      VariableSymbol("x", Int(ik_int)), 0, true);
    EXPECT_TRUE(local->IsWorkSegment());
    EXPECT_TRUE(local->AddressMarker());
    // Without an absolute address there is nothing to fold, and kind 40 stays as asked.
    std::unique_ptr<CgCvm> direct(factory_->VariableCvm(40, pointer, local));
    EXPECT_EQ(direct->Kind(), 40);
    direct->UnregisterVariables();
    EXPECT_EQ(Errors([&] { factory_->VariableCvm(41, pointer, local); }),
              "[CoreUtil/General]: Illegal CVM (41)");
}

TEST_F(FactoryTest, ConstantsAndTheChecksOfTheMakers) {
    Forest(FunctionType(PaType::VoidType(), {}));
    CgConstantObject object("?L1");
    // The marker survives if the maker stops at the report; a returned null would replace it.
    BeLocation* constant = reinterpret_cast<BeLocation*>(1);
    EXPECT_EQ(Errors([&] { constant = factory_->Constant(Int(ik_int), true, &object, false); }),
              "[CgCvmFactory::Constant]: Can't handle register  constants");
    constant = factory_->Constant(Int(ik_int), false, &object, true);
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(constant->IsStatic());
    EXPECT_TRUE(constant->AddressMarker());

    std::unique_ptr<CgCvm> value(Constant(2));
    // The number in the message is the kind of the node given as the target, 39 for the constant.
    // In the next check it is the jump kind itself, 9.
    EXPECT_EQ(Errors([&] { factory_->JumpCvm(6, value.get(), nullptr); }),
              "[CoreUtil/General]: Illegal CVM (39)");
    EXPECT_EQ(Errors([&] { factory_->JumpCvm(9, nullptr, nullptr); }),
              "[CoreUtil/General]: Illegal CVM (9)");
    EXPECT_EQ(Errors([&] { factory_->IndCvm(24, false, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            0); }),
              "[CoreUtil/General]: Illegal CVM (24)");
    // Stores are not made through OperatorCvm. Kind 49 comes from AssignCvm, which also takes the
    // type, the address and the set of written locations.
    EXPECT_EQ(Errors([&] { factory_->OperatorCvm(49, nullptr, nullptr, nullptr); }),
              "[CoreUtil/General]: Illegal CVM (49)");
    EXPECT_EQ(Errors([&] { factory_->BitCvm(59, false, nullptr, nullptr, 3, 1, nullptr, nullptr,
                                            nullptr); }),
              "[CoreUtil/General]: Illegal offset (3)");
    CgCvm* label = factory_->LabelCvm();
    // The jump takes its label from the label node but does not own that node.
    std::unique_ptr<CgCvm> jump(factory_->JumpCvm(7, label, Constant(1)));
    EXPECT_EQ(jump->Label(), label->Label());
    // The label goes to the forest while the jump stays with the test. The jump is freed when the
    // test body ends, before TearDown releases the forest.
    factory_->AddStatement(label);

    // The initialisation of an automatic variable ignores the access.
    CgVariableLocation* x = Table().NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
    std::unique_ptr<CgCvm> init(factory_->IndCvm(67, true, Int(ik_long), Int(ik_int),
                                                 factory_->NewLocationSet(),
                                                 factory_->VariableCvm(43, nullptr, x),
                                                 Constant(5), 7));
    ASSERT_EQ(init->Kind(), 67);
    // The long access type and the location set passed in are gone from the node. What it assigns
    // is still known, because its first child names the variable.
    EXPECT_EQ(init->Access().type, nullptr);
    EXPECT_EQ(init->FirstLocationSet(), nullptr);
    EXPECT_EQ(init->AssignedVariable(), init->First());
    EXPECT_EQ(init->Second(), nullptr);
    init->UnregisterVariables();
}

TEST_F(FactoryTest, AggregatesAreAssignedByBlockMoves) {
    Forest(FunctionType(PaType::VoidType(), {}));
    // A long and an int take 6 bytes, the size the block move reports below.
    PaType* structure = PaTypeOf(Struct({get_integer_type(ik_long), get_integer_type(ik_int)}));
    CgVariableLocation* to = Table().NewWorkSegmentLocation(structure, nullptr, 0);
    CgVariableLocation* from = Table().NewWorkSegmentLocation(structure, nullptr, 0);
    BeLocationSet* reads = factory_->NewLocationSet();
    reads->Insert(from);
    PaType* pointer = structure->PointerTo();
    CgCvm* load = factory_->IndCvm(48, false, structure, structure, reads,
                                   factory_->VariableCvm(43, pointer, from), nullptr, 0);
    BeLocationSet* writes = factory_->NewLocationSet();
    writes->Insert(to);
    // A store of a structure is asked for, and a block move 54 is returned. The load is not kept
    // as its operand: its address becomes the second child, and its read set becomes the move's
    // second location set.
    CgCvm* move = factory_->AssignCvm(49, false, structure, structure, writes,
                                      factory_->VariableCvm(43, pointer, to), load);
    ASSERT_EQ(move->Kind(), 54);
    EXPECT_EQ(move->SizeRounded(), 6u);
    // The move covers all 6 bytes of the target, so it counts as assigning the variable.
    EXPECT_TRUE(move->WholeVariable());
    EXPECT_EQ(move->AssignedVariable(), move->First());
    EXPECT_EQ(move->Second()->Location(), from);
    EXPECT_EQ(move->SecondLocationSet(), reads);
    factory_->AddStatement(factory_->OperatorCvm(47, structure, move, nullptr));
    // A scalar is stored; part of a larger variable is no whole store.
    CgCvm* part = factory_->AssignCvm(49, false, Int(ik_int), Int(ik_int), writes,
                                      factory_->VariableCvm(43, pointer, to), Constant(1));
    EXPECT_EQ(part->Kind(), 49);
    // Two of the six bytes are written, so the old contents still matter and the store must not
    // count as a full assignment.
    EXPECT_FALSE(part->WholeVariable());
    factory_->AddStatement(factory_->OperatorCvm(47, Int(ik_int), part, nullptr));
}

TEST_F(FactoryTest, ParametersGetTheirHomeLocation) {
    PaType* bytes = PaTypeOf(Struct({get_integer_type(ik_char), get_integer_type(ik_char),
                                     get_integer_type(ik_char)}));
    // The int is passed in a register and the 3-byte structure on the stack, which gives one
    // parameter of each sort.
    CgCvmForest& forest = Forest(FunctionType(PaType::VoidType(), {Int(ik_int), bytes}));
    PaSymbol* a = VariableSymbol("a", Int(ik_int));
    PaSymbol* b = VariableSymbol("b", bytes);
    BeLocation* inRegister = factory_->ParameterLocation(Int(ik_int), a, true, true, 0, false);
    BeLocation* onStack = factory_->ParameterLocation(bytes, b, true, true, 1, false);
    // With no symbol and the fourth argument false the parameter gets no home. No copy is made
    // either, as the statement count below stays at 1.
    EXPECT_EQ(factory_->ParameterLocation(Int(ik_int), nullptr, true, false, 0, false), nullptr);
    // A register argument is copied into a register temporary.
    EXPECT_TRUE(inRegister->IsRegister());
    // The home is a separate location from the incoming one, which remains the table's parameter
    // 0.
    EXPECT_FALSE(inRegister->IsParameter());
    EXPECT_TRUE(Table().ParameterAt(0)->IsParameter());
    EXPECT_EQ(forest.ParameterStatementCount(), 1u);
    // A stack argument's home is its incoming location.
    EXPECT_EQ(onStack, Table().ParameterAt(1));
    EXPECT_TRUE(onStack->IsFrame());
    // The copy follows the entry. The stack parameter adds no statement.
    EXPECT_EQ(StatementKinds(), (std::vector<int32_t>{10, 47}));
}

TEST_F(FactoryTest, VaStartStoresTheFrameBase) {
    // The function attribute __intrinsic, as a keyword of a fresh symbol
    // table.
    sym_tbl_init();
    // The keyword is registered only after the symbol table has been set up for a translation
    // unit, and the attribute is set on the function after that.
    symbol_tbl_reset();
    symbol_tbl_init_for_trans_unit();
    PaRegisterKeyword(PaKeywordTable::kObjectAttribute, false, "__intrinsic", 0, false, true,
                      nullptr);
    Forest(FunctionType(PaType::VoidType(), {}));
    PaType* list = Int(ik_char)->PointerTo();
    PaType* type = FunctionType(PaType::VoidType(), {list->PointerTo()});
    PaSymbol* vaStart = FunctionSymbol("__va_start", type);
    vaStart->AsFunctionSymbol()->SetAttribute0();
    // Stops the test here if the set-up has not produced the attribute, so that a failure further
    // down points at the factory and not at the preparation.
    ASSERT_TRUE(vaStart->AsFunctionSymbol()->HasAttribute0());
    ASSERT_STREQ(vaStart->Name(), "__va_start");
    CgVariableLocation* ap = Table().NewWorkSegmentLocation(list, nullptr, 0);
    CgCvm* address = factory_->VariableCvm(43, list->PointerTo(), ap);
    // No call is made: the result is a store, with the argument, the address of ap, as its target
    // and the frame base as its value. ap is entered in the store's location set, so later passes
    // can see that it is written.
    CgCvm* store = factory_->FCallCvm(PaType::VoidType(), factory_->FunctionCvm(type, vaStart),
                                      Arguments({{list->PointerTo(), address}}), BeCallParts(), 3);
    ASSERT_EQ(store->Kind(), 49);
    EXPECT_EQ(store->First(), address);
    EXPECT_EQ(store->Second()->Location(), Table().FrameBase());
    EXPECT_TRUE(store->FirstLocationSet()->Contains(ap));
    factory_->AddStatement(factory_->OperatorCvm(47, list, store, nullptr));
    // The chain holds nothing but its end node, so there is no address to store to, and the
    // factory reports this instead of building a node.
    EXPECT_EQ(Errors([&] {
                  factory_->FCallCvm(PaType::VoidType(), factory_->FunctionCvm(type, vaStart),
                                     factory_->OperatorCvm(2, nullptr, nullptr, nullptr),
                                     BeCallParts(), 3);
              }),
              "[CoreUtil/General]: Illegal __va_start");
    // Removes the keyword registered above so that it does not carry over into later tests.
    PaClearKeywordTables();
}

} // namespace
