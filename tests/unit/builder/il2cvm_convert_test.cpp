// The conversion of routines: statements as consistent rings of roots with
// one builder label per IL label, switch cases, operators by class and code,
// calls with their call points, address constants, asm statements, computed
// gotos, the forms that have no tree, and what C++ lowering leaves: virtual
// calls through the table, forwarding calls, covariant-return companions and
// the destructor of a fixed-point class.

#include "builder/builder_support.h"

#include "backend/BeMessages.h"
#include "optimizer/GoLink.h"
#include "parser/Il2cvm.h"
#include "parser/PaInlineAsmStatementInfo.h"
#include "parser/PaSubSystem.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaNoTargetControl.h"
#include "parser/qor_specific/PaQor.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The bridge reports target errors in the back end's family, which the back
// end registers before the console starts.
const bool kBeMessages = (RegisterBeMessages(), true);

class Il2cvmConvertTest : public BuilderTest {
protected:
    void TearDown() override {
        context_.reset();
        PaOptimizerInput = nullptr;
        BuilderTest::TearDown();
    }

    // Converts the parsed unit into a recording input; the internal errors.
    std::string Convert() {
        input_ = std::make_unique<RecordingInput>();
        PaOptimizerInput = input_.get();
        return InternalErrors([] { Il2cvm::Run(); });
    }

    // The ring of the n-th function handed over, checked for consistency.
    const GoRootCvm* FunctionRing(size_t n = 0) {
        if (n >= input_->entries.size())
            return nullptr;
        GoEnterCvm* entry = input_->entries[n];
        EXPECT_EQ(GoCheckList(GoCvmList(entry)), "");
        return entry;
    }

    // Every node of the roots' expression trees, roots first.
    static std::vector<const GoCvm*> Nodes(const GoRootCvm* first) {
        std::vector<const GoCvm*> nodes;
        for (const GoRootCvm* root = first; root; root = root->NextIn(first)) {
            std::vector<const GoCvm*> pending = {root};
            while (!pending.empty()) {
                const GoCvm* node = pending.back();
                pending.pop_back();
                nodes.push_back(node);
                if (node->Op2())
                    pending.push_back(node->Op2());
                if (node->Op1())
                    pending.push_back(node->Op1());
            }
        }
        return nodes;
    }

    // A conversion context for the unit's routine, for expressions made here.
    Il2cvmContext& Context(const char* routine = "f") {
        context_ = std::make_unique<Il2cvmContext>(Routine(routine), Function(routine), literals_,
                                                   Module());
        context_->builder = std::make_unique<GoBuilder>(Function(routine), Range(1), Module());
        return *context_;
    }

    Il2cvmLiteralSet literals_;
    std::unique_ptr<Il2cvmContext> context_;
};

TEST_F(Il2cvmConvertTest, OperatorCodes) {
    struct Case {
        int kind;
        int32_t unary;
        int32_t binary;
    };
    const Case cases[] = {
        {0, 3, 0},    {1, 2, 0},     {2, 2, 0},     {4, 5, 0},     {13, 4, 0},    {14, 7, 0},
        {17, 8, 0},   {24, 6, 0},    {23, 9, 0},    {3, 10, 0},    {28, 10, 1},   {42, 10, 2},
        {40, 10, 9},  {53, 10, 9},   {56, 10, 9},   {87, 10, 10},  {88, 10, 10},  {74, 10, 5},
        {76, 10, 36}, {106, 10, 37}, {116, 10, 21}, {117, 10, 22}, {120, 10, 6},  {121, 10, 31},
        {79, 10, 12}, {82, 10, 27},  {99, 10, 34},  {105, 10, 18}, {125, 10, 29}, {126, 10, 30},
        {130, 10, 0}, {255, 10, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Il2cvm::UnaryOperatorCode(c.kind), c.unary) << c.kind;
        EXPECT_EQ(Il2cvm::BinaryOperatorCode(c.kind), c.binary) << c.kind;
    }
}

TEST_F(Il2cvmConvertTest, OperatorsWithoutATreeAreInternalErrors) {
    ASSERT_NO_FATAL_FAILURE(Unit("int i;\nint f(void) { return i; }\n"));
    Il2cvmContext& context = Context();
    // Each error comes before any operand is converted.
    struct Case {
        int op;
        const char* error;
    };
    const Case cases[] = {
        {26, "[Il2cvm - GenerateOperation]: Unexpected expression operator kind."},
        {131, "[Il2cvm - GenerateOperation]: Expression operator kind NYI"},
        {169, "[Il2cvm - GenerateOperation]: Expression operator kind NYI"},
        {10, "[Il2cvm - GenerateOperation]: Expression operator kind NYI"},
        {128, "[Il2cvm - GenerateOperation]: Expression operator kind NYI"},
        {130, "[Il2cvm - GenerateOperation]: Virtual call without a routine"},
    };
    for (const Case& c : cases) {
        an_expr_node node{};
        node.kind = enk_operation;
        node.variant.operation.op = an_expr_operator_kind(c.op);
        EXPECT_EQ(InternalErrors([&] { Il2cvm::GenerateExpr(&node, context); }), c.error) << c.op;
    }
    an_expr_node sizeofNode{};
    sizeofNode.kind = enk_sizeof;
    EXPECT_EQ(InternalErrors([&] { Il2cvm::GenerateExpr(&sizeofNode, context); }),
              "[Il2cvm - GenerateExpr]: Expression kind NYI");
}

TEST_F(Il2cvmConvertTest, CallsThroughPointersAreIndirect) {
    ASSERT_NO_FATAL_FAILURE(Unit("int (*fp)(int);\nint g(int);\n"
                                 "int f(int c) { return fp(c) + g(2) + (*fp)(3); }\n"));
    EXPECT_EQ(Convert(), "");
    std::vector<int32_t> kinds;
    for (const GoCvm* node : Nodes(FunctionRing())) {
        const GoExprCvm* expr = node->AsExpr();
        const GoCallCvm* call = expr ? expr->AsCall() : nullptr;
        if (call)
            kinds.push_back(call->CallPoint() ? call->CallPoint()->Kind() : -1);
    }
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int32_t>{DiCallPoint::kDirect, DiCallPoint::kIndirect,
                                           DiCallPoint::kIndirect}));
}

TEST_F(Il2cvmConvertTest, StatementsBecomeAConsistentRing) {
    ASSERT_NO_FATAL_FAILURE(
        Unit("int x, y;\n"
             "int f(int a)\n"
             "{\n"
             "  if (a) x = 1; else y = 2;\n"
             "  while (a) { if (a == 3) break; if (a == 4) continue; a--; }\n"
             "  for (x = 0; x < 3; x++) y++;\n"
             "  for (;;) { if (y) break; }\n"
             "  do { a++; } while (a < 10);\n"
             "  switch (a) { int q; case 1: q = 3; y = q; break;\n"
             "    case 2: case 3: y = 4; default: y = 5; case 7: { case 8: y = 1; } }\n"
             "  { static int s = 2; int z = a; y = z + s; }\n"
             "  goto L;\n"
             "L: return a;\n"
             "}\n"));
    EXPECT_EQ(Convert(), "");
    EXPECT_EQ(input_->Calls(), "start, data x, data y, data s, function f, end");
    const GoRootCvm* ring = FunctionRing();
    ASSERT_NE(ring, nullptr);
    // One switch with five case values and the default clause's label; the
    // goto jumps to the label the label statement placed.
    int switches = 0;
    const GoRootCvm* gotoL = nullptr;
    for (const GoRootCvm* root = ring; root; root = root->NextIn(ring)) {
        if (const GoSwitchCvm* s = root->AsSwitch()) {
            ++switches;
            EXPECT_EQ(s->Table().CaseCount(), 5);
            EXPECT_NE(s->Table().DefaultLabel(), nullptr);
        }
        if (root->AsJump() && root->NextIn(ring) && root->NextIn(ring)->NextIn(ring) &&
            root->AsJump()->Target() == root->NextIn(ring)->NextIn(ring))
            gotoL = root;
    }
    EXPECT_EQ(switches, 1);
    EXPECT_NE(gotoL, nullptr) << "goto L; L: sync return";
}

TEST_F(Il2cvmConvertTest, AddressConstantsWithAnOffset) {
    ASSERT_NO_FATAL_FAILURE(Unit("int arr[4];\nint *ip;\nlong v;\nint (*fp)(void);\n"
                                 "int f(void) { return 0; }\n"));
    Il2cvmContext& context = Context();
    // &arr[3] as a constant: an int pointer, or cast to long.
    a_constant address{};
    address.kind = ck_address;
    address.variant.address.kind = abk_variable;
    address.variant.address.variable = Global("arr");
    address.variant.address.offset = 6;
    address.type = Global("ip")->type;
    Il2cvmValue pointer = Il2cvm::GenerateConstant(&address, context);
    EXPECT_EQ(Shape(pointer.Value()), "57(34(45),41)");
    EXPECT_EQ(pointer.Type(), TypeOf("ip"));
    address.type = Global("v")->type;
    Il2cvmValue integer = Il2cvm::GenerateConstant(&address, context);
    EXPECT_EQ(Shape(integer.Value()), "14(34(45),41)");
    EXPECT_EQ(integer.Type(), TypeOf("v"));

    // A routine's address plus an offset is no pointer to anything.
    address.variant.address.kind = abk_routine;
    address.variant.address.routine = Routine("f");
    address.type = Global("fp")->type;
    EXPECT_EQ(InternalErrors([&] { Il2cvm::GenerateConstant(&address, context); }),
              "[CoreUtil/General]: Constant address to function + offset not allowed");
}

// The messages of the last conversion with the tag, texts joined by '|'.
std::string Tagged(const std::vector<SeenMessage>& seen, const char* tag) {
    std::string joined;
    for (const SeenMessage& m : seen) {
        if (m.tag == tag)
            joined += (joined.empty() ? "" : "|") + m.text;
    }
    return joined;
}

TEST_F(Il2cvmConvertTest, AsmStatements) {
    SetMode(GnuC);
    ASSERT_NO_FATAL_FAILURE(
        Unit("int a;\nvoid f(void) { asm(\"nop\"); asm volatile(\"halt\" ::: \"memory\"); }\n"));
    // A plain asm and one with clobbers only are roots with their text and
    // no operands.
    Il2cvmContext& context = Context();
    a_statement* body = region_scopes[Routine("f")->memory_region]->assoc_statement;
    const char* const texts[] = {"nop", "halt"};
    a_statement* statement = body->variant.block.statements;
    for (const char* text : texts) {
        while (statement && statement->kind != stmk_asm)
            statement = statement->next;
        ASSERT_NE(statement, nullptr) << text;
        Il2cvmStatements sequence = Il2cvm::GenerateStatement(statement, DiSourceRange(), context);
        const GoAsmCvm* root = sequence.First() ? sequence.First()->AsAsm() : nullptr;
        ASSERT_NE(root, nullptr) << text;
        EXPECT_STREQ(root->Text(), text);
        ASSERT_NE(root->Info(), nullptr);
        EXPECT_EQ(root->Info()->OperandCount(), 0u);
        statement = statement->next;
    }
}

using Il2cvmConvertDeathTest = Il2cvmConvertTest;

TEST_F(Il2cvmConvertDeathTest, AsmOperandsAreATargetError) {
    // In a process of its own: the console's error count stays with it.
    EXPECT_EXIT(
        {
            SetMode(GnuC);
            Unit("int a;\nvoid g(void) { asm(\"mov %0, %1\" : \"=r\"(a) : \"r\"(a)); }\n");
            // Operands have no place in the back end: a target error at the
            // statement, no internal error.
            bool internal = !Convert().empty();
            std::string errors = Tagged(messages.seen, "Be001");
            std::_Exit(!internal && errors.find("asm statement operands are not supported") !=
                                        std::string::npos
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Il2cvmConvertTest, ComputedGotosAreSwitchesOverTheTakenLabels) {
    SetMode(GnuC);
    ASSERT_NO_FATAL_FAILURE(Unit("void f(int i) { static void *t[] = { &&a, &&b };\n"
                                 "  if (i > 1) goto e;\n"
                                 "  goto *t[i]; a: return; b: return; e: return; }\n"
                                 "void *g(void) { l: return &&l; }\n"));
    EXPECT_EQ(Convert(), "");
    const GoRootCvm* ring = FunctionRing(0);
    ASSERT_NE(ring, nullptr);
    // One switch with a case for a and one for b (not for e, whose address
    // is not taken); the plain goto jumps to e.
    const GoSwitchCvm* table = nullptr;
    std::set<const GoLabelCvm*> placed;
    const GoLabelCvm* plainTarget = nullptr;
    for (const GoRootCvm* root = ring; root; root = root->NextIn(ring)) {
        if (root->AsSwitch())
            table = root->AsSwitch();
        if (root->AsLabel())
            placed.insert(root->AsLabel());
        if (root->AsJump() && root->Kind() == GoCvm::kGoto)
            plainTarget = root->AsJump()->Target();
    }
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Table().CaseCount(), 2);
    std::set<uint32_t> numbers;
    std::set<const GoLabelCvm*> targets;
    for (const GoCaseLabel* c = table->Table().FirstCase(); c; c = table->Table().NextCase(c)) {
        numbers.insert(c->Value().ToWord(0));
        targets.insert(c->Target());
        EXPECT_EQ(placed.count(c->Target()), 1u);
        EXPECT_NE(c->Target(), plainTarget);
    }
    EXPECT_EQ(numbers.size(), 2u);
    EXPECT_EQ(targets.size(), 2u);
    EXPECT_EQ(numbers.count(0), 0u);
    // g's label address is a number of its own, never 0.
    const GoRootCvm* other = FunctionRing(1);
    ASSERT_NE(other, nullptr);
    std::vector<uint32_t> constants;
    for (const GoCvm* node : Nodes(other)) {
        if (const GoConstCvm* value = node->AsConst())
            constants.push_back(value->Value().ToWord(0));
    }
    ASSERT_EQ(constants.size(), 1u);
    EXPECT_NE(constants[0], 0u);
    EXPECT_EQ(numbers.count(constants[0]), 0u);
}

// The field of the class (its own fields only), or null.
a_field* FieldOf(a_type* classType, const char* name) {
    for (a_field* f = classType->variant.class_struct_union.field_list; f; f = f->next) {
        if (f->source_corresp.name && std::strcmp(f->source_corresp.name, name) == 0)
            return f;
    }
    return nullptr;
}

// The virtual call of routine g on the object the pointer variable holds.
struct VirtualCallNode {
    VirtualCallNode(a_routine* routine, a_variable* object) {
        callee.kind = enk_routine_address;
        callee.variant.routine = routine;
        callee.type = make_pointer_type(routine->type);
        argument.kind = enk_variable;
        argument.variant.variable = object;
        argument.type = object->type;
        callee.next = &argument;
        call.kind = enk_operation;
        call.variant.operation.op = 130;
        call.variant.operation.operands = &callee;
        call.type = skip_typerefs(routine->type)->variant.routine.return_type;
    }
    an_expr_node call{};
    an_expr_node callee{};
    an_expr_node argument{};
};

TEST_F(Il2cvmConvertTest, VirtualCallsGoThroughTheTableSlot) {
    // The table pointer of A lives in its base B; P has none.
    ASSERT_NO_FATAL_FAILURE(Unit("struct B { int b; void *__vptr_B; };\n"
                                 "struct A : B { int a; };\n"
                                 "struct P { int x; };\n"
                                 "A *pa;\nP *pp;\n"
                                 "int g(A *);\nint f() { return 0; }\n",
                                 true, CPlusPlus));
    a_type* b = skip_typerefs(type_pointed_to(skip_typerefs(Global("pa")->type)));
    ASSERT_NE(b, nullptr);
    // The lowered class holds its base as a field of its own, at the base's
    // offset.
    a_base_class* baseEntry = b->variant.class_struct_union.extra_info->base_classes;
    a_type* base = skip_typerefs(baseEntry->type);
    a_field baseField{};
    baseField.type = base;
    baseField.flags = 0x40;
    field_byte_offset(&baseField) = baseEntry->word_1;
    baseField.next = b->variant.class_struct_union.field_list;
    b->variant.class_struct_union.field_list = &baseField;
    a_field* vptr = FieldOf(base, "__vptr_B");
    ASSERT_NE(vptr, nullptr);
    vptr->flags |= 0x20; // made by the compiler
    class_vptr_offset(b) = field_byte_offset(vptr);
    ASSERT_NE(class_vptr_offset(b), 0u);
    Il2cvmContext& context = Context();
    a_routine* g = Routine("g");
    const a_boolean savedRtti = rtti_enabled;
    struct Case {
        uint16_t index;
        a_boolean rtti;
        int32_t slot;
    };
    // Entry 0 holds the type information when there is any.
    const Case cases[] = {{1, TRUE, 1}, {1, FALSE, 0}, {3, TRUE, 3}, {3, FALSE, 2}};
    for (const Case& c : cases) {
        routine_virtual_index(g) = c.index;
        rtti_enabled = c.rtti;
        VirtualCallNode node(g, Global("pa"));
        Il2cvmValue value;
        EXPECT_EQ(InternalErrors([&] { value = Il2cvm::GenerateExpr(&node.call, context); }), "");
        const GoVCallCvm* call = value.Value() ? value.Value()->AsVCall() : nullptr;
        ASSERT_NE(call, nullptr) << c.index << " " << int(c.rtti);
        EXPECT_EQ(call->Slot(), c.slot) << c.index << " " << int(c.rtti);
        EXPECT_EQ(call->TableOffset(), int32_t(class_vptr_offset(b)));
        EXPECT_NE(call->TablePointerType(), nullptr);
        ASSERT_NE(call->CallPoint(), nullptr);
        EXPECT_EQ(call->CallPoint()->Kind(), DiCallPoint::kVirtual);
    }
    rtti_enabled = savedRtti;
    VirtualCallNode none(g, Global("pp"));
    EXPECT_EQ(InternalErrors([&] { Il2cvm::GenerateExpr(&none.call, context); }),
              "[CoreUtil/General]: GoBuilder - vptr field not found");
    b->variant.class_struct_union.field_list = baseField.next;
}

TEST_F(Il2cvmConvertTest, ForwardingCallsCallTheTargetOrItsCompanion) {
    ASSERT_NO_FATAL_FAILURE(Unit("int *g(int *p, int n);\n"
                                 "int *f(int *p, int n) { return 0; }\n",
                                 true, CPlusPlus));
    Il2cvmContext& context = Context();
    PaAllSymbolsQor& symbols = PaAllSymbolsQor::Instance();
    a_routine* f = Routine("f");
    a_routine* g = Routine("g");
    routine_forwarding_target(f) = g;
    an_expr_node node{};
    node.kind = enk_lowered_value;
    node.type = skip_typerefs(g->type)->variant.routine.return_type;
    auto calleeName = [&]() -> std::string {
        Il2cvmValue value = Il2cvm::GenerateExpr(&node, context);
        const GoExprCvm* call = value.Value();
        EXPECT_EQ(call ? call->Kind() : -1, GoCvm::kThunkCall);
        const GoCvm* callee = call ? call->Op1() : nullptr;
        const GoFuncAddrCvm* address = callee ? callee->AsFuncAddr() : nullptr;
        return address && address->Function() ? address->Function()->Name() : "";
    };
    EXPECT_EQ(calleeName(), std::string(symbols.Routine(g)->Name()));
    // The MAXQ target gives an override with a covariant return a companion
    // that holds its body, the same one each time.
    g->flags7 |= rf7_covariant_return | rf7_covariant_thunks_made;
    const std::string companion = "cvr function " + std::string(symbols.Routine(g)->Name());
    EXPECT_EQ(calleeName(), companion);
    EXPECT_EQ(Il2cvm::CompanionRoutine(g), Il2cvm::CompanionRoutine(g));
    EXPECT_EQ(calleeName(), companion);
}

TEST_F(Il2cvmConvertTest, ACovariantOverrideBecomesItsCompanionAndAForwardingWrapper) {
    ASSERT_NO_FATAL_FAILURE(Unit("int *h(int *p, int n) { return p + n; }\n", true, CPlusPlus));
    a_routine* h = Routine("h");
    h->flags7 |= rf7_covariant_return | rf7_covariant_thunks_made;
    // A target that makes companions.
    PaNoTargetControl companions;
    PaQor::SetTargetControl(&companions);
    EXPECT_EQ(Convert(), "");
    const std::string name = PaAllSymbolsQor::Instance().Routine(h)->Name();
    // The wrapper under the routine's own name (companion flag 0) forwards to
    // the companion, which has the body (flag 1).
    // The companion has no source position of its own and comes first.
    EXPECT_EQ(input_->Calls(),
              "start, function cvr function " + name + ", function " + name + ", end");
    EXPECT_EQ(input_->flags, (std::vector<int>{1, 10}));
    EXPECT_EQ(input_->parameterCounts, (std::vector<size_t>{2, 2}));
    auto thunkCalls = [&](size_t n) {
        int count = 0;
        for (const GoCvm* node : Nodes(FunctionRing(n)))
            count += node->Kind() == GoCvm::kThunkCall;
        return count;
    };
    EXPECT_EQ(thunkCalls(0), 0);
    EXPECT_EQ(thunkCalls(1), 1);
    // Converting again reuses the companion.
    a_routine* companion = Il2cvm::CompanionRoutine(h);
    EXPECT_NE(companion, h);
    EXPECT_EQ(Il2cvm::CompanionRoutine(h), companion);
}

TEST_F(Il2cvmConvertTest, AFixedPointClassHasNoDestructor) {
    ASSERT_NO_FATAL_FAILURE(
        Unit("struct Fx { int v; };\nstruct Plain { int v; };\n", true, CPlusPlus));
    PaQor::EnableFixedPoint();
    PaTypeToOther::Instance().RegisterFixedPoint("Fx", 17, Int()->SsType());
    auto destructorCall = [&](const char* pointer) {
        a_type* owner = nullptr;
        for (a_type* t = primary_trans_unit->file_scope->types; t; t = t->next) {
            if (t->source_corresp.name && std::strcmp(t->source_corresp.name, pointer) == 0)
                owner = t;
        }
        EXPECT_NE(owner, nullptr) << pointer;
        // The unit made the class's view before the registration.
        set_pa_object(owner, nullptr);
        a_routine destructor{};
        destructor.special_kind = sfk_destructor;
        destructor.source_corresp.flags2 = scf2_class_member;
        destructor.source_corresp.parent.class_type = owner;
        an_expr_node callee{};
        callee.kind = enk_routine_address;
        callee.variant.routine = &destructor;
        an_expr_node call{};
        call.kind = enk_operation;
        call.variant.operation.op = 129;
        call.variant.operation.operands = &callee;
        bool answer = true;
        std::string errors =
            InternalErrors([&] { answer = Il2cvm::CheckDestructorOperator(&call); });
        // The report is fatal; any other destructor call is an ordinary call.
        if (errors.empty()) {
            EXPECT_FALSE(answer) << pointer;
        }
        return errors;
    };
    EXPECT_EQ(destructorCall("Fx"),
              "[Il2cvm - CheckDestructorOperator]: FixedPoint type can't have a destructor");
    EXPECT_EQ(destructorCall("Plain"), "");
}

} // namespace
