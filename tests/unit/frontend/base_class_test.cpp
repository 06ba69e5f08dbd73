// Base-class lists built from base clauses: the entries of direct and
// indirect bases with their flags, derivation paths (the preferred path of a
// virtual base first), offsets and virtual-base pointers, as the layout and
// the lowering read them.

#include "frontend/unit_fixture.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/layout.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>

namespace {

class BaseClassTest : public WholeUnitTest {
protected:
    static a_type* Type(const char* name) {
        for (a_type* t = primary_trans_unit->file_scope->types; t != nullptr; t = t->next) {
            if (t->source_corresp.name != nullptr && std::strcmp(t->source_corresp.name, name) == 0)
                return t;
        }
        ADD_FAILURE() << "no type " << name;
        return nullptr;
    }

    // The tags of a parse without the remarks on base specifiers that name
    // no access.
    std::string Quiet(const char* text) {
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

    static std::string Name(a_type* type) {
        a_type* t = skip_typerefs(type);
        return t->source_corresp.name != nullptr ? t->source_corresp.name : "?";
    }

    // One entry a word: class, marks (d direct, v virtual, a ambiguous, p the
    // direct path of a virtual base is preferred), "@" offset, and the paths
    // in brackets (steps by their base class, "." between steps, "|"
    // between paths).
    static std::string Bases(const char* name) {
        a_type* type = Type(name);
        if (type == nullptr)
            return "?";
        std::string text;
        for (a_base_class* b = type->variant.class_struct_union.extra_info->base_classes;
             b != nullptr; b = b->next) {
            if (!text.empty())
                text += " ";
            text += Name(b->type);
            std::string marks;
            if (b->flags & bcf_direct)
                marks += "d";
            if (b->flags & bcf_virtual)
                marks += "v";
            if (b->flags & bcf_ambiguous)
                marks += "a";
            if (b->flags & bcf_preferred_derivation)
                marks += "p";
            if (!marks.empty())
                text += "(" + marks + ")";
            text += "@" + std::to_string(base_class_offset(b)) + "[";
            for (a_list_pair* d = b->paths; d != nullptr; d = d->next) {
                if (d != b->paths)
                    text += "|";
                for (a_list_pair* step = d->path; step != nullptr; step = step->next) {
                    if (step != d->path)
                        text += ".";
                    text += Name(step->base_class->type);
                }
            }
            text += "]";
        }
        return text;
    }
};

TEST_F(BaseClassTest, EntriesPathsAndOffsets) {
    struct Case {
        const char* text;
        const char* klass;
        const char* bases;
        uint64_t size;
    } cases[] = {
        {"struct B { int b; }; struct D : B { int d; };", "D", "B(d)@0[B]", 4},
        // Bases of bases come before the base, each reached by its path.
        {"struct A { int a; }; struct B : A { int b; }; struct D : B { int d; };", "D",
         "A@0[B.A] B(d)@0[B]", 6},
        {"struct A { int a; }; struct B { char c; }; struct D : B, A {};", "D",
         "B(d)@0[B] A(d)@2[A]", 4},
        // One class reached by two non-virtual paths: two ambiguous entries.
        {"struct A { int a; }; struct B : A {}; struct C : A {}; struct D : B, C {};", "D",
         "A(a)@0[B.A] B(d)@0[B] A(a)@2[C.A] C(d)@2[C]", 4},
        {"struct A { int a; }; struct B : A {}; struct D : B, A {};", "D",
         "A(a)@0[B.A] B(d)@0[B] A(da)@2[A]", 4},
        // An empty base takes no storage.
        {"struct E {}; struct D : E { int d; };", "D", "E(d)@0[E]", 2},
        {"struct E {}; struct F {}; struct D : E, F { int d; };", "D", "E(d)@0[E] F(d)@0[F]", 2},
        // Two parts of one empty class never share an address: the second
        // base moves on, and the class grows to hold it.
        {"struct A {}; struct B : A {}; struct C : A {}; struct D : B, C {};", "D",
         "A(a)@0[B.A] B(d)@0[B] A(a)@1[C.A] C(d)@1[C]", 2},
        {"struct A {}; struct E : A { int x; }; struct K : A {}; struct F : E, K {};", "F",
         "A(a)@0[E.A] E(d)@0[E] A(a)@1[K.A] K(d)@1[K]", 2},
        {"struct A {}; struct B : A {}; struct C : A {}; struct D : B, C {};"
         " struct H {}; struct I : H, D {};",
         "I", "H(d)@0[H] A(a)@0[D.B.A] B@0[D.B] A(a)@1[D.C.A] C@1[D.C] D(d)@0[D]", 2},
        // A virtual base follows the non-virtual part and its pointer.
        {"struct V { int v; }; struct L : virtual V { int l; };", "L", "V(dvp)@8[V]", 12},
        // One virtual base reached through two bases: one entry, two paths,
        // the pointer inherited from the first base.
        {"struct V { int v; }; struct L : virtual V { int l; }; struct R : virtual V { int r; };"
         " struct J : L, R { int j; };",
         "J", "V(v)@20[L.V|R.V] L(d)@0[L] R(d)@8[R]", 24},
        // A base of a virtual base is reached through the class's own entry.
        {"struct A { int a; }; struct V : A { int v; }; struct L : virtual V {};"
         " struct R : virtual V {}; struct J : L, R {};",
         "J", "A@8[V.A] V(v)@8[L.V|R.V] L(d)@0[L] R(d)@4[R]", 12},
        // Named again as a virtual base: the same entry becomes direct.
        {"struct V { int v; }; struct L : virtual V {}; struct D : L, virtual V {};", "D",
         "V(dvp)@4[V|L.V] L(d)@0[L]", 8},
        // The least restrictive path is preferred, on a tie the direct one.
        {"struct V { int v; }; struct L : virtual V {}; struct D : L, private virtual V {};", "D",
         "V(dv)@4[L.V|V] L(d)@0[L]", 8},
        {"struct V { int v; }; class L : virtual V {}; struct D : L, virtual V {};", "D",
         "V(dvp)@4[V|L.V] L(d)@0[L]", 8},
        {"struct V { int v; }; struct L : virtual V {}; struct D : L, private virtual V {};"
         " struct E : D {};",
         "E", "V(v)@4[D.V|D.L.V] L@0[D.L] D(d)@0[D]", 8},
        // Virtual and non-virtual subobjects of one class are ambiguous.
        {"struct A { int a; }; struct B : virtual A {}; struct C : A {}; struct D : B, C {};", "D",
         "A(va)@8[B.A] B(d)@0[B] A(a)@4[C.A] C(d)@4[C]", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Quiet(c.text), "");
        EXPECT_EQ(Bases(c.klass), c.bases);
        a_type* type = Type(c.klass);
        if (type != nullptr) {
            EXPECT_EQ(type->size, c.size);
        }
        Reset();
    }
}

TEST_F(BaseClassTest, VirtualBasePointers) {
    EXPECT_EQ(Quiet("struct V { int v; }; struct L : virtual V { int l; };"
                    " struct R : virtual V { int r; }; struct J : L, R { int j; };"),
              "");
    a_base_class* in_l = Type("L")->variant.class_struct_union.extra_info->base_classes;
    EXPECT_EQ(base_class_vbptr_offset(in_l), 4u) << "after the member";
    EXPECT_EQ(base_class_vbptr_inherited_from(in_l), nullptr);
    a_type* j = Type("J");
    a_base_class* v = j->variant.class_struct_union.extra_info->base_classes;
    ASSERT_TRUE(v->flags & bcf_virtual);
    a_base_class* holder = base_class_vbptr_inherited_from(v);
    ASSERT_NE(holder, nullptr) << "J uses the pointer of its L subobject";
    EXPECT_EQ(Name(holder->type), "L");
    EXPECT_EQ(base_class_vbptr_offset(v), 4u);
    EXPECT_EQ(class_non_virtual_size(j), 20u);
    EXPECT_TRUE(j->variant.class_struct_union.class_flags2 & ctf2_has_virtual_base);
}

TEST_F(BaseClassTest, DiagnosticsOfBaseClauses) {
    ExpectTags({
        {CPlusPlus, "struct B {}; union U : public B {};", "EPz241"},
        {CPlusPlus, "struct B {}; struct D : public protected B {};", "EPz242"},
        {CPlusPlus, "struct B {}; struct D : virtual public virtual B {};", "EPz240"},
        {CPlusPlus, "struct D : public int {};", "EPz262"},
        {CPlusPlus, "struct B {}; struct D : public B, public B {};", "EPz263"},
        {CPlusPlus, "struct D : public D {};", "EPz264"},
        {CPlusPlus, "struct B; struct D : public B {};", "EPz070"},
        {CPlusPlus, "struct B {}; struct C {}; struct D : public B, private C {};", ""},
        // No access written: a remark names the default of the class key.
        {CPlusPlus, "struct B {}; class C : B {}; struct D : B {};", "RPz261 RPz261"},
    });
    // Without multiple inheritance (the Embedded C++ modes) a second base and
    // a virtual one are refused, a single base is not.
    a_boolean saved = multiple_inheritance_enabled;
    multiple_inheritance_enabled = FALSE;
    ExpectTags({
        {CPlusPlus, "struct B {}; struct C {}; struct D : public B, public C {};", "EPz882"},
        {CPlusPlus, "struct B {}; struct D : public virtual B {};", "EPz882"},
        {CPlusPlus, "struct B {}; struct D : public B {};", ""},
    });
    multiple_inheritance_enabled = saved;
}

} // namespace
