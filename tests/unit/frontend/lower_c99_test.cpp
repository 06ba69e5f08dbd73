// The C lowering walk over units the real front end builds: bool objects,
// compound literals, designated initializers, the GNU operators and insert
// locations.

#include "frontend/il_render_support.h"
#include "frontend/il_scope_fixture.h"
#include "frontend/lower_support.h"
#include "frontend/lowered_unit_fixture.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/lower_c99.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_init.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace {

class LowerTest : public LoweredUnitTest {
protected:
    static a_variable* FileVariable(const char* name) {
        for (a_variable* v = primary_trans_unit->file_scope->variables; v != nullptr; v = v->next) {
            if (v->source_corresp.name != nullptr && std::strcmp(v->source_corresp.name, name) == 0)
                return v;
        }
        return nullptr;
    }
    static std::string Initializer(a_variable* v) {
        if (v == nullptr)
            return "no variable";
        IlRender render;
        return v->init_kind == 1 ? render.Constant(v->initializer.constant) : "none";
    }

};

struct BodyCase {
    const char* statement;
    const char* lowered;
};

TEST_F(LowerTest, BoolObjectsOnlyEverHoldZeroOrOne) {
    // b, c: _Bool; k, i: int; p: pointer to _Bool.
    const BodyCase cases[] = {
        {"b++;", "(= &b 1);"},
        {"++b;", "(= &b 1);"},
        {"b--;", "(= &b (cast (! b)));"},
        // A used postfix increment yields the old value.
        {"k = b++;", "(= &k (cast (, (, (= &t1 b) (= &b 1)) t1)));"},
        {"k = b--;", "(= &k (cast (, (, (= &t1 b) (= &b (cast (! t1)))) t1)));"},
        // b += 2 stores 1, the sum compared with zero.
        {"b += 2;", "(= &b (!= (+ (cast b) 2) 0));"},
        {"b *= k;", "(= &b (!= (op30 (cast b) k) 0));"},
        // An address computed with an effect is computed once: the new value
        // goes through an int temporary.
        {"p[i++] += 2;",
         "(, (= &t1 (+ (cast (* (op56 &t2 (op75 p (x++ &i))))) 2)) (= t2 (!= t1 0)));"},
        {"p[i++]++;", "(= (op75 p (x++ &i)) 1);"},
        // Conversions to _Bool compare with zero.
        {"b = k;", "(= &b (!= k 0));"},
        {"b = p;", "(= &b (op78 p 0));"},
        {"b = k < i;", "(= &b (!= (< k i) 0));"},
        {"c = b;", "(= &c b);"},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string text = "void f(_Bool b, _Bool c, int k, int i, _Bool *p) { " +
                           std::string(c.statement) + " }";
        EXPECT_EQ(Lower(ExtendedC, text), "");
        EXPECT_EQ(Body(), "{ " + std::string(c.lowered) + " return; }");
        Reset();
    }
}

TEST_F(LowerTest, BoolBitFieldsAreReadAndWrittenAsBitFields) {
    EXPECT_EQ(Lower(ExtendedC, "struct B { int a; _Bool f : 1; };\n"
                               "int f(struct B *s, int k) { s->f += 2; k = s->f++; return k; }"),
              "");
    EXPECT_EQ(Body(), "{ (, (= &t1 (+ (cast (op111 s .f)) 2)) (= (op109 s .f) (!= t1 0))); "
                      "(= &k (cast (, (, (= &t2 (op111 s .f)) (= (op109 s .f) 1)) t2))); "
                      "return k; }");
}

TEST_F(LowerTest, CompoundLiteralsBecomeTemporariesInitializedBeforeTheirStatement) {
    const char* declarations = "struct P { int x, y; }; union U { int i; long l; };\n"
                               "int g(struct P *); int h(union U);\n"
                               "union U u;\n";
    const BodyCase cases[] = {
        // The constant part initializes the temporary before the statement;
        // the elements computed at run time are assigned before the use.
        {"return g(&(struct P){ k, 2 });",
         "{ { init t1 = {0,2}; return (call @g (, (= (sel &t1 .x) k) &t1)); } }"},
        {"return g(&(struct P){ 1, 2 });", "{ { init t1 = {1,2}; return (call @g &t1); } }"},
        {"return (int){ k };", "{ return (, (= &t1 k) t1); }"},
        {"return (int){ 3 };", "{ { init t1 = 3; return t1; } }"},
        {"return g(&(struct P){ .y = k });",
         "{ { init t1 = {0,0}; return (call @g (, (= (sel &t1 .y) k) &t1)); } }"},
        // A literal inside another is made first.
        {"return g(&(struct P){ g(&(struct P){ k }), 1 });",
         "{ { init t1 = {0}; init t2 = {0,1}; return (call @g (, (= (sel &t2 .x) (call @g (, "
         "(= (sel &t1 .x) k) &t1))) &t2)); } }"},
        // In a loop's condition the whole literal is made again each time
        // the condition runs.
        {"while (g(&(struct P){ k, 3 })) k--; return k;",
         "{ while ((!= (call @g (, (=s &t1 {0,3}) (, (= (sel &t1 .x) k) &t1))) 0)) (x-- &k); "
         "return k; }"},
        {"for (; k; k = g(&(struct P){ 1, 2 })) ; return k;",
         "{ for (null (!= k 0); (= &k (call @g (, (=s &t1 {1,2}) &t1)))) null return k; }"},
        // Union values made from a variable: the member is assigned; no
        // designator remains.
        {"u = (union U){ .l = k }; return 0;",
         "{ (=s &u (, (= (sel &t1 .l) (cast k)) t1)); return 0; }"},
        {"return h((union U){ .i = k });", "{ return (call @h (, (= (sel &t1 .i) k) t1)); }"},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string text = std::string(declarations) + "int f(int k) { " + c.statement + " }";
        EXPECT_EQ(Lower(ExtendedC, text), "");
        EXPECT_EQ(Body(), c.lowered);
        EXPECT_EQ(BridgeRefusalsOfUnit(), std::set<std::string>{});
        Reset();
    }
}

TEST_F(LowerTest, TheGnuOperatorsEvaluateEachOperandOnce) {
    const BodyCase cases[] = {
        {"r = k ?: 3;", "(= &r (?: (!= k 0) k 3));"},
        {"r = c ?: 'x';", "(= &r (?: (!= (cast c) 0) (cast c) 120));"},
        {"r = g() ?: 3;", "(= &r (?: (!= (= &t1 (call @g)) 0) t1 3));"},
        {"r = (k < r) ?: 7;", "(= &r (?: (< k r) (< k r) 7));"},
        {"r = k <? 4;", "(= &r (?: (< k 4) k 4));"},
        {"r = k++ >? r;", "(= &r (?: (> (= &t1 (x++ &k)) r) t1 r));"},
        {"d = d <? 1.5;", "(op53 &d (?: (op48 d float) d float));"},
        {"p = p >? q;", "(op56 &p (?: (op79 p q) p q));"},
        // Lvalue casts convert the object's address.
        {"(int)k = 5;", "(= (cast &k) 5);"},
        // Assignments to lvalue conditionals and commas.
        {"(r ? k : r) = 5;", "(?: (!= r 0) (= &k 5) (= &r 5));"},
        {"(r, k) = 6;", "(, r (= &k 6));"},
        {"(r ? k : r) = g();", "(, (= &t1 (call @g)) (?: (!= r 0) (= &k t1) (= &r t1)));"},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string text =
            "int g(void); void f(int k, int r, char c, double d, int *p, int *q) { " +
            std::string(c.statement) + " }";
        EXPECT_EQ(Lower(GnuC, text), "");
        EXPECT_EQ(Body(), "{ " + std::string(c.lowered) + " return; }");
        Reset();
    }
}

TEST_F(LowerTest, StatementExpressionsKeepTheirValueLast) {
    EXPECT_EQ(Lower(GnuC, "struct P { int x, y; };\n"
                          "int f(int k) { return ({ int z = k; (struct P){ z, 2 }.y; }); }"),
              "");
    EXPECT_EQ(Body(), "{ return ({ { init z = k; init t1 = {0,2}; (* (sel (, (= (sel &t1 .x) z) "
                      "&t1) .y)); } }); }");
}

TEST_F(LowerTest, DesignatedInitializersBecomePlainElementLists) {
    struct Case {
        Mode mode;
        const char* declaration; // of v
        const char* lowered;
    } cases[] = {
        // Skipped elements are zeros, a run of them one repeat.
        {ExtendedC, "int v[8] = {[5] = 1};", "{5*0,1}"},
        {ExtendedC, "int v[8] = {[1] = 1};", "{0,1}"},
        {ExtendedC, "int v[] = {[5] = 1, 2};", "{5*0,1,2}"},
        // Designating inside a repeat splits it.
        {GnuC, "int v[8] = {[0 ... 6] = 1, [3] = 9};", "{3*1,9,3*1}"},
        {GnuC, "int v[8] = {[0 ... 4] = 1, [1] = 9};", "{1,9,3*1}"},
        {ExtendedC, "struct P { int x, y, z; } v = {.y = 1, 2};", "{0,1,2}"},
        {ExtendedC, "struct P { int x, y, z; } v = {.z = 1, .x = 2};", "{2,0,1}"},
        {ExtendedC, "int v[2][2] = {[1][0] = 1, [0] = {2}};", "{{2},{1}}"},
        {ExtendedC,
         "struct P { int x, y; }; struct Q { struct P p[2]; int z; } v = {.p[1].y = 4, .z = 5};",
         "{{{0},{0,4}},5}"},
        // A designator path merges into what is there; braces replace it.
        {ExtendedC, "struct P { int x, y; } v[2] = {[0] = {1, 2}, [0].y = 5};", "{{1,5}}"},
        {ExtendedC, "struct P { int x, y; } v[2] = {[0].y = 5, [0] = {1}};", "{{1}}"},
        {ExtendedC, "char v[2][4] = {\"abc\", [0][1] = 'x'};", "{{97,120,99,0}}"},
        // A field of an anonymous member is initialized within it.
        {ExtendedC, "struct S { int a; union { int b; long c; }; int d; } v = {.c = 5, .a = 1};",
         "{1,{5}}"},
        {ExtendedC, "struct T { int a; struct { int b; union { int c; long e; }; }; } v = {.e = 7};",
         "{0,{0,{7}}}"},
        // A union keeps the value alone, typed as its member.
        {ExtendedC, "union U { int i; long l; } v = {.l = 7};", "{7}"},
        {ExtendedC, "union U { int i; long l; } v = {.i = 7};", "{7}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        EXPECT_EQ(Lower(c.mode, c.declaration), "");
        EXPECT_EQ(Initializer(FileVariable("v")), c.lowered);
        Reset();
    }
    EXPECT_EQ(Lower(ExtendedC, "union U { int i; long l; } v = {.l = 7};"), "");
    a_constant* value = FileVariable("v")->initializer.constant->variant.aggregate.first;
    EXPECT_EQ(skip_typerefs(value->type)->variant.integer.int_kind, ik_long);
}

TEST_F(LowerTest, LocalInitializersAreLoweredWhereTheyStand) {
    const BodyCase cases[] = {
        {"int v[8] = {[5] = 1};", "init v = {5*0,1};"},
        {"int v[8] = {[5] = k};", "init v = {5*0,0}; (= (op75 (cast &v) 5) k);"},
        {"struct P { int x, y; } v = {k, k};", "{ } (= (sel &v .x) k); (= (sel &v .y) k);"},
        {"struct P { int x, y; } v = {k};", "init v = {0}; (= (sel &v .x) k);"},
        // The effects of a replaced element still happen, before its
        // replacement.
        {"int v[2] = {[0] = k++, [0] = 3};", "init v = {0}; (= (op75 (cast &v) 0) (, (x++ &k) 3));"},
        // Selections of a field of an anonymous member go through it.
        {"struct S { int a; union { int b; long c; }; } v = {.c = k}; k = v.b;",
         "init v = {0,{0}}; (= (sel (sel &v .?) .c) (cast k)); (= &k (* (sel (sel &v .?) .b)));"},
        // A static object keeps its constant and needs no code.
        {"static int v[4] = {[2] = 3};", ""},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string text = "void f(int k) { " + std::string(c.statement) + " }";
        EXPECT_EQ(Lower(ExtendedC, text), "");
        EXPECT_EQ(Body(), "{ " + std::string(c.lowered) + (*c.lowered ? " " : "") + "return; }");
        EXPECT_EQ(BridgeRefusalsOfUnit(), std::set<std::string>{});
        Reset();
    }
}

TEST_F(LowerTest, AUnitWithErrorsIsNotLowered) {
    // Routines that end after an error are not lowered, nor is the file
    // scope.
    EXPECT_EQ(Lower(ExtendedC, "int g(void) { return nowhere; }\n"
                               "void f(_Bool b) { b++; }\n"
                               "int v[8] = {[5] = 1};"),
              "EPz020");
    EXPECT_EQ(Body("f"), "{ (x++ &b); return; }");
    EXPECT_EQ(Initializer(FileVariable("v")), "{[5],1}");
}

TEST_F(LowerTest, StaticObjectsKeepTheirConstantWithoutCode) {
    ASSERT_EQ(Lower(ExtendedC, "int v;"), "");
    a_variable* v = FileVariable("v");
    ASSERT_NE(v, nullptr);
    a_dynamic_init* init = alloc_dynamic_init(dik_constant);
    init->variable = v;
    a_constant* five = alloc_constant(ck_integer);
    make_int_constant_of_value(5, five);
    init->operand.constant = five;
    an_init_object_descr descr;
    make_variable_object_descr(v, &descr);
    an_insert_location location;
    set_empty_expr_insert_location(&location);
    lower_dynamic_init(init, &descr, &location, nullptr);
    EXPECT_EQ(location.inserted, 0);
    EXPECT_EQ(init->kind, dik_none);
    EXPECT_EQ(Initializer(v), "5");
}

TEST_F(LowerTest, AnAddressConstantOfATypeIsRefused) {
    ASSERT_EQ(Lower(ExtendedC, "int v;"), "");
    a_constant* address = alloc_constant(ck_address);
    address->variant.address.kind = abk_type;
    ExpectAssertion([&] { lower_c99_constant(address); },
                    "lower_c99_constant: Bad c99 address const kind");
}

class LowerInsertTest : public IlScopeTest {};

TEST_F(LowerInsertTest, ExpressionsInsertedBeforeAnExpressionRunFirstInOrder) {
    a_type* long_type = get_integer_type(ik_long);
    auto variable = [&](const char* name, a_type* type) {
        a_variable* v = Variable(1, name);
        v->type = type;
        return v;
    };
    a_variable* x = variable("x", long_type);
    an_expr_node* target = make_variable_node(x);
    an_expr_node* use = make_operator_node(eok_cast, get_integer_type(ik_int), target);
    an_insert_location location;
    set_before_expr_insert_location(target, &location);
    for (const char* name : {"e1", "e2", "e3"}) {
        a_variable* e = variable(name, get_integer_type(ik_char));
        insert_expr(make_assignment_to_variable(e, make_integer_constant_node(1, ik_int)),
                    &location);
    }
    EXPECT_TRUE(location.inserted);
    IlRender render;
    EXPECT_EQ(render.Expr(use), "(cast (, (= &e1 1) (, (= &e2 1) (, (= &e3 1) x))))");
    // Each comma has the type of the expression it ends with.
    for (an_expr_node* n = target; n->kind == enk_operation;
         n = n->variant.operation.operands->next)
        EXPECT_EQ(n->type, long_type);
    EXPECT_EQ(use->variant.operation.operands, target) << "rewritten in place";
}

} // namespace
