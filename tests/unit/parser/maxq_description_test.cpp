// The MAXQ description of the front end: the check of the description, the
// target settings installed, the extended keywords, the predefined macros
// and the dialects, and the recording operations of the description.

#include "backend/TBeTargetControl.h"
#include "optimizer/SsFloatType.h"
#include "optimizer/SsIntegralType.h"
#include "optimizer/SsPointerType.h"
#include "parser/maxq_description_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

// Checks the MAXQ front-end description at three stages: while it is recorded, when Initialize
// checks it, and after it is installed in the front end's global state. Tests that need no change
// to the description use Install; the others call Describe, alter the settings object and then run
// the remaining steps themselves, since recording has to come before Initialize. Results are read
// from the settings object, from globals such as targ_sizeof_int, from the keyword tables, or from
// the messages gathered by Reported and Tags. Value looks one macro up in the list that Macros
// returns.
std::string Value(const std::vector<std::string>& macros, const std::string& name) {
    // The parentheses keep this marker apart from a macro with an empty value, such as
    // __INT8_C_SUFFIX__, for which an empty string is returned.
    std::string found = "(undefined)";
    for (const std::string& m : macros) {
        // The equals sign is part of the comparison, so a longer name with the same beginning does
        // not match, nor does a function-like macro, whose name is followed by its parameter
        // count. For __CORE__=20 the first 9 characters are compared and the value starts at index
        // 9. When a name occurs twice, as __CHAR_SIZE__ does, the last entry wins.
        if (m.compare(0, name.size() + 1, name + "=") == 0)
            found = m.substr(name.size() + 1);
    }
    return found;
}

TEST_F(MaxqDescriptionTest, EveryConfigurationIsComplete) {
    for (const char* options : {"", "--core=maxq68", "--code_model=s",
                                "--data_model=s --place_const_in_code", "--accumulators=8",
                                "--accumulators=32"}) {
        // The option texts are the keys under which the configurations were set up before the
        // tests ran; a text that is not among them makes Config throw. The reference holds until
        // the next Describe, which replaces the settings object.
        PaSetupAll& s = Describe(options);
        // Initialize ends at the first internal error with an exception, which Reported turns into
        // text, so an empty text means that the check ran to its end.
        EXPECT_EQ(Reported([&] { s.Initialize(); }), "") << options;
        // The flag is expected after Initialize alone; InstallTargetDescription has not run here.
        EXPECT_TRUE(s.Impl().installed);
    }
}

TEST_F(MaxqDescriptionTest, PredefinedMacros) {
    Install();
    // The texts have the form Macros gives them: a number in parentheses marks a function-like
    // macro with that many parameters, so (0) still differs from a macro without parentheses. Raw
    // strings keep the quotes of values such as "hh" readable. The blank in front of the
    // __TOPM_DATA_MEMORY_LIST1__ value belongs to the value.
    const std::vector<std::string> expected = {
        R"(__CHAR_SIZE__=1)",
        R"(__CHAR_ALIGN__=1)",
        R"(__CHAR_BITS__=8)",
        R"(__CHAR_MAX__=0xff)",
        R"(__CHAR_MIN__=0)",
        R"(__CHAR_SIZE__=1)",
        R"(__UNSIGNED_CHAR_MAX__=0xff)",
        R"(__SIGNED_CHAR_MAX__=127)",
        R"(__SIGNED_CHAR_MIN__=(-__SIGNED_CHAR_MAX__-1))",
        R"(__CHAR_ALIGN__=1)",
        R"(__INT_SIZE__=2)",
        R"(__UNSIGNED_INT_MAX__=0xffffU)",
        R"(__SIGNED_INT_MAX__=32767)",
        R"(__SIGNED_INT_MIN__=(-__SIGNED_INT_MAX__-1))",
        R"(__INT_ALIGN__=2)",
        R"(__SHORT_SIZE__=2)",
        R"(__UNSIGNED_SHORT_MAX__=0xffff)",
        R"(__SIGNED_SHORT_MAX__=32767)",
        R"(__SIGNED_SHORT_MIN__=(-__SIGNED_SHORT_MAX__-1))",
        R"(__SHORT_ALIGN__=2)",
        R"(__LONG_SIZE__=4)",
        R"(__UNSIGNED_LONG_MAX__=0xffffffffUL)",
        R"(__SIGNED_LONG_MAX__=2147483647L)",
        R"(__SIGNED_LONG_MIN__=(-__SIGNED_LONG_MAX__-1))",
        R"(__LONG_ALIGN__=2)",
        R"(__INT8_T_TYPE__=signed char)",
        R"(__INT8_T_MAX__=127)",
        R"(__INT8_T_MIN__=(-__INT8_T_MAX__-1))",
        R"(__UINT8_T_TYPE__=unsigned char)",
        R"(__UINT8_T_MAX__=0xff)",
        R"(__INT8_SIZE_PREFIX__="hh")",
        R"(__INT16_T_TYPE__=signed int)",
        R"(__INT16_T_MAX__=32767)",
        R"(__INT16_T_MIN__=(-__INT16_T_MAX__-1))",
        R"(__UINT16_T_TYPE__=unsigned int)",
        R"(__UINT16_T_MAX__=0xffffU)",
        R"(__INT16_SIZE_PREFIX__="")",
        R"(__INT32_T_TYPE__=signed long int)",
        R"(__INT32_T_MAX__=2147483647L)",
        R"(__INT32_T_MIN__=(-__INT32_T_MAX__-1))",
        R"(__UINT32_T_TYPE__=unsigned long int)",
        R"(__UINT32_T_MAX__=0xffffffffUL)",
        R"(__INT32_SIZE_PREFIX__="l")",
        R"(__INT_LEAST8_T_TYPE__=signed char)",
        R"(__INT_LEAST8_T_MAX__=127)",
        R"(__INT_LEAST8_T_MIN__=(-__INT_LEAST8_T_MAX__-1))",
        R"(__UINT_LEAST8_T_TYPE__=unsigned char)",
        R"(__UINT_LEAST8_T_MAX__=0xff)",
        R"(__INT8_C_SUFFIX__=)",
        R"(__UINT8_C_SUFFIX__=)",
        R"(__INT_LEAST8_SIZE_PREFIX__="hh")",
        R"(__INT_LEAST16_T_TYPE__=signed int)",
        R"(__INT_LEAST16_T_MAX__=32767)",
        R"(__INT_LEAST16_T_MIN__=(-__INT_LEAST16_T_MAX__-1))",
        R"(__UINT_LEAST16_T_TYPE__=unsigned int)",
        R"(__UINT_LEAST16_T_MAX__=0xffffU)",
        R"(__INT16_C_SUFFIX__=)",
        R"(__UINT16_C_SUFFIX__=U)",
        R"(__INT_LEAST16_SIZE_PREFIX__="")",
        R"(__INT_LEAST32_T_TYPE__=signed long int)",
        R"(__INT_LEAST32_T_MAX__=2147483647L)",
        R"(__INT_LEAST32_T_MIN__=(-__INT_LEAST32_T_MAX__-1))",
        R"(__UINT_LEAST32_T_TYPE__=unsigned long int)",
        R"(__UINT_LEAST32_T_MAX__=0xffffffffUL)",
        R"(__INT32_C_SUFFIX__=L)",
        R"(__UINT32_C_SUFFIX__=UL)",
        R"(__INT_LEAST32_SIZE_PREFIX__="l")",
        R"(__INT_FAST8_T_TYPE__=signed char)",
        R"(__INT_FAST8_T_MAX__=127)",
        R"(__INT_FAST8_T_MIN__=(-__INT_FAST8_T_MAX__-1))",
        R"(__UINT_FAST8_T_TYPE__=unsigned char)",
        R"(__UINT_FAST8_T_MAX__=0xff)",
        R"(__INT_FAST8_SIZE_PREFIX__="hh")",
        R"(__INT_FAST16_T_TYPE__=signed int)",
        R"(__INT_FAST16_T_MAX__=32767)",
        R"(__INT_FAST16_T_MIN__=(-__INT_FAST16_T_MAX__-1))",
        R"(__UINT_FAST16_T_TYPE__=unsigned int)",
        R"(__UINT_FAST16_T_MAX__=0xffffU)",
        R"(__INT_FAST16_SIZE_PREFIX__="")",
        R"(__INT_FAST32_T_TYPE__=signed long int)",
        R"(__INT_FAST32_T_MAX__=2147483647L)",
        R"(__INT_FAST32_T_MIN__=(-__INT_FAST32_T_MAX__-1))",
        R"(__UINT_FAST32_T_TYPE__=unsigned long int)",
        R"(__UINT_FAST32_T_MAX__=0xffffffffUL)",
        R"(__INT_FAST32_SIZE_PREFIX__="l")",
        R"(__INTMAX_T_TYPE__=signed long int)",
        R"(__INTMAX_T_MAX__=2147483647L)",
        R"(__INTMAX_T_MIN__=(-__INTMAX_T_MAX__-1))",
        R"(__UINTMAX_T_TYPE__=unsigned long int)",
        R"(__UINTMAX_T_MAX__=0xffffffffUL)",
        R"(__INTMAX_C_SUFFIX__=L)",
        R"(__UINTMAX_C_SUFFIX__=UL)",
        R"(__INTMAX_SIZE_PREFIX__="l")",
        R"(__FLOAT_SIZE__=4)",
        R"(__FLOAT_ALIGN__=2)",
        R"(__DOUBLE_SIZE__=4)",
        R"(__DOUBLE_ALIGN__=2)",
        R"(__LONG_DOUBLE_SIZE__=4)",
        R"(__LONG_DOUBLE_ALIGN__=2)",
        R"(__NAN_HAS_HIGH_MANTISSA_BIT_SET__=0)",
        R"(__SUBNORMAL_FLOATING_POINTS__=1)",
        R"(__SIZE_T_MAX__=0xffffU)",
        R"(__PTRDIFF_T_MAX__=32767)",
        R"(__PTRDIFF_T_MIN__=(-__PTRDIFF_T_MAX__-1))",
        R"(__INTPTR_T_MAX__=32767)",
        R"(__INTPTR_T_MIN__=(-__INTPTR_T_MAX__-1))",
        R"(__UINTPTR_T_MAX__=0xffffU)",
        R"(__INTPTR_SIZE_PREFIX__="")",
        R"(__JMP_BUF_ELEMENT_TYPE__=unsigned char)",
        R"(__JMP_BUF_NUM_ELEMENTS__=22)",
        R"(__TID__=0xc220)",
        R"(__VER__=230)",
        R"(__SUBVERSION__=65)",
        R"(__BUILD_NUMBER__=0)",
        R"(__VYR_SYSTEMS_YEM__=6)",
        R"(__VA_STACK_DECREASING__=1)",
        R"(__VA_STACK_ALIGN__=2)",
        R"(__VA_STACK_ALIGN_EXTRA_BEFORE__=0)",
        R"(__LITTLE_ENDIAN__=1)",
        R"(__BOOL_TYPE__=unsigned char)",
        R"(__WCHAR_T_TYPE__=unsigned short int)",
        R"(__WCHAR_T_SIZE__=2)",
        R"(__WCHAR_T_MAX__=0xffff)",
        R"(__DEF_PTR_MEM__=__data16)",
        R"(__CODE_MEMORY_LIST1__(0)=__CODE_MEM_HELPER1__(__near_func, 0) __CODE_MEM_HELPER1__(__far_func, 1) __CODE_MEM_HELPER1__(?gptr_func, 2))",
        R"(__CODE_MEMORY_LIST2__(1)=__CODE_MEM_HELPER2__(__near_func, 0, _P1) __CODE_MEM_HELPER2__(__far_func, 1, _P1) __CODE_MEM_HELPER2__(?gptr_func, 2, _P1))",
        R"(__CODE_MEMORY_LIST3__(2)=__CODE_MEM_HELPER3__(__near_func, 0, _P1, _P2) __CODE_MEM_HELPER3__(__far_func, 1, _P1, _P2) __CODE_MEM_HELPER3__(?gptr_func, 2, _P1, _P2))",
        R"(__DATA_MEMORY_LIST1__(0)=__DATA_MEM_HELPER1__(__data16, 0) __DATA_MEM_HELPER1__(__data8, 1) __DATA_MEM_HELPER1__(__io, 2))",
        R"(__DATA_MEMORY_LIST2__(1)=__DATA_MEM_HELPER2__(__data16, 0, _P1) __DATA_MEM_HELPER2__(__data8, 1, _P1) __DATA_MEM_HELPER2__(__io, 2, _P1))",
        R"(__DATA_MEMORY_LIST3__(2)=__DATA_MEM_HELPER3__(__data16, 0, _P1, _P2) __DATA_MEM_HELPER3__(__data8, 1, _P1, _P2) __DATA_MEM_HELPER3__(__io, 2, _P1, _P2))",
        R"(__DATA_MEM0__=__data16)",
        R"(__DATA_MEM0_POINTER_OK__=1)",
        R"(__DATA_MEM0_UNIQUE_POINTER__=1)",
        R"(__DATA_MEM0_VAR_OK__=1)",
        R"(__DATA_MEM0_INDEX_TYPE__=signed int)",
        R"(__DATA_MEM0_SIZE_TYPE__=unsigned int)",
        R"(__DATA_MEM0_INTPTR_TYPE__=int)",
        R"(__DATA_MEM0_UINTPTR_TYPE__=unsigned int)",
        R"(__DATA_MEM0_INTPTR_SIZE_PREFIX__="")",
        R"(__DATA_MEM0_MAX_SIZE__=0xffff)",
        R"(__DATA_MEM0_HEAP_SEGMENT__="HEAP")",
        R"(__DATA_MEM0_PAGE_SIZE__=0)",
        R"(__DATA_MEM0_HEAP__=0)",
        R"(__DATA_MEM1__=__data8)",
        R"(__DATA_MEM1_POINTER_OK__=1)",
        R"(__DATA_MEM1_UNIQUE_POINTER__=1)",
        R"(__DATA_MEM1_VAR_OK__=1)",
        R"(__DATA_MEM1_INDEX_TYPE__=signed char)",
        R"(__DATA_MEM1_SIZE_TYPE__=unsigned char)",
        R"(__DATA_MEM1_INTPTR_TYPE__=signed char)",
        R"(__DATA_MEM1_UINTPTR_TYPE__=unsigned char)",
        R"(__DATA_MEM1_INTPTR_SIZE_PREFIX__="hh")",
        R"(__DATA_MEM1_MAX_SIZE__=0xff)",
        R"(__DATA_MEM2__=__io)",
        R"(__DATA_MEM2_POINTER_OK__=0)",
        R"(__DATA_MEM2_UNIQUE_POINTER__=0)",
        R"(__DATA_MEM2_VAR_OK__=1)",
        R"(__CODE_MEM0__=__near_func)",
        R"(__CODE_MEM0_POINTER_OK__=1)",
        R"(__CODE_MEM0_UNIQUE_POINTER__=1)",
        R"(__CODE_MEM0_VAR_OK__=1)",
        R"(__CODE_MEM1__=__far_func)",
        R"(__CODE_MEM1_POINTER_OK__=1)",
        R"(__CODE_MEM1_UNIQUE_POINTER__=1)",
        R"(__CODE_MEM1_VAR_OK__=1)",
        R"(__CODE_MEM2__=?gptr_func)",
        R"(__CODE_MEM2_POINTER_OK__=1)",
        R"(__CODE_MEM2_UNIQUE_POINTER__=0)",
        R"(__CODE_MEM2_VAR_OK__=1)",
        R"(__CODE_PTR_MEMORY_LIST1__(0)=__CODE_PTR_MEM_HELPER1__(__near_func, 0) __CODE_PTR_MEM_HELPER1__(__far_func, 1))",
        R"(__CODE_PTR_MEMORY_LIST2__(1)=__CODE_PTR_MEM_HELPER2__(__near_func, 0, _P1) __CODE_PTR_MEM_HELPER2__(__far_func, 1, _P1))",
        R"(__CODE_PTR_MEMORY_LIST3__(2)=__CODE_PTR_MEM_HELPER3__(__near_func, 0, _P1, _P2) __CODE_PTR_MEM_HELPER3__(__far_func, 1, _P1, _P2))",
        R"(__DATA_PTR_MEMORY_LIST1__(0)=__DATA_PTR_MEM_HELPER1__(__data16, 0) __DATA_PTR_MEM_HELPER1__(__data8, 1))",
        R"(__DATA_PTR_MEMORY_LIST2__(1)=__DATA_PTR_MEM_HELPER2__(__data16, 0, _P1) __DATA_PTR_MEM_HELPER2__(__data8, 1, _P1))",
        R"(__DATA_PTR_MEMORY_LIST3__(2)=__DATA_PTR_MEM_HELPER3__(__data16, 0, _P1, _P2) __DATA_PTR_MEM_HELPER3__(__data8, 1, _P1, _P2))",
        R"(__VAR_MEMORY_LIST1__(0)=__VAR_MEM_HELPER1__(__data16, 0) __VAR_MEM_HELPER1__(__data8, 1))",
        R"(__VAR_MEMORY_LIST2__(1)=__VAR_MEM_HELPER2__(__data16, 0, _P1) __VAR_MEM_HELPER2__(__data8, 1, _P1))",
        R"(__VAR_MEMORY_LIST3__(2)=__VAR_MEM_HELPER3__(__data16, 0, _P1, _P2) __VAR_MEM_HELPER3__(__data8, 1, _P1, _P2))",
        R"(__HEAP_MEM0__=0)",
        R"(__HEAP_MEMORY_LIST1__(0)=__HEAP_MEM_HELPER1__(__data16, 0))",
        R"(__HEAP_MEMORY_LIST2__(1)=__HEAP_MEM_HELPER2__(__data16, 0, _P1))",
        R"(__HEAP_MEMORY_LIST3__(2)=__HEAP_MEM_HELPER3__(__data16, 0, _P1, _P2))",
        R"(__TOPM_DATA_MEMORY_LIST1__(0)= __TOPM_DATA_MEM_HELPER1__(__io, 2))",
        R"(__TOPM_DATA_MEMORY_LIST2__(1)= __TOPM_DATA_MEM_HELPER2__(__io, 2, _P1))",
        R"(__TOPM_DATA_MEMORY_LIST3__(2)= __TOPM_DATA_MEM_HELPER3__(__io, 2, _P1, _P2))",
        R"(__TOPP_DATA_MEMORY_LIST1__(0)=__TOPP_DATA_MEM_HELPER1__(__data16, 0) __TOPP_DATA_MEM_HELPER1__(__io, 2))",
        R"(__TOPP_DATA_MEMORY_LIST2__(1)=__TOPP_DATA_MEM_HELPER2__(__data16, 0, _P1) __TOPP_DATA_MEM_HELPER2__(__io, 2, _P1))",
        R"(__TOPP_DATA_MEMORY_LIST3__(2)=__TOPP_DATA_MEM_HELPER3__(__data16, 0, _P1, _P2) __TOPP_DATA_MEM_HELPER3__(__io, 2, _P1, _P2))",
        R"(__C99_BOOL__=1)",
        R"(__MULTIPLE_INHERITANCE__=0)",
        R"(__CODE_MODEL_L=1)",
        R"(__CODE_MODEL_LARGE__=1)",
        R"(__CODE_MODEL_S=0)",
        R"(__CODE_MODEL_SMALL__=0)",
        R"(__CODE_MODEL__=1)",
        R"(__CORE__=20)",
        R"(__DATA_MODEL_LARGE__=1)",
        R"(__DATA_MODEL_SMALL__=0)",
        R"(__DATA_MODEL__=1)",
        R"(__MAXQ20__=20)",
        R"(__MAXQ68__=68)",
        R"(__YEMMAXQ__=1)",
    };
    // The whole vectors are compared, so the order, the number of entries and the repeated
    // __CHAR_SIZE__ and __CHAR_ALIGN__ count as well. A macro added to the description needs its
    // line at the same place in the list.
    EXPECT_EQ(Macros(), expected);
}

TEST_F(MaxqDescriptionTest, MacrosOfTheCoreAndTheModels) {
    // Some of these macros are constants to compare with and others are switches. With
    // --code_model=s, __CODE_MODEL_LARGE__ stays 1 and __CODE_MODEL_SMALL__ stays 0, while
    // __CODE_MODEL__ becomes 0 and so equals the small one. __CODE_MODEL_L and __CODE_MODEL_S do
    // change, to 0 and 1. In the same way __MAXQ20__ and __MAXQ68__ keep their values on both
    // cores and __CORE__ takes one of them.
    struct Case {
        const char* options;
        std::vector<std::pair<const char*, const char*>> values;
    } cases[] = {
        {"--core=maxq68 --data_model=l --code_model=l",
         {{"__CORE__", "68"},
          {"__MAXQ20__", "20"},
          {"__MAXQ68__", "68"},
          {"__DATA_MODEL__", "1"},
          {"__CODE_MODEL__", "1"},
          {"__CODE_MODEL_L", "1"},
          {"__CODE_MODEL_S", "0"}}},
        {"--code_model=s",
         {{"__CORE__", "20"},
          {"__CODE_MODEL__", "0"},
          {"__CODE_MODEL_LARGE__", "1"},
          {"__CODE_MODEL_SMALL__", "0"},
          {"__CODE_MODEL_L", "0"},
          {"__CODE_MODEL_S", "1"}}},
        {"--data_model=s --place_const_in_code", {{"__DATA_MODEL__", "0"}}},
        {"--accumulators=8", {{"__JMP_BUF_NUM_ELEMENTS__", "14"}}},
        {"--accumulators=32", {{"__JMP_BUF_NUM_ELEMENTS__", "54"}}},
    };
    for (const Case& c : cases) {
        // Installing again without a TearDown between is intended: each Install makes a new
        // settings object, and Macros reads from that one.
        Install(c.options);
        std::vector<std::string> macros = Macros();
        for (const auto& [name, value] : c.values)
            EXPECT_EQ(Value(macros, name), value) << c.options << " " << name;
        // These names must be missing and not merely 0, since a header may test them with ifdef.
        // The 64-bit ones have no type to describe, as the target has no long long.
        for (const char* absent : {"__INT64_T_TYPE__", "__LONG_LONG_SIZE__", "__PRAGMA_PACK_ON__",
                                   "__SIGNED_WCHAR_T__", "__INT64_SIZE_PREFIX__"})
            EXPECT_EQ(Value(macros, absent), "(undefined)") << absent;
    }
}

TEST_F(MaxqDescriptionTest, PlainCharChoice) {
    // The second argument is the choice for plain char, 1 for signed. The minimum is written in
    // terms of the maximum, so 127 gives -127-1, which is -128.
    Install("", 1);
    std::vector<std::string> macros = Macros();
    EXPECT_EQ(Value(macros, "__CHAR_MAX__"), "127");
    EXPECT_EQ(Value(macros, "__CHAR_MIN__"), "(-__CHAR_MAX__-1)");
    EXPECT_TRUE(targ_plain_char_is_signed);
    // Going back to unsigned in the same test shows that the installation writes the global in
    // both directions and does not merely set it.
    Install("", 0);
    EXPECT_EQ(Value(Macros(), "__CHAR_MAX__"), "0xff");
    EXPECT_FALSE(targ_plain_char_is_signed);
}

TEST_F(MaxqDescriptionTest, TargetSettings) {
    // The third argument stands for the definitions of the command line; they take three forms,
    // with no value, with # and with an equals sign already in place.
    Install("", 0, {"DEBUG", "N#3", "F(x)=x"});
    EXPECT_EQ(targ_sizeof_short, 2u);
    EXPECT_EQ(targ_sizeof_int, 2u);
    EXPECT_EQ(targ_sizeof_long, 4u);
    EXPECT_EQ(targ_alignof_long, 2u);
    // No long long: it takes long's size and alignment.
    EXPECT_FALSE(targ_has_long_long);
    EXPECT_EQ(targ_sizeof_long_long, 4u);
    EXPECT_EQ(targ_alignof_long_long, 2u);
    EXPECT_EQ(targ_sizeof_double, 4u);
    EXPECT_EQ(targ_char_bit, 8);
    EXPECT_EQ(targ_bool_int_kind, ik_unsigned_char);
    EXPECT_EQ(targ_wchar_t_int_kind, ik_unsigned_short);
    EXPECT_EQ(targ_sizeof_wchar_t, 2u);
    EXPECT_EQ(targ_ptrdiff_t_int_kind, ik_int);
    // The limits follow from the 2-byte int behind ptrdiff_t and size_t: 16 bits give -32768 to
    // 32767 signed and 0xFFFF unsigned.
    EXPECT_EQ(targ_ptrdiff_t_max, 32767);
    EXPECT_EQ(targ_ptrdiff_t_min, -32768);
    EXPECT_EQ(targ_size_t_int_kind, ik_unsigned_int);
    EXPECT_EQ(targ_size_t_max, 0xFFFFu);
    EXPECT_EQ(targ_jmp_buf_element_kind, ik_unsigned_char);
    EXPECT_EQ(targ_jmp_buf_num_elements, 22u);
    EXPECT_EQ(targ_shift_count_int_kind, ik_unsigned_char);
    EXPECT_EQ(targ_sizeof_pointer, 2u);
    EXPECT_EQ(targ_sizeof_ptr_to_member_function, 6u);
    // The table is indexed by the number of the memory attribute, 9 for __data8 and 11 for
    // __data16. The kinds agree with the macros __DATA_MEM1_INDEX_TYPE__, signed char, and
    // __DATA_MEM0_INDEX_TYPE__, signed int.
    EXPECT_EQ(targ_memory_index_int_kind[9], ik_signed_char);
    EXPECT_EQ(targ_memory_index_int_kind[11], ik_int);
    EXPECT_TRUE(memory_pragma_allowed);
    EXPECT_FALSE(targ_pragma_pack_allowed);
    // -D texts: name#value is name=value.
    ASSERT_EQ(command_line_macro_definition_count, 3);
    // The definitions keep the order in which they were given. DEBUG gets no value added at this
    // point, and F(x)=x passes unchanged because it holds no #.
    EXPECT_STREQ(command_line_macro_definitions[0], "DEBUG");
    EXPECT_STREQ(command_line_macro_definitions[1], "N=3");
    EXPECT_STREQ(command_line_macro_definitions[2], "F(x)=x");
}

TEST_F(MaxqDescriptionTest, ExtendedKeywordsWithExtensions) {
    Install();
    // The keywords depend on the language settings as well as on the description, so SetLanguage
    // has to follow Install before anything is scanned. Language 0 is C.
    settings_->SetLanguage(true, false, false, 0, false, false);
    // The last rows are words that must stay ordinary identifiers: this description enters
    // __interrupt but not the plain spelling, and it enters no trap keyword in either form.
    struct Case {
        const char* word;
        int kind;
    } cases[] = {
        {"__interrupt", tok_vyr_type_qualifier}, {"__monitor", tok_vyr_type_qualifier},
        {"__task", tok_vyr_type_qualifier},      {"__near", tok_vyr_type_qualifier},
        {"__no_init", tok_vyr_object_attribute}, {"__root", tok_vyr_object_attribute},
        {"__fastcall", tok_vyr_object_attribute}, {"__intrinsic", tok_vyr_object_attribute},
        {"__data16", tok_vyr_memory_attribute},  {"__far_func", tok_vyr_memory_attribute},
        {"interrupt", tok_identifier},           {"trap", tok_identifier},
        {"__trap", tok_identifier},
    };
    std::string text;
    std::string kinds;
    // The words are joined into one source text and the expected kinds into one string, so a
    // single scan covers the table and a mismatch shows the whole sequence.
    for (const Case& c : cases) {
        text += std::string(text.empty() ? "" : " ") + c.word;
        kinds += std::string(kinds.empty() ? "" : " ") + token_names[c.kind];
    }
    EXPECT_EQ(Kinds(text), kinds);
    EXPECT_EQ(Tags(), "");
    // An invisible memory is a keyword that may not be used.
    TearDown();
    // A fresh fixture drops the keyword tables and the scanner state of the first half before the
    // description is installed again.
    SetUp();
    Install();
    settings_->SetLanguage(true, false, false, 0, false, false);
    // The unusable keyword is reported and then skipped, so the scanner delivers only x.
    EXPECT_EQ(Texts("__cptr x"), "x");
    ASSERT_EQ(Tags(), "Pa043");
    // The assertion on the tag guards this access: without a message there would be no element 0
    // to read.
    EXPECT_NE(messages.seen[0].text.find("the keyword \"__cptr\" is not available with the "
                                         "current settings"),
              std::string::npos);
}

TEST_F(MaxqDescriptionTest, ExtendedKeywordsWithoutExtensions) {
    Install();
    settings_->SetLanguage(false, false, false, 0, false, false);
    // Without the extensions the word is scanned as an identifier, yet it is still recognized well
    // enough for a message that names it.
    EXPECT_EQ(First("__interrupt"), tok_identifier);
    EXPECT_EQ(Tags(), "Pa031");
    EXPECT_NE(messages.seen[0].text.find("\"__interrupt\""), std::string::npos);
}

TEST_F(MaxqDescriptionTest, KeywordTables) {
    Install();
    // A name is looked up by attribute number. A number that nothing was registered under, such as
    // memory 3, gives null and not an empty string.
    EXPECT_STREQ(PaMemoryAttributeName(11), "__data16");
    EXPECT_STREQ(PaMemoryAttributeName(4), "__near_func");
    EXPECT_EQ(PaMemoryAttributeName(3), nullptr);
    EXPECT_STREQ(PaFunctionTypeAttributeName(0), nullptr);
    EXPECT_STREQ(PaFunctionObjectAttributeName(2), "__fastcall");
    EXPECT_STREQ(PaFunctionAttributeName(2), "__fastcall");
    EXPECT_EQ(PaDataAttributeName(0), nullptr);
    EXPECT_STREQ(PaAttributeName(1), "__near");
    // The built-in attributes: function type 0 to 3, data object 0 and 1.
    int interrupt = PaKeywordIdOfNumber(PaKeywordTable::kTypeAttribute, false, 0);
    ASSERT_GE(interrupt, 0);
    // The text is looked up by the id as an unsigned value, so -1 has to be ruled out before the
    // cast.
    EXPECT_STREQ(PaKeywordText(PaKeywordTable::kTypeAttribute, unsigned(interrupt)), "__interrupt");
    EXPECT_EQ(PaKeywordIdOfNumber(PaKeywordTable::kTypeAttribute, false, 2), -1) << "no trap";
    // A set of object attributes is a bit set over keyword ids, 32 to a word. Id 33, for example,
    // would be bit 1 of words[1].
    unsigned words[4] = {0, 0, 0, 0};
    int noInit = PaKeywordIdOfNumber(PaKeywordTable::kObjectAttribute, true, 0);
    ASSERT_GE(noInit, 0);
    // The empty set is tested first, so that the later true can come only from the one bit set in
    // between.
    EXPECT_FALSE(PaObjectAttributesHoldNoInit(words));
    words[noInit / 32] |= 1u << (noInit % 32);
    EXPECT_TRUE(PaObjectAttributesHoldNoInit(words));
    // __root is one keyword with a number on each side.
    int root = PaKeywordIdOfNumber(PaKeywordTable::kObjectAttribute, true, 1);
    EXPECT_EQ(root, PaKeywordIdOfNumber(PaKeywordTable::kObjectAttribute, false, 1));
}

TEST_F(MaxqDescriptionTest, RegistrationOfKeywords) {
    Install();
    // Mode 2 enters the plain spelling and the "__" one.
    PaSetupAll& s = Describe();
    // Changes to the description belong between Describe and Initialize. Install leaves no room
    // for them, which is why its steps are written out here.
    s.SetInterruptKeyword(true, false);
    // The second true asks for the underscore spelling only, so __trap becomes a keyword below
    // while trap stays an identifier.
    s.SetTrapKeyword(true, true);
    // The built-in function type attributes occupy numbers 0 to 3, so a target's own numbers are
    // moved up by 4 and 28 is stored as 32. It is the largest number accepted; RecordingChecks
    // shows 29 being refused.
    s.InitFunctionTypeAttr("__big", 28, true, nullptr);
    s.Initialize();
    s.SetQorVariables("t.c", {}, {}, {}, {}, 0, 0, 0, 0, PaPreprocSettings(), 0, false, false,
                      false, "", false, false, false, "");
    s.InstallTargetDescription();
    s.SetLanguage(true, false, false, 0, false, false);
    const std::string qualifier = token_names[tok_vyr_type_qualifier];
    EXPECT_EQ(Kinds("interrupt __interrupt __trap trap"),
              qualifier + " " + qualifier + " " + qualifier + " " + token_names[tok_identifier]);
    int big = PaKeywordIdOfNumber(PaKeywordTable::kTypeAttribute, false, 32);
    ASSERT_GE(big, 0) << "target number 28 is number 32";
    EXPECT_STREQ(PaKeywordText(PaKeywordTable::kTypeAttribute, unsigned(big)), "__big");
    EXPECT_EQ(Tags(), "");
    // With __root disallowed, using it is reported with the reason.
    TearDown();
    SetUp();
    PaSetupAll& d = Describe();
    // The ban has to be recorded before Initialize, like the other changes to the description.
    d.DisallowRoot();
    d.Initialize();
    d.SetQorVariables("t.c", {}, {}, {}, {}, 0, 0, 0, 0, PaPreprocSettings(), 0, false, false,
                      false, "", false, false, false, "");
    d.InstallTargetDescription();
    d.SetLanguage(true, false, false, 0, false, false);
    EXPECT_EQ(Texts("__root y"), "y");
    ASSERT_EQ(Tags(), "Pa043");
    // The reason is appended to the general text about an unavailable keyword, so only the end of
    // the message is specific to __root.
    EXPECT_NE(messages.seen[0].text.find(". __root not supported when doing ELF output"),
              std::string::npos);

    // One keyword text registered as a data and as a code memory.
    PaRegisterKeyword(PaKeywordTable::kMemory, true, "__both", 30, true, true, nullptr);
    // The second registration finds the same text and adds its number for the code side to the
    // existing entry instead of making a new one.
    PaRegisterKeyword(PaKeywordTable::kMemory, false, "__both", 31, true, true, nullptr);
    // The last argument is the id, which is 30 for both sides because the first registration gave
    // it. The data side answers with number 30 and the code side with 31.
    EXPECT_EQ(PaKeywordNumber(PaKeywordTable::kMemory, true, 30), 30u);
    EXPECT_EQ(PaKeywordNumber(PaKeywordTable::kMemory, false, 30), 31u);
    // Going back from number 31 on the code side leads to the same id 30.
    EXPECT_EQ(PaKeywordIdOfNumber(PaKeywordTable::kMemory, false, 31), 30);
}

TEST_F(MaxqDescriptionTest, RecordingChecks) {
    // An empty reported text means that the action must pass. The version rows test both ends of
    // the range: A and Z are accepted, while @ and [, their direct neighbours in ASCII, are
    // refused.
    struct Case {
        const char* what;
        std::function<void(PaSetupAll&)> action;
        std::string reported;
    } cases[] = {
        {"version A", [](PaSetupAll& s) { s.SetVersion(1, 'A', 0); }, ""},
        {"version Z", [](PaSetupAll& s) { s.SetVersion(1, 'Z', 0); }, ""},
        {"version @", [](PaSetupAll& s) { s.SetVersion(1, '@', 0); },
         "[CoreUtil/General]: Subversion must be in [A,Z]"},
        {"version [", [](PaSetupAll& s) { s.SetVersion(1, '[', 0); },
         "[CoreUtil/General]: Subversion must be in [A,Z]"},
        {"alignment 0", [](PaSetupAll& s) { s.SetMinStructureAlignment(0); },
         "[PaInit - SetMinStructureAlignment]: 0 alignment not allowed"},
        {"char as integer",
         [](PaSetupAll& s) {
             // InitInteger does not accept char by this name and reports it, whatever the other
             // arguments are.
             s.InitInteger("char", MaxqScalarType(1), MaxqScalarType(2), 1, 2, 1, 1, 2);
         },
         "[PaInit - InitInteger]: Initializing char here ?"},
        {"int twice",
         [](PaSetupAll& s) {
             // The MAXQ description has recorded int already, so a single further call is a
             // repeat.
             s.InitInteger("int", MaxqScalarType(3), MaxqScalarType(4), 3, 4, 2, 2, 2);
         },
         "[PaInit - InitInteger]: Already initialized int"},
        {"missing parst",
         [](PaSetupAll& s) {
             s.InitFloat("long double", MaxqFloatType(9), 0xFFFF, 4, 2);
         },
         "[PaInit - InitFloat]: Already initialized long double"},
        {"unsigned index",
         [](PaSetupAll& s) {
             // The index types in this description are signed, signed int for __data16 and signed
             // char for __data8; an unsigned one is reported.
             s.InitDataMemoryAttr("__x", MaxqPointerType(27), 27, 2, 2, 20, false,
                                  "unsigned int", true, nullptr);
         },
         "[PaInit - InitDataMemoryAttr]: Bad index-type"},
        {"attribute 29", [](PaSetupAll& s) { s.InitFunctionTypeAttr("__x", 29, true, nullptr); },
         "[PaInit - InitFunctionTypeAttr]: Too large attribute number"},
        {"macro twice", [](PaSetupAll& s) { s.InitPredefinedMacros("__CORE__", "1"); },
         "[PaInit - InitPredefinedMacros]: Already inserted this macro __CORE__"},
        {"unnamed pragma", [](PaSetupAll& s) { s.InitObjectPragmas("", 0); },
         "[PaInit - InitObjectPragmas]: No name on object pragma"},
        {"dialect once", [](PaSetupAll& s) { s.InitCDialectAllowed(0, 2); }, ""},
        {"dialect twice",
         [](PaSetupAll& s) {
             // The MAXQ description does not make this call itself, as the row before shows by
             // passing with one call. Two are therefore needed to reach the report.
             s.InitCDialectAllowed(0, 2);
             s.InitCDialectAllowed(0, 2);
         },
         "[PaInit - InitCDialectAllowed]: Already done this"},
        {"no union parst", [](PaSetupAll& s) { s.Impl().unionParst = kPaNoParst; s.Initialize(); },
         "[PaInit - union]: parst not OK"},
        {"unsigned intptr_t", [](PaSetupAll& s) { s.InitIntPtrT("unsigned int"); s.Initialize(); },
         "[PaInit]: intptr_t must be a signed type"},
    };
    for (const Case& c : cases) {
        // Each row gets a newly recorded description, so an action can rely on what the MAXQ
        // description contains and cannot disturb the next row.
        PaSetupAll& s = Describe();
        EXPECT_EQ(Reported([&] { c.action(s); }), c.reported) << c.what;
    }
    PaSetupAll& s = Describe();
    s.SetTargetId(0xC220);
    // The number is turned into lower-case hexadecimal text with its prefix, the form that __TID__
    // has among the macros.
    EXPECT_EQ(s.Impl().tidText, "0xc220");
    // Mode 0 enters no keyword, 1 the underscore spelling and 2 both spellings. When the keyword
    // is off, the second flag has no effect.
    const std::tuple<bool, bool, int> modes[] = {
        {true, true, 1}, {true, false, 2}, {false, true, 0}, {false, false, 0}};
    for (const auto& [enable, underscoreOnly, mode] : modes) {
        // The setter may be called repeatedly on one object, the last call deciding, unlike the
        // Init operations above that report a repeat.
        s.SetInterruptKeyword(enable, underscoreOnly);
        EXPECT_EQ(s.Impl().interruptMode, mode);
    }
    // Only names of integer types have a kind here, so float is reported as unknown.
    EXPECT_EQ(Reported([] { PaGetIK("float"); }), "[PaInit - PaGetIK]: Unknown type");
    EXPECT_EQ(PaGetIK("char"), 1);
    EXPECT_EQ(PaGetUnsignedIK(7), 8);
}

TEST_F(MaxqDescriptionTest, Dialects) {
    Install();
    // Languages 0 to 3 are C, Embedded C++, Extended Embedded C++ and C++. The extended mode sets
    // the embedded flag too, so code that asks for the embedded mode alone also covers language 2.
    struct Case {
        int language;
        int dialect;
        a_boolean embedded;
        a_boolean extended;
        a_boolean constStrings;
        a_boolean boolKeyword;
    } cases[] = {
        {0, ld_c, FALSE, FALSE, FALSE, FALSE},
        {1, ld_cplusplus, TRUE, FALSE, TRUE, TRUE},
        {2, ld_cplusplus, TRUE, TRUE, TRUE, TRUE},
        {3, ld_cplusplus, FALSE, FALSE, TRUE, TRUE},
    };
    // The rows run on one installation, so each SetLanguage must also clear what the row before
    // has set: language 3 follows 2 and expects both embedded flags to be off again.
    for (const Case& c : cases) {
        settings_->SetLanguage(false, false, false, c.language, false, false);
        EXPECT_EQ(language_dialect, c.dialect) << c.language;
        EXPECT_EQ(embedded_cplusplus_mode, c.embedded) << c.language;
        EXPECT_EQ(extended_embedded_cplusplus_mode, c.extended) << c.language;
        EXPECT_EQ(const_string_literals, c.constStrings) << c.language;
        EXPECT_EQ(bool_is_keyword_type, c.boolKeyword) << c.language;
    }
    // The last language set is full C++, so the flag is off because of the target and not because
    // of an embedded mode. It agrees with __MULTIPLE_INHERITANCE__=0.
    EXPECT_FALSE(multiple_inheritance_enabled) << "the target allows none";
    // An explicit choice survives the presets.
    PaQor::SetConstStringLiterals(false);
    settings_->SetLanguage(false, false, false, 3, false, false);
    EXPECT_FALSE(const_string_literals);
    // Strict mode and the extensions.
    settings_->SetLanguage(true, false, false, 0, false, false);
    EXPECT_TRUE(language_extensions);
    // The fifth argument is strict mode; the extensions are off here because the first argument is
    // false.
    settings_->SetLanguage(false, false, false, 0, true, false);
    EXPECT_TRUE(strict_mode);
    EXPECT_FALSE(language_extensions);
}

TEST_F(MaxqDescriptionTest, PreIncludeOfFixedPointTypesIsEmbeddedCplusplus) {
    PaSetupAll& s = Describe();
    // Both calls have to come before SetLanguage, which is asked for C below but has to start in
    // C++ on account of them.
    s.EnableFixedPointTypes();
    s.SetPreIncludeText("x");
    s.Initialize();
    s.SetLanguage(false, false, false, 0, false, false);
    EXPECT_EQ(language_dialect, ld_cplusplus) << "the pre-include is compiled as Embedded C++";
    EXPECT_TRUE(embedded_cplusplus_mode);
    PaQor::InitPreIncludeFile("x");
    // The text is handed out one character at a time and ends with -1. Reading that end is what
    // switches the front end to the language of the source, so the checks below must follow it.
    EXPECT_EQ(PaQor::NextPreIncludeChar(), 'x');
    EXPECT_EQ(PaQor::NextPreIncludeChar(), -1);
    EXPECT_EQ(language_dialect, ld_c) << "the source is C";
    EXPECT_TRUE(c_behind_cplusplus_preinclude);
    EXPECT_FALSE(const_string_literals);
    EXPECT_FALSE(embedded_cplusplus_mode);
    // MaxqDescriptionTest::TearDown does not itself reset these two globals, so they are put back
    // by hand for the tests that follow.
    c_behind_cplusplus_preinclude = FALSE;
    fixed_point_types_enabled = FALSE;
    EXPECT_EQ(Reported([] { PaQor::InitPreIncludeFile(nullptr); }),
              "[CoreUtil/General]: No file content given to PaQor::InitPreIncludeFile");
}

TEST_F(MaxqDescriptionTest, PointerTypesAndMemoryTable) {
    // The same number must give the same object, so pointer types can be compared by address.
    EXPECT_EQ(MaxqPointerType(27), MaxqPointerType(27));
    EXPECT_EQ(MaxqPointerType(25)->Width(), 8);
    EXPECT_EQ(MaxqPointerType(30)->Width(), 16);
    // A dynamic_cast of a pointer gives null when the class does not match, which tells the word
    // pointer type 26 from type 29.
    EXPECT_NE(dynamic_cast<const SsWordPointerType*>(MaxqPointerType(26)), nullptr);
    EXPECT_EQ(dynamic_cast<const SsWordPointerType*>(MaxqPointerType(29)), nullptr);
    EXPECT_EQ(MaxqScalarType(6)->Width(), 32);
    EXPECT_FALSE(MaxqScalarType(6)->IsSigned());

    // role0 and role4 are the attribute numbers expected in entries 0 and 4. With the small data
    // model entry 0 changes from 11, __data16, to 9, __data8, while entries 4 and 7 move to 13.
    struct Case {
        const char* options;
        uint16_t role0;
        uint16_t role4;
    } cases[] = {{"", 11, 11}, {"--data_model=s --place_const_in_code", 9, 13}};
    for (const Case& c : cases) {
        Describe(c.options);
        // The table depends on the configuration, so it is fetched anew after each Describe.
        const TaMemoryAttributeTable& table = MaxqMemoryTable();
        EXPECT_EQ(table.entries[0].attribute, c.role0) << c.options;
        EXPECT_EQ(table.entries[4].attribute, c.role4) << c.options;
        EXPECT_EQ(table.entries[7].attribute, c.role4) << c.options;
        // From here on the expected values are the same in both configurations, so they stand as
        // plain numbers and not in the rows.
        EXPECT_EQ(table.entries[1].attribute, 11);
        EXPECT_EQ(table.entries[8].attribute, 4);
        EXPECT_EQ(table.entries[16].attribute, 6);
        EXPECT_FALSE(table.entries[2].set);
        EXPECT_EQ(table.second.size(), 7u);
    }
    // Describe only records; the target control used below is there only after a full
    // installation.
    Install();
    // Pointer conversions by the memories of the representations.
    PaTargetControl& control = PaQor::TargetControl();
    // The arguments are numbers of pointer types, 25 and 27, and not the memory numbers 9 and 11.
    // The first is the source and the second the destination, and the relation goes one way: an
    // 8-bit pointer widens to a 16-bit one, but not back.
    EXPECT_TRUE(control.PointerConverts(25, 27)) << "__data8 to __data16";
    EXPECT_FALSE(control.PointerConverts(27, 25));
    EXPECT_TRUE(control.PointerConverts(20, 22)) << "__near_func to ?gptr_func";
}

} // namespace
