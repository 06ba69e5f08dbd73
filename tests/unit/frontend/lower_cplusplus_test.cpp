// The lowering of C++ units the real front end builds: the bool rules,
// condition declarations, and the names and lists the bridge reads.

#include "frontend/il_render_support.h"
#include "frontend/lowered_unit_fixture.h"
#include "parser/qor/decls.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_name.h"

#include <cstring>
#include <string>

namespace {

class LowerCplusplusTest : public LoweredUnitTest {
public:
    LowerCplusplusTest() : LoweredUnitTest("unit.cpp") {}

protected:
    std::string Lower(const std::string& text) { return LowerCplusplus(text); }
};

TEST_F(LowerCplusplusTest, BoolObjectsOnlyEverHoldZeroOrOne) {
    struct Case {
        const char* statement;
        const char* lowered;
    };
    const Case cases[] = {
        // b += 2 stores 1: the sum is compared with zero.
        {"b += 2;", "(= &b (!= (+ (cast b) 2) 0));"},
        {"b *= k;", "(= &b (!= (op30 (cast b) k) 0));"},
        {"b -= 1;", "(= &b (!= (- (cast b) 1) 0));"},
        {"b = k;", "(= &b (!= k 0));"},
        {"b = p;", "(= &b (op78 p 0));"},
        // The value of a compound assignment is the stored value.
        {"k = (b += 2) + 1;", "(= &k (+ (cast (= &b (!= (+ (cast b) 2) 0))) 1));"},
        // A C++ increment whose object nobody uses yields its value only.
        {"--k;", "(--x &k);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string text =
            "int f(bool b, int k, int *p) { " + std::string(c.statement) + " return b + k; }";
        EXPECT_EQ(Lower(text), "");
        EXPECT_EQ(Body(), std::string("{ ") + c.lowered + " return (+ (cast b) k); }");
        Reset();
    }
}

TEST_F(LowerCplusplusTest, ConditionDeclarationsBecomeBlocks) {
    struct Case {
        const char* statement;
        const char* lowered;
    };
    const Case cases[] = {
        // The variable is set, then tested.
        {"if (int x = g()) k = x;", "{ init x = (call @g__Fv); if ((!= x 0)) { (= &k x); } }"},
        {"switch (int x = g()) { case 1: k = x; }", "{ init x = (call @g__Fv); switch (x) { } }"},
        // A loop sets and tests it at the start of each pass and leaves
        // through a label after it.
        {"while (int x = g()) k += x;",
         "{ while (1) { init x = (call @g__Fv); if ((! (!= x 0))) goto; { (+= &k x); } } label: }"},
        {"for (; int x = g(); ++k) k += x;",
         "{ for (null 1; (++x &k)) { init x = (call @g__Fv); if ((! (!= x 0))) goto; "
         "{ (+= &k x); } } label: }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string text = "int g(); int f(int k) { " + std::string(c.statement) + " return k; }";
        EXPECT_EQ(Lower(text), "");
        EXPECT_EQ(Body(), std::string("{ ") + c.lowered + " return k; }");
        Reset();
    }
}

TEST_F(LowerCplusplusTest, OperationsOnLvalueResultsGoIntoThem) {
    struct Case {
        const char* statement;
        const char* lowered;
    };
    const Case cases[] = {
        // The assignment goes into each branch, and into a comma's second
        // operand.
        {"(k ? x : y) = 7;", "(?: (!= k 0) (, (= &x 7) &x) (, (= &y 7) &y));"},
        {"(z = 3, x) += 1;", "(, (= &z 3) (, (+= &x 1) &x));"},
        // An assignment or increment whose object is the operand of another
        // is followed by the object's address.
        {"(y = 4) += 5;", "(, (= &y 4) (, (+= &y 5) &y));"},
        {"++(++z);", "(, (++x &z) (, (++x &z) &z));"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string text = "int f(int k, int x, int y, int z) { " + std::string(c.statement) +
                           " return x + y + z; }";
        EXPECT_EQ(Lower(text), "");
        EXPECT_EQ(Body(), std::string("{ ") + c.lowered + " return (+ (+ x y) z); }");
        Reset();
    }
}

TEST_F(LowerCplusplusTest, ClassResultsAreBuiltInTheCallersObject) {
    struct Case {
        const char* statement;
        const char* lowered;
    };
    const Case cases[] = {
        // A call makes a temporary whose address it is given.
        {"return mk(3).x;", "{ return (op108 (, (call @mk__Fi &t1 3) t1) .x); }"},
        {"return *mk(3).c;", "{ return (* (cast (sel (, (call @mk__Fi &t1 3) &t1) .c))); }"},
        // A declared object is built by the call itself.
        {"P q = mk(4); return q.x;", "{ { } (call @mk__Fi &q 4); return (* (sel &q .x)); }"},
        // An assignment copies from a temporary, never into the object.
        {"P q; q = mk(5); return q.x;",
         "{ (=s &q (, (call @mk__Fi &t1 5) t1)); return (* (sel &q .x)); }"},
        // Each call of a full expression has a temporary of its own, whether
        // the order of evaluation is defined or not.
        {"return take(mk(1)) + take(mk(2));",
         "{ return (+ (call @take__F1P (, (call @mk__Fi &t1 1) t1)) "
         "(call @take__F1P (, (call @mk__Fi &t2 2) t2))); }"},
        {"return k ? mk(1).x : mk(2).y;",
         "{ return (?: (!= k 0) (op108 (, (call @mk__Fi &t1 1) t1) .x) "
         "(op108 (, (call @mk__Fi &t2 2) t2) .y)); }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string text = "struct P { int x, y; int c[2]; };\nP mk(int);\nint take(P);\n"
                           "int f(int k) { " +
                           std::string(c.statement) + " }";
        EXPECT_EQ(Lower(text), "");
        EXPECT_EQ(Body(), c.lowered);
        Reset();
    }
}

// A by-value parameter of a class whose copy runs code or that has a
// destructor is passed by address: the lowered routine type takes a pointer
// (marked so), the callee reads through it and the caller passes the address
// of the object it built. A class copied bitwise without a destructor stays
// a value.
TEST_F(LowerCplusplusTest, ClassParametersWithCopiesOrDestructorsArePassedByAddress) {
    const char* text =
        "struct Plain { int v; };\n"
        "struct Counted { int v; Counted(int); Counted(const Counted &); };\n"
        "struct Dies { int v; ~Dies(); };\n"
        "int use(Plain p, Counted c, const Dies d) { c.v += 1; return p.v + c.v + d.v; }\n"
        "int call(Dies &d) { return use(Plain(), 2, d); }\n";
    EXPECT_EQ(Lower(text), "");
    a_routine* use = Routine("use");
    ASSERT_NE(use, nullptr);
    a_param_type* p = first_declared_parameter(lower_routine_type(use->type));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->flags & pf_passed_by_address);
    EXPECT_FALSE(is_pointer_type(p->type));
    for (a_param_type* q : {p->next, p->next->next}) {
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(q->flags & pf_passed_by_address);
        EXPECT_TRUE(q->flags & pf_adjusted_by_lowering);
        EXPECT_TRUE(is_pointer_type(q->type));
    }
    // The declared type keeps the class.
    a_param_type* declared = skip_typerefs(use->type)->variant.routine.extra_info->param_type_list;
    EXPECT_FALSE(is_pointer_type(declared->next->type));
    // p is read in place, c and d through the pointers.
    EXPECT_EQ(Body("use"), "{ (+= (sel c .v) 1); "
                           "return (+ (+ (* (sel &p .v)) (* (sel c .v))) (* (sel d .v))); }");
    // The copy of d is built in t4, passed by its address and destroyed
    // after the call; the object Counted(2) builds is passed the same way.
    EXPECT_EQ(Body("call"),
              "{ return (, (, (= &t1 (call @use__F5Plain7Counted4Dies (, (=s &t2 {0}) t2) "
              "(, (call @__ct__7CountedFi &t3 2) &t3) (cast (, (=s &t4 (* (* &d))) &t4)))) "
              "(call @__dt__4DiesFv &t4)) t1); }");
}

TEST_F(LowerCplusplusTest, ReturnsOfClassesGoThroughTheResultPointer) {
    struct Case {
        const char* body;
        const char* lowered;
    };
    const Case cases[] = {
        // Every return names one local: it is the caller's object, reached
        // through the hidden parameter (t1).
        {"P r; r.x = v; return r;", "{ (= (sel t1 .x) v); return; }"},
        {"P r = mk(v); if (v) return r; return r;",
         "{ { } (call @mk__Fi t1 v); if ((!= v 0)) { return; } return; }"},
        // Otherwise the object is built before each return.
        {"P a, b; a.x = v; if (v) return a; return b;",
         "{ (= (sel &a .x) v); if ((!= v 0)) { { (=s t1 a); return; } } { (=s t1 b); return; } }"},
        {"return mk(v);", "{ { (call @mk__Fi t1 v); return; } }"},
        // An empty class has nothing to copy; its source still runs.
        {"ge = ek(); return mk(v);",
         "{ (, (, (call @ek__Fv &t1) t1) &ge); { (call @mk__Fi t2 v); return; } }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string text =
            "struct P { int x, y; };\nstruct E {} ge;\nP mk(int);\nE ek();\nP g(int v) { " +
            std::string(c.body) + " }";
        EXPECT_EQ(Lower(text), "");
        EXPECT_EQ(Body("g"), c.lowered);
        Reset();
    }
}

} // namespace

namespace {

// Member functions: the body of a member reads the object through this,
// bodies of nested classes are parsed once the outermost class is complete
// (they see its later members), a local class's member once, and the
// lowered routine type has this in front of the declared parameters.
TEST_F(LowerCplusplusTest, MemberFunctionsGetThisAsTheirFirstParameter) {
    const char* text =
        "struct A {\n"
        "  struct B { int w; int f(int k) { return w + k + N; } };\n"
        "  int get() const { return v; }\n"
        "  int v;\n"
        "  static const int N = 4;\n"
        "};\n"
        "int g() { struct L { int x; int h() { return x; } }; L l; l.x = 1; return l.h(); }\n"
        "int use(A::B &b, const A &a) { return b.f(2) + a.get(); }\n";
    EXPECT_EQ(Lower(text), "");
    // The this parameter is the unnamed t1; N is the later member's value.
    EXPECT_EQ(Body("f"), "{ return (+ (+ (* (sel t1 .w)) k) 4); }");
    EXPECT_EQ(Body("get"), "{ return (* (sel t1 .v)); }");
    EXPECT_EQ(Body("h"), "{ return (* (sel t1 .x)); }");
    // The object is the first argument.
    EXPECT_EQ(Body("use"),
              "{ return (+ (call @f__Q2_1A1BFi (* &b) 2) (call @get__1ACFv (* &a))); }");
    a_routine* f = Routine("f");
    ASSERT_NE(f, nullptr);
    a_type* type = skip_typerefs(lower_routine_type(f->type));
    a_param_type* first = type->variant.routine.extra_info->param_type_list;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->flags & pf_added_by_lowering);
    EXPECT_EQ(this_param_of_lowered_routine_type(type), first);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first_declared_parameter(type), first->next);
    EXPECT_EQ(first->next->next, nullptr);
    // Lowered twice, the type keeps one this.
    lower_routine_type(f->type);
    EXPECT_EQ(first_declared_parameter(type), first->next);
    // The body's first parameter variable is this.
    a_scope* scope = BodyScope("f");
    ASSERT_NE(scope, nullptr);
    ASSERT_NE(scope->function.parameters, nullptr);
    EXPECT_EQ(scope->function.parameters, scope->function.variable_1);
}

// A local class in a member function body is completed while the outer
// class's bodies are being parsed: its own body is parsed then, once.
TEST_F(LowerCplusplusTest, LocalClassInAMemberBodyGetsItsBodyOnce) {
    const char* text =
        "struct O {\n"
        "  int m() { struct L { int q() { return k + 7; } int k; }; L l; l.k = 1; return l.q(); }\n"
        "};\n"
        "int use(O &o) { return o.m(); }\n";
    EXPECT_EQ(Lower(text), "");
    EXPECT_EQ(Body("q"), "{ return (+ (* (sel t1 .k)) 7); }");
    int definitions = 0;
    for (a_routine* r = primary_trans_unit->file_scope->routines; r != nullptr; r = r->next) {
        const char* name = (r->source_corresp.flags4 & scf4_mangled)
                               ? r->source_corresp.alternate_name
                               : r->source_corresp.name;
        if (name != nullptr && std::strcmp(name, "q") == 0 && routine_is_defined(r))
            ++definitions;
    }
    EXPECT_EQ(definitions, 1);
}

} // namespace

namespace {

// The named classes of the lowered file scope's types list in order, and a
// "?" for each placeholder typeref still there.
std::string FileScopeClassOrder() {
    std::string order;
    for (a_type* t = primary_trans_unit->file_scope->types; t != nullptr; t = t->next) {
        const a_source_corresp& c = t->source_corresp;
        const char* name = (c.flags4 & scf4_mangled) || (c.flags2 & scf2_use_alternate_name)
                               ? c.alternate_name
                               : c.name;
        if (t->kind == tk_typeref && name == nullptr)
            order += "?";
        else if (is_class_kind_type(t) && name != nullptr)
            order += name;
    }
    return order;
}

// A member class defined outside its class is lowered where it is defined:
// after the enclosing class that it uses, with its own member classes in
// front of it; the marker of that place does not stay in the list.
TEST_F(LowerCplusplusTest, MemberClassDefinedOutsideStandsWhereItIsDefined) {
    struct Case {
        const char* text;
        const char* order;
    };
    const Case cases[] = {
        {"struct A { struct B; B *p; struct C { int c; } c; };\n"
         "struct A::B { A a; struct D { int d; } d; };\n"
         "int use() { A::B b; b.d.d = 1; return b.d.d; }",
         "CADB"},
        // Declared in one class, defined in another's wake.
        {"struct A { struct B; int a; };\nstruct E { int e; };\nstruct A::B { A a; E e; };\n"
         "int use() { A::B b; b.e.e = 1; return b.e.e; }",
         "AEB"},
        {"namespace N { struct V { struct W; int v; }; struct V::W { V v; }; }\n"
         "struct E { int e; };\nint use() { N::V::W w; w.v.v = 1; return w.v.v; }",
         "VWE"},
        {"namespace N { struct V { struct W; int v; }; }\nstruct E { int e; };\n"
         "struct N::V::W { V v; E e; };\nint use() { N::V::W w; w.v.v = 1; return w.v.v; }",
         "VEW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Lower(c.text), "");
        EXPECT_EQ(FileScopeClassOrder(), c.order);
        Reset();
    }
}

} // namespace
