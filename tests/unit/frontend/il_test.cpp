/*
 * Checks the basic layers of the IL: operations on packed qualifier sets, constant name tables,
 * start-up and per-unit reset, region switches, and two text helpers. Most qualifier and text
 * tests run a table of cases through one function and print the inputs on failure. The start-up
 * tests work on global state instead, so they either record it beforehand and check what was
 * added, or fill it with stale values and check that these are gone.
 */
#include "frontend/il_test_support.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Qualifier sets

a_type_qualifier_set Set(unsigned bits, unsigned memory_index = 0, uint32_t mask = 0) {
    // The qualifier bits fill the low byte, the memory index starts at bit 8 and the extended mask
    // takes the upper 32 bits: Set(0, 3, 0xFF) is 0xFF00000300. Each part is widened before its
    // shift, as shifting a 32-bit value by 32 would be undefined.
    return a_type_qualifier_set(bits) | (a_type_qualifier_set(memory_index) << 8) |
           (a_type_qualifier_set(mask) << 32);
}

constexpr unsigned C = tq_const, V = tq_volatile, R = tq_restrict, M = tq_memory_attribute,
                   X = tq_extended_attributes;

TEST(QualifierSetTest, Predicates) {
    EXPECT_TRUE(qualifiers_are_empty(empty_type_qualifier_set));
    EXPECT_TRUE(qualifiers_are_empty(Set(0x20, 3, 0xFF))) << "only the five bits count";
    EXPECT_FALSE(qualifiers_are_empty(Set(M, 2)));

    // Asking for no bits at all gives false for "any" and true for "all", even on an empty set.
    // The 0x20 row fails "all" although the set holds that bit, because it is masked out of the
    // set but not out of the request.
    struct Case {
        a_type_qualifier_set s;
        unsigned bits;
        bool any;
        bool all;
    } cases[] = {
        {Set(C | V), C, true, true},
        {Set(C | V), C | R, true, false},
        {Set(C), R, false, false},
        {Set(C), 0, false, true},
        {empty_type_qualifier_set, 0, false, true},
        {Set(C | 0x20), C | 0x20, true, false}, // a bit outside the five
        {Set(X, 0, 4), X, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qualifiers_include_any(c.s, c.bits) != 0, c.any) << c.s << " " << c.bits;
        EXPECT_EQ(qualifiers_include_all(c.s, c.bits) != 0, c.all) << c.s << " " << c.bits;
    }
}

TEST(QualifierSetTest, AddRemoveKeep) {
    // The set starts with a bit outside the five (0x40), an index and a mask, so each result also
    // shows what an operation must leave alone. Adding drops the 0x80 of the request, removing
    // does not clear 0x40, and keeping only C and V takes M away yet leaves index 5 in place.
    a_type_qualifier_set s = Set(C | M | 0x40, 5, 0x11);
    EXPECT_EQ(add_type_qualifiers(s, V | 0x80), Set(C | V | M | 0x40, 5, 0x11));
    EXPECT_EQ(remove_type_qualifiers(s, C | 0x40), Set(M | 0x40, 5, 0x11));
    EXPECT_EQ(keep_type_qualifiers(s, C | V), Set(C | 0x40, 5, 0x11));
    EXPECT_EQ(keep_type_qualifiers(s, 0), Set(0x40, 5, 0x11));
}

TEST(QualifierSetTest, Equality) {
    // The mask works like the index: it counts with the extended bit, as in masks 1 and 2, but a
    // mask of 9 beside a lone memory attribute is ignored.
    struct Case {
        a_type_qualifier_set a, b;
        bool equal;
    } cases[] = {
        {Set(C), Set(C), true},
        {Set(C), Set(V), false},
        // The index counts only when the first set has a memory attribute.
        {Set(C, 0), Set(C, 7), true},
        {Set(M, 2), Set(M, 3), false},
        {Set(M, 2), Set(M, 2, 9), true},
        {Set(X, 0, 1), Set(X, 0, 2), false},
        {Set(X, 4, 1), Set(X, 5, 1), true},
        {Set(C | 0x20), Set(C), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qualifier_sets_equal(c.a, c.b) != 0, c.equal) << c.a << " " << c.b;
}

TEST(QualifierSetTest, Merge) {
    struct Case {
        a_type_qualifier_set a, b, merged;
    } cases[] = {
        {empty_type_qualifier_set, Set(M, 5), Set(M, 5)},
        {Set(C), Set(V), Set(C | V)},
        {Set(M, 2), Set(M, 5), Set(M, 2)},            // a's attribute wins
        {Set(X, 0, 0x3), Set(C), Set(C | X, 0, 0x3)}, // b has none: a's mask
        {Set(X, 0, 0x3), Set(X, 0, 0x4), Set(X, 0, 0x7)},
        {Set(0, 0, 0x1), Set(X, 0, 0x4), Set(X, 0, 0x5)}, // a without X: union
        {Set(C | 0x80), Set(0x40), Set(C | 0x80)},        // b's bits 5 to 7 are not taken
    };
    // Whole values are compared, so index and mask must match exactly and not just the qualifier
    // bits.
    for (const Case& c : cases)
        EXPECT_EQ(merge_type_qualifiers(c.a, c.b), c.merged) << c.a << " " << c.b;
}

TEST(QualifierSetTest, Difference) {
    // The result is what b has beyond a. In the first row C is shared and drops out, V is new, and
    // M stays because index 3 differs from 2. Mask 0x3 against 0x1 keeps X with b's whole mask,
    // not just the new bit 0x2; the other way round 0x1 is already covered, so X goes but the mask
    // value remains.
    struct Case {
        a_type_qualifier_set a, b, difference;
    } cases[] = {
        {Set(C | M, 2), Set(C | V | M, 3), Set(V | M, 3)},
        {Set(C | M, 3), Set(C | M, 3), Set(0, 3)},
        {Set(C), Set(M, 4), Set(M, 4)},
        {Set(X, 0, 0x1), Set(X, 0, 0x3), Set(X, 0, 0x3)},
        {Set(X, 0, 0x3), Set(X, 0, 0x1), Set(0, 0, 0x1)},
        {Set(C), Set(X, 0, 0x8), Set(X, 0, 0x8)},
        {Set(C | V | R), Set(C), Set(0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qualifier_set_difference(c.a, c.b), c.difference) << c.a << " " << c.b;
}

TEST(QualifierSetTest, Overlap) {
    // Sets with different qualifier bits overlap by a shared qualifier, as C and C | V do. When
    // the bits are the same, the masks decide: 1 and 3 have a bit in common, 1 and 2 do not.
    struct Case {
        a_type_qualifier_set a, b;
        bool overlap;
    } cases[] = {
        {Set(C), Set(V), false},
        {Set(C), Set(C | V), true},
        {Set(C | X, 0, 1), Set(C, 0, 1), false}, // differ in the extended bit
        {Set(C | X, 0, 1), Set(C | X, 0, 3), true},
        {Set(C | X, 0, 1), Set(C | X, 0, 2), false},
        {Set(C), Set(C), false}, // same bits, no shared extended attribute
    };
    for (const Case& c : cases)
        EXPECT_EQ(qualifier_sets_overlap(c.a, c.b) != 0, c.overlap) << c.a << " " << c.b;
}

TEST(QualifierSetTest, AllWordsZero) {
    uint32_t words[4] = {0, 0, 0, 0};
    EXPECT_TRUE(all_words_zero(words, 4));
    EXPECT_TRUE(all_words_zero(words, 0));
    // Only the last word is set, so a count of 3 must stop short of it and a count of 4 must see
    // it.
    words[3] = 1;
    EXPECT_TRUE(all_words_zero(words, 3));
    EXPECT_FALSE(all_words_zero(words, 4));
}

// ---------------------------------------------------------------------------
// Start-up, tables and per-unit reset

TEST(IlTablesTest, KindNames) {
    EXPECT_STREQ(name_linkage_kind_names[nlk_none], "no");
    EXPECT_STREQ(name_linkage_kind_names[nlk_cplusplus], "C++");
    EXPECT_STREQ(name_linkage_kind_names[nlk_c], "C");
    EXPECT_STREQ(decl_modifier_names[0], "last");
    // The rows probe single positions, mostly at the ends of runs, so an entry added or lost in
    // between shows up as a shift: "target0" at 55 and "target9" at 64 hold only if ten entries
    // lie there.
    struct Case {
        int kind;
        const char* name;
    } cases[] = {{0, "none"},           {14, "STDC"},
                 {15, "diag_suppress"}, {19, "diag_default"},
                 {26, "diag_suppress"}, {30, "diag_default"},
                 {31, "bitfields"},     {54, "building_runtime"},
                 {55, "target0"},       {64, "target9"},
                 {65, "last"}};
    for (const Case& c : cases)
        EXPECT_STREQ(pragma_ids[c.kind], c.name) << c.kind;
    // All twelve bytes are compared, including the closing 'o', which int_kind_is_signed also
    // carries one past its last kind.
    const uint8_t unsigned_kinds[] = {2, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 'o'};
    EXPECT_EQ(std::memcmp(unsigned_int_kind_of, unsigned_kinds, sizeof unsigned_kinds), 0);
    EXPECT_EQ(int_kind_is_signed[number_of_integer_kinds], 'o');
    EXPECT_EQ(int_kind_is_signed[ik_int], 1);
    EXPECT_EQ(int_kind_is_signed[ik_unsigned_long_long], 0);
}

class IlStartTest : public IlTest {};

TEST_F(IlStartTest, OneTimeInitRegistersTheUnitVariablesInOrder) {
    // The list may already hold entries of other modules, so the old tail and block size are noted
    // and only what this call appends is checked.
    trans_unit_variable_entry* before = trans_unit_variable_list_tail;
    size_t total_before = trans_unit_saved_block_size;
    il_one_time_init();
    std::vector<trans_unit_variable_entry*> entries;
    for (auto* e = before ? before->next : trans_unit_variable_list; e; e = e->next)
        entries.push_back(e);
    struct Expected {
        void* address;
        size_t size;
        // Offset of the matching field in trans_unit_record, or 0 for a variable that has none.
        size_t tracked;
    } expected[] = {
        {&curr_il_region, sizeof curr_il_region, 0},
        {integer_type_cache, sizeof integer_type_cache, 0},
        {signed_integer_type_cache, sizeof signed_integer_type_cache, 0},
        {float_type_cache, sizeof float_type_cache, 0},
        {complex_type_cache, sizeof complex_type_cache, 0},
        {imaginary_type_cache, sizeof imaginary_type_cache, 0},
        {string_literal_type_cache, 81 * sizeof(a_type*), 0},
        {wide_string_literal_type_cache, 81 * sizeof(a_type*), 0},
        {&error_type_cache, sizeof(a_type*), 0},
        {&unknown_type_cache, sizeof(a_type*), 0},
        {&void_type_cache, sizeof(a_type*), 0},
        {&wchar_type_cache, sizeof(a_type*), 0},
        {&bool_type_cache, sizeof(a_type*), 0},
        {&shared_constant_table, sizeof shared_constant_table, 0},
        {&line_range_cache, sizeof line_range_cache, 0},
        {orphaned_il_entries, number_of_il_entry_kinds * sizeof(an_orphaned_list_header),
         offsetof(trans_unit_record, orphaned_il_entries)},
        {&il_unit_word_1, sizeof il_unit_word_1, 0},
        {il_unit_words_2, 3 * sizeof(uintptr_t), 0},
        {&stdc_fp_contract, 1, 0},
        {&stdc_fenv_access, 1, 0},
        {&stdc_cx_limited_range, 1, 0},
        {&curr_object_lifetime, sizeof curr_object_lifetime, 0},
        {&il_unit_word_3, sizeof il_unit_word_3, 0},
        {&il_unit_word_4, sizeof il_unit_word_4, 0},
        // The allocator's own, last.
        {&il_entry_prefix_size, sizeof il_entry_prefix_size, 0},
        {&template_arg_free_list, sizeof template_arg_free_list, 0},
        {&lowering_in_progress, sizeof lowering_in_progress, 0},
    };
    // Must stop the test on a mismatch, since the loop indexes expected by the number of entries
    // found.
    ASSERT_EQ(entries.size(), std::size(expected));
    size_t position = total_before;
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]->address, expected[i].address) << i;
        EXPECT_EQ(entries[i]->size, expected[i].size) << i;
        EXPECT_EQ(entries[i]->tracked_field, expected[i].tracked) << i;
        EXPECT_EQ(entries[i]->position, position) << i;
        // Each variable's place in the saved block is rounded up to a multiple of 8: a one-byte
        // flag such as stdc_fp_contract still moves the next position by 8, while a size of 16
        // moves it by 16.
        position += (expected[i].size + 7) & ~size_t(7);
    }
    EXPECT_EQ(trans_unit_saved_block_size, position);
    EXPECT_EQ(line_range_table, nullptr);
    EXPECT_EQ(line_range_table_size, 0u);
    // The null template of named entities.
    EXPECT_EQ(source_corresp_null_template.flags1, scf1_null_template);
    EXPECT_EQ(source_corresp_null_template.name, nullptr);
    EXPECT_EQ(source_corresp_null_template.position.seq, 0u);
}

TEST_F(IlStartTest, PerUnitResetStartsTheUnitAfresh) {
    // One entry serves as the leftover everywhere, even cast to other pointer types; the test
    // never reads through those casts, it only needs pointers that are not null.
    a_type* stale = alloc_type(tk_integer);
    integer_type_cache[ik_int] = stale;
    signed_integer_type_cache[ik_long] = stale;
    float_type_cache[fk_double] = stale;
    // Index 80 is the last of the 81 entries, so a reset that stopped early would be caught here;
    // il_unit_words_2[2] below does the same for its three words.
    string_literal_type_cache[80] = stale;
    wide_string_literal_type_cache[3] = stale;
    error_type_cache = void_type_cache = bool_type_cache = stale;
    stdc_fp_contract = stdc_on;
    stdc_cx_limited_range = stdc_off;
    curr_object_lifetime = reinterpret_cast<an_object_lifetime*>(stale);
    orphaned_il_entries[iek_type] = {stale, stale};
    line_range_cache.first_seq = 4;
    line_range_tail = reinterpret_cast<a_line_range_entry*>(stale);
    template_arg_free_list = alloc_template_arg(tak_type);
    il_unit_words_2[2] = 9;

    il_per_unit_reset();

    EXPECT_EQ(integer_type_cache[ik_int], nullptr) << "the next int type is a new entry";
    EXPECT_EQ(signed_integer_type_cache[ik_long], nullptr);
    EXPECT_EQ(float_type_cache[fk_double], nullptr);
    EXPECT_EQ(string_literal_type_cache[80], nullptr);
    EXPECT_EQ(wide_string_literal_type_cache[3], nullptr);
    EXPECT_EQ(error_type_cache, nullptr);
    EXPECT_EQ(void_type_cache, nullptr);
    EXPECT_EQ(bool_type_cache, nullptr);
    EXPECT_EQ(stdc_fp_contract, stdc_default);
    EXPECT_EQ(stdc_fenv_access, stdc_default);
    EXPECT_EQ(stdc_cx_limited_range, stdc_default);
    EXPECT_EQ(curr_object_lifetime, nullptr);
    EXPECT_EQ(curr_il_region, 0);
    EXPECT_EQ(orphaned_il_entries[iek_type].head, nullptr);
    EXPECT_EQ(orphaned_il_entries[iek_type].tail, nullptr);
    EXPECT_EQ(line_range_cache.first_seq, 0u);
    EXPECT_EQ(line_range_tail, nullptr);
    EXPECT_EQ(template_arg_free_list, nullptr);
    EXPECT_EQ(il_unit_words_2[2], 0u);
    // Unlike the caches, this table is not left null: the reset must provide one in region 0 with
    // each bucket empty. The check stops the test before the loop would read through a null table.
    ASSERT_NE(shared_constant_table, nullptr);
    EXPECT_TRUE(InRegion(0, shared_constant_table));
    for (size_t i = 0; i < shared_constant_table_buckets; ++i)
        ASSERT_EQ(shared_constant_table[i], nullptr) << i;
}

TEST_F(IlStartTest, RegionSwitches) {
    a_memory_region fn = EnterFunctionRegion();
    // 99 is only a marker, so the checks below prove that the call wrote to the variable.
    a_memory_region saved = 99;
    switch_to_file_scope_region(&saved);
    EXPECT_EQ(saved, fn);
    EXPECT_EQ(curr_il_region, file_scope_region);
    // Already in the file scope: nothing to switch back to.
    a_memory_region nested = 99;
    switch_to_file_scope_region(&nested);
    EXPECT_EQ(nested, no_region);
    // Switching back to no_region must change nothing. That lets nested pairs be undone innermost
    // first, with only the outer one returning to the function region.
    switch_back_to_region(nested);
    EXPECT_EQ(curr_il_region, file_scope_region);
    switch_back_to_region(saved);
    EXPECT_EQ(curr_il_region, fn);
}

// ---------------------------------------------------------------------------
// Text helpers

std::string Escaped(const char* text, a_boolean quote, int* count) {
    std::FILE* f = std::tmpfile();
    *count = write_escaped_text(text, f, quote);
    // Needed between writing and reading on the same stream; without it the read would start at
    // the end of the text.
    std::rewind(f);
    std::string out;
    // c is an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;)
        out += char(c);
    std::fclose(f);
    return out;
}

TEST(EscapedTextTest, Cases) {
    // Backslashes and double quotes are escaped only when quote is TRUE, but the newline is
    // escaped even without it. Other unprintable bytes become three octal digits: 0xe9 is 233,
    // written \351.
    struct Case {
        const char* text;
        a_boolean quote;
        const char* written;
    } cases[] = {
        {"dir/file.c", TRUE, "dir/file.c"},
        {"a b", FALSE, "a b"},
        {"C:\\x\\\"y\"", TRUE, "C:\\\\x\\\\\\\"y\\\""},
        {"C:\\x\"", FALSE, "C:\\x\""},
        {"tab\there", TRUE, "tab\\011here"},
        {"del\x7f", TRUE, "del\\177"},
        {"line\nbreak", FALSE, "line\\nbreak"},
        {"\xe9t\xe9", TRUE, "\\351t\\351"},
        {"", TRUE, ""},
    };
    for (const Case& c : cases) {
        int count = -1;
        EXPECT_EQ(Escaped(c.text, c.quote, &count), c.written) << c.text;
        // The count is of characters written, not read: "tab\there" has 8 characters and comes out
        // as 11.
        EXPECT_EQ(count, int(std::strlen(c.written))) << c.text;
    }
}

TEST(StringBufferTest, GrowsAndStaysTerminated) {
    // Pointer, capacity and length are cleared together, so the first append has to allocate and
    // the capacities below do not depend on earlier use of the buffer.
    free_memory(string_buffer);
    string_buffer = nullptr;
    string_buffer_capacity = 0;
    string_buffer_length = 0;

    append_to_string_buffer("abc");
    EXPECT_EQ(string_buffer_capacity, 2000u);
    EXPECT_EQ(string_buffer_length, 3u);
    EXPECT_STREQ(string_buffer, "abc");
    append_char_to_string_buffer('d');
    EXPECT_EQ(string_buffer_length, 4u);
    // Compared by length, so this check does not depend on a terminator after a single appended
    // character.
    EXPECT_EQ(std::string(string_buffer, 4), "abcd");

    std::string big(3000, 'x');
    // The 4 characters present, 3000 new ones and the terminator need 3005 bytes, more than the
    // 2000 at hand.
    append_to_string_buffer(big.c_str());
    EXPECT_EQ(string_buffer_capacity, 4000u) << "capacity + 2000 beats the needed 3005";
    EXPECT_EQ(string_buffer_length, 3004u);
    EXPECT_EQ(string_buffer[3004], '\0');

    // The 4000 bytes would do for 10, yet the capacity goes up by another 2000; the contents must
    // survive the move, so pointers into the old buffer cannot be kept across a call.
    reserve_string_buffer(10);
    EXPECT_EQ(string_buffer_capacity, 6000u) << "reserving always reallocates";
    EXPECT_EQ(std::string(string_buffer, 4), "abcd");
}

} // namespace
