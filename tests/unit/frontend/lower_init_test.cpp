// Dynamic initialization of statics through the real front end: the unit's
// static-initialization routine, guarded local statics, kept constants, and
// the runtime routines lowering declares.

#include "frontend/il_render_support.h"
#include "frontend/lowered_unit_fixture.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lower_init.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/trans_unit.h"

#include <cstring>
#include <sstream>
#include <string>

namespace {

// Most tests lower a small source unit and read the result back as text: Body renders a routine's
// statements, and Initializer renders what stays in a variable's static data. Comparing the two
// shows which part of an initialization became code and which part stayed data. The tests that
// call lowering functions directly first lower a unit, then point curr_trans_unit at it, and
// inspect either the returned nodes or the rebuilt body.
class LowerInitTest : public LoweredUnitTest {
protected:
    // Looks only at file-scope variables, skipping unnamed ones. A constant initializer (kind 1)
    // is rendered; another kind comes back as its number and a missing name as "no variable", so a
    // failed comparison shows which case occurred.
    static std::string Initializer(const char* name) {
        for (a_variable* v = primary_trans_unit->file_scope->variables; v != nullptr; v = v->next) {
            if (v->source_corresp.name != nullptr &&
                std::strcmp(v->source_corresp.name, name) == 0) {
                IlRender render;
                return v->init_kind == 1 ? render.Constant(v->initializer.constant)
                                         : "init kind " + std::to_string(v->init_kind);
            }
        }
        return "no variable";
    }
};

// Reading x or a is not a constant expression here, so y and the first element of arr need stores
// at run time, while x = 5 does not.
TEST_F(LowerInitTest, FileScopeInitializersThatNeedCodeGoIntoOneRoutine) {
    ASSERT_EQ(Lower(CPlusPlus, "int x = 5; int y = x + 1;\n"
                               "int a = 1; int arr[3] = { a, 2 };"),
              "");
    a_routine* sti = Routine("__sti__routine");
    ASSERT_NE(sti, nullptr);
    EXPECT_EQ(sti->storage_kind, 1);
    EXPECT_NE(sti->vendor_flags_f & 0x40, 0);
    EXPECT_NE(sti->flags2 & rf2_needed, 0);
    std::string body = Body("__sti__routine");
    EXPECT_NE(body.find("y"), std::string::npos) << body;
    EXPECT_NE(body.find("arr"), std::string::npos) << body;
    // The last nine characters are exactly "return; }", so the routine must end in a return after
    // its stores.
    EXPECT_EQ(body.substr(body.size() - 9), "return; }") << body;
    // The constant stays static data; the computed element is zero there.
    EXPECT_EQ(Initializer("x"), "5");
    // With its whole value computed by the routine, y keeps no static initializer, unlike arr,
    // whose constant 2 stays in place.
    EXPECT_EQ(Initializer("y"), "init kind 0");
    EXPECT_EQ(Initializer("arr"), "{0,2}");
}

TEST_F(LowerInitTest, AUnitOfConstantInitializersHasNoRoutine) {
    // The address of a file-scope object is a constant too, so p needs no code.
    ASSERT_EQ(Lower(CPlusPlus, "int x = 5; int v[2] = { 1, 2 }; int *p = &x;"), "");
    EXPECT_EQ(Routine("__sti__routine"), nullptr);
    EXPECT_EQ(Initializer("v"), "{1,2}");
}

TEST_F(LowerInitTest, ALocalStaticIsInitializedOnceUnderItsGuard) {
    // The guard is tested and set before the store; the object itself is
    // zero until then.
    ASSERT_EQ(Lower(CPlusPlus, "int g(int k) { static int t = k; return t; }"), "");
    // With a first call g(5), the guard is 0, so it becomes 1 and t becomes 5; a later g(9) finds
    // the guard set, skips both stores and returns 5.
    EXPECT_EQ(Body("g"),
              "{ { } if ((== (cast __LSG__t) 0)) { (= &__LSG__t 1); (= &t k); } return t; }");
    // The store belongs to g itself, so a local static alone does not bring the unit's routine
    // into being.
    EXPECT_EQ(Routine("__sti__routine"), nullptr);
}

TEST_F(LowerInitTest, ALocalStaticWithAConstantNeedsNoGuard) {
    ASSERT_EQ(Lower(CPlusPlus, "int g(int k) { static int t = 4; return t + k; }"), "");
    EXPECT_EQ(Body("g").find("__LSG__"), std::string::npos) << Body("g");
}

TEST_F(LowerInitTest, AutomaticAggregatesKeepTheirConstantPart) {
    ASSERT_EQ(Lower(CPlusPlus, "int h(int k) { int v[2] = { k, 2 }; return v[1]; }"), "");
    // The order matters: the constant part writes 0 into element 0, so the store of k has to
    // follow it or k would be lost.
    EXPECT_EQ(Body("h"),
              "{ init v = {0,2}; (= (op75 (cast &v) 0) k); return (op106 (cast &v) 1); }");
}

TEST_F(LowerInitTest, InCAStaticInitializerThatNeedsCodeIsRefused) {
    ASSERT_EQ(Lower(ExtendedC, "#pragma language=only_C_mode\nint x; int y;"), "");
    curr_trans_unit = primary_trans_unit;
    a_scope* file_scope = primary_trans_unit->file_scope;
    // The variables list is expected in declaration order, x then y; the name check below confirms
    // it before y is altered.
    a_variable* x = file_scope->variables;
    a_variable* y = x->next;
    ASSERT_STREQ(y->source_corresp.name, "y");
    a_memory_region saved = no_region;
    // The entry and its expression are allocated with the file-scope region current, since they
    // are hung on file-scope objects; the previous region is restored right after.
    switch_to_file_scope_region(&saved);
    a_dynamic_init* init = alloc_dynamic_init(dik_expression);
    init->operand.expr = make_variable_node(x);
    switch_back_to_region(saved);
    // The entry names its variable, the variable points back at the entry, and the entry becomes
    // the head of the file scope's list. Together they stand for "int y = x;".
    init->variable = y;
    y->init_kind = 2;
    y->initializer.dynamic_init = init;
    file_scope->dynamic_inits = init;
    // Both counts are taken just before the call, so the checks below measure only what this
    // lowering reports.
    size_t before = messages.seen.size();
    int errors = front_end_error_count;
    lower_file_scope_dynamic_inits();
    EXPECT_EQ(front_end_error_count, errors + 1);
    ASSERT_EQ(messages.seen.size(), before + 1);
    EXPECT_EQ(messages.seen[before].tag, "Pa036");
    EXPECT_EQ(messages.seen[before].text, "initializer must have a constant value\n");
    // The code is still generated.
    EXPECT_EQ(Body("__sti__routine"), "{ (= &y x); return; }");
}

TEST_F(LowerInitTest, RuntimeRoutinesAreDeclaredOncePerCellAndNamedPerMemory) {
    ASSERT_EQ(Lower(CPlusPlus, "int v;"), "");
    curr_trans_unit = primary_trans_unit;
    // The cell remembers the declaration: the first call fills it and the second returns the same
    // routine.
    a_routine* cell = nullptr;
    a_routine* first = declare_runtime_routine("__memzero", &cell, get_void_type(), nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(declare_runtime_routine("__memzero", &cell, get_void_type(), nullptr), first);
    EXPECT_STREQ(first->source_corresp.name, "__memzero");
    // Counts how often that very routine is linked into the file scope; a second link would make
    // it 2.
    int count = 0;
    for (a_routine* r = primary_trans_unit->file_scope->routines; r != nullptr; r = r->next)
        count += r == first;
    EXPECT_EQ(count, 1);
    // The attribute's name, then the routine's name less one leading
    // underscore.
    const int attribute = 7;
    // The name table outlives the test, so the borrowed entry is saved here and put back at the
    // end.
    const char* saved = target_memory_attribute_names[attribute];
    target_memory_attribute_names[attribute] = "__near";
    const std::string memory = "__near";
    // "__vec_new" loses one underscore and gives "__near_vec_new". "_copy" loses its only one, so
    // it gives "__nearcopy", the same result as plain "copy".
    EXPECT_EQ(memory_attribute_routine_name(attribute, "__vec_new"), memory + "_vec_new");
    EXPECT_EQ(memory_attribute_routine_name(attribute, "_copy"), memory + "copy");
    EXPECT_EQ(memory_attribute_routine_name(attribute, "copy"), memory + "copy");
    target_memory_attribute_names[attribute] = saved;
}

TEST_F(LowerInitTest, RuntimeRoutineCallsCarryNoPositionAndTheirMark) {
    ASSERT_EQ(Lower(CPlusPlus, "int v;"), "");
    curr_trans_unit = primary_trans_unit;
    // A nonzero position makes the two checks below meaningful: the call node must carry 0, while
    // the global position must still be 77 afterwards.
    lowering_position.start.seq = 77;
    a_routine* cell = nullptr;
    an_expr_node* argument = make_integer_constant_node(3, ik_int);
    an_expr_node* call = call_runtime_routine("__rt_probe", &cell, get_void_type(), argument);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(lowering_position.start.seq, 77u);
    EXPECT_EQ(call->range.start.seq, 0u);
    EXPECT_NE(call->bytes_1[0] & call_f_runtime_routine, 0);
    EXPECT_EQ(call->type, get_void_type());
    // One parameter per argument of the first call.
    a_param_type* params = cell->type->variant.routine.extra_info->param_type_list;
    // The parameter list is derived from the argument: one int constant gives one parameter of
    // that node's type and nothing after it.
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->type, argument->type);
    EXPECT_EQ(params->next, nullptr);
    // Clears the position set above, which is global state and would otherwise outlast this test.
    lowering_position = null_source_range;
}

TEST_F(LowerInitTest, EnclosingABodyInAnIfKeepsOneReturnBehindIt) {
    // f ends in a written return and e runs off its end; both must come out in the same shape.
    ASSERT_EQ(Lower(CPlusPlus, "int v; void f() { v = 1; return; } void e() { v = 2; }"), "");
    curr_trans_unit = primary_trans_unit;
    struct Case {
        const char* routine;
        const char* enclosed;
    } cases[] = {
        {"f", "{ if (v) { (= &v 1); } return; }"},
        {"e", "{ if (v) { (= &v 2); } return; }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        a_routine* r = Routine(c.routine);
        ASSERT_NE(r, nullptr);
        // The routine's top scope is found through its memory region, which indexes region_scopes.
        a_scope* scope = region_scopes[r->memory_region];
        a_variable* v = primary_trans_unit->file_scope->variables;
        // A fresh condition node is made for each routine, so the two bodies share no expression
        // node.
        enclose_routine_in_if(scope, make_variable_node(v), nullptr);
        // When v is 0 the store is skipped and control still reaches the return, which therefore
        // has to stand outside the if.
        EXPECT_EQ(Body(c.routine), c.enclosed);
    }
}

} // namespace
