// Virtual functions as the class code records them for the lowering: the
// slot numbers (continued from a primary base), the overrider lists of the
// base-class entries (with the covariant adjustment), the primary base and
// the entries that share a table, and the table pointer's offset.

#include "frontend/unit_fixture.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/layout.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>

namespace {

class VirtualFunctionTest : public WholeUnitTest {
protected:
    static a_type* ClassNamed(const char* name) {
        for (a_type* t = primary_trans_unit->file_scope->types; t != nullptr; t = t->next) {
            if (t->source_corresp.name != nullptr && std::strcmp(t->source_corresp.name, name) == 0)
                return t;
        }
        ADD_FAILURE() << "no type " << name;
        return nullptr;
    }

    static std::string NameOf(a_type* type) {
        a_type* t = skip_typerefs(type);
        return t->source_corresp.name != nullptr ? t->source_corresp.name : "?";
    }

    static std::string RoutineName(a_routine* routine) {
        std::string text;
        if (routine->source_corresp.flags2 & scf2_class_member)
            text = NameOf(routine->source_corresp.parent.class_type) + "::";
        return text +
               (routine->source_corresp.name != nullptr ? routine->source_corresp.name : "?");
    }

    // The virtual functions of the class in declaration order with their
    // slots ("f=1"; "*" marks a covariant return), then the count.
    static std::string Slots(const char* name) {
        a_type* type = ClassNamed(name);
        if (type == nullptr)
            return "?";
        std::string text;
        a_scope* scope = type->variant.class_struct_union.extra_info->assoc_scope;
        for (a_routine* r = scope != nullptr ? scope->routines : nullptr; r != nullptr;
             r = r->next) {
            if (!(r->flags1 & rf1_virtual))
                continue;
            text += std::string(r->source_corresp.name) + "=" +
                    std::to_string(routine_virtual_index(r)) +
                    ((r->flags7 & rf7_covariant_return) ? "*" : "") + " ";
        }
        return text + "count " + std::to_string(class_virtual_function_count(type));
    }

    // One entry a word: the base, "^" when it shares a table (primary path),
    // and its overrider records "overridden>overrider" (with "/adjust" the
    // class of a covariant adjustment's entry).
    static std::string Overriders(const char* name) {
        a_type* type = ClassNamed(name);
        if (type == nullptr)
            return "?";
        std::string text;
        for (a_base_class* b = type->variant.class_struct_union.extra_info->base_classes;
             b != nullptr; b = b->next) {
            if (!text.empty())
                text += " ";
            text += NameOf(b->type) + ((b->flags & bcf_primary_path) ? "^" : "") + "[";
            for (a_virtual_function_override* o = b->overrides; o != nullptr; o = o->next) {
                if (o != b->overrides)
                    text += " ";
                text +=
                    RoutineName(o->overridden_routine) + ">" + RoutineName(o->overriding_routine);
                if (o->overriding_base != nullptr)
                    text += "/" + NameOf(o->overriding_base->type);
            }
            text += "]";
        }
        return text;
    }

    // The tags of a parse without the remarks on base specifiers that name
    // no access.
    std::string ParseQuiet(const char* text) {
        std::string tags = Parse(CPlusPlus, text);
        std::string kept;
        size_t start = 0;
        while (start < tags.size()) {
            size_t end = tags.find(' ', start);
            if (end == std::string::npos)
                end = tags.size();
            std::string tag = tags.substr(start, end - start);
            if (tag != "RPz261")
                kept += (kept.empty() ? "" : " ") + tag;
            start = end + 1;
        }
        return kept;
    }

    static std::string PrimaryOf(const char* name) {
        a_type* type = ClassNamed(name);
        a_base_class* primary = type != nullptr ? class_primary_base(type) : nullptr;
        return primary != nullptr ? NameOf(primary->type) : "none";
    }
};

TEST_F(VirtualFunctionTest, SlotsContinueThePrimaryBase) {
    struct Case {
        const char* text;
        const char* klass;
        const char* slots;
        const char* primary;
    } cases[] = {
        {"struct A { virtual int f(); virtual int g(); };", "A", "f=1 g=2 count 2", "none"},
        // An override along the primary path keeps the base's slot; new
        // virtual functions follow the base's count.
        {"struct A { virtual int f(); virtual int g(); };"
         " struct B : A { int g(); virtual int h(); };",
         "B", "g=2 h=3 count 3", "A"},
        {"struct A { virtual int f(); virtual int g(); };"
         " struct B : A { int g(); virtual int h(); };"
         " struct C : B { int f(); virtual int k(); };",
         "C", "f=1 k=4 count 4", "A"},
        // A first base without virtual functions: no primary base, the
        // overrider gets a slot of the class's own table.
        {"struct X { int x; }; struct A { virtual int f(); virtual int g(); };"
         " struct D : X, A { int g(); virtual int m(); };",
         "D", "g=1 m=2 count 2", "none"},
        // A virtual first base is passed over for the next non-virtual one.
        {"struct V { virtual void v(); }; struct A { virtual int f(); virtual int g(); };"
         " struct E : virtual V, A { int g(); };",
         "E", "g=2 count 2", "A"},
        // A covariant overrider needs a slot of its own.
        {"struct R { int r; }; struct S : R {}; struct P { virtual R *r(); };"
         " struct Q : P { S *r(); };",
         "Q", "r=2* count 2", "P"},
        // A destructor overrides the base's virtual destructor.
        {"struct A { virtual ~A(); virtual void f(); }; struct B : A { ~B(); virtual void g(); };",
         "B", "~B=1 g=3 count 3", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseQuiet(c.text), "");
        EXPECT_EQ(Slots(c.klass), c.slots);
        EXPECT_EQ(PrimaryOf(c.klass), c.primary);
        Reset();
    }
}

TEST_F(VirtualFunctionTest, OverriderListsOfBaseEntries) {
    struct Case {
        const char* text;
        const char* klass;
        const char* overriders;
    } cases[] = {
        // Each entry names the overriders of its own class's functions, in
        // slot order; an inherited overrider stays until the class overrides.
        {"struct A { virtual int f(); virtual int g(); }; struct B : A { int g(); };"
         " struct C : B { int f(); };",
         "C", "A^[A::f>C::f A::g>B::g] B^[]"},
        {"struct A { virtual int f(); virtual int g(); }; struct B : A { int g(); };"
         " struct C : B { int g(); };",
         "C", "A^[A::g>C::g] B^[B::g>C::g]"},
        // The second base's entries keep their own table: no share mark on
        // the second base, its own primary base shares its table.
        {"struct A { virtual int f(); }; struct B0 { virtual int h(); };"
         " struct B : B0 { int h(); }; struct C : A, B { int h(); };",
         "C", "A^[] B0^[B0::h>C::h] B[B::h>C::h]"},
        // The covariant adjustment names the overrider class's base entry.
        {"struct R { int r; }; struct S : R {}; struct P { virtual R *r(); };"
         " struct Q : P { S *r(); };",
         "Q", "P^[P::r>Q::r/R]"},
        // Through a virtual base: the overrider of one path, or the class's
        // own overrider settling two.
        {"struct V { virtual void f(); }; struct D1 : virtual V { void f(); };"
         " struct D2 : virtual V {}; struct E : D1, D2 {};",
         "E", "V[V::f>D1::f] D1^[] D2[]"},
        {"struct V { virtual void f(); }; struct D1 : virtual V { void f(); };"
         " struct D2 : virtual V { void f(); }; struct E : D1, D2 { void f(); };",
         "E", "V[V::f>E::f] D1^[D1::f>E::f] D2[D2::f>E::f]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseQuiet(c.text), "");
        EXPECT_EQ(Overriders(c.klass), c.overriders);
        Reset();
    }
}

TEST_F(VirtualFunctionTest, AbstractClassesAndAmbiguousOverriders) {
    EXPECT_EQ(ParseQuiet("struct A { virtual void f() = 0; virtual void g(); };"
                         " struct B : A { void g(); }; struct C : B { void f(); };"),
              "");
    a_type* a = ClassNamed("A");
    a_type* b = ClassNamed("B");
    a_type* c = ClassNamed("C");
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    EXPECT_TRUE(is_abstract_class_type(a));
    EXPECT_TRUE(a->byte_1 & ctb_declares_pure_virtuals);
    EXPECT_TRUE(is_abstract_class_type(b)) << "A::f has no overrider in B";
    EXPECT_FALSE(b->byte_1 & ctb_declares_pure_virtuals);
    EXPECT_FALSE(is_abstract_class_type(c));
    Reset();
    // Two overriders through a virtual base collapse into the first one.
    EXPECT_EQ(ParseQuiet("struct V { virtual void f(); }; struct D1 : virtual V { void f(); };"
                         " struct D2 : virtual V { void f(); }; struct E : D1, D2 {};"),
              "DPz318");
    EXPECT_EQ(Overriders("E"), "V[V::f>D1::f] D1^[] D2[]");
}

TEST_F(VirtualFunctionTest, TablePointerOffset) {
    EXPECT_EQ(ParseQuiet("struct A { virtual int f(); int a; };"
                         " struct B : A { int b; };"
                         " struct X { int x; }; struct C : X, A { int c; };"
                         " struct N { int n; };"),
              "");
    a_type* a = ClassNamed("A");
    a_type* b = ClassNamed("B");
    a_type* c = ClassNamed("C");
    a_type* n = ClassNamed("N");
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr && n != nullptr);
    const uint64_t int_size = n->size;
    auto aligned = [](uint64_t offset, uint64_t alignment) {
        return (offset + alignment - 1) / alignment * alignment;
    };
    // After the fields of a class without a primary base.
    const uint64_t in_a = aligned(int_size, targ_alignof_vtbl_ptr);
    EXPECT_EQ(class_vptr_offset(a), in_a);
    EXPECT_EQ(a->size, aligned(in_a + targ_sizeof_vtbl_ptr, a->alignment));
    // Shared with the primary base at the class start.
    EXPECT_EQ(class_vptr_offset(b), in_a);
    EXPECT_EQ(b->size, aligned(a->size + int_size, b->alignment));
    // A class whose first base has no table gets its own after its fields.
    uint64_t a_in_c = aligned(int_size, a->alignment);
    EXPECT_EQ(class_vptr_offset(c), aligned(a_in_c + a->size + int_size, targ_alignof_vtbl_ptr));
}

} // namespace
