// Types over the MAXQ sizes: shared types, sizes and their limits,
// promotions, identity, compatibility and composite types, conversions and
// the walks over type trees.

#include "console/MsConsoleConcrete.h"
#include "frontend/il_scope_fixture.h"
#include "parser/maxq_types_support.h"
#include "parser/qor/error.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaQor.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds C and C++ types with small helpers and checks how they are shared, sized, promoted,
// compared, converted and walked, and then how expression nodes are made from them. A static
// object registers the message family at program start, and the fixture hooks a recorder into the
// console, so a test can compare the tags and texts of what was reported. Comparisons are often
// between pointers, because a shared type is one object however often it is requested. The
// dialect, the size of int, the sign of char and the extended type modes are globals that tests
// set directly before they ask a question.
struct FamilyRegistration {
    FamilyRegistration() { PaQor::RegisterMessages(); }
} family_registration;

// Keeps the tag and text of every message the console sends.
class TaggedRecorder : public MsMessageHandler {
public:
    std::vector<std::string> seen;
    void Handle(const MsMessage& m) override {
        std::ostringstream os;
        uint16_t column = 0;
        m.Render(column, 0, false, os);
        // The tag goes in front of the text, as in "Pz095: ...", so a search in the joined string
        // can look for either.
        seen.push_back(MsConsole::Instance().TagText(m.Id()) + ": " + os.str());
    }
};

// The memory-attribute part of a qualifier set: __data8 (objects up to 255
// bytes).
constexpr a_type_qualifier_set data8_memory = tq_memory_attribute | (9u << 8);

class TypesTest : public IlScopeTest {
protected:
    void SetUp() override {
        IlScopeTest::SetUp();
        MsConsoleConcrete& console = MsConsoleConcrete::TheConsole();
        console.SetErrorLimit(0);
        console.SetMessageHandler(&recorder_);
        console.Start();
        // Cleared after Start, so that whatever the console may send while starting does not count
        // as a message of the test.
        recorder_.seen.clear();
    }
    void TearDown() override {
        // Tests write these globals directly. Resetting them here, and not at the end of a test,
        // also covers a test that stopped at a failed assertion; the values are a 2-byte int and
        // an unsigned plain char.
        targ_sizeof_int = 2;
        int_kind_is_signed[ik_char] = 0;
        c_extended_type_mode = FALSE;
        cplusplus_extended_type_mode = FALSE;
        IlScopeTest::TearDown();
    }

    // Affects what is made or asked after the call. A type built earlier keeps what it got under
    // C, which the linkage test relies on.
    static void CPlusPlus() { language_dialect = ld_cplusplus; }

    // The MAXQ pointers as a compilation registers them: the size of objects
    // in a memory follows from the index type of its pointers.
    static void RegisterMaxqMemories() {
        RegisterMaxqScalarTypes();
        // The 9 is the number that data8_memory carries from bit 8 up, which ties that qualifier
        // to this entry.
        PaPointerType::InsertIndexType(9, PaTypeOf(Int(ik_signed_char))->AsInteger());
        PaPointerType::InsertIndexType(11, PaTypeOf(Int(ik_int))->AsInteger());
    }

    static a_type* Int(an_integer_kind kind = ik_int) { return get_integer_type(kind); }

    // Makes a new typeref at each call, unlike the shared qualified types. With q set it stands
    // for a typedef of a qualified type, as in CI for const int.
    static a_type* Typedef(a_type* type, const char* name, a_type_qualifier_set q = 0) {
        a_type* t = alloc_type(tk_typeref);
        t->variant.typeref.type = type;
        t->variant.typeref.qualifiers = q;
        t->source_corresp.name = copy_il_string(file_scope_region, name);
        return t;
    }

    // An enumeration is an integer type with a flag, and two calls give two distinct enumerations.
    // The kind has to be set before set_type_size, which derives the size from it.
    static a_type* Enum(an_integer_kind kind = ik_int) {
        a_type* t = alloc_type(tk_integer);
        t->variant.integer.int_kind = kind;
        t->variant.integer.int_flags |= itf_enum;
        set_type_size(t);
        return t;
    }

    // The element type, count and flags go in before the size is computed from them. A count of 0
    // means an unknown bound unless atf_explicit_zero_bound is passed.
    static a_type* Array(a_type* element, uint64_t count, uint8_t flags = 0) {
        a_type* t = alloc_type(tk_array);
        t->variant.array.element_type = element;
        t->variant.array.number_of_elements = count;
        t->variant.array.array_flags |= flags;
        set_type_size(t);
        return t;
    }

    // The size comes from the caller and not from members, so a 300-byte structure needs no
    // fields. Clearing tf_incomplete makes it complete; the alignment is 2 whatever the size.
    static a_type* Struct(uint64_t size, const char* name = "S") {
        a_type* t = alloc_type(tk_struct);
        if (name != nullptr)
            t->source_corresp.name = copy_il_string(file_scope_region, name);
        t->size = size;
        t->alignment = 2;
        t->flags &= uint8_t(~tf_incomplete);
        return t;
    }

    // A routine type; prototyped unless asked otherwise.
    static a_type* Routine(a_type* result, std::vector<a_type*> params, bool prototyped = true) {
        a_type* t = alloc_type(tk_routine);
        t->variant.routine.return_type = result;
        // The pointer refers to the link to be filled next, so the first parameter needs no
        // special case and the list keeps the order of the vector.
        a_param_type** tail = &t->variant.routine.extra_info->param_type_list;
        for (a_type* p : params) {
            *tail = alloc_param_type(p);
            tail = &(*tail)->next;
        }
        // For an empty list this flag is all that tells a routine without parameters from one
        // whose parameters are unknown.
        if (prototyped)
            t->variant.routine.extra_info->flags3 |= rtf3_prototyped;
        return t;
    }

    static a_type* Const(a_type* type) { return make_qualified_type(type, tq_const); }
    static a_type* Ptr(a_type* type) { return make_pointer_type(type); }

    // The messages the console sent since the last call, joined.
    std::string Messages() {
        std::string all;
        for (const std::string& m : recorder_.seen)
            all += m + "\n";
        recorder_.seen.clear();
        return all;
    }

    TaggedRecorder recorder_;
};

// ---------------------------------------------------------------------------
// Shared built-in and derived types

TEST_F(TypesTest, BuiltInTypesAreMadeOnceWithTheirMarks) {
    EXPECT_EQ(Int(), Int());
    // The explicitly signed int has the same kind as int but is an object of its own, told apart
    // by its flag.
    EXPECT_NE(signed_integer_type(ik_int), Int());
    EXPECT_TRUE(signed_integer_type(ik_int)->variant.integer.int_flags & itf_explicitly_signed);
    a_type* wchar = get_wchar_type();
    EXPECT_EQ(wchar->variant.integer.int_kind, ik_unsigned_short);
    EXPECT_TRUE(wchar->variant.integer.int_flags & itf_wchar);
    // The kind alone does not identify wchar_t: it is that of unsigned short, and the flag makes
    // the difference.
    EXPECT_NE(wchar, Int(ik_unsigned_short));
    a_type* boolean = get_bool_type();
    EXPECT_EQ(boolean->variant.integer.int_kind, ik_unsigned_char);
    EXPECT_TRUE(is_bool_type(boolean));
    // The kind of bool is unsigned char, so a test for character types that looked at the kind
    // alone would wrongly accept it.
    EXPECT_FALSE(is_character_type(boolean));
    EXPECT_FALSE(is_character_type(wchar));
    EXPECT_EQ(get_float_type(fk_double), get_float_type(fk_double));
    EXPECT_EQ(get_void_type()->size, 0u);
    EXPECT_TRUE(is_incomplete_type(get_void_type()));
    // Built-in types live on the orphan list of their kind.
    EXPECT_EQ(orphaned_il_entries[iek_type].head, Int());
    ExpectInternalError([] { signed_integer_type(ik_unsigned_int); },
                        "signed_integer_type: bad int kind");
}

TEST_F(TypesTest, APointerIsSharedAndAHitMovesToTheFront) {
    a_type* p = Ptr(Int());
    // The pointer to int and the reference to int hang on the same list of derived types, yet a
    // request for one must not return the other.
    a_type* r = make_reference_type(Int());
    EXPECT_TRUE(is_reference_type(r));
    EXPECT_NE(p, r);
    // The reference was made last: it heads the list.
    EXPECT_EQ(Int()->derived_types->derived_type, r);
    // The request finds p behind r and moves it to the front, so the order of the list tells the
    // latest use and not the order of creation.
    EXPECT_EQ(Ptr(Int()), p);
    EXPECT_EQ(Int()->derived_types->derived_type, p);
    EXPECT_EQ(Ptr(Int())->size, 2u);
    EXPECT_EQ(Ptr(Int())->alignment, 2);
}

TEST_F(TypesTest, QualifiedTypesAreSharedAndNotStacked) {
    a_type* ci = Const(Int());
    EXPECT_EQ(Const(Int()), ci);
    EXPECT_EQ(Const(ci), ci);
    // A typedef of const int qualified with const again is the typedef.
    a_type* ci_typedef = Typedef(Int(), "CI", tq_const);
    EXPECT_EQ(Const(ci_typedef), ci_typedef);
    // Adding volatile to an anonymous const level merges the two sets.
    a_type* cvi = make_qualified_type(ci, tq_volatile);
    // The base is int and not ci: there is one level with both qualifiers, which is why the direct
    // request for const volatile int finds the same object.
    EXPECT_EQ(cvi->variant.typeref.type, Int());
    EXPECT_EQ(cvi, make_qualified_type(Int(), tq_const | tq_volatile));
    EXPECT_EQ(unqualified_type(cvi), Int());
    // Qualifying an array qualifies its element.
    a_type* array = Array(Int(), 3);
    a_type* const_array = Const(array);
    EXPECT_NE(const_array, array);
    // The const sits on the element and not on a level above the array. Code that looks for
    // qualifiers has to look there, and unqualified_type removes them there.
    EXPECT_EQ(const_array->variant.array.element_type, ci);
    EXPECT_EQ(Const(array), const_array);
    EXPECT_EQ(unqualified_type(const_array)->variant.array.element_type, Int());
}

TEST_F(TypesTest, StringLiteralTypesAreSharedUpToEightyChars) {
    a_type* s80 = get_string_literal_type(80, 0);
    EXPECT_EQ(get_string_literal_type(80, 0), s80);
    EXPECT_EQ(s80->size, 80u);
    EXPECT_EQ(char_int_kind_from_string_type(s80), ik_char);
    // 80 is the last shared length. Types of longer literals are made anew at each request and
    // cannot be compared by pointer.
    a_type* s81 = get_string_literal_type(81, 0);
    EXPECT_NE(get_string_literal_type(81, 0), s81);
    // Wide literals: elements of the wchar_t kind, two bytes each.
    a_type* w = get_wide_string_literal_type(6, 0);
    // Six elements of two bytes make 12.
    EXPECT_EQ(w->size, 12u);
    EXPECT_EQ(char_int_kind_from_string_type(w), ik_unsigned_short);
    // Plain char elements in C, const ones in C++.
    EXPECT_EQ(s80->variant.array.element_type, Int(ik_char));
    CPlusPlus();
    // A literal type cached under C has plain char elements. Without this call a cached one could
    // be handed out in C++, where the elements must be const.
    clear_string_literal_type_caches();
    a_type* element = get_string_literal_type(4, 0)->variant.array.element_type;
    EXPECT_TRUE(qualifiers_include_all(accumulated_type_qualifiers(element, FALSE), tq_const));
    EXPECT_EQ(f_skip_typerefs(element), Int(ik_char));
}

// ---------------------------------------------------------------------------
// Sizes

TEST_F(TypesTest, SizesAndAlignmentsFollowTheTarget) {
    // Sizes and alignments are in bytes. The alignment in the table stops at 2: the 4-byte long
    // and the 8-byte complex double are aligned like a 2-byte int, and an array takes the
    // alignment of its element.
    struct Case {
        a_type* type;
        uint64_t size;
        uint8_t alignment;
    } cases[] = {
        {Int(ik_char), 1, 1},
        {Int(ik_unsigned_char), 1, 1},
        {Int(ik_short), 2, 2},
        {Int(ik_unsigned_int), 2, 2},
        {Int(ik_long), 4, 2},
        {Int(ik_long_long), 4, 2},
        {get_float_type(fk_float), 4, 2},
        {get_float_type(fk_long_double), 4, 2},
        {get_complex_type(fk_double), 8, 2},
        {Ptr(Int(ik_long)), 2, 2},
        {Array(Int(), 10), 20, 2},
        {Array(Int(ik_char), 5), 5, 1},
        {make_ptr_to_member_type(Int(), Struct(4)), 2, 2},
        {get_error_type(), 1, 1},
    };
    for (const Case& c : cases) {
        // The kind in the message points to the row that failed, since the table has no names.
        EXPECT_EQ(c.type->size, c.size) << int(c.type->kind);
        EXPECT_EQ(c.type->alignment, c.alignment) << int(c.type->kind);
    }
}

TEST_F(TypesTest, ArraySizesCountEveryLevel) {
    a_type* row = Typedef(Array(Int(), 4), "row");
    a_type* matrix = Array(row, 3);
    // Three rows of four ints of two bytes make 24 bytes. The element count looks through the
    // typedef and multiplies both levels: 3 * 4 = 12.
    EXPECT_EQ(matrix->size, 24u);
    EXPECT_EQ(num_array_elements(matrix), 12u);
    EXPECT_EQ(innermost_array_element_type(matrix), Int());
    // No count: incomplete; an explicit zero bound: complete and empty.
    a_type* unknown = Array(Int(), 0);
    EXPECT_TRUE(is_incomplete_type(unknown));
    a_type* zero = Array(Int(), 0, atf_explicit_zero_bound);
    EXPECT_FALSE(is_incomplete_type(zero));
    EXPECT_EQ(zero->size, 0u);
    // An array of an incomplete structure waits for the structure.
    a_type* incomplete = alloc_type(tk_struct);
    // Filled by hand because the helper Array drops the return value, which is checked here.
    a_type* waiting = alloc_type(tk_array);
    waiting->variant.array.element_type = incomplete;
    waiting->variant.array.number_of_elements = 3;
    // TRUE although no size could be computed: an element that is still incomplete is no error,
    // and the size stays 0 until a later call.
    EXPECT_TRUE(set_array_type_size(waiting, FALSE));
    EXPECT_EQ(waiting->size, 0u);
    EXPECT_TRUE(is_incomplete_type(waiting));
    // A sized type keeps its size.
    matrix->size = 7;
    set_type_size(matrix);
    EXPECT_EQ(matrix->size, 7u);
}

TEST_F(TypesTest, ArrayBeyondTheSizeRangeBecomesTheErrorType) {
    a_type* array = alloc_type(tk_array);
    array->variant.array.element_type = Int(ik_long);
    // UINT64_MAX / 4 + 1 is 2^62; times 4 bytes that is 2^64, one more than 64 bits can hold. One
    // element less still fits.
    array->variant.array.number_of_elements = UINT64_MAX / 4 + 1;
    EXPECT_FALSE(set_array_type_size(array, FALSE));
    // The array object itself is turned into the error type, so whoever already holds a pointer to
    // it sees the error too.
    EXPECT_EQ(array->kind, tk_error);
    std::string messages = Messages();
    EXPECT_NE(messages.find("Pz095"), std::string::npos) << messages;
    EXPECT_NE(messages.find("array is too large"), std::string::npos) << messages;
    // The largest count that still fits is accepted, without a message.
    EXPECT_EQ(Array(Int(ik_long), UINT64_MAX / 4)->size, (UINT64_MAX / 4) * 4);
    // Quiet: no message.
    a_type* quiet = alloc_type(tk_array);
    quiet->variant.array.element_type = Int(ik_long);
    quiet->variant.array.number_of_elements = UINT64_MAX;
    // The second argument turns off the message, not the check: the call still fails.
    EXPECT_FALSE(set_array_type_size(quiet, TRUE));
    EXPECT_EQ(Messages(), "");
}

TEST_F(TypesTest, ArraysInASmallMemoryAreClampedAtItsLimit) {
    RegisterMaxqMemories();
    // The attribute is put on the element, and the array takes its limit from there.
    a_type* element = make_qualified_type(Int(ik_char), data8_memory);
    struct Case {
        uint64_t count;
        uint64_t size;
        bool reported;
    } cases[] = {{255, 255, false}, {256, 255, true}, {1000, 255, true}};
    for (const Case& c : cases) {
        a_type* array = Array(element, c.count);
        // The count stays as given and the size is cut: 1000 one-byte elements are reported and
        // get a size of 255, while 255 elements fit and pass without a message.
        EXPECT_EQ(array->size, c.size) << c.count;
        // Set for arrays that fit as well, so it says that the check was made and not that it
        // failed.
        EXPECT_TRUE(array->variant.array.array_flags & atf_size_checked);
        std::string messages = Messages();
        EXPECT_EQ(messages.find("Pz095") != std::string::npos, c.reported) << messages;
    }
}

TEST_F(TypesTest, ClassesTooLargeForTheirMemoryAreReported) {
    RegisterMaxqMemories();
    struct Case {
        bool cplusplus;
        uint64_t size;
        const char* tag; // null: no message
    } cases[] = {
        {false, 255, nullptr},
        {false, 256, "Pz104"},
        {false, 300, "Pz104"},
        {true, 300, "Pz103"},
    };
    for (const Case& c : cases) {
        // The dialect is set before the type is qualified, because it selects the tag and the
        // wording: the same 300 bytes give Pz104 in C and Pz103 in C++.
        language_dialect = c.cplusplus ? ld_cplusplus : ld_c;
        a_type* s = Struct(c.size);
        // This call runs the check. The structure as such has no limit; it gets one with the
        // memory attribute.
        a_type* q = make_qualified_type(s, data8_memory);
        // Unlike an array, the structure is not cut or replaced: a type too large is reported, and
        // the qualified type still refers to it.
        EXPECT_EQ(q->variant.typeref.type, s);
        std::string messages = Messages();
        if (c.tag == nullptr) {
            EXPECT_EQ(messages, "") << c.size;
        } else {
            EXPECT_NE(messages.find(c.tag), std::string::npos) << messages;
            EXPECT_NE(
                messages.find(c.cplusplus ? "class is too large" : "struct or union is too large"),
                std::string::npos)
                << messages;
        }
    }
    // Without a memory attribute there is nothing to check.
    language_dialect = ld_c;
    make_qualified_type(Struct(70000, "Big"), tq_const);
    EXPECT_EQ(Messages(), "");
}

// ---------------------------------------------------------------------------
// Promotions

TEST_F(TypesTest, IntegralPromotionsFollowTheTargetSizes) {
    // An unsigned type narrower than int fits into int and becomes int; one of the same size
    // becomes unsigned int. So the 2-byte unsigned short gives unsigned int with a 2-byte int and
    // int with a 4-byte one. Plain char takes the same path, after its sign has been looked up.
    struct Case {
        const char* what;
        a_type* from;
        uint64_t int_size;
        bool char_signed;
        bool cplusplus;
        a_type* to; // null: the type itself
    } cases[] = {
        {"unsigned short, 2-byte int", Int(ik_unsigned_short), 2, false, false,
         Int(ik_unsigned_int)},
        {"unsigned short, 4-byte int", Int(ik_unsigned_short), 4, false, false, Int()},
        {"short", Int(ik_short), 2, false, false, Int()},
        {"unsigned char", Int(ik_unsigned_char), 2, false, false, Int()},
        {"unsigned char, 1-byte int", Int(ik_unsigned_char), 1, false, false, Int(ik_unsigned_int)},
        {"plain char, unsigned", Int(ik_char), 1, false, false, Int(ik_unsigned_int)},
        {"plain char, signed", Int(ik_char), 1, true, false, Int()},
        {"signed char", Int(ik_signed_char), 2, false, false, Int()},
        {"bool", get_bool_type(), 2, false, false, Int()},
        {"int", Int(), 2, false, false, nullptr},
        {"unsigned long", Int(ik_unsigned_long), 2, false, false, nullptr},
        {"float", get_float_type(fk_float), 2, false, false, nullptr},
    };
    for (const Case& c : cases) {
        // The types in the table were built before the loop, so the different results for the same
        // unsigned short show that the target globals are read when the promotion is asked for.
        targ_sizeof_int = c.int_size;
        int_kind_is_signed[ik_char] = c.char_signed ? 1 : 0;
        language_dialect = c.cplusplus ? ld_cplusplus : ld_c;
        a_type* expected = c.to != nullptr ? c.to : c.from;
        EXPECT_EQ(type_after_integral_promotion(c.from), expected) << c.what;
    }
}

TEST_F(TypesTest, EnumerationsPromoteInCPlusPlusOnly) {
    a_type* e = Enum();
    // In C the enumeration comes back as it is. In C++ it becomes int, also when its underlying
    // kind is unsigned char.
    EXPECT_EQ(type_after_integral_promotion(e), e);
    CPlusPlus();
    EXPECT_EQ(type_after_integral_promotion(e), Int());
    EXPECT_EQ(type_after_integral_promotion(Enum(ik_unsigned_char)), Int());
}

TEST_F(TypesTest, DefaultPromotionsWidenFloat) {
    // Float becomes double, in its real and its imaginary form. Other types get the integral
    // promotion, and a type that has none, such as the pointer below, comes back as the same
    // object.
    EXPECT_EQ(type_after_default_promotion(get_float_type(fk_float)), get_float_type(fk_double));
    EXPECT_EQ(type_after_default_promotion(get_imaginary_type(fk_float)),
              get_imaginary_type(fk_double));
    EXPECT_EQ(type_after_default_promotion(Int(ik_short)), Int());
    a_type* p = Ptr(Int());
    EXPECT_EQ(type_after_default_promotion(p), p);
}

// ---------------------------------------------------------------------------
// Identity, compatibility and composite types

TEST_F(TypesTest, IdentityAndCompatibility) {
    a_type* ci = Const(Int());
    a_type* ci_typedef = Typedef(ci, "CI");
    a_type* int_typedef = Typedef(Int(), "I");
    a_type* e = Enum();
    // Identity is the stricter of the two relations. The options go to the compatibility check
    // alone, so with qualifiers ignored int and const int become compatible but stay different
    // types.
    struct Case {
        const char* what;
        bool cplusplus;
        a_type* a;
        a_type* b;
        unsigned compatible_options;
        bool identical;
        bool compatible;
    } cases[] = {
        {"const int and a typedef of it", false, ci, ci_typedef, 0, true, true},
        {"int and a typedef of it", false, Int(), int_typedef, 0, true, true},
        {"int and const int", false, Int(), ci, 0, false, false},
        {"int and const int, qualifiers ignored", false, Int(), ci, tco_ignore_qualifiers, false,
         true},
        {"int and long", false, Int(), Int(ik_long), 0, false, false},
        {"int and unsigned int", false, Int(), Int(ik_unsigned_int), 0, false, false},
        {"C: enumeration and its integer type", false, e, Int(), 0, false, true},
        {"C++: enumeration and its integer type", true, e, Int(), 0, false, false},
        {"pointers to int", false, Ptr(Int()), Ptr(int_typedef), 0, true, true},
        {"pointers to int and to const int", false, Ptr(Int()), Ptr(ci), 0, false, false},
        {"struct and itself", false, Struct(4), nullptr, 0, true, true},
        {"two structs", false, Struct(4, "A"), Struct(4, "B"), 0, false, false},
        {"error type, error allowed", false, get_error_type(), Int(), tco_error_matches_all, false,
         true},
    };
    for (const Case& c : cases) {
        language_dialect = c.cplusplus ? ld_cplusplus : ld_c;
        // A null b stands for a itself. Writing Struct(4) twice in the row would give two
        // structures, which are different types even with equal names and sizes.
        a_type* b = c.b != nullptr ? c.b : c.a;
        EXPECT_EQ(bool(f_identical_types(c.a, b, 0)), c.identical) << c.what;
        // Identity is asked in both directions, since the answer must not depend on which side
        // comes first.
        EXPECT_EQ(bool(f_identical_types(b, c.a, 0)), c.identical) << c.what;
        EXPECT_EQ(bool(f_types_are_compatible(c.a, b, c.compatible_options)), c.compatible)
            << c.what;
    }
}

TEST_F(TypesTest, ArraysOfUnknownBound) {
    a_type* open = Array(Int(), 0);
    a_type* ten = Array(Int(), 10);
    a_type* five = Array(Int(), 5);
    // In C an array of unknown bound is compatible with one of any count, while two known counts
    // must agree.
    EXPECT_TRUE(f_types_are_compatible(open, ten, 0));
    EXPECT_FALSE(f_types_are_compatible(five, ten, 0));
    EXPECT_FALSE(f_identical_types(open, ten, 0));
    a_type* composite = composite_type(open, ten);
    // The operand that already holds all the information is returned as it is, so no new type
    // appears and the order of the operands does not matter.
    EXPECT_EQ(composite, ten);
    EXPECT_EQ(num_array_elements(composite), 10u);
    EXPECT_EQ(composite_type(ten, open), ten);
    CPlusPlus();
    // C++ drops the rule for unknown bounds; a caller who wants it there has to ask for it with
    // the option.
    EXPECT_FALSE(f_types_are_compatible(open, ten, 0));
    EXPECT_TRUE(f_types_are_compatible(open, ten, tco_unknown_bound_matches));
}

TEST_F(TypesTest, CompositesTakeTheBoundsOfBothSides) {
    a_type* open = Ptr(Array(Int(), 0));
    a_type* ten = Ptr(Array(Int(), 10));
    // The bound is merged through the pointer: the pointer to int[10] already says everything and
    // is returned.
    EXPECT_EQ(composite_type(open, ten), ten);
    // Three pointers to int[] and an unknown count of pointers to int[4]: a
    // new type, three pointers to int[4].
    a_type* a = Array(Ptr(Array(Int(), 0)), 3);
    a_type* b = Array(Ptr(Array(Int(), 4)), 0);
    EXPECT_TRUE(f_types_are_compatible(a, b, 0));
    a_type* composite = composite_type(a, b);
    ASSERT_NE(composite, a);
    ASSERT_NE(composite, b);
    EXPECT_EQ(num_array_elements(composite), 3u);
    // The count comes from a and the element type from b, so neither operand could be returned
    // unchanged.
    EXPECT_EQ(composite->variant.array.element_type, b->variant.array.element_type);
    // Three pointers of two bytes.
    EXPECT_EQ(composite->size, 6u);
    EXPECT_FALSE(is_incomplete_type(composite));
    // An array of incomplete arrays is refused outright.
    ExpectInternalError([&] { Array(Array(Int(), 0), 3); },
                        "set_array_type_size: bad element type");
}

TEST_F(TypesTest, RoutineTypesWithoutPrototypeMatchPromotedParameters) {
    // Neither parameters nor the prototype flag: the parameters are unknown, which is not the same
    // as none.
    a_type* unprototyped = Routine(Int(), {}, false);
    a_type* takes_char = Routine(Int(), {Int(ik_char)});
    a_type* takes_int = Routine(Int(), {Int()});
    a_type* takes_const_int = Routine(Int(), {Const(Int())});
    a_type* takes_two = Routine(Int(), {Int(), Int()});
    // Without a prototype a char argument is promoted and arrives as an int, so a routine that
    // declares a char parameter does not match. An int is not changed by the promotion and does
    // match.
    EXPECT_FALSE(f_types_are_compatible(unprototyped, takes_char, 0));
    EXPECT_TRUE(f_types_are_compatible(unprototyped, takes_int, 0));
    EXPECT_TRUE(f_types_are_compatible(takes_int, unprototyped, 0));
    // Top-level qualifiers of parameters do not count in C.
    EXPECT_TRUE(f_types_are_compatible(takes_int, takes_const_int, 0));
    EXPECT_FALSE(f_types_are_compatible(takes_int, takes_two, 0));
    // The composite takes the prototype.
    EXPECT_EQ(composite_type(unprototyped, takes_int), takes_int);
    EXPECT_EQ(composite_type(takes_int, unprototyped), takes_int);
}

TEST_F(TypesTest, LinkageIsNoPartOfARoutineTypesIdentity) {
    // The linkage is taken from the dialect in force when the type is made, so this one has to be
    // built before the switch to C++.
    a_type* c_routine = Routine(Int(), {Int()});
    CPlusPlus();
    a_type* cpp_routine = Routine(Int(), {Int()});
    EXPECT_NE(routine_linkage_kind(c_routine), routine_linkage_kind(cpp_routine));
    EXPECT_TRUE(f_identical_types(c_routine, cpp_routine, 0));
    EXPECT_TRUE(f_types_are_compatible(c_routine, cpp_routine, 0));
}

TEST_F(TypesTest, ExtendedTypeModeMakesAlignmentPartOfIdentity) {
    a_type* a = Struct(4, "A");
    a_type* aligned = Typedef(a, "A4");
    // The alignment belongs to the typedef and the flag marks it as written out; the structure
    // below keeps its alignment of 2.
    aligned->flags |= tf_explicit_alignment;
    aligned->alignment = 4;
    a_type* plain_array = Array(a, 2);
    a_type* aligned_array = Array(aligned, 2);
    // The array takes the 4 of the typedef, not the 2 of the structure behind it.
    EXPECT_EQ(aligned_array->alignment, 4);
    // Outside the extended mode the difference between 2 and 4 is ignored, because both elements
    // lead to the same structure.
    EXPECT_TRUE(f_identical_types(plain_array, aligned_array, 0));
    c_extended_type_mode = TRUE;
    EXPECT_FALSE(f_identical_types(plain_array, aligned_array, 0));
    EXPECT_FALSE(f_types_are_compatible(plain_array, aligned_array, 0));
    // An incomplete side tolerates the difference.
    EXPECT_TRUE(f_types_are_compatible(Array(a, 0), aligned_array, 0));
}

// ---------------------------------------------------------------------------
// Conversions

TEST_F(TypesTest, DroppingConstFromAPointee) {
    a_type* const_char_ptr = Ptr(Const(Int(ik_char)));
    a_type* char_ptr = Ptr(Int(ik_char));
    // C accepts the lost const for 513, 167 and 144, and hands the caller's code back as a
    // discretionary error; with 171 it refuses. C++ refuses too, except for a string literal,
    // which gets a warning and a code of 0.
    struct Case {
        const char* what;
        bool cplusplus;
        int diagnostic;
        bool literal;
        bool accepted;
        int expected_diagnostic;
        int severity;
    } cases[] = {
        {"C assignment", false, 513, false, true, 513, es_discretionary_error},
        {"C argument", false, 167, false, true, 167, es_discretionary_error},
        {"C initialization", false, 144, false, true, 144, es_discretionary_error},
        {"C other", false, 171, false, false, 0, 0},
        {"C++ assignment", true, 513, false, false, 0, 0},
        {"C++ string literal", true, 144, true, true, 0, es_warning},
    };
    for (const Case& c : cases) {
        language_dialect = c.cplusplus ? ld_cplusplus : ld_c;
        a_conversion_description info;
        a_boolean ok = standard_conversion_sequence(const_char_ptr, FALSE, c.literal, nullptr,
                                                    char_ptr, FALSE, FALSE, c.diagnostic, &info);
        EXPECT_EQ(bool(ok), c.accepted) << c.what;
        // A refused conversion has nothing to describe, so the fields of info are not looked at.
        if (!c.accepted)
            continue;
        EXPECT_EQ(info.diag_code, c.expected_diagnostic) << c.what;
        EXPECT_EQ(info.diag_severity, c.severity) << c.what;
        // The literal column serves twice, as input and as the expected mark: the string literal
        // is the one accepted row where the deprecated conversion is used.
        EXPECT_EQ(bool(info.is_deprecated_string_conversion), c.literal) << c.what;
    }
}

TEST_F(TypesTest, PointerConversions) {
    a_conversion_description info;
    // Adding a qualifier is a plain conversion.
    EXPECT_TRUE(standard_conversion_sequence(Ptr(Int()), FALSE, FALSE, nullptr, Ptr(Const(Int())),
                                             FALSE, FALSE, 513, &info));
    EXPECT_TRUE(info.adds_qualification);
    // The 513 passed in is a code to use if needed. Adding const needs no message, so it does not
    // show up in the result.
    EXPECT_EQ(info.diag_code, 0);
    // To void *: accepted for objects, refused for routines.
    EXPECT_TRUE(standard_conversion_sequence(Ptr(Int()), FALSE, FALSE, nullptr,
                                             Ptr(get_void_type()), FALSE, FALSE, 513, &info));
    EXPECT_TRUE(info.is_pointer_conversion);
    // A routine pointer becomes void * neither implicitly nor with a message: the standard
    // conversion refuses it, and the explicit cast takes it as a reinterpretation.
    a_type* routine_ptr = Ptr(Routine(Int(), {}));
    EXPECT_FALSE(standard_conversion_sequence(routine_ptr, FALSE, FALSE, nullptr,
                                              Ptr(get_void_type()), FALSE, FALSE, 513, &info));
    a_boolean reinterpret = FALSE;
    // -1 is not a result expected here, so reading 0 afterwards shows that the function wrote the
    // value.
    int message = -1;
    EXPECT_TRUE(explicit_cast_conversion_possible(
        routine_ptr, FALSE, FALSE, nullptr, Ptr(get_void_type()), 171, &reinterpret, &message));
    EXPECT_TRUE(reinterpret);
    EXPECT_EQ(message, 0);
    // A null pointer constant converts to any pointer.
    a_constant zero;
    // The type int does not tell that the value is zero; the function learns it from the constant
    // passed along.
    set_integer_constant(&zero, 0, 0, ik_int);
    EXPECT_TRUE(standard_conversion_sequence(Int(), TRUE, FALSE, &zero, Ptr(Int(ik_long)), FALSE,
                                             FALSE, 513, &info));
    EXPECT_TRUE(info.is_pointer_conversion);
    // int * to long * is refused; to short * (also two bytes) it needs the
    // caller's diagnostic.
    EXPECT_FALSE(standard_conversion_sequence(Ptr(Int()), FALSE, FALSE, nullptr, Ptr(Int(ik_long)),
                                              FALSE, FALSE, 513, &info));
    EXPECT_TRUE(standard_conversion_sequence(Ptr(Int()), FALSE, FALSE, nullptr, Ptr(Int(ik_short)),
                                             FALSE, FALSE, 513, &info));
    // Both pointees have two bytes, so the conversion is accepted but carries the caller's code;
    // the 4-byte long above was refused outright.
    EXPECT_EQ(info.diag_code, 513);
}

TEST_F(TypesTest, ArithmeticConversions) {
    a_conversion_description info;
    EXPECT_TRUE(
        standard_conversion_sequence(Int(), FALSE, FALSE, nullptr, Int(), FALSE, FALSE, 0, &info));
    // Equal types are accepted with nothing to convert, so success alone does not mean that a
    // conversion node is needed.
    EXPECT_FALSE(info.needs_conversion);
    EXPECT_TRUE(standard_conversion_sequence(Int(), FALSE, FALSE, nullptr, Int(ik_long), FALSE,
                                             FALSE, 0, &info));
    EXPECT_TRUE(info.needs_conversion);
    // C: an integer assigned to an enumeration.
    EXPECT_TRUE(
        standard_conversion_sequence(Int(), FALSE, FALSE, nullptr, Enum(), FALSE, FALSE, 0, &info));
    // The caller passed 0, so 188 is chosen by the function itself.
    EXPECT_EQ(info.diag_code, 188);
    // C++: an enumeration accepts nothing else.
    CPlusPlus();
    EXPECT_FALSE(
        standard_conversion_sequence(Int(), FALSE, FALSE, nullptr, Enum(), FALSE, FALSE, 0, &info));
    EXPECT_TRUE(standard_conversion_sequence(Int(ik_short), FALSE, FALSE, nullptr, Int(), FALSE,
                                             FALSE, 0, &info));
    // Short and int both have two bytes here, yet the step counts as a promotion: the kinds
    // decide, not the sizes.
    EXPECT_TRUE(info.is_promotion);
    // A pointer converts to bool.
    EXPECT_TRUE(standard_conversion_sequence(Ptr(Int()), FALSE, FALSE, nullptr, get_bool_type(),
                                             FALSE, FALSE, 0, &info));
    EXPECT_TRUE(info.is_boolean_conversion);
}

TEST_F(TypesTest, ReinterpretCastsBetweenPointersAndIntegers) {
    // A pointer has two bytes. Going to the 1-byte char loses part of it and gives 767, while int
    // and long can hold it. Coming from the 4-byte long the value may not fit, hence 1053; int and
    // char always do. A floating type is refused.
    struct Case {
        const char* what;
        a_type* from;
        a_type* to;
        bool possible;
        int message;
    } cases[] = {
        {"pointer to char", Ptr(Int()), Int(ik_char), true, 767},
        {"pointer to int", Ptr(Int()), Int(), true, 0},
        {"pointer to long", Ptr(Int()), Int(ik_long), true, 0},
        {"long to pointer", Int(ik_long), Ptr(Int()), true, 1053},
        {"int to pointer", Int(), Ptr(Int()), true, 0},
        {"char to pointer", Int(ik_char), Ptr(Int()), true, 0},
        {"float to pointer", get_float_type(fk_float), Ptr(Int()), false, 0},
    };
    for (const Case& c : cases) {
        int message = -1;
        EXPECT_EQ(bool(reinterpret_cast_conversion_possible(c.from, c.to, &message)), c.possible)
            << c.what;
        // The message is compared for possible casts alone, since for a refused one the return
        // value is the whole answer.
        if (c.possible) {
            EXPECT_EQ(message, c.message) << c.what;
        }
    }
    // C++ refuses a pointer to a smaller integer.
    CPlusPlus();
    int message = 0;
    EXPECT_FALSE(reinterpret_cast_conversion_possible(Ptr(Int()), Int(ik_char), &message));
    // A constant that fits the pointer withdraws 1053.
    language_dialect = ld_c;
    a_constant small;
    // 0x1234 fits into the 16 bits of a pointer, so the message for long is dropped. 0x12345 below
    // needs 17 bits and keeps it.
    set_integer_constant(&small, 0x1234, 0, ik_long);
    a_boolean reinterpret = FALSE;
    EXPECT_TRUE(explicit_cast_conversion_possible(Int(ik_long), TRUE, FALSE, &small, Ptr(Int()),
                                                  171, &reinterpret, &message));
    EXPECT_EQ(message, 0);
    a_constant large;
    set_integer_constant(&large, 0x12345, 0, ik_long);
    EXPECT_TRUE(explicit_cast_conversion_possible(Int(ik_long), TRUE, FALSE, &large, Ptr(Int()),
                                                  171, &reinterpret, &message));
    EXPECT_EQ(message, 1053);
}

TEST_F(TypesTest, SimilarPointerTypesNeedConstAtOuterLevels) {
    // The function takes what the pointers point to, one level less than the types in question:
    // for char ** it is given char *.
    a_boolean added = FALSE;
    // char ** to const char ** adds const below a non-const level: refused.
    EXPECT_FALSE(similar_pointer_types(Ptr(Int(ik_char)), Ptr(Const(Int(ik_char))), &added, FALSE));
    // char ** to const char * const *: accepted.
    EXPECT_TRUE(
        similar_pointer_types(Ptr(Int(ik_char)), Const(Ptr(Const(Int(ik_char)))), &added, FALSE));
    // Tells the caller that a qualifier was added on the way, which the return value does not
    // show.
    EXPECT_TRUE(added);
    // The order of the arguments decides: the answer is true where the second type points to const
    // and the first does not.
    EXPECT_TRUE(casts_away_constness(Ptr(Int()), Ptr(Const(Int()))));
    EXPECT_FALSE(casts_away_constness(Ptr(Const(Int())), Ptr(Int())));
}

// ---------------------------------------------------------------------------
// Queries and walks

TEST_F(TypesTest, TypedefSkippingStopsAtQualifiedLevels) {
    a_type* t1 = Typedef(Int(), "T1");
    a_type* t2 = Typedef(t1, "T2");
    a_type* t3 = Typedef(t2, "T3");
    EXPECT_EQ(f_skip_typerefs(t3), Int());
    EXPECT_EQ(skip_typedefs(t3), Int());
    a_type* c = Typedef(t1, "C", tq_const);
    a_type* t4 = Typedef(c, "T4");
    // The walk ends at C, because going further would lose its const. f_skip_typerefs below goes
    // on to int, so a caller of that one has to collect the qualifiers separately.
    EXPECT_EQ(skip_typedefs(t4), c);
    EXPECT_EQ(f_skip_typerefs(t4), Int());
    // The array has no qualifiers of its own. FALSE looks into its element and finds the const of
    // C; TRUE leaves the element out.
    EXPECT_TRUE(qualifiers_include_any(accumulated_type_qualifiers(Array(c, 2), FALSE), tq_const));
    EXPECT_FALSE(qualifiers_include_any(accumulated_type_qualifiers(Array(c, 2), TRUE), tq_const));
}

TEST_F(TypesTest, Predicates) {
    a_type* e = Enum();
    EXPECT_TRUE(is_integral_type(e));
    EXPECT_TRUE(is_integer_type(e));
    a_type* r = make_reference_type(Int());
    EXPECT_TRUE(is_pointer_or_reference_type(r));
    EXPECT_FALSE(is_pointer_type(r));
    EXPECT_FALSE(is_object_type(r));
    EXPECT_TRUE(is_character_array_type(get_string_literal_type(3, 0)));
    EXPECT_TRUE(is_character_array_type(get_wide_string_literal_type(3, 0)));
    EXPECT_TRUE(is_pointer_to_void_or_object(Ptr(get_void_type())));
    EXPECT_TRUE(is_non_integer_type(get_float_type(fk_float)));
    // The error type is no integer either, but answers FALSE, so a check built on this query does
    // not object to it again.
    EXPECT_FALSE(is_non_integer_type(get_error_type()));
    CPlusPlus();
    // The same enumeration is integral in C and not in C++, while is_integer_type accepts it in
    // both. Code for both dialects has to choose between the two queries.
    EXPECT_FALSE(is_integral_type(e));
    EXPECT_TRUE(is_integer_type(e));
    // In C every base-class query answers null.
    language_dialect = ld_c;
    EXPECT_EQ(f_find_base_class(nullptr, nullptr, TRUE), nullptr);
}

TEST_F(TypesTest, WalksFindComponents) {
    // An error type in a parameter of a routine pointed to.
    a_type* routine = Routine(Int(), {Int(), get_error_type()});
    // The walk goes from the pointer to the routine and on into its parameter list, where the
    // error type is the second entry.
    EXPECT_TRUE(type_contains_error_type(Ptr(routine)));
    EXPECT_FALSE(type_contains_error_type(Ptr(Routine(Int(), {Int()}))));
    // A named typedef of a local structure hides it only when asked.
    a_type* local = Struct(4, "L");
    local->source_corresp.flags1 |= scf1_local;
    a_type* pointer = Ptr(Typedef(local, "LT"));
    // TRUE from the callback ends the walk and becomes its result; FALSE lets it go on to the
    // components.
    auto is_local = [](a_type* t, a_boolean*) -> a_boolean {
        return (t->source_corresp.flags1 & scf1_local) != 0;
    };
    // With ttt_stop_at_typedefs the walk ends at the name LT and does not get to the structure
    // behind it. Without that flag, in the next call, it does.
    EXPECT_FALSE(traverse_type_tree(pointer, is_local, ttt_skip_typerefs | ttt_stop_at_typedefs));
    EXPECT_TRUE(traverse_type_tree(pointer, is_local, ttt_skip_typerefs));
    // This query looks through typedefs, so naming a local structure does not hide it.
    EXPECT_TRUE(type_contains_local_type(pointer));
    // An unnamed structure is reported, but does not stop the walk.
    a_type* unnamed = Struct(4, nullptr);
    unnamed->source_corresp.name = nullptr;
    a_boolean is_unnamed = FALSE;
    a_boolean is_local_type = FALSE;
    // FALSE is the result although an unnamed structure was found: that finding is passed on
    // through is_unnamed alone, so a caller has to look at both flags.
    EXPECT_FALSE(type_has_unnamed_or_local_type(Ptr(unnamed), &is_unnamed, &is_local_type));
    EXPECT_TRUE(is_unnamed);
    EXPECT_FALSE(is_local_type);
    a_boolean is_reference = FALSE;
    // The array lies below two pointers, and the walk goes through both. The flag stays FALSE
    // because no reference is involved.
    EXPECT_TRUE(type_has_pointer_to_unbounded_array(Ptr(Ptr(Array(Int(), 0))), &is_reference));
    EXPECT_FALSE(is_reference);
}

TEST_F(TypesTest, ModifyingWalkRebuildsOnlyWhatChanges) {
    a_type* routine = Routine(Int(), {Int(), Ptr(Int())});
    // The callback either sets *out and returns TRUE, which puts the new type in place of the old
    // one, or returns FALSE and leaves the type to the walk.
    auto long_for_int = [](a_type* t, void*, a_type** out) -> a_boolean {
        if (t != get_integer_type(ik_int))
            return FALSE;
        *out = get_integer_type(ik_long);
        return TRUE;
    };
    auto nothing = [](a_type*, void*, a_type**) -> a_boolean { return FALSE; };
    // When nothing is replaced, the same object comes back and not an equal copy, so a caller can
    // detect a change by comparing pointers.
    EXPECT_EQ(traverse_and_modify_type_tree(routine, nothing, nullptr), routine);
    a_type* changed = traverse_and_modify_type_tree(routine, long_for_int, nullptr);
    ASSERT_NE(changed, routine);
    EXPECT_EQ(changed->variant.routine.return_type, Int(ik_long));
    a_param_type* p = changed->variant.routine.extra_info->param_type_list;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, Int(ik_long));
    EXPECT_EQ(p->next->type, Ptr(Int()));
    // The original keeps its parameters.
    EXPECT_EQ(routine->variant.routine.extra_info->param_type_list->type, Int());
    a_type* pointer = Ptr(Int());
    // The rebuilt pointer is the shared pointer to long and not a private copy, so comparing by
    // pointer still works after the walk.
    EXPECT_EQ(traverse_and_modify_type_tree(pointer, long_for_int, nullptr), Ptr(Int(ik_long)));
}

// ---------------------------------------------------------------------------
// Expression construction

TEST_F(TypesTest, AddressConstantsBecomeAddressNodes) {
    a_variable* v = Variable(0, "v");
    v->type = Int();
    a_constant c;
    set_variable_address_constant(v, &c, FALSE);
    // The constant has the type of the address, a pointer to the variable's type.
    EXPECT_EQ(c.type, Ptr(Int()));
    an_expr_node* node = make_constant_node(&c);
    // With offset 0 the constant is exactly the address of v and becomes a node that names the
    // variable. With offset 4, set next, it points elsewhere and has to stay a constant.
    EXPECT_EQ(node->kind, enk_variable_address);
    EXPECT_EQ(node->variant.variable, v);
    c.variant.address.offset = 4;
    node = make_constant_node(&c);
    EXPECT_EQ(node->kind, enk_constant);
    a_variable* target = nullptr;
    // The query for the target follows the same rule: a nonzero offset means no answer, and the
    // offset is set back to 0 before the second question.
    EXPECT_FALSE(address_constant_target_variable(&c, &target));
    c.variant.address.offset = 0;
    EXPECT_TRUE(address_constant_target_variable(&c, &target));
    EXPECT_EQ(target, v);
    // Dereferenced, the address is the variable again.
    an_expr_node* lvalue = dereference_address_node(make_address_of_variable_node(v));
    EXPECT_EQ(lvalue->kind, enk_variable);
    EXPECT_EQ(lvalue->type, Int());
}

TEST_F(TypesTest, ConversionNodesOnlyWhereTheTypeDiffers) {
    an_expr_node* node = make_integer_constant_node(5, ik_int);
    EXPECT_EQ(node->variant.constant->variant.integer_value, 5u);
    // A typedef of int is the same type as int, so the node itself comes back and no cast is put
    // on top.
    EXPECT_EQ(convert_node_to_type(node, Typedef(Int(), "I")), node);
    an_expr_node* cast = convert_node_to_type(node, Int(ik_long));
    EXPECT_EQ(cast->kind, enk_operation);
    EXPECT_EQ(cast->variant.operation.op, eok_cast);
    // The flag marks the cast as made by the conversion and not written in the source.
    EXPECT_TRUE(cast->variant.operation.operation_flags & eof_implicit);
    EXPECT_EQ(cast->variant.operation.operands, node);
    a_constant value;
    make_int_constant_of_value(-70000, &value);
    EXPECT_EQ(value.type, Int());
    // The value is cut to the 16 bits of int and its sign is extended: -70000 & 0xFFFF is 61072,
    // which read as a signed 16-bit number is -4464.
    EXPECT_EQ(int64_t(value.variant.integer_value), int64_t(int16_t(-70000 & 0xFFFF)));
}

TEST_F(TypesTest, ValueUseMarksFollowVoidOperations) {
    a_variable* v = Variable(0, "v");
    v->type = Int();
    an_expr_node* first = make_variable_node(v);
    an_expr_node* second = make_cast_node(make_variable_node(v), get_void_type());
    an_expr_node* comma = make_comma_node(first, second);
    // The comma's first operand is marked when the node is made.
    EXPECT_TRUE(first->flags & enf_value_used);
    // The mark that came from building the comma is removed, so the checks below show just what
    // mark_node_value_used does.
    first->flags &= uint8_t(~enf_value_used);
    comma->type = get_void_type();
    // On a void comma the mark goes on to the second operand, which gives the value, and not to
    // the first.
    mark_node_value_used(comma);
    EXPECT_TRUE(comma->flags & enf_value_used);
    EXPECT_TRUE(second->flags & enf_value_used);
    EXPECT_FALSE(first->flags & enf_value_used);
}

TEST_F(TypesTest, BooleanAndModifyingOperators) {
    // Each row sets at most one of the two answers: the first eight operators yield a boolean, the
    // next eight modify an operand and the last four do neither.
    struct Case {
        an_expr_operator_kind op;
        a_boolean boolean;
        a_boolean modifies;
    } cases[] = {
        {4, TRUE, FALSE},   {12, TRUE, FALSE}, {32, TRUE, FALSE},   {37, TRUE, FALSE},
        {78, TRUE, FALSE},  {86, TRUE, FALSE}, {125, TRUE, FALSE},  {126, TRUE, FALSE},
        {14, FALSE, TRUE},  {16, FALSE, TRUE}, {25, FALSE, TRUE},   {40, FALSE, TRUE},
        {53, FALSE, TRUE},  {87, FALSE, TRUE}, {90, FALSE, TRUE},   {105, FALSE, TRUE},
        {28, FALSE, FALSE}, {0, FALSE, FALSE}, {121, FALSE, FALSE}, {127, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        // The expectations print TRUE or FALSE alone, so the operator number in the trace is what
        // identifies the row.
        SCOPED_TRACE(int(c.op));
        EXPECT_EQ(operator_yields_boolean(c.op), c.boolean);
        EXPECT_EQ(operator_modifies_operand(c.op), c.modifies);
    }
}

TEST_F(TypesTest, VolatileReadsHaveSideEffects) {
    a_variable* plain = Variable(0, "plain");
    plain->type = Int();
    a_variable* vol = Variable(0, "vol");
    vol->type = make_qualified_type(Int(), tq_volatile);
    a_boolean flag = FALSE;
    EXPECT_FALSE(expr_has_side_effects(make_variable_node(plain), &flag));
    an_expr_node* read = make_variable_node(vol);
    EXPECT_TRUE(expr_has_side_effects(read, &flag));
    // Through a pointer to volatile.
    an_expr_node* indirect = dereference_address_node(make_address_of_variable_node(vol));
    EXPECT_TRUE(expr_has_side_effects(indirect, &flag));
    // An assignment is an effect.
    a_statement* assignment =
        make_assignment_statement(make_variable_node(plain), make_integer_constant_node(1, ik_int));
    // 40 is one of the operators that the table of the test above lists as modifying an operand,
    // which is why the statement has an effect although its variable is not volatile.
    EXPECT_EQ(assignment->expr->variant.operation.op, 40);
    EXPECT_TRUE(expr_has_side_effects(assignment->expr, &flag));
    EXPECT_TRUE(expr_is_simple_operand(make_integer_constant_node(1, ik_int), TRUE));
    // TRUE narrows the question: a constant still counts as simple, a variable no longer does, not
    // even one that is not volatile.
    EXPECT_FALSE(expr_is_simple_operand(make_variable_node(plain), TRUE));
    EXPECT_TRUE(expr_is_simple_operand(make_variable_node(plain), FALSE));
}

} // namespace
