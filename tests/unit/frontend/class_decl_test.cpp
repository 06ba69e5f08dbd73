// Classes, structures, unions and enumerations parsed from whole units: the
// diagnostics of their declarations, the layout with the MAXQ sizes
// (16-bit int, 32-bit long, everything larger than a byte 2-aligned),
// bit-field placement in each allocation style, "#pragma pack", enum kinds,
// anonymous members, GNU attributes and namespaces.

#include "frontend/il_test_support.h"
#include "frontend/unit_fixture.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor/attribute.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/decls.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/folding.h"
#include "parser/qor/layout.h"
#include "parser/qor/lookup.h"
#include "parser/qor/overload.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The lookups read the primary translation unit's type list, so the tests call them after Parse
// and before the Reset that follows it. They compare source names, and a place is given as text so
// that the byte and bit offsets can be checked together.
class ClassDeclTest : public WholeUnitTest {
protected:
    // The named type of the unit's file scope.
    static a_type* Type(const char* name) {
        // The first type of that name wins. Unnamed types have a null name and must be skipped
        // before strcmp sees it.
        for (a_type* t = primary_trans_unit->file_scope->types; t != nullptr; t = t->next) {
            if (t->source_corresp.name != nullptr && std::strcmp(t->source_corresp.name, name) == 0)
                return t;
        }
        // ADD_FAILURE is not fatal and does not leave the test, so a value still has to be
        // returned. Callers use the result at once, as in Type("X")->size, hence the error type
        // instead of null.
        ADD_FAILURE() << "no type " << name;
        return get_error_type();
    }

    // The type must itself be a class, struct or union: the field list is read straight from that
    // variant and no typeref is skipped. A missing field records a failure and gives null, which
    // Place turns into "?" but which callers using the pointer directly do not test.
    static a_field* Field(a_type* type, const char* name) {
        for (a_field* f = type->variant.class_struct_union.field_list; f != nullptr; f = f->next) {
            if (f->source_corresp.name != nullptr && std::strcmp(f->source_corresp.name, name) == 0)
                return f;
        }
        ADD_FAILURE() << "no field " << name;
        return nullptr;
    }

    // "offset.bit" of a field.
    static std::string Place(a_type* type, const char* name) {
        a_field* f = Field(type, name);
        if (f == nullptr)
            return "?";
        // The bit offset counts within the byte, not within the container. An ordinary int after a
        // char gives "2.0", and a bit-field after three earlier bits of the same container gives
        // "0.3".
        return std::to_string(field_byte_offset(f)) + "." + std::to_string(field_bit_offset(f));
    }
};

// Each row is a language mode, a unit and the tags it must produce, separated by spaces in the
// order they are reported; an empty string demands silence. The letter before the number is the
// severity and may change with the mode: number 228 is a remark in C, a warning in StrictC and
// absent in CPlusPlus.
TEST_F(ClassDeclTest, DiagnosticsOfClassAndEnumDeclarations) {
    // The limits follow from the 16-bit int. After A = 32767 the next enumerator would be 32768,
    // an error, while 0x8000 fits in 16 bits as a pattern and only warns. A width of 17 is one bit
    // too many for an int. Enumerators 0 to 3 need two bits, so width 1 warns and width 3 is
    // accepted.
    ExpectTags({
        // Tag kinds and typedef names after a class key.
        {C, "struct S; union S;", "EPz469"},
        {C, "union U; struct U;", "EPz469"},
        {CPlusPlus, "typedef int T; struct T *p;", "EPz1201"},
        {C, "struct S { int a; }; struct S { int b; };", "EPz247"},
        {C, "struct S *p; struct S { int a; }; struct S q;", ""},
        {C, "struct { int a; };", "WPz064"},
        {C, "struct;", "EPz110 WPz064"},
        // Bodies.
        {C, "struct S {};", "EPz169"},
        {GnuC, "struct S {};", ""},
        {CPlusPlus, "struct S {};", ""},
        {C, "struct S { int a;; };", "WPz381"},
        {C, "struct S { int a };", "WPz065"},
        {StrictC, "struct S { int : 3; };", "WPz618"},
        // Flexible array members.
        {C, "struct S { int n; char d[]; };", ""},
        {C, "struct S { char d[]; };", "EPz070"},
        {C, "struct S { int n; char d[]; int m; };", "EPz070"},
        {StrictC, "struct S { int n; char d[]; };", "WPz070"},
        {C, "union U { int n; char d[]; };", "EPz070"},
        {C, "struct S { int f(void); };", "EPz168"},
        {C, "struct S { void v; };", "EPz070"},
        // Bit-fields.
        {C, "struct S { int a : 0; };", "EPz107"},
        {C, "struct S { int : 0; int b : 2; };", ""},
        {C, "struct S { int a : 17; };", "EPz105"},
        {GnuC, "struct S { int a : 17; };", "WPz959"},
        {CPlusPlus, "struct S { int a : 17; };", "WPz959"},
        {C, "struct S { signed int a : 1; };", "WPz108"},
        {C, "struct S { int a : 1; };", ""},
        {C, "struct S { float f : 2; };", "EPz106"},
        {StrictC, "struct S { char c : 2; };", "WPz230"},
        {C, "enum E { A, B, C, D }; struct S { enum E e : 1; };", "WPz229"},
        {C, "enum E { A, B, C, D }; struct S { enum E e : 3; };", ""},
        // Enumerators.
        {C, "enum { A = 40000 };", "EPz066"},
        {ExtendedC, "enum { A = 40000 };", ""},
        {C, "enum { A = 0x8000 };", "WPz066"},
        {C, "enum { A = 32767, B };", "EPz066"},
        {C, "enum E { A, };", "RPz228"},
        {StrictC, "enum E { A, };", "WPz228"},
        {CPlusPlus, "enum E { A, };", ""},
        {C, "enum E { A } x; enum E { B };", "EPz247"},
        // Anonymous members.
        {C, "struct S { union { int a; char b; }; };", "WPz040"},
        {GnuC, "struct S { union { int a; char b; }; int c; };", ""},
        {GnuC, "struct S { int a; union { int a; }; };", "WPz1221"},
        {CPlusPlus, "struct S { union { int a; char b; }; };", ""},
        {CPlusPlus, "struct S { union { private: int a; int b; }; };", "EPz363"},
        {CPlusPlus, "struct S { union { int a; }; int a; };", "EPz101"},
        // Anonymous union objects: their members belong to the file scope.
        {CPlusPlus, "static union { int a; char b; }; int *p = &a; char *q = &b;", ""},
        {CPlusPlus, "union { int a; };", "EPz365"},
        {CPlusPlus, "static union { int a; }; int a;", "EPz147"},
        {ExtendedC, "static union { struct { int x, y; }; long l; }; int *p = &y;", ""},
        {ExtendedC, "union { int q; }; int *p = &q;", ""},
        {C, "static union { int a; }; int *p = &a;", "WPz064 WPz1000 EPz020"},
        // C++ members.
        {CPlusPlus, "struct S { int a = 1; };", "EPz321"},
        {CPlusPlus, "struct S { const int a = 1; };", "WPz382"},
        {CPlusPlus, "struct S { virtual int a; };", "EPz377"},
        {CPlusPlus, "class C { int &r; };", "WPz368"},
        // Member classes declared again in their class.
        {CPlusPlus, "struct A { struct B; struct B { int b; }; };", ""},
        {CPlusPlus, "struct A { struct B; struct B; };", "WPz1028"},
        {CPlusPlus, "struct A { struct B { int b; }; struct B; };", "WPz1028"},
        {CPlusPlus, "class A { struct B; public: struct B { int b; }; };", "WPz936"},
        {CPlusPlus, "class A { struct B { int b; }; public: struct B; };", "WPz720 WPz1028"},
    });
}

// Each row defines one X and names the field whose place shows the rule. With a : 3, b : 5 and c :
// 10, the first two fill 8 bits of a 16-bit container; c would reach 18, so it opens a new one at
// byte 2 and the size becomes 4. In plain C a char and an int bit-field do not share a container,
// and a zero-width field closes the open one without raising the alignment of a struct of chars.
TEST_F(ClassDeclTest, LayoutWithTheMaxqSizesAndAlignments) {
    struct Case {
        const char* text;
        uint64_t size;
        uint8_t alignment;
        const char* field;
        const char* place;
    } cases[] = {
        {"struct X { char c; int i; };", 4, 2, "i", "2.0"},
        {"struct X { char a, b, c; };", 3, 1, "c", "2.0"},
        {"struct X { char c; long l; };", 6, 2, "l", "2.0"},
        {"struct X { long l; char c; };", 6, 2, "c", "4.0"},
        {"union X { char c; long l; int i; };", 4, 2, "i", "0.0"},
        {"struct X { int n; char d[]; };", 2, 2, "d", "2.0"},
        {"struct X { struct { char a; } in; char b; };", 2, 1, "b", "1.0"},
        // Bit-fields in containers of their declared type, least
        // significant bits first.
        {"struct X { unsigned a : 3; unsigned b : 5; };", 2, 2, "b", "0.3"},
        {"struct X { unsigned a : 3; unsigned b : 5; unsigned c : 10; };", 4, 2, "c", "2.0"},
        {"struct X { char a : 4; int b : 4; };", 4, 2, "b", "2.0"},
        {"struct X { int a : 3; int : 0; int b : 3; };", 4, 2, "b", "2.0"},
        {"struct X { char a; int : 0; char b; };", 2, 1, "b", "1.0"},
        {"union X { int a : 3; char b : 2; };", 2, 2, "b", "0.0"},
        {"struct X { long a : 20; int b : 3; };", 6, 2, "b", "4.0"},
        // Enumerations take the smallest kind that holds their values.
        {"enum E { A, B }; struct X { char c; enum E e; };", 2, 1, "e", "1.0"},
        {"enum E { A = -1, B = 200 }; struct X { char c; enum E e; };", 4, 2, "e", "2.0"},
    };
    // The declarations must parse silently, or the layout figures would describe a struct built
    // after an error. SCOPED_TRACE adds the row's text to a failure, since the checks are the same
    // for every row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(C, c.text), "");
        a_type* type = Type("X");
        EXPECT_EQ(type->size, c.size);
        EXPECT_EQ(type->alignment, c.alignment);
        EXPECT_EQ(Place(type, c.field), c.place);
        // The type entry may exist before its body is read, so a cleared flag shows that the
        // definition was completed on this entry.
        EXPECT_FALSE(type->flags & tf_incomplete);
        // All rows use the tag X, so the unit is dropped before the next row defines it again.
        Reset();
    }
}

// In style 1 the 16-bit container is filled from the top: a takes bits 13 to 15, which is byte 1
// bit 5, and b takes bits 8 to 12, which is byte 1 bit 0. In style 2 the 4 bits of b follow the 4
// of a in the same 2-byte unit, but 4 + 13 is 17, so the wider b moves on to byte 2.
TEST_F(ClassDeclTest, BitFieldAllocationStyles) {
    struct Case {
        int style;
        const char* text;
        uint64_t size;
        const char* field;
        const char* place;
    } cases[] = {
        // Most significant bits first: the first field at the high end.
        {1, "struct X { unsigned a : 3; unsigned b : 5; };", 2, "a", "1.5"},
        {1, "struct X { unsigned a : 3; unsigned b : 5; };", 2, "b", "1.0"},
        // Position fitting: a field joins the unit of its type's alignment
        // when it fits, whatever the earlier field's type.
        {2, "struct X { char a : 4; int b : 4; };", 2, "b", "0.4"},
        {2, "struct X { char a : 4; int b : 13; };", 4, "b", "2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Style and byte order have to be in place before Parse, because fields are laid out while
        // the unit is parsed. They are assigned again for each row, so no row relies on what an
        // earlier one or Reset left behind.
        default_bitfield_layout_style = c.style;
        targ_little_endian = TRUE;
        EXPECT_EQ(Parse(C, c.text), "");
        a_type* type = Type("X");
        EXPECT_EQ(type->size, c.size);
        EXPECT_EQ(Place(type, c.field), c.place);
        Reset();
    }
}

// Signedness comes from the declared type, except that a plain int of width 1 is treated as
// unsigned. An enum field follows its enumerators: -2 to 1 is exactly the range of a signed 2-bit
// field.
TEST_F(ClassDeclTest, SignednessAndWidthOfBitFields) {
    EXPECT_EQ(Parse(C, "enum E { A = -2, B = 1 };\n"
                       "struct X { int plain : 1; signed int s : 2; unsigned u : 4; enum E e : 2;"
                       " int wide : 16; };"),
              "");
    a_type* type = Type("X");
    EXPECT_FALSE(Field(type, "plain")->flags & ff_signed_bit_field) << "plain int of width 1";
    EXPECT_TRUE(Field(type, "s")->flags & ff_signed_bit_field);
    EXPECT_FALSE(Field(type, "u")->flags & ff_signed_bit_field);
    EXPECT_TRUE(Field(type, "e")->flags & ff_signed_bit_field) << "negative enumerators";
    // A width equal to the whole 16-bit int is still accepted without a diagnostic.
    EXPECT_EQ(field_bit_size(Field(type, "wide")), 16);
    Reset();
    // The 20 bits exceed the 16-bit int, which GnuC only warns about. The field then loses its
    // bit-field flag, but the width as written stays available through field_declared_width.
    EXPECT_EQ(Parse(GnuC, "struct X { int a : 20; };"), "WPz959");
    a_field* a = Field(Type("X"), "a");
    EXPECT_FALSE(a->flags & ff_bit_field) << "an over-wide GNU C bit-field is an ordinary field";
    EXPECT_EQ(field_declared_width(a), 20u);
}

// The kind is chosen from the range of all values. Plain C gives ik_char for 255 and
// ik_signed_char for -1, while -1 together with 200 fits neither and becomes ik_short. Above the
// int range, 40000 takes ik_unsigned_int and 70000 needs ik_long. GnuC names the unsigned kind
// explicitly, giving ik_unsigned_char where C gives ik_char.
TEST_F(ClassDeclTest, EnumerationKindsAndValues) {
    struct Case {
        Mode mode;
        const char* text;
        an_integer_kind kind;
        int64_t last_value;
    } cases[] = {
        {C, "enum X { A, B };", ik_char, 1},
        {C, "enum X { A = -1, B = 200 };", ik_short, 200},
        {C, "enum X { A = -1 };", ik_signed_char, -1},
        {C, "enum X { A = 255 };", ik_char, 255},
        {C, "enum X { A = 300, B };", ik_short, 301},
        {C, "enum X { A = 0x8000 };", ik_short, -32768},
        {ExtendedC, "enum X { A = 40000 };", ik_unsigned_int, 40000},
        {ExtendedC, "enum X { A = 70000 };", ik_long, 70000},
        {GnuC, "enum X { A = 1 };", ik_unsigned_char, 1},
        {GnuC, "enum X { A = -1 };", ik_signed_char, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The tags are not compared here, since a row may rightly produce one: 0x8000 draws a
        // warning in C and is then stored as -32768.
        Parse(c.mode, c.text);
        a_type* type = Type("X");
        EXPECT_EQ(type->variant.integer.int_kind, c.kind);
        // The constants are linked in declaration order, so the tail is the last enumerator. For {
        // A = 300, B } that is B with 301, which also checks that counting continues from an
        // explicit value.
        a_constant* last = type->variant.integer.enum_constants;
        while (last != nullptr && last->next != nullptr)
            last = last->next;
        // A fatal check is needed because an empty list leaves the pointer null and the value is
        // read from it below.
        ASSERT_NE(last, nullptr);
        a_boolean overflow = FALSE;
        EXPECT_EQ(get_signed_constant_value(last, &overflow), c.last_value);
        Reset();
    }
    // In plain C the enumerators are ints; in C++ they have the enum type.
    Parse(C, "enum X { A };");
    a_constant* a = Type("X")->variant.integer.enum_constants;
    EXPECT_EQ(skip_typerefs(a->type)->variant.integer.int_kind, ik_int);
    // The kind alone would not settle this, since an enum type can have an integer kind too. The
    // cleared enum flag shows that the enumerator has the ordinary int type.
    EXPECT_FALSE(skip_typerefs(a->type)->variant.integer.int_flags & itf_enum);
    Reset();
    Parse(CPlusPlus, "enum X { A };");
    a = Type("X")->variant.integer.enum_constants;
    // The pointers are compared, so the enumerator must refer to the very type entry of X and not
    // merely to one of equal kind.
    EXPECT_EQ(a->type, Type("X"));
}

TEST_F(ClassDeclTest, PragmaPackIsUnknownOnMaxqButWorksWhenAllowed) {
    EXPECT_EQ(Parse(C, "#pragma pack(1)\nstruct X { char c; int i; };"), "WPz161");
    EXPECT_EQ(Type("X")->size, 4u);
    Reset();
    struct Case {
        Mode mode;
        const char* text;
        const char* tags;
        uint64_t size;
    } cases[] = {
        {C, "#pragma pack(1)\nstruct X { char c; int i; };", "", 3},
        {C, "#pragma pack(1)\n#pragma pack()\nstruct X { char c; int i; };", "", 4},
        {C, "#pragma pack(3)\nstruct X { char c; int i; };", "EPz660", 4},
        {C, "#pragma pack(256)\nstruct X { char c; int i; };", "EPz660", 4},
        {C, "#pragma pack(1)\n#pragma pack(0)\nstruct X { char c; int i; };", "EPz660", 4},
        {GnuC, "#pragma pack(1)\n#pragma pack(0)\nstruct X { char c; int i; };", "", 4},
        {C, "#pragma pack(push, r1, 1)\n#pragma pack(pop, r1)\nstruct X { char c; int i; };", "",
         4},
        {C, "#pragma pack(push, 1)\nstruct X { char c; int i; };\n#pragma pack(pop)", "", 3},
        {C,
         "#pragma pack(1)\n#pragma pack(push, r1)\n#pragma pack(2)\n#pragma pack(pop, r1)\n"
         "struct X { char c; int i; };",
         "", 3},
        {C, "#pragma pack(push, r1, 1)\n#pragma pack(pop, r2)\nstruct X { char c; int i; };",
         "EPz688", 3},
        {C, "#pragma pack(pop)\nstruct X { char c; int i; };", "EPz689", 4},
        {C, "#pragma pack(show)\n#pragma pack(1)\n#pragma pack(show)\nstruct X { char c; };",
         "WPz1258 WPz1258", 1},
        {C, "#pragma pack(x)\nstruct X { char c; int i; };", "EPz661", 4},
        {C, "struct X { char c;\n#pragma pack(1)\nint i; };", "RPz863", 4},
        {C, "#pragma pack(1)\nstruct X { char c; int a : 4; int b : 10; };", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Set ahead of every Parse, so that a row does not depend on the value Reset leaves in it.
        targ_pragma_pack_allowed = TRUE;
        EXPECT_EQ(Parse(c.mode, c.text), c.tags);
        EXPECT_EQ(Type("X")->size, c.size);
        Reset();
    }
    // The recorded value limits the alignment of each field.
    targ_pragma_pack_allowed = TRUE;
    // With a limit of 1 the fields are placed back to back: c takes byte 0, i bytes 1 and 2, and l
    // starts at 3.
    Parse(C, "#pragma pack(1)\nstruct X { char c; int i; long l; };");
    EXPECT_EQ(Place(Type("X"), "i"), "1.0");
    EXPECT_EQ(Place(Type("X"), "l"), "3.0");
    // The pack value can still be read from the class after parsing, separately from its resulting
    // alignment, which is also 1 here.
    EXPECT_EQ(class_pack_alignment(Type("X")), 1);
    EXPECT_EQ(Type("X")->alignment, 1);
}

// The rows cover the diagnostics first, and the blocks after them check that accepted attributes
// really change size, alignment and offsets.
TEST_F(ClassDeclTest, GnuAttributes) {
    // The numbers in format are parameter positions counted from 1: the string, then the first
    // variable argument. For f(const char *, ...) the pair 1, 2 is right; 3 as the first argument
    // is past the ellipsis, and 3 as the string names no parameter. The position also needs a
    // string type, and the function needs an ellipsis.
    ExpectTags({
        {GnuC, "struct X { char c; } __attribute__((aligned(3)));", "EPz1090"},
        {GnuC, "int x __attribute__((bogus));", "WPz1097"},
        {GnuC, "int x __attribute__((__unused__, used));", ""},
        {GnuC, "int x __attribute__((packed(1)));", "EPz1094"},
        {GnuC, "int x __attribute__((section(3)));", "EPz1099"},
        {GnuC, "int x __attribute__((section));", "EPz125"},
        {GnuC, "int x __attribute__((aligned 2));", "EPz253"},
        {GnuC, "int x __attribute__((3));", "EPz1096"},
        {GnuC, "typedef struct { char c; } __attribute__((packed)) T;", ""},
        {GnuC, "typedef int T __attribute__((packed));", "WPz1100"},
        {GnuC, "typedef int T __attribute__((mode(SI)));", ""},
        {GnuC, "typedef int T __attribute__((mode(DF)));", "EPz1088"},
        {GnuC, "typedef int T __attribute__((mode(TI)));", "EPz1089"},
        {GnuC, "int f(const char *, ...) __attribute__((format(printf, 1, 2)));", ""},
        {GnuC, "int f(const char *, ...) __attribute__((format(printf, 1, 3)));", "EPz1136"},
        {GnuC, "int f(const char *) __attribute__((format(printf, 1, 2)));", "EPz1135"},
        {GnuC, "int f(int, ...) __attribute__((format(printf, 1, 2)));", "EPz1138"},
        {GnuC, "int f(const char *, ...) __attribute__((format(printf, 3, 0)));", "EPz1137"},
        {GnuC, "int f(const char *, ...) __attribute__((format(bogus, 1, 2)));", "WPz1217"},
        // Parameters of a declaration that is no definition.
        {GnuC, "int f(int x __attribute__((aligned(2))));", "EPz1106"},
        {GnuC, "int f(int x __attribute__((unused)), char __attribute__((mode(HI))) y);", ""},
        {GnuC, "int f(int x __attribute__((weak)));", "WPz1092"},
        {GnuC, "int f(int __attribute__((weak)));", "WPz1093"},
        {GnuC, "struct __attribute__((packed)) X;", "WPz1309"},
        {GnuC, "int a __attribute__((alias(\"b\"))); int b;", ""},
        {GnuC, "int a __attribute__((alias(\"nothere\")));", "WPz1152"},
        {GnuC, "int a __attribute__((alias(\"f\"))); int f(void);", "EPz1153"},
        {GnuC, "struct X { int a __attribute__((bogus)); };", "WPz1097"},
        {GnuC, "struct X { char c; int i __attribute__((aligned(1))); };", "WPz1160"},
        {GnuC, "union X { int i; } __attribute__((transparent_union));", ""},
        {GnuC, "struct X { int i; } __attribute__((transparent_union));", "EPz1107"},
        {GnuC, "union X { char c; int i; } __attribute__((transparent_union));", "WPz1109"},
    });
    // Layout effects.
    Parse(GnuC, "struct X { char c; int i; } __attribute__((packed));");
    // Packing the whole struct removes both the gap before i and the padding at the end, so 1 + 2
    // bytes remain.
    EXPECT_EQ(Type("X")->size, 3u);
    EXPECT_EQ(Place(Type("X"), "i"), "1.0");
    Reset();
    Parse(GnuC, "struct X { char c; } __attribute__((aligned(2)));");
    // The size is rounded up to the raised alignment, so a single char takes 2 bytes and elements
    // of an array of X stay aligned.
    EXPECT_EQ(Type("X")->size, 2u);
    EXPECT_EQ(Type("X")->alignment, 2);
    Reset();
    Parse(GnuC, "struct X { char c; int i __attribute__((packed)); };");
    // The attribute on the member alone is enough to drop the gap before it.
    EXPECT_EQ(Place(Type("X"), "i"), "1.0");
    Reset();
    Parse(GnuC, "struct X {};");
    EXPECT_EQ(Type("X")->size, 0u);
    Reset();
    // A packed bit-field goes where the last one ended, past the end of the
    // open container; the next one opens a container of its own.
    Parse(GnuC, "struct X { char a : 4; char b : 8 __attribute__((packed)); char c : 4; };");
    // The field a holds bits 0 to 3 of byte 0 and b the next 8, ending in the middle of byte 1.
    // The rest of that byte is not reused, so c starts at byte 2 and the size is 3.
    EXPECT_EQ(Place(Type("X"), "b"), "0.4");
    EXPECT_EQ(Place(Type("X"), "c"), "2.0");
    EXPECT_EQ(Type("X")->size, 3u);
    Reset();
    // GNU C makes types of size 0, and arrays of them.
    EXPECT_EQ(Parse(GnuC, "struct E {}; struct X { struct E e[2]; int b[3][0]; char c; };"), "");
    // Both e and b occupy no bytes, which leaves c at the very start. The element type of b still
    // counts for the alignment, so the one byte of c is rounded up to 2.
    EXPECT_EQ(Place(Type("X"), "c"), "0.0");
    EXPECT_EQ(Type("X")->size, 2u) << "one char, aligned as int";
}

// The spelling with double underscores must act as the plain one does. Without an argument the
// alignment is the default for the attribute. The value 3 is no power of two and is diagnosed, and
// the type then gets the maximum pack alignment.
TEST_F(ClassDeclTest, AttributeNamesMatchWithUnderscores) {
    Parse(GnuC, "struct X { char c; } __attribute__((__aligned__));");
    EXPECT_EQ(Type("X")->alignment, default_aligned_attribute_value());
    Reset();
    Parse(GnuC, "struct X { char c; } __attribute__((__aligned__(3)));");
    EXPECT_EQ(Type("X")->alignment, targ_maximum_pack_alignment);
}

TEST_F(ClassDeclTest, AnonymousMembersAreFoundThroughTheEnclosingStruct) {
    // The union shares bytes 2 and 3 between b and the inner struct of two chars, which makes X 4
    // bytes long.
    EXPECT_EQ(Parse(GnuC, "struct X { int a; union { int b; struct { char c, d; }; }; };"), "");
    a_type* x = Type("X");
    EXPECT_EQ(x->size, 4u);
    identifier_locator locator = null_locator;
    find_or_enter_identifier("d", 1, &locator);
    // The lookup starts in X, although d is declared two levels further in, and must return the
    // field's own symbol.
    a_symbol* d = lookup_member_in_class(&locator, x, 0, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->kind, sk_field);
    // d lies in the inner struct, which lies in the union, which lies in X.
    a_symbol* inner = anonymous_union_container(d);
    // Each step goes from a member to the unnamed field that holds it. The checks are fatal
    // because the next step uses the symbol just found.
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->variant.field.ptr->flags & ff_anonymous_member);
    a_symbol* outer = anonymous_union_container(inner);
    ASSERT_NE(outer, nullptr);
    EXPECT_TRUE(outer->variant.field.ptr->flags & ff_anonymous_member);
    // The outer union lies directly in X, so the chain ends with null.
    EXPECT_EQ(anonymous_union_container(outer), nullptr);
    // Offsets are relative to the directly enclosing class. The place of d in X is therefore a sum
    // along the chain: 2 for the union, 0 for the inner struct and 1 for d, which is byte 3.
    EXPECT_EQ(field_byte_offset(outer->variant.field.ptr), 2u);
    EXPECT_EQ(field_byte_offset(d->variant.field.ptr), 1u);
}

TEST_F(ClassDeclTest, MembersAreFoundInEveryMode) {
    // Plain C keeps members in a name space of their own.
    for (Mode mode : {C, ExtendedC, GnuC, CPlusPlus}) {
        SCOPED_TRACE(int(mode));
        // The file-scope variable b shares its name with the member on purpose. A lookup that took
        // the wrong one would give a symbol that is no field, which the kind check catches.
        EXPECT_EQ(Parse(mode, "int b; struct X { int a; char b; };"), "");
        identifier_locator locator = null_locator;
        find_or_enter_identifier("b", 1, &locator);
        a_symbol* b = lookup_member_in_class(&locator, Type("X"), 0, nullptr, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->kind, sk_field);
        // The locator still describes b, so it is cleared before the next name is entered.
        locator = null_locator;
        find_or_enter_identifier("nope", 4, &locator);
        // A name that is not a member gives null without falling back on the file scope.
        EXPECT_EQ(lookup_member_in_class(&locator, Type("X"), 0, nullptr, nullptr), nullptr);
        Reset();
    }
}

TEST_F(ClassDeclTest, TypesFollowTheTypesDefinedInThem) {
    // In C the tags defined inside a struct belong to the enclosing scope.
    for (Mode mode : {C, GnuC}) {
        SCOPED_TRACE(int(mode));
        // F is declared first but defined last, which separates the order of first mention from
        // the order of completion.
        EXPECT_EQ(Parse(mode,
                        "struct F; struct A { struct B { int b; } b; union U { char u; } u; };"
                        " struct F { struct A a; struct G { int g; } g; };"),
                  "");
        std::string order;
        for (a_type* t = primary_trans_unit->file_scope->types; t != nullptr; t = t->next)
            if (is_class_kind_type(t) && t->source_corresp.name != nullptr)
                order += t->source_corresp.name;
        // The list follows completion: B and U are finished inside A, so they come before it, and
        // G comes before F. F is last despite its early declaration, so a reader of the list meets
        // a struct after the types it contains.
        EXPECT_EQ(order, "BUAGF");
        Reset();
    }
}

// A plain struct needs no constructor or destructor symbol, so both stay null, yet its copy
// assignment is declared. With a private member the class is no aggregate and does get a
// constructor.
TEST_F(ClassDeclTest, ImplicitSpecialMembersOfCplusplusClasses) {
    EXPECT_EQ(Parse(CPlusPlus, "struct P { int a; };"), "");
    a_class_symbol_supplement* p = class_symbol_supplement(Type("P"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->constructor, nullptr);
    EXPECT_EQ(p->destructor, nullptr);
    // Fatal because the next line reads the routine through this symbol.
    ASSERT_NE(p->copy_assignment, nullptr) << "every class gets a copy assignment";
    EXPECT_TRUE(p->copy_assignment->variant.routine.ptr->flags1 & rf1_inline);
    EXPECT_TRUE(p->aggregate_flags & csb2_aggregate);
    EXPECT_TRUE(p->aggregate_flags & csb2_trivial_default_construction);
    Reset();
    // A private data member makes construction nontrivial.
    EXPECT_EQ(Parse(CPlusPlus, "class C { int x; };"), "");
    a_class_symbol_supplement* c = class_symbol_supplement(Type("C"));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->constructor, nullptr);
    EXPECT_FALSE(c->aggregate_flags & csb2_aggregate);
    EXPECT_TRUE(c->special_flags & csb1_copy_constructor_const);
}

// The implicit copy assignments of a class form a set of their own: the
// operator name is shared by every class, but no set reaches into another
// class's members (the third class once looped forever).
TEST_F(ClassDeclTest, EachClassHasItsOwnCopyAssignmentSet) {
    // Each class declares an operator= that is no copy assignment, so the
    // implicit copy assignment joins it in a set. A default memory other
    // than index 0 adds no second copy assignment for that memory.
    target_default_pointer_memory_attribute = 1;
    std::string text;
    for (int i = 0; i < 5; ++i) {
        std::string n = std::to_string(i);
        text += "struct P" + n + " { int a; P" + n + "& operator=(int); }; struct O" + n +
                " { struct I" + n + " { int a; I" + n + "& operator=(int); } i; O" + n +
                "& operator=(int); }; struct Q" + n + " { int q; Q" + n + "& operator=(int); };";
    }
    EXPECT_EQ(Parse(CPlusPlus, text), "");
    // The setting matters only while the classes are parsed, since that is when the implicit
    // assignments are declared. It is put back before the checks so that a fatal failure cannot
    // skip this line.
    target_default_pointer_memory_attribute = 0;
    int classes = 0;
    // A fatal check returns from the lambda only, so the remaining classes are still examined.
    auto check = [&](a_type* t) {
        SCOPED_TRACE(t->source_corresp.name);
        ++classes;
        a_class_symbol_supplement* supplement = class_symbol_supplement(t);
        ASSERT_NE(supplement, nullptr);
        a_symbol* set = supplement->copy_assignment;
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->kind, sk_overloaded_function);
        EXPECT_EQ(set->parent.class_type, t);
        int members = 0;
        // The bound of 10 ends the walk even if the links form a cycle, so a broken set shows up
        // as a wrong count instead of a hanging test.
        for (a_symbol* m = set->variant.overloaded_function.first; m != nullptr && members < 10;
             m = m->next, ++members) {
            EXPECT_EQ(m->kind, sk_member_function);
            EXPECT_EQ(m->parent.class_type, t);
            EXPECT_TRUE(m->member_flags & smf_overload_set_member);
        }
        // The two are the declared operator=(int) and the implicit copy assignment.
        EXPECT_EQ(members, 2);
        // Lookup in the class finds the set.
        identifier_locator locator = null_locator;
        // The operator has no plain identifier to enter, so the locator borrows the name header
        // from the set itself.
        locator.header = set->header;
        EXPECT_EQ(lookup_member_in_class(&locator, t, 0, nullptr, nullptr), set);
    };
    for (a_type* t = primary_trans_unit->file_scope->types; t != nullptr; t = t->next) {
        if (!is_class_kind_type(t) || t->source_corresp.name == nullptr)
            continue;
        check(t);
        if (t->source_corresp.name[0] == 'O')
            check(skip_typerefs(Field(t, "i")->type));
    }
    EXPECT_EQ(classes, 20);
}

// An alias may be repeated for the same namespace but not moved to another. A using-declaration
// that names something already in its own scope only warns. Without a qualifier it is an error,
// with a different number depending on whether the name is found. Functions brought in by using
// may come before or after the scope's own overloads, or twice.
TEST_F(ClassDeclTest, Namespaces) {
    struct Case {
        const char* text;
        const char* tags;
    } cases[] = {
        {"namespace N { struct S { int a; }; } N::S s;", ""},
        {"namespace N { int x; } namespace N { int y; } using N::x; using N::y;", ""},
        {"namespace { struct H { int h; }; } H h;", ""},
        {"namespace N { typedef int T; } using namespace N; T t;", ""},
        {"struct K { }; namespace A = K;", "EPz725"},
        {"namespace N { } namespace M { } namespace A = N; namespace A = M;", "EPz247"},
        {"namespace N { } namespace A = N; namespace A = N;", ""},
        {"int x; using ::x;", "WPz737"},
        {"namespace N { int x; using N::x; }", "WPz737"},
        {"int x; using x;", "EPz727"},
        {"namespace N { int x; } using x;", "EPz020"},
        {"namespace N { namespace M { } } using N::M;", "EPz728"},
        {"namespace N { } using N::nothere;", "EPz020"},
        {"int N; namespace N { }", "EPz101"},
        // Functions of a using-declaration join the scope's own.
        {"namespace N { void f(int); void f(char); } void f(long); using N::f;", ""},
        {"namespace N { void f(int); void f(char); } using N::f; void f(long);", ""},
        {"namespace N { void f(int); } using N::f; using N::f;", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(CPlusPlus, c.text), c.tags);
        Reset();
    }
}

TEST_F(ClassDeclTest, PointerSizesFollowThePointedToMemory) {
    // A memory no description uses, with 1-byte pointers.
    constexpr uint16_t memory = 200;
    // The pointer is registered for memory 200 with size 1 and alignment 1, before the front end
    // asks for it.
    PaTypeToOther::Instance().RegisterPointer(memory, 250, nullptr, 1, 1, false, false);
    // An empty unit is enough, since the types are built by hand below.
    Parse(C, "");
    a_type* plain = get_integer_type(ik_char);
    uint8_t alignment = 0;
    // The answer is the size of a pointer to the given type, not of the type itself. An
    // unqualified char therefore gives the default pointer size and alignment.
    EXPECT_EQ(target_size_of_type(plain, &alignment), targ_sizeof_pointer);
    EXPECT_EQ(alignment, targ_alignof_pointer);
    // The qualifier set holds a flag saying that a memory is given, and the memory number from bit
    // 8 up, so 200 is stored as 200 << 8.
    a_type_qualifier_set in_memory =
        a_type_qualifier_set(tq_memory_attribute) | (a_type_qualifier_set(memory) << 8);
    EXPECT_EQ(target_size_of_type(f_make_qualified_type(plain, in_memory), &alignment), 1u);
    EXPECT_EQ(alignment, 1);
    // A memory without pointers keeps the default size.
    a_type_qualifier_set unknown =
        a_type_qualifier_set(tq_memory_attribute) | (a_type_qualifier_set(201) << 8);
    EXPECT_EQ(target_size_of_type(f_make_qualified_type(plain, unknown), &alignment),
              targ_sizeof_pointer);
}

TEST_F(ClassDeclTest, ConversionFunctionFoundByItsResultType) {
    // The first line's error keeps the unit unlowered.
    std::string tags = Parse(CPlusPlus, "int keep_unlowered = ;\n"
                                        "struct B { };\n"
                                        "struct A { operator int(); operator const char *();\n"
                                        "  operator long &(); operator const B(); };\n"
                                        "struct C { operator const int(); };\n"
                                        "struct D : A { operator unsigned(); };\n");
    // The remark: the const of a non-class result means nothing.
    size_t space = tags.find(' ');
    // Only the tags after the first are compared; the first belongs to the deliberate error. If
    // there is no space there was at most one tag, and the empty string then fails the comparison.
    EXPECT_EQ(space == std::string::npos ? "" : tags.substr(space + 1), "RPz261");
    a_type* int_type = get_integer_type(ik_int);
    a_type* long_type = get_integer_type(ik_long);
    a_type* const_b = make_qualified_type(Type("B"), tq_const);
    // The wanted type must match the result exactly, apart from const on a non-class result:
    // operator const int answers for int, but operator const B does not answer for B. A reference
    // result matches only the reference type. The search goes from a class to its base, never the
    // other way, so D finds the operator int of A while A does not find the unsigned one of D.
    const struct {
        const char* what;
        a_type* in;
        a_type* type;
        bool found;
    } cases[] = {
        {"int", Type("A"), int_type, true},
        {"pointer to const char",
         Type("A"),
         make_pointer_type(make_qualified_type(get_integer_type(ik_char), tq_const)),
         true},
        {"a reference result is no value", Type("A"), long_type, false},
        {"the reference itself", Type("A"), make_reference_type(long_type), true},
        {"a class result keeps its const", Type("A"), Type("B"), false},
        {"const class", Type("A"), const_b, true},
        {"a non-class result loses its const", Type("C"), int_type, true},
        {"none", Type("A"), get_float_type(fk_double), false},
        {"a base's", Type("D"), int_type, true},
        {"the derived class's own", Type("D"), get_integer_type(ik_unsigned_int), true},
        {"not the derived class's", Type("A"), get_integer_type(ik_unsigned_int), false},
    };
    for (const auto& c : cases) {
        a_routine* found = find_conversion_function(c.in, c.type);
        EXPECT_EQ(found != nullptr, c.found) << c.what;
        // Null has been compared with the expectation above, so rows without a match have nothing
        // more to check.
        if (found == nullptr)
            continue;
        EXPECT_EQ(found->special_kind, sfk_conversion) << c.what;
        // The function found is the one of that result (kinds differ among
        // each class's functions).
        a_type* result = skip_typerefs(skip_typerefs(found->type)->variant.routine.return_type);
        // The first skip reaches the routine type and the second strips qualifiers from its
        // result, such as the const of operator const B. Comparing kinds is enough to notice a
        // wrong operator among those of one class.
        EXPECT_EQ(result->kind, skip_typerefs(c.type)->kind) << c.what;
    }
    // A source that is no class breaks the function's precondition and raises an internal error,
    // unlike a class without a match, which gives null.
    ExpectInternalError([&] { find_conversion_function(int_type, int_type); },
                        "find_conversion_function: source not class type");
}

TEST_F(ClassDeclTest, TargetConfigurationCheck) {
    // The built-in defaults pass.
    check_target_config();
    // The minimum has to be -max - 1, as in two's complement. With a maximum of 32767, for
    // example, -32767 is refused and -32768 accepted.
    targ_ptrdiff_t_min = -targ_ptrdiff_t_max;
    ExpectInternalError([] { check_target_config(); },
                        "check_target_config: invalid targ_ptrdiff_t_min");
    // The valid minimum is put back first, or the check would stop at it again and not reach the
    // pack alignment.
    targ_ptrdiff_t_min = -1 - targ_ptrdiff_t_max;
    targ_maximum_pack_alignment = 0;
    ExpectInternalError([] { check_target_config(); },
                        "check_target_config: invalid targ_maximum_pack_alignment");
    // The maximum is still 0 here, yet the message names the minimum, so the minimum is checked
    // first.
    targ_minimum_pack_alignment = 0;
    ExpectInternalError([] { check_target_config(); },
                        "check_target_config: invalid targ_minimum_pack_alignment");
}

} // namespace
