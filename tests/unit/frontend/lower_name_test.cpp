// Mangled names of C++ units the real front end builds and lowers, the
// codes of types the tests build themselves (qualifiers, attributes,
// template arguments), the compression of long names, and the promotion of
// namespace members and nested classes into the file scope.

#include "frontend/unit_fixture.h"
#include "parser/qor/il.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/types.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class MangleTest : public WholeUnitTest {
public:
    explicit MangleTest(const char* file = "unit.cpp") : WholeUnitTest(file) { remarks_ = false; }

protected:
    // Parses and wraps up the unit; the tags of its messages.
    std::string Lower(const std::string& text, Mode mode = CPlusPlus) {
        front_end_error_count = 0;
        std::string tags = Parse(mode, text);
        if (front_end_error_count == 0) {
            try {
                fe_wrapup();
            } catch (const MsConsoleException&) {
            }
        }
        return tags;
    }

    static const char* SourceName(const a_source_corresp& c) {
        return (c.flags4 & scf4_mangled) || (c.flags2 & scf2_use_alternate_name) ? c.alternate_name
                                                                                 : c.name;
    }
    static bool Is(const a_source_corresp& c, const char* name) {
        const char* source = SourceName(c);
        return source != nullptr && std::strcmp(source, name) == 0;
    }
    // The external names of the file scope's routines and variables with
    // that source name, in list order.
    static std::string Names(const char* source) {
        std::string names;
        a_scope* file = primary_trans_unit->file_scope;
        for (a_routine* r = file->routines; r != nullptr; r = r->next) {
            if (Is(r->source_corresp, source))
                names += (names.empty() ? "" : " ") + std::string(r->source_corresp.name);
        }
        for (a_variable* v = file->variables; v != nullptr; v = v->next) {
            if (Is(v->source_corresp, source))
                names += (names.empty() ? "" : " ") + std::string(v->source_corresp.name);
        }
        return names.empty() ? "none" : names;
    }
    static a_type* FileType(const char* source) {
        for (a_type* t = primary_trans_unit->file_scope->types; t != nullptr; t = t->next) {
            if (Is(t->source_corresp, source))
                return t;
        }
        return nullptr;
    }
};

struct NameCase {
    const char* text;
    const char* source; // the entity's source name
    const char* mangled;
};

TEST_F(MangleTest, FunctionsAreNamedWithTheirParameterTypes) {
    const NameCase cases[] = {
        {"int add(int a, int b) { return a + b; }", "add", "add__FiT1"},
        {"int sum3(int a, int b, int c) { return a + b + c; }", "sum3", "sum3__FiN21"},
        {"void f() {}", "f", "f__Fv"},
        {"void f(...) {}", "f", "f__Fve"},
        {"void f(int, ...) {}", "f", "f__Fie"},
        {"int apply(int (*g)(int), int v) { return g(v); }", "apply", "apply__FPFi_ii"},
        {"int bump(int &r) { return ++r; }", "bump", "bump__FRi"},
        {"void f(const char *) {}", "f", "f__FPCc"},
        {"void f(char *const) {}", "f", "f__FPc"},
        {"void f(char *const *) {}", "f", "f__FPCPc"},
        {"void f(unsigned char, signed char, char, short, unsigned short) {}", "f",
         "f__FUcSccsUs"},
        {"void f(long, unsigned long, unsigned, bool, wchar_t, float, double, long double) {}",
         "f", "f__FlUlUibwfdr"},
        {"void f(int a[3]) {}", "f", "f__FPi"},
        {"void f(int (*a)[3]) {}", "f", "f__FPA3_i"},
        {"void f(void (*)(), void (*)()) {}", "f", "f__FPFv_vT1"},
        // A class, struct or union by its counted name; a repeated one by
        // position.
        {"struct A { int a; }; void f(A *a, A *b, A *c) {}", "f", "f__FP1AN21"},
        {"struct A { int a; }; void f(A *a, int i, A *c) {}", "f", "f__FP1AiT1"},
        {"union U { int i; }; enum E { e1 }; void f(U *u, E e) {}", "f", "f__FP1U1E"},
        // Runs of more than nine are split; only the first nine parameters
        // are referred back to.
        {"void f(int, int, int, int, int, int, int, int, int, int, int, int) {}", "f",
         "f__FiN91N21"},
        {"void f(char, int, int, int, int, int, int, int, int, int, char) {}", "f",
         "f__FciN82T1"},
        {"void f(char, short, long, int, float, double, long double, bool, wchar_t,\n"
         "       unsigned char, unsigned char) {}",
         "f", "f__FcslifdrbwUcUc"},
        // main, C linkage and file-scope variables keep their names.
        {"int main() { return 0; }", "main", "main"},
        {"extern \"C\" int cf(int x) { return x; }", "cf", "cf"},
        {"extern \"C\" { int cg(int x) { return x; } int cv; }", "cg", "cg"},
        {"extern \"C\" { int cv; }", "cv", "cv"},
        {"int v; int w = 2;", "v", "v"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Lower(c.text), "");
        EXPECT_EQ(Names(c.source), c.mangled);
        Reset();
    }
}

TEST_F(MangleTest, MembersOfNamespacesAndClassesAreQualified) {
    const NameCase cases[] = {
        {"namespace geo { struct Point { int x, y; };\n"
         "  int dot(Point *a, Point *b) { return a->x * b->x + a->y * b->y; } }",
         "dot", "dot__3geoFPQ2_3geo5PointT1"},
        {"namespace geo { namespace inner { int times(int a) { return a * 3; } } }", "times",
         "times__Q2_3geo5innerFi"},
        {"namespace geo { namespace inner { int scale; } }", "scale", "scale__Q2_3geo5inner"},
        {"namespace N { int v; }", "v", "v__1N"},
        {"namespace N { enum K { A }; } int g(N::K k) { return k; }", "g", "g__FQ2_1N1K"},
        {"struct A { struct B { int b; }; }; int g(A::B *p) { return p->b; }", "g",
         "g__FPQ2_1A1B"},
        {"struct A { int a; }; int operator+(A &x, A &y) { return x.a + y.a; }", "operator+",
         "__pl__FR1AT1"},
        // A C-linkage operator function keeps its name and qualification.
        {"struct A { int a; }; extern \"C\" int operator-(A &x, A &y) { return 0; }",
         "operator-", "__mi"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Lower(c.text), "");
        EXPECT_EQ(Names(c.source), c.mangled);
        Reset();
    }
}

TEST_F(MangleTest, TypeCodesOfQualifiersAndAttributes) {
    ASSERT_EQ(Lower("struct A { int a; };"), "");
    a_type* int_type = get_integer_type(ik_int);
    struct QualifierCase {
        a_type_qualifier_set qualifiers;
        const char* code;
    };
    const QualifierCase cases[] = {
        {tq_const, "Ci"},
        {tq_const | tq_volatile, "CVi"},
        {tq_restrict, "i"},
        {tq_memory_attribute | (a_type_qualifier_set(0x1F) << 8), "MA1Gi"},
        {tq_memory_attribute | (a_type_qualifier_set(10) << 8), "MA0Bi"},
        {tq_extended_attributes | (a_type_qualifier_set(0x20001) << 32), "TA00TA11i"},
        {tq_extended_attributes | (a_type_qualifier_set(0x80000000u) << 32), "TA1Gi"},
        {tq_const | tq_memory_attribute | (a_type_qualifier_set(9) << 8), "CMA09i"},
    };
    for (const QualifierCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(mangled_type_encoding(make_qualified_type(int_type, c.qualifiers)), c.code);
    }
    a_type* a = FileType("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(mangled_type_encoding(a), "1A");
    // A template instance carries its arguments: a type, and a value with
    // its type; the unused length bytes leave no gap.
    a_template_arg type_arg{};
    type_arg.kind = tak_type;
    type_arg.variant.type = int_type;
    a_class_type_supplement* extra = a->variant.class_struct_union.extra_info;
    ASSERT_NE(extra, nullptr);
    extra->template_args_1 = &type_arg;
    EXPECT_EQ(mangled_type_encoding(a), "10A__tm__2_i");
    a_constant five{};
    five.kind = ck_integer;
    five.type = int_type;
    five.variant.integer_value = 5;
    a_template_arg value_arg{};
    value_arg.kind = tak_nontype;
    value_arg.variant.constant = &five;
    extra->template_args_1 = &value_arg;
    EXPECT_EQ(mangled_type_encoding(a), "17A__tm__9_XCiL_1_5");
    five.variant.integer_value = uint64_t(-12);
    EXPECT_EQ(mangled_type_encoding(a), "20A__tm__11_XCiL_3_n12");
    value_arg.next = &type_arg;
    five.variant.integer_value = 5;
    EXPECT_EQ(mangled_type_encoding(a), "19A__tm__10_XCiL_1_5i");
    extra->template_args_1 = nullptr;
}

TEST_F(MangleTest, EnumeratorsAndUnnamedMemberClasses) {
    ASSERT_EQ(Lower("namespace N { enum K { A, B }; }\n"
                    "struct O { struct { int a; } m; enum { E1 } e; struct { int b; } n; };"),
              "");
    a_type* k = FileType("K");
    ASSERT_NE(k, nullptr);
    std::string enumerators;
    for (a_constant* c = k->variant.integer.enum_constants; c != nullptr; c = c->next)
        enumerators += (enumerators.empty() ? "" : " ") + std::string(c->source_corresp.name);
    // An enumerator is qualified by the namespace that holds its
    // enumeration.
    EXPECT_EQ(enumerators, "A__1N B__1N");
    EXPECT_EQ(mangled_type_encoding(k), "Q2_1N1K");
    // Unnamed member classes and enumerations are numbered by the fields of
    // such types before them.
    a_type* o = FileType("O");
    ASSERT_NE(o, nullptr);
    std::vector<std::string> fields;
    for (a_field* f = o->variant.class_struct_union.field_list; f != nullptr; f = f->next)
        fields.push_back(mangled_type_encoding(f->type));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], "Q2_1O4__C1");
    EXPECT_EQ(fields[1], "Q2_1O4__E2");
    EXPECT_EQ(fields[2], "Q2_1O4__C3");
}

TEST_F(MangleTest, LongNamesAreCompressedByBackReferences) {
    // 58 characters (59 with the terminating zero) stay as they are.
    std::string short_name = "f__Q2_10namespaceA10namespaceAF" + std::string(27, 'i');
    ASSERT_EQ(short_name.size(), 58u);
    EXPECT_EQ(compressed_mangled_name(short_name), short_name);
    // A longer name: the second component refers to the first.
    const std::string component = "20namespacenamespaceAB";
    std::string name = "f__Q3_" + component + component + "5innerF" + std::string(24, 'i');
    EXPECT_EQ(compressed_mangled_name(name), "__CPR" + std::to_string(name.size()) + "__f__Q3_" +
                                                 component + "J6J5innerF" + std::string(24, 'i'));
    // A 'J' of the name is doubled; a component of at most three characters
    // is never referred back to.
    const std::string with_j_component = "20namespacenamespaceJB";
    std::string with_j =
        "J__Q3_" + with_j_component + with_j_component + "3abc3abcF" + std::string(24, 'i');
    EXPECT_EQ(compressed_mangled_name(with_j),
              "__CPR" + std::to_string(with_j.size()) + "__JJ__Q3_20namespacenamespaceJJBJ6J" +
                  "3abc3abcF" + std::string(24, 'i'));
    // A back-reference that saves less than the prefix costs is not used.
    std::string small = "f__Q3_10namespaceA10namespaceA5innerF" + std::string(24, 'i');
    EXPECT_EQ(compressed_mangled_name(small), small);
    // Nothing repeats: the name stays.
    std::string plain = "g__Q2_10abcdefghij10klmnopqrstF" + std::string(40, 'c');
    EXPECT_EQ(compressed_mangled_name(plain), plain);
}

TEST_F(MangleTest, LongNamesOfAUnitAreCompressed) {
    ASSERT_EQ(Lower("namespace outernamespace { namespace outernamespace {\n"
                    "  int function_with_a_long_name(int a) { return a; } } }"),
              "");
    EXPECT_EQ(Names("function_with_a_long_name"),
              "__CPR64__function_with_a_long_name__Q2_14outernamespaceJ30JFi");
}

TEST_F(MangleTest, NamespaceMembersAndNestedClassesMoveToTheFileScope) {
    ASSERT_EQ(Lower("namespace N { struct P { int x; }; int f(P *p) { return p->x; } int v; }\n"
                    "struct O { struct I { int a; } i; int b; };"),
              "");
    a_scope* file = primary_trans_unit->file_scope;
    // Types in order, each nested class in front of its class; no
    // placeholders remain.
    std::vector<std::string> types;
    for (a_type* t = file->types; t != nullptr; t = t->next) {
        EXPECT_NE(t->kind, tk_typeref);
        if (SourceName(t->source_corresp) != nullptr)
            types.push_back(SourceName(t->source_corresp));
    }
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0], "P");
    EXPECT_EQ(types[1], "I");
    EXPECT_EQ(types[2], "O");
    EXPECT_EQ(Names("f"), "f__1NFPQ2_1N1P");
    EXPECT_EQ(Names("v"), "v__1N");
    for (a_namespace* ns = file->namespaces; ns != nullptr; ns = ns->next) {
        EXPECT_EQ(ns->variant.scope->routines, nullptr);
        EXPECT_EQ(ns->variant.scope->variables, nullptr);
        EXPECT_EQ(ns->variant.scope->types, nullptr);
    }
}

class UnnamedNamespaceTest : public MangleTest {
public:
    UnnamedNamespaceTest() : MangleTest("w.cpp") {}
};

TEST_F(UnnamedNamespaceTest, MembersCarryTheUnitsModuleId) {
    ASSERT_EQ(Lower("namespace { int hidden(int a) { return a; } int count; }\n"
                    "int use() { return count; }"),
              "");
    // The namespace is "__N" and the module id, as one counted component.
    std::string hidden = Names("hidden");
    size_t id = hidden.find("__N_5_w_cpp_");
    ASSERT_NE(id, std::string::npos) << hidden << " " << Names("count");
    EXPECT_EQ(hidden.rfind("hidden__", 0), 0u) << hidden;
    size_t length = std::stoul(hidden.substr(8, id - 8));
    EXPECT_EQ(hidden.substr(id + length), "Fi") << hidden;
    std::string count = Names("count");
    EXPECT_EQ(count, "count__" + hidden.substr(8, id + length - 8));
}

} // namespace

namespace {

TEST_F(MangleTest, TemplateInstancesCarryTheirArguments) {
    ASSERT_EQ(Lower("int x;\nint fn(int v) { return v; }\n"
                    "template<class T> struct P { T a; };\n"
                    "template<int N> struct A { int v[N]; };\n"
                    "template<int *p, int (*f)(int)> struct Q { int v; };\n"
                    "namespace N { template<class T, int M> struct B { T d[M]; }; }\n"
                    "int sum(P<int> p) { return p.a; }\n"
                    "int g(A<5> *a) { return a->v[0]; }\n"
                    "int k(A<-12> *a);\n"
                    "int h(Q<&x, fn> *q) { return q->v; }\n"
                    "int n(N::B<char, 2> *b, P<P<long> > *q) { return b->d[0]; }\n"),
              "");
    struct Case {
        const char* source;
        const char* mangled;
    };
    const Case cases[] = {
        {"sum", "sum__F10P__tm__2_i"},
        {"g", "g__FP17A__tm__9_XCiL_1_5"},
        {"k", "k__FP20A__tm__11_XCiL_3_n12"},
        // Addresses: the variable's name, the function's name.
        {"h", "h__FP16Q__tm__8_X1xX2fn"},
        // A qualified instance, and an instance whose argument is one.
        {"n", "n__FPQ2_1N19B__tm__10_cXCiL_1_2P22P__tm__13_10P__tm__2_l"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(c.source), c.mangled) << c.source;
}

TEST_F(MangleTest, TemplatesGivenAsTemplateArguments) {
    ASSERT_EQ(Lower("template<class T> struct Pair { T a, b; };\n"
                    "template<template<class> class C, class T> struct Wrap { C<T> c; };\n"
                    "namespace N { template<class T> struct P { T v; }; }\n"
                    "template<template<class> class C> struct W { C<char> c; };\n"
                    "int use(Wrap<Pair, int> *w) { return w->c.a; }\n"
                    "int n(W<N::P> *w) { return w->c.v; }\n"
                    "template<template<class> class C, class T> T f(Wrap<C, T> &w) "
                    "{ return w.c.a; }\n"
                    "template<template<class> class C, class T> T g(C<T> &c) { return c.a; }\n"
                    "int call(Wrap<Pair, int> &w) { return f(w) + g(w.c); }\n"),
              "");
    struct Case {
        const char* source;
        const char* mangled;
    };
    const Case cases[] = {
        // A template argument is its name in a counted section; one in a
        // namespace adds "__" and its qualification.
        {"use", "use__FP18Wrap__tm__7_4Pairi"},
        {"n", "n__FP15W__tm__7_5P__1N"},
        // In the template's own types a template template parameter is its
        // Z form, and a class it stands for carries its arguments inside.
        {"f", "f__tm__7_4Pairi__FR18Wrap__tm__7_Z1ZZ2Z_Z2Z"},
        {"g", "g__tm__7_4Pairi__FRZ1__tm__4_Z2ZZ_Z2Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(c.source), c.mangled) << c.source;
}

TEST_F(MangleTest, InstancesOfPartialSpecializations) {
    ASSERT_EQ(Lower("template<class T> struct IsPtr { int v; };\n"
                    "template<class T> struct IsPtr<T *> { int m() { return 1; } };\n"
                    "template<class T> struct Len { int v; };\n"
                    "template<class T, int N> struct Len<T[N]> { int n() { return N; } };\n"
                    "template<class T, int N> struct W { int v; };\n"
                    "template<int N> struct W<char, N> { int k() { return N; } };\n"
                    "int use(IsPtr<int *> *p) { return p->m(); }\n"
                    "int len(Len<int[7]> *l) { return l->n(); }\n"
                    "int w(W<char, 3> *p) { return p->k(); }\n"),
              "");
    struct Case {
        const char* source;
        const char* mangled;
    };
    const Case cases[] = {
        // As a type: the instance's own arguments.
        {"use", "use__FP15IsPtr__tm__3_Pi"},
        {"len", "len__FP15Len__tm__5_A7_i"},
        {"w", "w__FP19W__tm__10_cXCiL_1_3"},
        // As a qualifier: the pattern, its parameters in the Z form (a
        // dependent bound as "A_", the literal, "_"), then the arguments
        // deduced for it.
        {"m", "m__26IsPtr__ps__5_PZ1Z__tm__2_iFv"},
        {"n", "n__39Len__ps__10_A_Z2Z_Z1Z__tm__10_iXCiL_1_7Fv"},
        {"k", "k__30W__ps__6_cXZ1Z__tm__9_XCiL_1_3Fv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(c.source), c.mangled) << c.source;
}

} // namespace
