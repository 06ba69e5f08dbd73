// Object lifetimes in the lowered code: where the destructions of locals,
// members and statics are placed on each way out of their scope, and the
// source position that cleanup code carries.

#include "frontend/il_render_support.h"
#include "frontend/lowered_unit_fixture.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lower_lifetime.h"

#include <string>

namespace {

class LowerLifetimeTest : public LoweredUnitTest {
public:
    LowerLifetimeTest() : LoweredUnitTest("unit.cpp") {}

protected:
    std::string Lower(const std::string& text) { return LowerCplusplus(text); }
};

const char* const kClass = "struct A { int id; A(); ~A(); };\nint g(int);\n";

TEST_F(LowerLifetimeTest, LocalsAreDestroyedOnEveryWayOutOfTheirBlock) {
    struct Case {
        const char* body;
        const char* tags;
        const char* lowered;
    };
    const Case cases[] = {
        // At the end of the block, newest first.
        {"{ A a; A b; } return 0;", "",
         "{ { { } (call @__ct__1AFv &a); { } (call @__ct__1AFv &b); (call @__dt__1AFv &b); "
         "(call @__dt__1AFv &a); } return 0; }"},
        // A goto out of two blocks destroys the inner object, then the
        // outer one; only what was built before it.
        {"{ A a; { A b; goto out; A c; } } out: return 0;", "WPz185",
         "{ { { } (call @__ct__1AFv &a); { { } (call @__ct__1AFv &b); { (call @__dt__1AFv &b); "
         "(call @__dt__1AFv &a); goto; } { } (call @__ct__1AFv &c); } } label: return 0; }"},
        // A returned value that is not a constant is computed before the
        // locals die.
        {"A a; A b; return g(k);", "",
         "{ { } (call @__ct__1AFv &a); { } (call @__ct__1AFv &b); { (= &t1 (call @g__Fi k)); "
         "(call @__dt__1AFv &b); (call @__dt__1AFv &a); return t1; } }"},
        {"A a; if (k) return 1; return 2;", "",
         "{ { } (call @__ct__1AFv &a); if ((!= k 0)) { { (call @__dt__1AFv &a); return 1; } } "
         "{ (call @__dt__1AFv &a); return 2; } }"},
        // break and continue leave the loop body's objects.
        {"for (int i = 0; i < k; ++i) { A a; if (i) continue; break; } return 0;", "",
         "{ for (init i = 0; (< i k); (++x &i)) { { { } (call @__ct__1AFv &a); if ((!= i 0)) { "
         "{ (call @__dt__1AFv &a); goto; } } { (call @__dt__1AFv &a); goto; } } label: } label: "
         "return 0; }"},
        // The object declared by a for statement lives for the whole loop.
        {"for (A a; k; --k) g(k); return 0;", "",
         "{ for ({ { } (call @__ct__1AFv &a); } (!= k 0); (--x &k)) { (call @g__Fi k); } "
         "(call @__dt__1AFv &a); return 0; }"},
        // A jump back to a label leaves the objects built since; those
        // declared after a statement that holds the label's jump have a
        // lifetime of their own.
        {"A a; again: if (k-- > 0) { A c; goto again; } A b; return 0;", "",
         "{ { } (call @__ct__1AFv &a); label: if ((> (x-- &k) 0)) { { } (call @__ct__1AFv &c); "
         "{ (call @__dt__1AFv &c); goto; } } { } (call @__ct__1AFv &b); { (call @__dt__1AFv &b); "
         "(call @__dt__1AFv &a); return 0; } }"},
        // A jump back to a label in the same block destroys the object the
        // labelled declaration built before it is built again.
        {"again: A b; if (k--) goto again; return 0;", "",
         "{ label: { } (call @__ct__1AFv &b); if ((!= (x-- &k) 0)) { { (call @__dt__1AFv &b); "
         "goto; } } { (call @__dt__1AFv &b); return 0; } }"},
        // A static local is built once, under its guard, and registered for
        // destruction there; the block's end leaves it alone.
        {"{ static A s; } return 0;", "",
         "{ { { } if ((== (cast __LSG__s) 0)) { (= &__LSG__s 1); (call @__ct__1AFv &s); "
         "(call @__record_needed_destruction &t1); } } return 0; }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string text = std::string(kClass) + "int f(int k) { " + c.body + " }";
        EXPECT_EQ(Lower(text), c.tags);
        EXPECT_EQ(Body(), c.lowered);
        Reset();
    }
}

TEST_F(LowerLifetimeTest, MembersAreBuiltInOrderAndDestroyedInReverse) {
    const char* text = "struct A { int id; A(); ~A(); };\n"
                       "struct P { A x; A y; int k; P() : k(1) { } ~P() { if (k) return; g(); } "
                       "void g(); };\n"
                       "P p;\n";
    EXPECT_EQ(Lower(text), "");
    // t1 is this, which the constructor returns.
    EXPECT_EQ(Body("P"), "{ (call @__ct__1AFv (sel t1 .x)); (call @__ct__1AFv (sel t1 .y)); "
                         "(= (sel t1 .k) 1); return (cast t1); }");
    // Every return goes through the members' destructions.
    EXPECT_EQ(Body("~P"), "{ if ((!= (* (sel t1 .k)) 0)) { goto; } (call @g__1PFv t1); label: "
                          "(call @__dt__1AFv (sel t1 .y)); (call @__dt__1AFv (sel t1 .x)); "
                          "return; }");
    // The file-scope object is built before main and its destruction
    // recorded right after: { next slot, the object, its destructor }.
    EXPECT_EQ(Body("__sti__routine"),
              "{ (call @__ct__1PFv &p); (call @__record_needed_destruction &t1); return; }");
    const a_constant* record = nullptr;
    for (a_variable* v = primary_trans_unit->file_scope->variables; v != nullptr; v = v->next) {
        const char* type_name = skip_typerefs(v->type)->source_corresp.name;
        if (v->init_kind == 1 && type_name != nullptr && std::string(type_name) == "__dtor_rec")
            record = v->initializer.constant;
    }
    ASSERT_NE(record, nullptr);
    const a_constant* next = record->variant.aggregate.first;
    const a_constant* object = next->next;
    const a_constant* dtor = object->next;
    EXPECT_EQ(next->variant.address.kind, abk_variable);
    EXPECT_EQ(object->variant.address.kind, abk_variable);
    EXPECT_STREQ(object->variant.address.variable->source_corresp.name, "p");
    EXPECT_EQ(dtor->variant.address.kind, abk_routine);
    EXPECT_STREQ(dtor->variant.address.routine->source_corresp.name, "__dt__1PFv");
}

// A constructor returns the object it built, after its locals die, on an
// early return and at the end of its body alike; a destructor returns
// nothing.
TEST_F(LowerLifetimeTest, ConstructorsReturnTheirObject) {
    const char* text = "struct A { int id; A(); ~A(); };\n"
                       "struct Q { int k; Q() { A a; if (k) return; g(); } ~Q() { } void g(); };\n"
                       "Q q;\n";
    EXPECT_EQ(Lower(text), "");
    EXPECT_EQ(Body("Q"), "{ { } (call @__ct__1AFv &a); if ((!= (* (sel t1 .k)) 0)) { "
                         "{ (call @__dt__1AFv &a); return (cast t1); } } (call @g__1QFv t1); "
                         "{ (call @__dt__1AFv &a); return (cast t1); } }");
    EXPECT_EQ(Body("~Q"), "{ return; }");
}

// A temporary is destroyed at the end of its full expression, after the
// expression's value is kept; one built on a branch that may not run has a
// flag, cleared at each evaluation and set once it is built, that its
// destruction tests.
TEST_F(LowerLifetimeTest, TemporariesDieAtTheEndOfTheirFullExpressionWhenBuilt) {
    struct Case {
        const char* body;
        const char* lowered;
    };
    const Case cases[] = {
        // t1 keeps the value while t2 is destroyed.
        {"return A().id + k;",
         "{ return (, (, (= &t1 (+ (op108 (, (call @__ct__1AFv &t2) t2) .id) k)) "
         "(call @__dt__1AFv &t2)) t1); }"},
        // t1 is the flag of t3, built on one branch only.
        {"return k ? A().id : 0;",
         "{ return (, (= &t1 0) (, (, (= &t2 (?: (!= k 0) (op108 (, (call @__ct__1AFv &t3) "
         "(, (= &t1 1) t3)) .id) 0)) (?: (!= t1 0) (, (call @__dt__1AFv &t3) 0) 0)) t2)); }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string text = std::string(kClass) + "int f(int k) { " + c.body + " }";
        EXPECT_EQ(Lower(text), "");
        EXPECT_EQ(Body(), c.lowered);
        Reset();
    }
}

TEST_F(LowerLifetimeTest, CleanupCodeTakesTheLaterOfTheClosingPositionAndTheLastStatement) {
    EXPECT_EQ(Lower("int x;"), "");
    struct Case {
        a_source_position closing;
        a_source_position last_end;
        a_source_position expected;
    };
    const Case cases[] = {
        {{10, 1}, {9, 30}, {10, 1}},
        {{10, 1}, {10, 7}, {10, 7}},
        {{10, 9}, {10, 7}, {10, 9}},
        {{0, 0}, {12, 3}, {12, 3}},
    };
    for (const Case& c : cases) {
        a_statement* block = alloc_statement(stmk_block);
        block->variant.block.extra_info->end_position = c.closing;
        a_statement* first = alloc_statement(stmk_expression);
        first->end_position = {5, 2};
        a_statement* last = alloc_statement(stmk_expression);
        last->end_position = c.last_end;
        a_statement* unpositioned = alloc_statement(stmk_expression);
        first->next = last;
        last->next = unpositioned;
        block->variant.block.statements = first;
        a_source_range range = vyr_find_cleanup_range(block);
        EXPECT_EQ(range.start.seq, c.expected.seq);
        EXPECT_EQ(range.start.column, c.expected.column);
        EXPECT_EQ(range.end.seq, c.expected.seq);
        EXPECT_EQ(range.end.column, c.expected.column);
    }
    // A loop's cleanup follows its body.
    a_statement* loop = alloc_statement(stmk_while);
    loop->header_end_position = {3, 4};
    a_statement* body = alloc_statement(stmk_expression);
    body->end_position = {4, 9};
    loop->variant.loop.body = body;
    EXPECT_EQ(vyr_find_cleanup_range(loop).start.seq, 4u);
    EXPECT_EQ(vyr_find_cleanup_range(loop).start.column, 9u);
}

} // namespace
