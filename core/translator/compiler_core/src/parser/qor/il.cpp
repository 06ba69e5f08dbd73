/*
 * Builds, links, copies, compares and queries the intermediate-language entries of a C and C++
 * front end, and keeps the per-unit state behind them. il_one_time_init and then il_per_unit_reset
 * prepare that state; afterwards entities join scope lists through get_scope_for_list, constants
 * are pooled by alloc_shareable_constant, and types come from caches or from the derived-type
 * links of their base. Object lifetimes form a tree with curr_object_lifetime as the innermost
 * node, and destructions hang off its nodes. Code that makes long-lived entries switches
 * curr_il_region to the file-scope region and back. Pruning unlinks entries without the needed
 * mark, and a table of line ranges turns sequence numbers into files and lines.
 */
#include "parser/qor/il.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_walk.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_corresp.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"
#include "parser/vyr_fp.h"

#include <cctype>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------
// Kind-name tables

const char* const name_linkage_kind_names[nlk_last + 1] = {"no", "internal", "C++", "C", "last"};

// The table consists of its end marker alone, which il_one_time_init checks at index 0.
const char* const decl_modifier_names[1] = {"last"};

// The array bound fixes the number of entries: one initializer too many does not compile, and one
// too few leaves a null at the end, which check_table_end reports at start-up. The five diag_
// names occur twice, so a search by text from the front stops at the first group.
const char* const pragma_ids[number_of_pragma_ids + 1] = {
    "none",
    "__printf_args",
    "__scanf_args",
    "ARGSUSED",
    "VARARGS",
    "NOTREACHED",
    "instantiate",
    "do_not_instantiate",
    "can_instantiate",
    "pack",
    "once",
    "hdrstop",
    "no_pch",
    "define_type_info",
    "STDC",
    "diag_suppress",
    "diag_remark",
    "diag_warning",
    "diag_error",
    "diag_default",
    "function",
    "type_attribute",
    "object_attribute",
    "memory",
    "language",
    "warnings",
    "diag_suppress",
    "diag_remark",
    "diag_warning",
    "diag_error",
    "diag_default",
    "bitfields",
    "codeseg",
    "baseaddr",
    "alignment",
    "optimize",
    "location",
    "dataseg",
    "constseg",
    "segment",
    "vector",
    "required",
    "message",
    "inline",
    "data_alignment",
    "basic_template_matching",
    "system_include",
    "important_typedef",
    "rtmodel",
    "vusk_support",
    "module_name",
    "public_equ",
    "include_alias",
    "keep_definition",
    "building_runtime",
    "target0",
    "target1",
    "target2",
    "target3",
    "target4",
    "target5",
    "target6",
    "target7",
    "target8",
    "target9",
    "last",
};

// Indexed by integer kind; 1 marks a signed kind. The element after the last kind closes the table
// and is not a kind.
uint8_t int_kind_is_signed[number_of_integer_kinds + 1] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 'o'};
// Maps an integer kind to its unsigned counterpart: kind 5, signed in the table above, gives 6,
// and 6 gives itself. Kinds 0 and 1 both lead to 2. The closing 'o' is the value that
// il_one_time_init tests.
uint8_t unsigned_int_kind_of[number_of_integer_kinds + 1] = {2, 2, 2, 4,  4,  6,
                                                             6, 8, 8, 10, 10, 'o'};

// ---------------------------------------------------------------------------
// Per-unit IL state

a_type* integer_type_cache[number_of_integer_kinds];
// Types made with the explicitly-signed flag. They are kept apart from integer_type_cache because
// a type with the flag is a different entry from the plain type of the same kind;
// signed_integer_type fills four of the slots.
a_type* signed_integer_type_cache[number_of_integer_kinds];
a_type* float_type_cache[number_of_float_kinds];
a_type* complex_type_cache[number_of_float_kinds];
a_type* imaginary_type_cache[number_of_float_kinds];
// Indexed by array length. Just literals shorter than the table size and with a bound word of 0
// are kept here, see string_literal_type.
a_type* string_literal_type_cache[string_literal_type_cache_size];
a_type* wide_string_literal_type_cache[string_literal_type_cache_size];
a_type* error_type_cache;
a_type* unknown_type_cache;
a_type* void_type_cache;
a_type* wchar_type_cache;
a_type* bool_type_cache;

// Bucket heads of the unit's pooled constants. The chains run through a_constant::next, the same
// link that scope lists and aggregates use, so a constant can be on one of these at a time and no
// more.
a_constant** shared_constant_table;

// The range that answered the last lookup. Both lookup routines fill it; adding a range, ending a
// file and rebuilding the table empty it, since the range's end may have changed.
a_line_range_cache line_range_cache;
// Pointers to the entries of line_range_list in list order, for binary search. The array comes
// from checked_realloc and may move when it grows; the entries it points to stay where they are.
a_line_range_entry** line_range_table;
// Slots allocated, as opposed to line_range_table_count, the slots in use.
size_t line_range_table_size;
size_t line_range_table_count;
// The entry that the next change of file or line closes or overwrites. It is null after
// reset_line_range_tail; the end of the list is then still found through the table's last slot.
a_line_range_entry* line_range_tail;

// One list for each entry kind, holding file-scope entries that are on no scope list. They are
// chained through their orphan links and not through next.
an_orphaned_list_header orphaned_il_entries[number_of_il_entry_kinds];

uint8_t stdc_fp_contract = stdc_default;
// fenv_effects_apply reads this state: unless it is off, floating-point operations can count as
// side effects when access to the floating-point environment is enabled.
uint8_t stdc_fenv_access = stdc_default;
uint8_t stdc_cx_limited_range = stdc_default;

// Top of the lifetime stack. The stack has no storage of its own: the parent_lifetime links form
// it, so popping means moving to the parent.
an_object_lifetime* curr_object_lifetime;

uintptr_t il_unit_word_1;
uintptr_t il_unit_words_2[3];
uintptr_t il_unit_word_3;
uintptr_t il_unit_word_4;

// Bases whose derived-type links carry drop marks are kept per unit; while no
// unit record exists they are kept here.
static a_list_pair* bases_without_unit;

// Compares five bytes, the four letters and the NUL, so that a word which merely begins with the
// marker does not pass. A null entry means that the table had too few initializers.
static void check_table_end(const char* entry, const char* text) {
    if (entry == nullptr || std::memcmp(entry, "last", 5) != 0)
        internal_error(text);
}

// The size comes from the variable's own type, so an array is registered as a whole. tracked_field
// is an offset within trans_unit_record; 0 stands for none.
template <typename T> static void register_unit_variable(T& variable, size_t tracked_field = 0) {
    f_register_trans_unit_variable(&variable, sizeof variable, tracked_field);
}

// Checks the kind tables, drops the line-range table of an earlier run and registers the variables
// whose values belong to one translation unit. A new piece of per-unit state needs a line here as
// well as in il_per_unit_reset, or the value of one unit shows up in the next.
void il_one_time_init() {
    check_table_end(name_linkage_kind_names[nlk_last],
                    "il_one_time_init: incorrect initialization of name_linkage_kind_names");
    check_table_end(decl_modifier_names[0],
                    "il_one_time_init: incorrect initialization of decl_modifier_names");
    check_table_end(pragma_ids[number_of_pragma_ids],
                    "il_one_time_init: incorrect initialization of pragma_ids");
    // 0x6F is the letter 'o' in ASCII, the closing element of the table.
    if (unsigned_int_kind_of[number_of_integer_kinds] != 0x6F)
        internal_error("il_one_time_init: incorrect initialization of unsigned_int_kind_of");

    // Size and count go back to 0 together with the pointer. grow_line_range_table takes the
    // initial size when the size is 0, and add_line_range_entry would read the last slot of the
    // freed table if the count stayed.
    free_memory(line_range_table);
    line_range_table = nullptr;
    line_range_table_size = 0;
    line_range_table_count = 0;

    register_unit_variable(curr_il_region);
    register_unit_variable(integer_type_cache);
    register_unit_variable(signed_integer_type_cache);
    register_unit_variable(float_type_cache);
    register_unit_variable(complex_type_cache);
    register_unit_variable(imaginary_type_cache);
    register_unit_variable(string_literal_type_cache);
    register_unit_variable(wide_string_literal_type_cache);
    register_unit_variable(error_type_cache);
    register_unit_variable(unknown_type_cache);
    register_unit_variable(void_type_cache);
    register_unit_variable(wchar_type_cache);
    register_unit_variable(bool_type_cache);
    register_unit_variable(shared_constant_table);
    register_unit_variable(line_range_cache);
    // This variable also names its field in trans_unit_record, through which orphan_lists_of
    // reaches the lists of a unit that is not the current one.
    register_unit_variable(orphaned_il_entries, offsetof(trans_unit_record, orphaned_il_entries));
    register_unit_variable(il_unit_word_1);
    register_unit_variable(il_unit_words_2);
    register_unit_variable(stdc_fp_contract);
    register_unit_variable(stdc_fenv_access);
    register_unit_variable(stdc_cx_limited_range);
    register_unit_variable(curr_object_lifetime);
    register_unit_variable(il_unit_word_3);
    register_unit_variable(il_unit_word_4);

    il_alloc_one_time_init();
}

// Kept as a routine of its own so that the two caches can be emptied without the rest of the
// unit's state. The next request for a length builds a new array type, so a type handed out before
// and one handed out after differ as pointers.
void clear_string_literal_type_caches() {
    for (a_type*& type : string_literal_type_cache)
        type = nullptr;
    for (a_type*& type : wide_string_literal_type_cache)
        type = nullptr;
}

// Forgets the open entry without closing its range. The next add_line_range_entry therefore
// neither overwrites that entry nor sets its last_seq, but it still links the new entry behind it
// by way of the table.
void reset_line_range_tail() {
    line_range_tail = nullptr;
}

// T() is null for a pointer and 0 for an integer, and the bound is taken from the array, so a
// cache can change its size without a change here.
template <typename T, size_t N> static void clear_array(T (&array)[N]) {
    for (T& element : array)
        element = T();
}

// Must run before the unit makes its first type or constant: until then the caches still lead into
// the previous unit's IL, and alloc_shareable_constant has no table of this unit to look in. The
// list and the table of line ranges are not touched.
void il_per_unit_reset() {
    stdc_fp_contract = stdc_default;
    stdc_fenv_access = stdc_default;
    stdc_cx_limited_range = stdc_default;

    clear_array(integer_type_cache);
    clear_array(signed_integer_type_cache);
    clear_array(float_type_cache);
    clear_array(complex_type_cache);
    clear_array(imaginary_type_cache);
    clear_string_literal_type_caches();
    error_type_cache = nullptr;
    unknown_type_cache = nullptr;
    void_type_cache = nullptr;
    wchar_type_cache = nullptr;
    bool_type_cache = nullptr;
    curr_il_region = 0;
    curr_object_lifetime = nullptr;
    il_unit_word_1 = 0;
    clear_array(il_unit_words_2);
    il_unit_word_3 = 0;
    il_unit_word_4 = 0;
    bases_without_unit = nullptr;
    // Allocator state must not leak from one unit into the next: reused
    // template arguments would belong to the previous unit's region.
    template_arg_free_list = nullptr;
    // Cleared with the rest, so that a unit does not begin in the lowering state of the one before
    // it.
    lowering_in_progress = FALSE;

    // The table lives as long as the unit's IL: in the permanent region.
    size_t table_bytes = shared_constant_table_buckets * sizeof(a_constant*);
    // Region 0 is named outright, so the place of the table does not depend on curr_il_region. The
    // memory has to be zeroed because a null bucket stands for an empty chain.
    shared_constant_table = static_cast<a_constant**>(alloc_in_region(0, table_bytes));
    std::memset(shared_constant_table, 0, table_bytes);

    for (an_orphaned_list_header& list : orphaned_il_entries)
        list = an_orphaned_list_header{nullptr, nullptr};
    line_range_cache = a_line_range_cache{};
    reset_line_range_tail();
    // The unit's #define and #undef entries start afresh.
    macro_entry_list = nullptr;
}

// ---------------------------------------------------------------------------
// Region switches

void set_current_region(a_memory_region region) {
    curr_il_region = region;
}

// Stores no_region when the file-scope region was already current, which tells
// switch_back_to_region to change nothing. Pairs of these calls can be nested as long as each pair
// has a saved variable of its own.
void switch_to_file_scope_region(a_memory_region* saved) {
    if (curr_il_region == file_scope_region) {
        *saved = no_region;
    } else {
        *saved = curr_il_region;
        curr_il_region = file_scope_region;
    }
}

// no_region means that the matching switch changed nothing, so there is nothing to undo.
void switch_back_to_region(a_memory_region saved) {
    if (saved != no_region)
        curr_il_region = saved;
}

// ---------------------------------------------------------------------------
// Qualifier sets

const a_type_qualifier_set empty_type_qualifier_set = 0;

// Layout of a qualifier set: flags in the low byte, the memory-attribute index in bits 8 to 15 and
// the extended-attribute mask in bits 32 to 63.
static constexpr a_type_qualifier_set index_bits = a_type_qualifier_set(0xFF) << 8;
static constexpr a_type_qualifier_set mask_bits = a_type_qualifier_set(0xFFFFFFFF) << 32;

// Looks at the flag bits alone. A set with a nonzero index or mask but no flag still counts as
// empty, and the callers of qualifier_set_difference rely on that, because its result keeps the
// upper bits of b.
a_boolean qualifiers_are_empty(a_type_qualifier_set s) {
    return (s & tq_all) == 0;
}

a_boolean qualifiers_include_any(a_type_qualifier_set s, unsigned bits) {
    return (s & bits & tq_all) != 0;
}

// A requested bit outside tq_all makes the answer FALSE even if s happens to hold it, and a
// request for no bits at all gives TRUE.
a_boolean qualifiers_include_all(a_type_qualifier_set s, unsigned bits) {
    return (bits & ~tq_all) == 0 && (s & bits) == bits;
}

// Sets flags alone. Adding the memory-attribute flag this way leaves the index as it is;
// merge_type_qualifiers is the routine that carries an index over from another set.
a_type_qualifier_set add_type_qualifiers(a_type_qualifier_set s, unsigned bits) {
    return s | (bits & tq_all);
}

// The value is widened before it is complemented, so that the complement has ones in the upper
// half and the index and mask survive. Complementing the 32-bit value first would clear the
// extended mask.
a_type_qualifier_set remove_type_qualifiers(a_type_qualifier_set s, unsigned bits) {
    return s & ~a_type_qualifier_set(bits & tq_all);
}

// Clears the flags that bits does not name. Index and mask stay in place, even when the flag that
// gives them meaning has gone.
a_type_qualifier_set keep_type_qualifiers(a_type_qualifier_set s, unsigned bits) {
    return s & ~a_type_qualifier_set(tq_all & ~bits);
}

// The index counts when the memory-attribute flag is set and the mask when the extended flag is;
// otherwise whatever is left in those bits is ignored. Testing the flags of a is enough, because
// the two flag parts were found equal before.
a_boolean qualifier_sets_equal(a_type_qualifier_set a, a_type_qualifier_set b) {
    if ((a & tq_all) != (b & tq_all))
        return FALSE;
    if ((a & tq_memory_attribute) && memory_attribute_index(a) != memory_attribute_index(b))
        return FALSE;
    if ((a & tq_extended_attributes) && extended_attribute_mask(a) != extended_attribute_mask(b))
        return FALSE;
    return TRUE;
}

// Joins two sets. For the index the first set wins: if a has the memory attribute its index stays,
// otherwise the index bits of b are taken. The masks are joined, except that the mask of a stands
// alone when a has the extended flag and b has not. Flags 1 and 2 give 3 in the low byte.
a_type_qualifier_set merge_type_qualifiers(a_type_qualifier_set a, a_type_qualifier_set b) {
    a_type_qualifier_set low = (a & 0xFF) | (b & tq_all);
    a_type_qualifier_set index = (a & tq_memory_attribute) ? (a & index_bits) : (b & index_bits);
    a_type_qualifier_set mask = ((a & tq_extended_attributes) && !(b & tq_extended_attributes))
                                    ? (a & mask_bits)
                                    : ((a | b) & mask_bits);
    // The bits outside the flags, the index and the mask, that is 16 to 31, come from a.
    return (a & ~(a_type_qualifier_set(0xFF) | index_bits | mask_bits)) | low | index | mask;
}

// What b has beyond a. A flag that both have is put back when what goes with it differs: another
// index, or a mask of b with a bit that a lacks. With mask 3 in a and 1 in b nothing is added;
// with 1 in a and 3 in b the extended flag is.
a_type_qualifier_set qualifier_set_difference(a_type_qualifier_set a, a_type_qualifier_set b) {
    a_type_qualifier_set bits = b & ~a & tq_all;
    if ((a & tq_memory_attribute) && (b & tq_memory_attribute) &&
        memory_attribute_index(a) != memory_attribute_index(b))
        bits |= tq_memory_attribute;
    if ((a & tq_extended_attributes) && (b & tq_extended_attributes) &&
        (extended_attribute_mask(b) & ~extended_attribute_mask(a)) != 0)
        bits |= tq_extended_attributes;
    // The upper bits of b stay in the result, so the index and mask are at hand for a caller that
    // builds a type from the difference. Emptiness must therefore be tested with
    // qualifiers_are_empty and not by comparing with 0.
    return (b & ~a_type_qualifier_set(tq_all)) | bits;
}

// Without a common flag there is no overlap. Sets with a common flag that differ within the low
// four bits overlap at once. The extended masks decide when those four bits agree and the extended
// flag is set in both or in neither.
a_boolean qualifier_sets_overlap(a_type_qualifier_set a, a_type_qualifier_set b) {
    if ((a & b & tq_all) == 0)
        return FALSE;
    if (((a ^ b) & 0x0F) != 0)
        return TRUE;
    if (((a ^ b) & tq_extended_attributes) != 0)
        return FALSE;
    return (extended_attribute_mask(a) & extended_attribute_mask(b)) != 0;
}

// A count of 0 gives TRUE.
a_boolean all_words_zero(const uint32_t* words, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (words[i] != 0)
            return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Text helpers

char* string_buffer;
size_t string_buffer_capacity;
// Characters in use. append_to_string_buffer leaves a NUL behind them that is not counted;
// append_char_to_string_buffer writes none, so the buffer is a C string after the former but not
// after the latter.
size_t string_buffer_length;

// Grows by 2000 bytes, or straight to needed when that is more, so that a run of short appends
// does not reallocate for each of them. The buffer may move, so a pointer into it does not survive
// the call.
static void grow_string_buffer(size_t needed) {
    size_t size = string_buffer_capacity + 2000;
    if (size < needed)
        size = needed;
    string_buffer = static_cast<char*>(checked_realloc(string_buffer, size));
    string_buffer_capacity = size;
}

// Adds at least 2000 bytes whenever it is called, also when the buffer already holds size bytes.
void reserve_string_buffer(size_t size) {
    grow_string_buffer(size);
}

// The NUL is copied but not counted, so the next append overwrites it. With 1990 of 2000 bytes in
// use a text of 9 characters still fits, while one of 10 needs 2001 bytes and makes the buffer
// grow. text must not point into the buffer, which may move before the copy.
void append_to_string_buffer(const char* text) {
    size_t n = std::strlen(text);
    if (string_buffer_length + n + 1 > string_buffer_capacity)
        grow_string_buffer(string_buffer_length + n + 1);
    std::memcpy(string_buffer + string_buffer_length, text, n + 1);
    string_buffer_length += n;
}

// Stores the character and nothing after it. A caller that wants a C string appends a NUL
// character too, which then counts in string_buffer_length.
void append_char_to_string_buffer(char c) {
    if (string_buffer_length + 1 > string_buffer_capacity)
        grow_string_buffer(string_buffer_length + 1);
    string_buffer[string_buffer_length] = c;
    string_buffer_length += 1;
}

// Returns the number of characters written, with escapes counted in full: a quoted text of a
// letter, a double quote and a letter gives 4. A line feed becomes backslash n; other bytes that
// do not print become a backslash and at least three octal digits, a tab for instance 011.
int write_escaped_text(const char* text, std::FILE* file, a_boolean quote) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, hence the separate case. With
    // 8-bit target characters the mask is 0xFF.
    unsigned mask = targ_char_bit >= 32 ? 0xFFFFFFFFu : (1u << targ_char_bit) - 1;
    int count = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c) || std::ispunct(c) || c == ' ') {
            if (quote && (c == '"' || c == '\\')) {
                std::fputc('\\', file);
                ++count;
            }
            std::fputc(c, file);
            ++count;
        } else if (c == '\n') {
            std::fputs("\\n", file);
            count += 2;
        } else {
            count += std::fprintf(file, "\\%03o", c & mask);
        }
    }
    return count;
}

// ===========================================================================
// Scope entity lists and IL regions
// ===========================================================================

a_macro_entry* macro_entry_list = nullptr;
// A record's type and variable chains are those of the scope it was made from: the heads are
// copies, the next links are shared. Unlinking an entry through one of them therefore changes the
// other's chain as well.
a_local_entity_list_entry* local_entity_list = nullptr;

namespace {

// Tails used while no translation-unit record exists (a unit that is being
// set up, and tests that drive the lists alone).
a_scope_list_tails fallback_file_scope_tails;
// These two tails serve macro_entries_tail_slot and local_entity_list_tail_slot as long as
// curr_trans_unit is null.
a_macro_entry* fallback_macro_entries_tail = nullptr;
a_local_entity_list_entry* fallback_local_entity_list_tail = nullptr;

[[noreturn]] void list_assertion(const char* routine, const char* detail) {
    assertion_failed(__FILE__, __LINE__, routine, detail);
}

// Appends e to the list at head. With a tail slot the append is constant
// time; a tail that is stale (or missing) falls back to a walk.
template <typename T> void append_to_list(T*& head, T** tail, T* e) {
    // The entry's own link is overwritten, so an entry that is still on a list through next has to
    // be taken off first, or that list loses its rest.
    e->next = nullptr;
    // The tail is used when tail and head are both set. A leftover tail of a list that has become
    // empty goes to the next branch, which makes e the head instead of linking it behind an entry
    // that is no longer there.
    if (tail != nullptr && *tail != nullptr && head != nullptr) {
        (*tail)->next = e;
    } else if (head == nullptr) {
        head = e;
    } else {
        T* last = head;
        while (last->next != nullptr)
            last = last->next;
        last->next = e;
    }
    if (tail != nullptr)
        *tail = e;
}

// Unlinks e from the list at head; FALSE when it is not there.
template <typename T> a_boolean unlink_from_list(T*& head, T** tail, T* e) {
    // The lists are singly linked, so the predecessor is found by a walk from the head. When e was
    // the last entry the tail moves back to the predecessor, or to null when the list becomes
    // empty; the next append depends on that.
    T* previous = nullptr;
    for (T* p = head; p != nullptr; previous = p, p = p->next) {
        if (p != e)
            continue;
        if (previous != nullptr)
            previous->next = p->next;
        else
            head = p->next;
        if (tail != nullptr && *tail == e)
            *tail = previous;
        e->next = nullptr;
        return TRUE;
    }
    return FALSE;
}

// Accepts depths 0 to curr_scope_depth. The depth -1 that some callers use for an entity's own
// parent must be resolved before it gets here.
a_scope_stack_entry* level_at(int depth) {
    if (scope_stack == nullptr || depth < 0 || depth > curr_scope_depth)
        list_assertion("scope level:", "depth not on the scope stack");
    return &scope_stack[depth];
}

// The level gathers its children even while it has no IL scope; ensure_il_scope_exists passes the
// head on when the scope is made. If the scope exists but has no children yet, its list head is
// set here. Later children need nothing more, since they join the same chain.
void append_child_scope(a_scope_stack_entry* parent, a_scope* child) {
    child->next = nullptr;
    if (parent->child_scopes_tail != nullptr)
        parent->child_scopes_tail->next = child;
    else
        parent->child_scopes = child;
    parent->child_scopes_tail = child;
    if (parent->assoc_scope != nullptr && parent->assoc_scope->nested_scopes == nullptr)
        parent->assoc_scope->nested_scopes = parent->child_scopes;
}

trans_unit_record* unit_of_entity(a_source_corresp* entity);

} // namespace

// Goes by the unit record first and by level 0 of the scope stack second, for the time when a unit
// has no record or no file scope yet. Null when neither is there.
a_scope* curr_file_scope() {
    if (curr_trans_unit != nullptr && curr_trans_unit->file_scope != nullptr)
        return curr_trans_unit->file_scope;
    if (scope_stack != nullptr && curr_scope_depth >= 0)
        return scope_stack[0].assoc_scope;
    return nullptr;
}

// Chooses in the same order as curr_file_scope, since tails and scope have to belong together.
// Unlike that routine it has a last resort and does not give null.
a_scope_list_tails* curr_file_scope_tails() {
    if (curr_trans_unit != nullptr)
        return &curr_trans_unit->file_scope_tails;
    if (scope_stack != nullptr && curr_scope_depth >= 0 && scope_stack[0].list_tails != nullptr)
        return scope_stack[0].list_tails;
    return &fallback_file_scope_tails;
}

// Returns the address of the slot and not its value, so that append_to_list can move the tail.
static a_macro_entry** macro_entries_tail_slot() {
    return curr_trans_unit != nullptr ? &curr_trans_unit->macro_entries_tail
                                      : &fallback_macro_entries_tail;
}

// Kept per unit, so that appending for one unit does not continue at the tail of another.
static a_local_entity_list_entry** local_entity_list_tail_slot() {
    return curr_trans_unit != nullptr ? &curr_trans_unit->local_entity_list_tail
                                      : &fallback_local_entity_list_tail;
}

// Does for a level's own region what switch_to_file_scope_region does for the file scope, with the
// same use of no_region, so switch_back_to_region ends this switch too.
void switch_to_scope_region(int depth, a_memory_region* saved) {
    a_memory_region region = level_at(depth)->region;
    if (curr_il_region == region) {
        *saved = no_region;
    } else {
        *saved = curr_il_region;
        curr_il_region = region;
    }
}

// Makes the region current and leaves it so: the scope is the first entry in it, and what is
// allocated next goes beside it. The entry in region_scopes is how finish_scope_il_state and
// discard_unneeded_function_bodies get from a region number to its scope.
a_scope* new_il_region(a_scope_kind kind, int32_t number, a_routine* routine) {
    a_memory_region region;
    if (kind == sck_file)
        region = file_scope_region;
    else if (kind == sck_function)
        region = new_memory_region();
    else
        internal_error("new_il_region: bad scope kind");
    set_current_region(region);
    a_scope* scope = alloc_scope(kind, number, routine);
    region_scopes[region] = scope;
    return scope;
}

// Follows a chain of aliases to the real namespace. A null at the start or in the middle of the
// chain is an internal error, so the result can be used without a test.
a_namespace* f_skip_namespace_aliases(a_namespace* ns) {
    while (ns != nullptr && ns->is_alias)
        ns = ns->variant.namespace_entry;
    if (ns == nullptr)
        list_assertion("f_skip_namespace_aliases:", "NULL namespace pointer");
    return ns;
}

a_scope* ensure_il_scope_exists(int depth) {
    a_scope_stack_entry* level = level_at(depth);
    if (level->assoc_scope != nullptr)
        return level->assoc_scope;
    a_scope* scope;
    switch (level->kind) {
    case ssk_block: {
        a_memory_region saved = curr_il_region;
        // The scope goes into the level's region and not into the one that happens to be current,
        // so that it lives as long as the block's other entries.
        set_current_region(level->region);
        scope = alloc_scope(sck_block, level->number, nullptr);
        set_current_region(saved);
        // Just the level directly above is told. It may have no IL scope itself; the child then
        // waits in its child_scopes.
        if (depth > 0)
            append_child_scope(&scope_stack[depth - 1], scope);
        // The lifetime was pushed before the block had a scope and is bound now.
        // bind_object_lifetime accepts a lifetime once, which holds because this point is reached
        // once for a level.
        if (language_dialect == ld_cplusplus && level->lifetime != nullptr)
            bind_object_lifetime(level->lifetime, iek_scope, scope);
        break;
    }
    case ssk_func_prototype:
        if (curr_il_region != file_scope_region)
            list_assertion("ensure_il_scope_exists:", "prototype scope outside file scope region");
        if (level->assoc_type == nullptr)
            list_assertion("ensure_il_scope_exists:", "routine_type is NULL");
        scope = alloc_scope(sck_func_prototype, level->number, nullptr);
        // A prototype scope within another one hangs below it. One at a block or at file scope is
        // reached through the routine type and is not listed among that level's children.
        if (depth > 0 && scope_stack[depth - 1].kind == ssk_func_prototype)
            append_child_scope(&scope_stack[depth - 1], scope);
        scope->assoc.routine_type = level->assoc_type;
        level->assoc_type->variant.routine.extra_info->param_scope = scope;
        break;
    case ssk_pragma:
        return nullptr;
    default:
        list_assertion("ensure_il_scope_exists:", "NULL IL scope");
    }
    // The depth is what leads from the scope back to its level and the tails kept there.
    // get_scope_for_list and add_to_labels_list test it for a negative value before they use it as
    // an index.
    scope->scope_stack_depth = depth;
    scope->nested_scopes = level->child_scopes;
    level->assoc_scope = scope;
    return scope;
}

// Lists an extern declaration with the block or function that contains it. File scope, depths off
// the stack and other kinds of level are passed over without a message; a block that has no IL
// scope yet gets one.
void add_block_extern_declaration(void* entity, a_boolean is_routine, int depth) {
    if (entity == nullptr || depth <= 0 || depth > curr_scope_depth)
        return;
    a_scope_stack_entry* level = level_at(depth);
    a_scope* scope = level->kind == ssk_block      ? ensure_il_scope_exists(depth)
                     : level->kind == ssk_function ? level->assoc_scope
                                                   : nullptr;
    if (scope == nullptr)
        return;
    // Newest first; a repeated declaration is listed again.
    a_list_pair*& head = is_routine ? scope->extern_routines : scope->extern_variables;
    // The pair is allocated in the level's region, so that it lasts as long as the scope whose
    // list it joins.
    a_memory_region saved = curr_il_region;
    set_current_region(level->region);
    a_list_pair* pair = alloc_pair_like(scope);
    set_current_region(saved);
    pair->entry = entity;
    pair->next = head;
    head = pair;
}

// Finds the scope on which an entity is listed, and the tails that go with it. Depth -1 means the
// entity's own parent: its class, its namespace or the file scope. Another depth names a level of
// the scope stack. *tails is null when no tails are at hand; append_to_list then walks the list,
// so the result is the same but slower.
a_scope* get_scope_for_list(a_source_corresp* entity, int depth, a_scope_list_tails** tails) {
    a_type* parent_class = nullptr;
    a_namespace* parent_namespace = nullptr;
    a_boolean resolved_to_file_scope = FALSE;
    *tails = nullptr;
    if (depth == -1) {
        if (entity->flags2 & scf2_class_member) {
            parent_class = entity->parent.class_type;
        } else if (language_dialect == ld_cplusplus &&
                   (entity->flags4 & scf4_file_scope_bits) == scf4_file_scope_bits) {
            // Entities with these mark bits are listed at file scope even when they have a
            // namespace parent, so the test has to come before the one for the namespace.
            depth = 0;
            resolved_to_file_scope = TRUE;
        } else if (entity->parent.namespace_entry != nullptr) {
            parent_namespace = entity->parent.namespace_entry;
        } else {
            depth = 0;
            resolved_to_file_scope = TRUE;
        }
    }
    // With several units the current file scope need not be the entity's, and its symbol tells the
    // right one. When that unit has no file scope yet, or the entity has no symbol, the code for
    // depth 0 below takes the current file scope and sets *tails anew.
    if (resolved_to_file_scope && multiple_trans_units && entity->symbol != nullptr) {
        trans_unit_record* unit = unit_of_entity(entity);
        *tails = &unit->file_scope_tails;
        if (unit->file_scope != nullptr)
            return unit->file_scope;
    }
    if (parent_class != nullptr) {
        if (language_dialect != ld_cplusplus)
            list_assertion("get_scope_for_list:", "class scope in C mode");
        a_class_type_supplement* extra = parent_class->variant.class_struct_union.extra_info;
        a_scope* scope = extra != nullptr ? extra->assoc_scope : nullptr;
        // A class scope that is not on the scope stack has a negative depth, and its list is then
        // used without tails.
        if (scope != nullptr && scope->scope_stack_depth >= 0) {
            a_scope_stack_entry* level = level_at(scope->scope_stack_depth);
            // The level at the noted depth must still be that of this class; with a stale depth
            // the tails of some other scope would be handed out and its lists damaged.
            if (level->assoc_scope != scope)
                list_assertion("get_scope_for_list:", "class scope of another translation unit");
            *tails = list_tails_of_level(level);
        }
        return scope;
    }
    if (parent_namespace != nullptr) {
        // An alias has no scope of its own in its variant, so the real namespace has to be found
        // first.
        a_namespace* real = f_skip_namespace_aliases(parent_namespace);
        a_symbol* symbol = real->source_corresp.symbol;
        *tails = symbol != nullptr ? namespace_pointers_block(symbol) : nullptr;
        return real->variant.scope;
    }
    // Reached both by a caller that asked for depth 0 and by an entity that was resolved to the
    // file scope above.
    if (depth == 0) {
        *tails = curr_file_scope_tails();
        return curr_file_scope();
    }
    if (depth < 1 || depth > curr_scope_depth)
        list_assertion("get_scope_for_list:", "bad scope depth");
    a_scope* scope = ensure_il_scope_exists(depth);
    *tails = list_tails_of_level(&scope_stack[depth]);
    return scope;
}

// ---------------------------------------------------------------------------
// Types lists

static a_type*& class_types_list_predecessor(a_type* type) {
    // Kept in a word of the class-type supplement.
    return *reinterpret_cast<a_type**>(&type->variant.class_struct_union.extra_info->words_4[0]);
}

// Appends like append_to_list and also notes the predecessor in the supplement of a class type.
// With that note unlink_type can take a class off a long list without a walk; other types have no
// such word and cost a search.
static void append_type(a_scope* scope, a_scope_list_tails* tails, a_type* type) {
    a_type* previous = tails != nullptr ? tails->types : nullptr;
    // Without a usable tail the predecessor is found by a walk, which has to happen before the
    // append makes type the last entry.
    if (previous == nullptr || scope->types == nullptr) {
        previous = scope->types;
        while (previous != nullptr && previous->next != nullptr)
            previous = previous->next;
    }
    append_to_list(scope->types, tails != nullptr ? &tails->types : nullptr, type);
    if (is_class_kind_type(type) && type->variant.class_struct_union.extra_info != nullptr)
        class_types_list_predecessor(type) = previous;
}

// A type listed in a C++ namespace also gets a typeref placeholder on the file scope's list, which
// thus shows the order of types across namespaces: for A in a namespace followed by B at file
// scope it reads placeholder of A, then B.
void f_add_to_types_list(a_type* type, int depth, a_boolean make_placeholder) {
    a_scope_list_tails* tails;
    a_scope* scope = get_scope_for_list(&type->source_corresp, depth, &tails);
    if (scope == nullptr)
        return;
    append_type(scope, tails, type);
    if (language_dialect == ld_cplusplus && make_placeholder && scope->kind == sck_namespace) {
        a_memory_region saved;
        // The placeholder goes on the file scope's list and must not be allocated in a function's
        // region, which can be released earlier.
        switch_to_file_scope_region(&saved);
        a_type* placeholder = alloc_type(tk_typeref);
        switch_back_to_region(saved);
        placeholder->byte_1 = placeholder_namespace_type;
        placeholder->variant.typeref.type = type;
        type->flags2 |= tf2_has_placeholder;
        append_type(curr_file_scope(), curr_file_scope_tails(), placeholder);
    }
}

void add_to_types_list(a_type* type, int depth) {
    f_add_to_types_list(type, depth, TRUE);
}

// Unlinks type from scope's types list, using the remembered predecessor of
// a class type when it still links to it.
static void unlink_type(a_scope* scope, a_scope_list_tails* tails, a_type* type) {
    // The noted predecessor may be out of date, because prune_list for one unlinks entries without
    // correcting it. It is used just when its next still is type; otherwise the list is searched.
    a_type* previous = nullptr;
    a_boolean remembered =
        is_class_kind_type(type) && type->variant.class_struct_union.extra_info != nullptr;
    if (remembered && class_types_list_predecessor(type) != nullptr &&
        class_types_list_predecessor(type)->next == type) {
        previous = class_types_list_predecessor(type);
    } else if (scope->types != type) {
        for (previous = scope->types; previous != nullptr && previous->next != type;
             previous = previous->next) {
        }
        if (previous == nullptr)
            list_assertion("move_to_end_of_types_list:", "cannot find type on types list");
    }
    a_type* successor = type->next;
    if (previous != nullptr)
        previous->next = successor;
    else
        scope->types = successor;
    // The successor now follows previous, and its note has to say so. It would otherwise keep
    // naming type, whose next is cleared below, and the next unlinking would have to search.
    if (successor != nullptr && is_class_kind_type(successor) &&
        successor->variant.class_struct_union.extra_info != nullptr)
        class_types_list_predecessor(successor) = previous;
    if (tails != nullptr && tails->types == type)
        tails->types = previous;
    type->next = nullptr;
}

// Moves a type to the end of its list and, for a namespace member in C++, its placeholder to the
// end of the file scope's list. With leave_placeholder_off the placeholder is unlinked and not put
// back. An entry that is last already stays where it is.
void move_to_end_of_types_list(a_type* type, int depth, a_boolean leave_placeholder_off) {
    // A C tag declared in a function definition's parameter list and defined
    // in its body is on the parameter scope's list, not on the function
    // level's: it stays there.
    a_symbol* tag = type->source_corresp.symbol;
    if (language_dialect != ld_cplusplus && tag != nullptr && (tag->flags & sf_parameter_reentered))
        return;
    a_scope_list_tails* tails;
    a_scope* scope = get_scope_for_list(&type->source_corresp, depth, &tails);
    if (scope == nullptr)
        return;
    // A class template instance is listed at file scope whatever its
    // namespace (with no placeholder): it moves to the end of that list.
    if (language_dialect == ld_cplusplus && !c_generation_mode && scope->kind == sck_namespace &&
        is_class_kind_type(type) && !(type->flags2 & tf2_has_placeholder) &&
        type->variant.class_struct_union.extra_info != nullptr &&
        type->variant.class_struct_union.extra_info->template_args_1 != nullptr) {
        scope = curr_file_scope();
        tails = curr_file_scope_tails();
    }
    if (tails == nullptr)
        list_assertion("move_to_end_of_types_list:", "no list tails");
    if (tails->types != type) {
        unlink_type(scope, tails, type);
        append_type(scope, tails, type);
    }
    // A type that was redirected to the file scope above stops here as well, because scope is then
    // the file scope and not a namespace.
    if (language_dialect != ld_cplusplus || c_generation_mode || scope->kind != sck_namespace)
        return;
    a_scope* file_scope = curr_file_scope();
    a_scope_list_tails* file_tails = curr_file_scope_tails();
    a_type* placeholder = file_scope->types;
    while (placeholder != nullptr &&
           !(placeholder->kind == tk_typeref && placeholder->byte_1 == placeholder_namespace_type &&
             placeholder->variant.typeref.type == type))
        placeholder = placeholder->next;
    // f_add_to_types_list makes a placeholder for a namespace member unless told not to, and
    // instances without one were redirected to the file scope above. A type that gets this far
    // without a placeholder is therefore an internal error.
    if (placeholder == nullptr)
        list_assertion("move_to_end_of_types_list:", "placeholder not found");
    if (!leave_placeholder_off && file_tails->types == placeholder)
        return;
    unlink_type(file_scope, file_tails, placeholder);
    if (!leave_placeholder_off)
        append_type(file_scope, file_tails, placeholder);
}

// ---------------------------------------------------------------------------
// Variables and routines lists

static a_boolean is_static_storage(uint8_t storage_kind) {
    // These are the storage kinds that go on a scope's variables list and must lie in the
    // file-scope region. Other kinds belong on block_variables, see add_to_variables_list.
    return storage_kind == 0 || storage_kind == 1 || storage_kind == 3;
}

// Divides variables by storage. A static one goes on scope->variables and must be in the
// file-scope region; an automatic one goes on its level's block_variables and must not be. A
// prototype level lists nothing. Tails given by the caller take the place of those that
// get_scope_for_list finds.
void add_to_variables_list(a_variable* variable, int depth, a_scope_list_tails* tails) {
    a_scope_list_tails* found_tails;
    if (depth > curr_scope_depth && depth != 0)
        list_assertion("add_to_variables_list:", "bad scope depth");
    a_scope* scope = get_scope_for_list(&variable->source_corresp, depth, &found_tails);
    if (scope == nullptr)
        list_assertion("add_to_variables_list:", "NULL IL scope");
    if (tails == nullptr)
        tails = found_tails;
    a_scope_stack_entry* level = nullptr;
    if (depth > 0 && depth != namespace_scope_depth) {
        level = level_at(depth);
        if (level->kind == ssk_func_prototype)
            return;
        scope = ensure_il_scope_exists(depth);
        if (scope == nullptr)
            list_assertion("add_to_variables_list:", "NULL IL scope");
    } else if (depth >= 0 && !is_static_storage(variable->storage_kind)) {
        internal_error("add_to_variables_list: bad storage class for file scope list");
    }
    if (level != nullptr && !is_static_storage(variable->storage_kind)) {
        if (in_file_scope_region(variable) && level->kind != ssk_func_prototype)
            internal_error("add_to_variables_list: var in file scope region");
        append_to_list(scope->block_variables, &level->block_variables_tail, variable);
        return;
    }
    if (!in_file_scope_region(variable))
        internal_error("add_to_variables_list: var not in file scope region");
    append_to_list(scope->variables, tails != nullptr ? &tails->variables : nullptr, variable);
}

// Searches the list of static variables alone. An automatic variable, which is on block_variables,
// is not found and ends in the assertion, as does a class member.
void remove_from_variables_list(a_variable* variable, int depth) {
    if (variable->source_corresp.flags2 & scf2_class_member)
        list_assertion("remove_from_variables_list:", "class member not expected");
    a_scope_list_tails* tails;
    a_scope* scope = get_scope_for_list(&variable->source_corresp, depth, &tails);
    if (scope == nullptr)
        list_assertion("remove_from_variables_list:", "NULL IL scope");
    if (!unlink_from_list(scope->variables, tails != nullptr ? &tails->variables : nullptr,
                          variable))
        list_assertion("remove_from_variables_list:", "not found");
}

// The storage kind has to suit the depth: add_to_variables_list stops with an internal error when
// an automatic kind is to be listed at file scope.
a_variable* make_variable(a_type* type, uint8_t storage_kind, int depth) {
    a_variable* variable = alloc_variable(storage_kind);
    variable->type = type;
    add_to_variables_list(variable, depth, nullptr);
    return variable;
}

// The current region decides what the temporary is. In the file-scope region it becomes a variable
// of storage kind 1 on the namespace level, elsewhere one of kind 2 in the current block. The
// target's declaration check comes last, when the variable has its type and its place on a list.
a_variable* make_temporary_variable(a_type* type) {
    a_variable* variable;
    if (curr_il_region == file_scope_region) {
        variable = alloc_variable(1);
        variable->type = type;
        variable->flags2 |= vf2_compiler_generated;
        add_to_variables_list(variable, namespace_scope_depth, nullptr);
    } else {
        variable = alloc_variable(2);
        variable->type = type;
        variable->flags2 |= vf2_compiler_generated;
        add_to_variables_list(variable, curr_scope_depth, nullptr);
    }
    vyr_check_variable_declaration(variable, FALSE);
    return variable;
}

// Made like a block temporary, but marked as a handler variable instead of as compiler generated,
// and without the target's declaration check.
a_variable* make_handler_parameter_variable(a_type* type) {
    a_variable* variable = alloc_variable(2);
    variable->type = type;
    variable->flags2 |= vf2_handler_variable;
    add_to_variables_list(variable, curr_scope_depth, nullptr);
    return variable;
}

// Unlike a variable, a routine is not tested for the region it lives in.
void add_to_routines_list(a_routine* routine, int depth, a_scope_list_tails* tails) {
    a_scope_list_tails* found_tails;
    a_scope* scope = get_scope_for_list(&routine->source_corresp, depth, &found_tails);
    if (scope == nullptr)
        list_assertion("add_to_routines_list:", "NULL IL scope");
    if (tails == nullptr)
        tails = found_tails;
    append_to_list(scope->routines, tails != nullptr ? &tails->routines : nullptr, routine);
}

// Class members are refused here because the search is meant for namespace and file scope lists. A
// routine that is not on the list is an internal error, so a call cannot be repeated.
void remove_from_routines_list(a_routine* routine, int depth) {
    if (routine->source_corresp.flags2 & scf2_class_member)
        list_assertion("remove_from_routines_list:", "class member not expected");
    a_scope_list_tails* tails;
    a_scope* scope = get_scope_for_list(&routine->source_corresp, depth, &tails);
    if (scope == nullptr)
        list_assertion("remove_from_routines_list:", "NULL IL scope");
    if (!unlink_from_list(scope->routines, tails != nullptr ? &tails->routines : nullptr, routine))
        list_assertion("remove_from_routines_list:", "routine not found on list");
}

// ---------------------------------------------------------------------------
// The other lists

void add_to_constants_list(a_constant* constant, a_boolean at_file_scope) {
    // The constant is linked through next, the link that the shared-constant chains use, so a
    // pooled constant must not be passed here.
    a_scope_list_tails* tails;
    a_scope* scope =
        get_scope_for_list(&constant->source_corresp, at_file_scope ? 0 : curr_scope_depth, &tails);
    if (scope == nullptr)
        list_assertion("add_to_constants_list:", "NULL IL scope");
    append_to_list(scope->constants, tails != nullptr ? &tails->constants : nullptr, constant);
}

// The function's own level has to be the innermost one. From within a nested block the scope is
// not a function scope, and the parameter is left off the list without a message.
void add_to_parameters_list(a_variable* parameter) {
    a_scope* scope = ensure_il_scope_exists(curr_scope_depth);
    if (scope == nullptr || scope->kind != sck_function)
        return; // prototype parameters stay off the lists
    append_to_list(scope->function.parameters, &scope_stack[curr_scope_depth].parameters_tail,
                   parameter);
}

// A block label is listed with the current block. Other labels go to the function's scope however
// deep the block is, since labels in C and C++ have function scope.
void add_to_labels_list(a_label* label) {
    a_scope* scope;
    if (label->flags & lf_block_label) {
        scope = ensure_il_scope_exists(curr_scope_depth);
    } else {
        if (function_scope_depth < 0 || innermost_function_scope == nullptr)
            internal_error("add_to_labels_list: not inside function");
        scope = innermost_function_scope;
    }
    if (scope == nullptr)
        list_assertion("add_to_labels_list:", "NULL IL scope");
    // The scope is no longer on the stack, so there is no tail slot. The label goes to the front,
    // and labels added this way stand in reverse order.
    if (scope->scope_stack_depth < 0) {
        label->next = scope->labels;
        scope->labels = label;
        return;
    }
    append_to_list(scope->labels, &level_at(scope->scope_stack_depth)->labels_tail, label);
}

// No tail is kept for this list, so an append walks it from the head.
void add_to_asm_entries_list(an_asm_entry* entry) {
    a_scope* scope = ensure_il_scope_exists(curr_scope_depth);
    if (scope == nullptr)
        list_assertion("add_to_asm_entries_list:", "NULL IL scope");
    append_to_list<an_asm_entry>(scope->asm_entries, nullptr, entry);
}

// Outside lowering, a template met at a parameter level or as a class member is listed at file
// scope. Depth 0 brings it there, while depth -1 would lead to the scope of its class.
void add_to_templates_list(a_template* templ, int depth) {
    if (!il_lowering_mode) {
        a_boolean param_level = depth > 0 && depth <= curr_scope_depth &&
                                scope_stack[depth].kind == ssk_template_params;
        if (param_level || (templ->source_corresp.flags2 & scf2_class_member))
            depth = 0;
    }
    a_scope_list_tails* tails;
    a_scope* scope = get_scope_for_list(&templ->source_corresp, depth, &tails);
    if (scope == nullptr)
        list_assertion("add_to_templates_list:", "NULL IL scope");
    append_to_list(scope->templates, tails != nullptr ? &tails->templates : nullptr, templ);
}

void add_to_namespaces_list(a_namespace* ns) {
    a_scope_list_tails* tails;
    a_scope* scope = get_scope_for_list(&ns->source_corresp, curr_scope_depth, &tails);
    if (scope == nullptr)
        list_assertion("add_to_namespaces_list:", "NULL IL scope");
    append_to_list(scope->namespaces, tails != nullptr ? &tails->namespaces : nullptr, ns);
}

// The scope of a level given by depth, with its list tails.
static a_scope* scope_at_depth(int depth, a_scope_list_tails** tails) {
    if (depth == 0) {
        *tails = curr_file_scope_tails();
        return curr_file_scope();
    }
    a_scope* scope = ensure_il_scope_exists(depth);
    *tails = list_tails_of_level(&scope_stack[depth]);
    return scope;
}

void add_to_using_declarations_list(a_using_declaration* entry, int depth) {
    a_scope_list_tails* tails;
    a_scope* scope = scope_at_depth(depth, &tails);
    if (scope == nullptr)
        list_assertion("add_to_using_declarations_list:", "NULL IL scope");
    append_to_list(scope->using_declarations, &tails->using_declarations, entry);
}

void add_to_pragmas_list(a_pragma* pragma, int depth, void* entity) {
    a_scope_list_tails* tails;
    a_scope* scope = scope_at_depth(depth, &tails);
    if (scope == nullptr)
        list_assertion("add_to_pragmas_list:", "NULL IL scope");
    if (entity != nullptr && pragma->entity == nullptr)
        pragma->entity = entity;
    append_to_list(scope->pragmas, &tails->pragmas, pragma);
}

// The handler also affects the block's lifetime: is_useless_object_lifetime answers FALSE for a
// block scope that has one.
void set_block_scope_handler(a_handler* handler) {
    a_scope* scope = ensure_il_scope_exists(curr_scope_depth);
    if (scope == nullptr)
        list_assertion("set_block_scope_handler:", "NULL IL scope");
    scope->assoc.handler = handler;
}

void add_to_macro_entries_list(a_macro_entry* entry) {
    append_to_list(macro_entry_list, macro_entries_tail_slot(), entry);
}

// ---------------------------------------------------------------------------
// Orphaned file-scope entries

static an_orphaned_list_header* orphan_lists_of(trans_unit_record* unit) {
    // The lists of the current unit are in the global array, those of another unit are reached
    // through its record. A unit whose record names no lists falls back to the global array.
    if (multiple_trans_units && unit != nullptr && unit != curr_trans_unit &&
        unit->orphaned_il_entries != nullptr)
        return unit->orphaned_il_entries;
    return orphaned_il_entries;
}

// The mark for a secondary unit in the entry's flags must agree with the unit passed in. An entry
// of a later unit on the primary unit's list would mix the IL of the two.
void f_add_orphaned_file_scope_il_entry(an_il_entry_kind kind, void* entry,
                                        trans_unit_record* unit) {
    if (!in_file_scope_region(entry))
        list_assertion("f_add_orphaned_file_scope_...:", "IL entry not in file scope");
    if (multiple_trans_units && unit != nullptr) {
        a_boolean secondary = (il_entry_flags(entry) & ilf_secondary_unit) != 0;
        if (secondary != (unit != primary_trans_unit))
            list_assertion("f_add_orphaned_file_scope_il_entry:", "wrong translation unit");
    }
    an_orphaned_list_header& list = orphan_lists_of(unit)[kind];
    // Adding the last entry once more would link it to itself. An entry further up the list is not
    // recognized here; f_possibly_add_orphaned_file_scope_il_entry tests the orphan link for that
    // case.
    if (list.tail == entry)
        return;
    il_entry_orphan_link(entry) = nullptr;
    if (list.tail != nullptr)
        il_entry_orphan_link(list.tail) = entry;
    else
        list.head = entry;
    list.tail = entry;
}

// Decides from the kind whether an entry would otherwise be on no list: a constant or type without
// name, parent and class membership, one that stands for a template parameter, a complex value, or
// a base class whose type is marked for it. Class and enum types are not added. Calling it again
// for the same entry changes nothing.
void f_possibly_add_orphaned_file_scope_il_entry(void* entry, an_il_entry_kind kind,
                                                 trans_unit_record* unit) {
    if (!in_file_scope_region(entry))
        list_assertion("f_possibly_add_orphaned_file_scope_...:", "IL entry not in file scope");
    // The last entry of a list has a null link, just like an entry that is on no list, so it has
    // to be compared with the tail as well.
    if (il_entry_orphan_link(entry) != nullptr || orphan_lists_of(unit)[kind].tail == entry)
        return; // already linked
    a_boolean add = FALSE;
    switch (kind) {
    case iek_constant: {
        auto* constant = static_cast<a_constant*>(entry);
        if (constant->kind == ck_template_param) {
            add = TRUE;
        } else {
            const a_source_corresp& h = constant->source_corresp;
            add = h.name == nullptr && h.parent.namespace_entry == nullptr &&
                  !(h.flags2 & scf2_class_member);
        }
        break;
    }
    case iek_complex_value:
        add = TRUE;
        break;
    case iek_type: {
        auto* type = static_cast<a_type*>(entry);
        if (type->kind == tk_template_param) {
            // A type that stands for a template parameter is added even when it has a name, unlike
            // the types tested below.
            add = TRUE;
        } else if (is_class_kind_type(type) ||
                   (type->kind == tk_integer && (type->variant.integer.int_flags & itf_enum))) {
            add = FALSE;
        } else {
            const a_source_corresp& h = type->source_corresp;
            add = h.name == nullptr && h.parent.namespace_entry == nullptr &&
                  !(h.flags2 & scf2_class_member);
        }
        break;
    }
    case iek_base_class: {
        a_type* base = static_cast<a_base_class*>(entry)->type;
        add = base != nullptr && (base->flags & tf_base_class_orphan) != 0;
        break;
    }
    default:
        break;
    }
    if (add)
        f_add_orphaned_file_scope_il_entry(kind, entry, unit);
}

// ---------------------------------------------------------------------------
// Local-entity scope records

static void record_local_entity_scope_tree(a_scope* scope, a_routine* routine) {
    // A scope gets a record when it lists types or static variables; its children are visited
    // either way. The list heads are copied, so the entries also stay on the scope's own lists.
    if (scope->types != nullptr || scope->variables != nullptr) {
        a_memory_region saved;
        // The record goes on a list of the whole unit and must outlast the function's region.
        switch_to_file_scope_region(&saved);
        a_local_entity_list_entry* entry = alloc_local_entity_list_entry(routine, scope->number);
        switch_back_to_region(saved);
        entry->types = scope->types;
        entry->variables = scope->variables;
        append_to_list(local_entity_list, local_entity_list_tail_slot(), entry);
        scope->flags2 |= scope_f2_local_entities_recorded;
    }
    for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next)
        record_local_entity_scope_tree(child, routine);
}

void record_local_entity_scopes(a_scope* scope) {
    // When the root is not a function scope the records carry a null routine, which
    // prune_local_entity_list allows for.
    a_routine* routine = scope->kind == sck_function ? scope->assoc.assoc_routine : nullptr;
    record_local_entity_scope_tree(scope, routine);
}

namespace {

trans_unit_record* unit_of_entity(a_source_corresp* entity) {
    return trans_unit_for_source_corresp(entity);
}

} // namespace

// The scope number of the entity's symbol tells the unit. If no unit claims that number, the
// entry's secondary mark decides: a marked entity goes to the unit after the primary one, another
// to the primary unit, or to the current unit while there is no primary one.
trans_unit_record* trans_unit_for_source_corresp(a_source_corresp* entity) {
    if (!in_front_end && curr_trans_unit == nullptr)
        internal_error("trans_unit_for_source_corresp: not in front end");
    if (entity->symbol == nullptr)
        internal_error("trans_unit_for_source_corresp: no assoc symbol");
    if (trans_unit_record* unit = trans_unit_for_scope_number(entity->symbol->scope_number))
        return unit;
    if ((il_entry_flags(entity) & ilf_secondary_unit) && primary_trans_unit != nullptr &&
        primary_trans_unit->next != nullptr)
        return primary_trans_unit->next;
    return primary_trans_unit != nullptr ? primary_trans_unit : curr_trans_unit;
}

// ===========================================================================
// Object lifetimes and destruction lists
// ===========================================================================

namespace {

[[noreturn]] void lifetime_assertion(const char* routine, const char* detail) {
    assertion_failed(__FILE__, __LINE__, routine, detail);
}

// Where a bound entity points back to its lifetime (null for the entities
// bound without a back pointer).
an_object_lifetime** addr_of_lifetime_ptr(an_object_lifetime_kind lifetime_kind,
                                          an_il_entry_kind kind, void* entity) {
    switch (kind) {
    case iek_expr_node: {
        auto* node = static_cast<an_expr_node*>(entity);
        if (node->kind != enk_object_lifetime)
            lifetime_assertion("addr_of_lifetime_ptr:", "expression is not enk_object_lifetime");
        return &node->variant.object_lifetime.lifetime;
    }
    case iek_try_supplement:
        return &static_cast<a_try_supplement*>(entity)->lifetime;
    case iek_block:
        return &static_cast<a_block_supplement*>(entity)->lifetime;
    case iek_scope: {
        auto* scope = static_cast<a_scope*>(entity);
        // A scope has two slots: the one in its function part belongs to the lifetime of the
        // function's static variables, the common one to the lifetime of the body or block. The
        // lifetime's kind tells which is meant.
        return lifetime_kind == olk_function_static ? &scope->function.lifetime : &scope->lifetime;
    }
    case iek_dynamic_init:
        return &static_cast<a_dynamic_init*>(entity)->init_expr_lifetime;
    case iek_local_static_init:
        return &static_cast<a_local_static_init*>(entity)->lifetime;
    case iek_switch_case:
    case iek_statement:
        return nullptr;
    default:
        internal_error("addr_of_lifetime_ptr: bad il entry kind");
    }
}

// Parents, children and destructions of a lifetime must agree in this respect, since a function's
// region can be released while the file scope's entries live on.
a_boolean same_region_kind(const void* a, const void* b) {
    return in_file_scope_region(a) == in_file_scope_region(b);
}

// Unlinks lifetime from its parent's list of children.
void unlink_from_parent_children(an_object_lifetime* lifetime) {
    // The lifetime must have a parent. parent_lifetime itself is left set; unlink_object_lifetime
    // clears it afterwards. A lifetime that is not among the children, such as a function body,
    // which push_object_lifetime does not link, just loses its sibling link.
    an_object_lifetime* parent = lifetime->parent_lifetime;
    an_object_lifetime* previous = nullptr;
    for (an_object_lifetime* p = parent->first_child; p != nullptr;
         previous = p, p = p->next_sibling) {
        if (p != lifetime)
            continue;
        if (previous != nullptr)
            previous->next_sibling = p->next_sibling;
        else
            parent->first_child = p->next_sibling;
        break;
    }
    lifetime->next_sibling = nullptr;
}

// Looks at the direct children and no deeper.
a_boolean children_have_flagged_destruction(const an_object_lifetime* lifetime) {
    for (const an_object_lifetime* child = lifetime->first_child; child != nullptr;
         child = child->next_sibling) {
        for (const a_dynamic_init* d = child->destructions; d != nullptr; d = d->next_destruction) {
            if (d->flags & dif_destruction_registered)
                return TRUE;
        }
    }
    return FALSE;
}

a_boolean is_function_body_lifetime(const an_object_lifetime* lifetime) {
    return lifetime->kind == olk_block && lifetime->assoc_entry_kind == iek_scope &&
           static_cast<const a_scope*>(lifetime->assoc_entry)->kind == sck_function;
}

} // namespace

// Checks that the entity suits the kind of lifetime, notes it in the lifetime and then sets the
// entity's pointer back, which must be null until then. A lifetime can be bound once;
// clear_lifetime_binding has to come before another binding.
void bind_object_lifetime(an_object_lifetime* lifetime, an_il_entry_kind entity_kind,
                          void* entity) {
    if (entity == nullptr)
        lifetime_assertion("bind_object_lifetime:", "NULL entity");
    if (lifetime->assoc_entry != nullptr)
        lifetime_assertion("bind_object_lifetime:", "lifetime already bound");
    const a_scope* scope = entity_kind == iek_scope ? static_cast<const a_scope*>(entity) : nullptr;
    switch (lifetime->kind) {
    case olk_global_static:
        if (scope == nullptr || scope->kind != sck_file)
            lifetime_assertion("bind_object_lifetime:",
                               "bad entity or scope kind for olk_global_static");
        break;
    case olk_block:
        if (scope != nullptr) {
            if (scope->kind != sck_function && scope->kind != sck_block &&
                scope->kind != sck_condition)
                lifetime_assertion("bind_object_lifetime:", "bad scope kind for olk_block");
        } else if (entity_kind != iek_block && entity_kind != iek_local_static_init) {
            lifetime_assertion("bind_object_lifetime:", "bad entity kind for olk_block");
        }
        break;
    case olk_block_after_label:
        if (entity_kind != iek_switch_case && entity_kind != iek_statement)
            lifetime_assertion("bind_object_lifetime:",
                               "bad entity kind for olk_block_after_label");
        break;
    case olk_function_static:
        if (scope == nullptr || scope->kind != sck_function)
            lifetime_assertion("bind_object_lifetime:",
                               "bad entity or scope kind for olk_function_static");
        break;
    case olk_expr_temporary:
        if (entity_kind != iek_expr_node && entity_kind != iek_block &&
            entity_kind != iek_dynamic_init)
            lifetime_assertion("bind_object_lifetime:", "bad entity kind for olk_expr_temporary");
        break;
    case olk_try_block:
        if (entity_kind != iek_try_supplement && entity_kind != iek_block)
            lifetime_assertion("bind_object_lifetime:", "bad entity kind for olk_try_block");
        break;
    default:
        lifetime_assertion("bind_object_lifetime:", "bad object lifetime kind");
    }
    lifetime->assoc_entry_kind = entity_kind;
    lifetime->assoc_entry = entity;
    if (lifetime->kind != olk_block_after_label) {
        an_object_lifetime** back = addr_of_lifetime_ptr(lifetime->kind, entity_kind, entity);
        if (back != nullptr) {
            if (*back != nullptr)
                lifetime_assertion("bind_object_lifetime:", "entity already has a lifetime");
            *back = lifetime;
        }
    }
}

// The entity's pointer is cleared when it still names this lifetime; if it has been given to
// another one meanwhile, it stays. A lifetime that is not bound passes through without change.
void clear_lifetime_binding(an_object_lifetime* lifetime) {
    if (lifetime->assoc_entry != nullptr && lifetime->kind != olk_block_after_label) {
        an_object_lifetime** back =
            addr_of_lifetime_ptr(lifetime->kind, lifetime->assoc_entry_kind, lifetime->assoc_entry);
        if (back != nullptr && *back == lifetime)
            *back = nullptr;
    }
    lifetime->assoc_entry_kind = iek_none;
    lifetime->assoc_entry = nullptr;
}

// Makes a new lifetime the current one, as a child of the previous. A function body is an
// exception: its parent is the file scope's lifetime, but it is not linked among the children,
// where parent and child must lie in the same kind of region. With a null entity the caller has to
// bind the lifetime later, as copy_expr_tree does.
void push_object_lifetime(an_il_entry_kind entity_kind, void* entity,
                          an_object_lifetime_kind kind) {
    if (kind == olk_function_static)
        lifetime_assertion("push_object_lifetime:", "olk_function_static not allowed");
    an_object_lifetime* lifetime = alloc_object_lifetime(kind);
    if (kind != olk_global_static) {
        an_object_lifetime* parent = curr_object_lifetime;
        // The lifetime of an expression's temporaries has to stay the innermost one.
        // copy_expr_tree, which can meet a nested one, drops the inner wrapper instead of pushing.
        if (parent != nullptr && parent->kind == olk_expr_temporary)
            lifetime_assertion("push_object_lifetime:",
                               "pushing on top of olk_expr_temporary not allowed");
        lifetime->parent_lifetime = parent;
        const a_scope* scope =
            entity_kind == iek_scope ? static_cast<const a_scope*>(entity) : nullptr;
        if (scope != nullptr && scope->kind == sck_function) {
            if (parent == nullptr || parent->kind != olk_global_static)
                lifetime_assertion("push_object_lifetime:",
                                   "function body not under the file scope lifetime");
        } else if (parent != nullptr) {
            if (in_file_scope_region(parent) && !in_file_scope_region(lifetime))
                lifetime_assertion("push_object_lifetime: parent is in",
                                   "file scope memory, new olp is not");
            if (!in_file_scope_region(parent) && in_file_scope_region(lifetime))
                lifetime_assertion("push_object_lifetime: new olp is in",
                                   "file scope memory, parent is not");
            lifetime->next_sibling = parent->first_child;
            parent->first_child = lifetime;
            if (kind == olk_block_after_label)
                parent->flags |= olf_has_block_after_label_child;
            // The parent's list is newest first, so this notes the destructions pending when the
            // child began: the entry named here and those behind it. Null means that there were
            // none, and add_to_end_of_destructions_list fills such a null in later.
            lifetime->parent_position = parent->destructions;
        }
    }
    if (entity != nullptr)
        bind_object_lifetime(lifetime, entity_kind, entity);
    curr_object_lifetime = lifetime;
}

// Puts the lifetime on the free list of the level that shares its region: level 0 for the file
// scope, the function level otherwise. On the wrong list it could be handed out again after its
// region has been released.
void release_object_lifetime(an_object_lifetime* lifetime) {
    a_scope_stack_entry* level = nullptr;
    if (in_file_scope_region(lifetime)) {
        if (scope_stack != nullptr && curr_scope_depth >= 0)
            level = &scope_stack[0];
    } else if (scope_stack != nullptr && function_scope_depth >= 0) {
        level = &scope_stack[function_scope_depth];
    }
    if (level == nullptr)
        return; // dropped with its region
    lifetime->next_sibling = level->free_object_lifetimes;
    level->free_object_lifetimes = lifetime;
}

// TRUE means that the lifetime stays in the tree, FALSE that it was useless and has been recycled;
// the caller must then drop its references, as copy_expr_tree does by returning the bare operand.
// A useful lifetime has to be bound by this time, except one that follows a label.
a_boolean pop_object_lifetime() {
    an_object_lifetime* lifetime = curr_object_lifetime;
    if (lifetime == nullptr)
        lifetime_assertion("pop_object_lifetime:", "no lifetime to pop");
    an_object_lifetime* parent = lifetime->parent_lifetime;
    curr_object_lifetime = parent;
    a_boolean function_body = is_function_body_lifetime(lifetime);
    if (!is_useless_object_lifetime(lifetime)) {
        if (lifetime->assoc_entry == nullptr && lifetime->kind != olk_block_after_label)
            lifetime_assertion("pop_object_lifetime:", "useful lifetime is unbound");
        // Function bodies are not among the children of the file scope's lifetime, so this flag is
        // what tells it that one of them has to be kept.
        if (function_body && parent != nullptr)
            parent->flags |= olf_has_useful_function_body;
        return TRUE;
    }
    if (parent == nullptr || function_body) {
        // There is nowhere to hand children on to: either there is no parent, or the parent is the
        // file scope's lifetime and the children belong to a function.
        if (lifetime->first_child != nullptr)
            lifetime_assertion("pop_object_lifetime:", "useless lifetime has children");
    } else {
        // The children take the popped lifetime's place among its siblings.
        an_object_lifetime* children = lifetime->first_child;
        an_object_lifetime* last_child = nullptr;
        for (an_object_lifetime* c = children; c != nullptr; c = c->next_sibling) {
            // A child's position refers to its parent's destruction list. The popped lifetime has
            // no destructions of its own, so the children take over its position in the list of
            // the new parent.
            c->parent_lifetime = parent;
            c->parent_position = lifetime->parent_position;
            last_child = c;
        }
        // With children X, L, Y below the parent and a, b below the popped L, the parent ends up
        // with X, a, b, Y.
        an_object_lifetime** slot = &parent->first_child;
        while (*slot != nullptr && *slot != lifetime)
            slot = &(*slot)->next_sibling;
        if (*slot == lifetime) {
            if (children != nullptr) {
                last_child->next_sibling = lifetime->next_sibling;
                *slot = children;
            } else {
                *slot = lifetime->next_sibling;
            }
        }
        // The parent loses the mark when the lifetime after a label goes. If that lifetime had
        // such a child itself, the child has just moved up to the parent and the mark is still
        // right.
        if (lifetime->kind == olk_block_after_label &&
            !(lifetime->flags & olf_has_block_after_label_child))
            parent->flags &= ~olf_has_block_after_label_child;
    }
    lifetime->first_child = nullptr;
    lifetime->next_sibling = nullptr;
    lifetime->parent_lifetime = nullptr;
    // Unbinding comes before the release. The entity would otherwise keep a pointer to a lifetime
    // that is on the free list and may soon serve another entity.
    clear_lifetime_binding(lifetime);
    release_object_lifetime(lifetime);
    return FALSE;
}

// Tells pop_object_lifetime whether a lifetime can be taken out of the tree without changing what
// is destroyed and when. Destructions of its own make it useful at once; beyond that the kind
// decides, together with what the children hold.
a_boolean is_useless_object_lifetime(an_object_lifetime* lifetime) {
    if (lifetime->destructions != nullptr)
        return FALSE;
    switch (lifetime->kind) {
    case olk_global_static:
        // Function bodies are not linked as children, so the flag set by pop_object_lifetime
        // stands in for them.
        return lifetime->first_child == nullptr &&
               !(lifetime->flags & olf_has_useful_function_body);
    case olk_block:
        if (lifetime->assoc_entry_kind == iek_scope) {
            auto* scope = static_cast<a_scope*>(lifetime->assoc_entry);
            if (scope->kind == sck_block && scope->assoc.handler != nullptr)
                return FALSE;
            if (eh_dependent_lifetime_tests && scope->kind == sck_function) {
                a_routine* routine = scope->assoc.assoc_routine;
                if (routine != nullptr && routine->special_kind == sfk_constructor &&
                    (routine->source_corresp.flags2 & scf2_class_member)) {
                    a_type* class_type = routine->source_corresp.parent.class_type;
                    a_class_type_supplement* extra =
                        class_type != nullptr ? class_type->variant.class_struct_union.extra_info
                                              : nullptr;
                    if (extra != nullptr && extra->word_1 != 0)
                        return FALSE;
                }
            }
            if (lifetime->first_child == nullptr)
                return TRUE;
            // A function body with children has to stay, because pop_object_lifetime has no place
            // to move the children to.
            if (scope->kind == sck_function)
                return FALSE;
        } else if (lifetime->assoc_entry_kind == iek_local_static_init &&
                   eh_dependent_lifetime_tests) {
            return FALSE;
        }
        // Children alone do not keep a block's lifetime, since they can move up to the parent. A
        // registered destruction in a child, or a child that follows a label, does keep it.
        return !(lifetime->flags & olf_has_block_after_label_child) &&
               !children_have_flagged_destruction(lifetime);
    case olk_block_after_label:
        if (children_have_flagged_destruction(lifetime))
            return FALSE;
        // With this setting a registered destruction in the parent keeps the lifetime as well,
        // even if its own children have none.
        if (destruction_flag_lifetime_tests && lifetime->parent_lifetime != nullptr) {
            for (a_dynamic_init* d = lifetime->parent_lifetime->destructions; d != nullptr;
                 d = d->next_destruction) {
                if (d->flags & dif_destruction_registered)
                    return FALSE;
            }
        }
        return TRUE;
    case olk_expr_temporary:
        // An empty destruction list was established at the top, and the children can move to the
        // parent.
        return TRUE;
    case olk_try_block:
        // Kept even when empty, so a try block holds on to its lifetime whatever is in it.
        return FALSE;
    default:
        lifetime_assertion("is_useless_object_lifetime:", "bad object lifetime kind");
    }
}

// Goes outward past lifetimes that are not blocks, such as those of expression temporaries and try
// blocks, and gives null when the chain ends first.
an_object_lifetime* innermost_block_object_lifetime(an_object_lifetime* lifetime) {
    while (lifetime != nullptr && lifetime->kind != olk_block &&
           lifetime->kind != olk_block_after_label)
        lifetime = lifetime->parent_lifetime;
    return lifetime;
}

// C++ destroys objects in the reverse order of their construction, so the newest entry goes to the
// front. An entry can be on one list at a time, which its lifetime pointer records.
void add_to_destructions_list(a_dynamic_init* init, an_object_lifetime* lifetime) {
    if (!same_region_kind(init, lifetime))
        lifetime_assertion("add_to_destructions_list: object lifetime",
                           "and dynamic init in different memory regions");
    if (init->lifetime != nullptr)
        lifetime_assertion("add_to_destructions_list:", "entry is already on a destructions list");
    init->next_destruction = lifetime->destructions;
    lifetime->destructions = init;
    init->lifetime = lifetime;
}

// Places the destruction behind those already on the list, so it comes last in list order. The
// walk to the end is needed because no tail is kept.
void add_to_end_of_destructions_list(a_dynamic_init* init, an_object_lifetime* lifetime) {
    if (!same_region_kind(init, lifetime))
        lifetime_assertion("add_to_end_of_destructions_list: object lifetime",
                           "and dynamic init in different memory regions");
    if (init->lifetime != nullptr)
        lifetime_assertion("add_to_end_of_destructions_list:",
                           "entry is already on a destructions list");
    init->next_destruction = nullptr;
    a_dynamic_init** slot = &lifetime->destructions;
    while (*slot != nullptr)
        slot = &(*slot)->next_destruction;
    *slot = init;
    init->lifetime = lifetime;
    // A null position says that nothing was pending in the parent when the child began. The entry
    // just added counts as pending for those children, so they now point to it.
    for (an_object_lifetime* child = lifetime->first_child; child != nullptr;
         child = child->next_sibling) {
        if (child->parent_position == nullptr)
            child->parent_position = init;
    }
}

// Unlinks init and corrects what refers to it: children whose position was init move on to its
// successor, and when the list becomes empty the marker left by register_destruction is withdrawn
// as well. An init that is on no list is left alone, so callers need not test for that.
void remove_from_destruction_list(a_dynamic_init* init) {
    an_object_lifetime* lifetime = init->lifetime;
    if (lifetime == nullptr)
        return;
    a_dynamic_init* successor = init->next_destruction;
    if (lifetime->destructions == init) {
        lifetime->destructions = successor;
        // register_destruction may have tied this lifetime to an entry of its parent's list. With
        // nothing left to destroy the tie is cut, and the position goes on to the entry behind the
        // marker.
        if (successor == nullptr) {
            a_dynamic_init* position = lifetime->parent_position;
            if (position != nullptr && (position->flags2 & dif2_position_marker) &&
                position->marker_lifetime == lifetime) {
                position->flags2 &= ~dif2_position_marker;
                position->marker_lifetime = nullptr;
                lifetime->parent_position = position->next_destruction;
            }
        }
    } else {
        a_dynamic_init* previous = lifetime->destructions;
        while (previous != nullptr && previous->next_destruction != init)
            previous = previous->next_destruction;
        if (previous == nullptr)
            lifetime_assertion("remove_from_destruction_list:",
                               "dynamic init not on list of assoc lifetime");
        previous->next_destruction = successor;
    }
    for (an_object_lifetime* child = lifetime->first_child; child != nullptr;
         child = child->next_sibling) {
        if (child->parent_position == init)
            child->parent_position = successor;
    }
    init->lifetime = nullptr;
    init->next_destruction = nullptr;
}

// Empties the destruction list, so that is_useless_object_lifetime no longer keeps the lifetime on
// that account. Scopes other than plain blocks, blocks with a handler and try blocks are refused.
void mark_object_lifetime_as_useless(an_object_lifetime* lifetime) {
    if (lifetime->assoc_entry_kind == iek_scope) {
        auto* scope = static_cast<a_scope*>(lifetime->assoc_entry);
        if (scope->kind != sck_block || scope->assoc.handler != nullptr)
            internal_error("mark_object_lifetime_as_useless: bad entity kind");
    } else if (lifetime->assoc_entry_kind == iek_try_supplement) {
        internal_error("mark_object_lifetime_as_useless: bad entity kind");
    }
    while (lifetime->destructions != nullptr) {
        a_dynamic_init* d = lifetime->destructions;
        // remove_from_destruction_list works on the list of d->lifetime. For an entry that names
        // another lifetime it would leave this list as it is, and the loop would not end.
        if (d->lifetime != lifetime)
            lifetime_assertion("mark_object_lifetime_as_useless:",
                               "destruction of another lifetime");
        remove_from_destruction_list(d);
    }
}

// TRUE also while an instance is being made, because instantiation_scope_depth is set then.
// Callers that have to tell the two apart ask in_instance_expansion as well.
a_boolean in_template_definition_context() {
    if (scope_stack == nullptr || curr_scope_depth < 0)
        return FALSE;
    return instantiation_scope_depth >= 0 ||
           (scope_stack[curr_scope_depth].flags & ssf_template_definition) != 0;
}

// An instantiation level is not enough by itself. Template parameters opened inside it, a
// prototype instantiation or a template definition at the current level make the answer FALSE,
// since the code then still belongs to a template.
a_boolean in_instance_expansion() {
    if (instantiation_scope_depth < 0 || template_param_scope_depth > instantiation_scope_depth)
        return FALSE;
    return !(scope_stack[instantiation_scope_depth].flags2 & ssf2_prototype_instantiation) &&
           !(scope_stack[curr_scope_depth].flags & ssf_template_definition);
}

// Adds the stretch in which a template's parameters are open but its definition has not begun; -1
// means that no parameter level is open.
a_boolean in_template_declaration_context() {
    return in_template_definition_context() || template_param_scope_depth != -1;
}

// The two flags describe the registration that ends here. Left set, dif_destruction_registered
// would count in the usefulness tests as soon as init is put on a list again.
void take_temporary_off_its_lifetime(a_dynamic_init* init) {
    remove_from_destruction_list(init);
    init->flags &= uint8_t(~(dif_conditionally_evaluated | dif_destruction_registered));
}

// Chooses the lifetime that has to destroy the object. A static object goes to the function's
// static lifetime or, outside functions, to that of the file scope; another goes to the current
// lifetime or, with innermost_block, to the nearest block around it. An object without a
// destructor needs no entry.
void register_destruction(a_dynamic_init* init, a_boolean is_static, a_boolean innermost_block) {
    if (init->destructor == nullptr)
        return;
    // An instance being expanded is code: only a template's own definition
    // registers nothing.
    if (scope_stack != nullptr && curr_scope_depth >= 0 &&
        (scope_stack[curr_scope_depth].flags & ssf_template_definition) && !il_lowering_mode)
        return;
    an_object_lifetime* target;
    if (is_static) {
        if (innermost_function_scope != nullptr) {
            // A function's static lifetime is made when the first static object needs it. It is
            // found through the function scope and is not on the lifetime stack;
            // push_object_lifetime refuses the kind.
            target = innermost_function_scope->function.lifetime;
            if (target == nullptr) {
                target = alloc_object_lifetime(olk_function_static);
                bind_object_lifetime(target, iek_scope, innermost_function_scope);
            }
        } else {
            a_scope* file_scope = curr_file_scope();
            target = file_scope != nullptr ? file_scope->lifetime : nullptr;
            if (target == nullptr)
                lifetime_assertion("register_destruction:", "no file scope lifetime");
        }
    } else {
        target = innermost_block ? innermost_block_object_lifetime(curr_object_lifetime)
                                 : curr_object_lifetime;
        if (target == nullptr)
            lifetime_assertion("register_destruction:", "no object lifetime");
        // Walks outward from the initializer's own lifetime, or from the current one, to the
        // lifetime directly below target.
        an_object_lifetime* below =
            init->init_expr_lifetime != nullptr ? init->init_expr_lifetime : curr_object_lifetime;
        while (below != nullptr && below != target && below->parent_lifetime != target)
            below = below->parent_lifetime;
        // If that inner lifetime has destructions, its position in target's list becomes init, and
        // init keeps a marker pointing back to it. remove_from_destruction_list uses the marker to
        // undo both when the inner lifetime has nothing left to destroy.
        if (below != nullptr && below != target && below->destructions != nullptr) {
            below->parent_position = init;
            init->flags2 |= dif2_position_marker;
            init->marker_lifetime = below;
        }
    }
    add_to_destructions_list(init, target);
}

// Takes the lifetime from its entity and from its siblings, but leaves parent_lifetime set. It
// must have a parent, whereas unlink_object_lifetime accepts one without.
void detach_object_lifetime(an_object_lifetime* lifetime) {
    clear_lifetime_binding(lifetime);
    if (lifetime->parent_lifetime == nullptr)
        lifetime_assertion("detach_object_lifetime:", "no parent lifetime");
    unlink_from_parent_children(lifetime);
}

// Takes the lifetime out of the tree and keeps its binding, so the expression that owns it still
// leads to it.
void unlink_object_lifetime(an_object_lifetime* lifetime) {
    if (lifetime->parent_lifetime != nullptr)
        unlink_from_parent_children(lifetime);
    lifetime->parent_lifetime = nullptr;
}

namespace {

void discard_lifetimes_of_init(a_dynamic_init* init) {
    if (init->init_expr_lifetime != nullptr)
        detach_object_lifetime(init->init_expr_lifetime);
    remove_from_destruction_list(init);
}

void discard_expr_pre(an_expr_node* node, a_traversal_control* control) {
    // The walk does not enter a statement expression, so the lifetimes inside it stay as they are.
    if (node->kind == enk_statement_expr) {
        control->skip_children = TRUE;
    } else if (node->kind == enk_object_lifetime &&
               node->variant.object_lifetime.lifetime != nullptr) {
        detach_object_lifetime(node->variant.object_lifetime.lifetime);
    }
}

void discard_init_pre(a_dynamic_init* init, a_traversal_control*) {
    discard_lifetimes_of_init(init);
}

} // namespace

// For an expression that will not be used: its lifetimes leave the tree and its initializers leave
// their destruction lists, so that the enclosing lifetime does not destroy temporaries that are
// never made.
void discard_expr_lifetimes(an_expr_node* expr) {
    a_traversal_control control;
    clear_walk_callbacks(&control);
    control.expr_pre = discard_expr_pre;
    control.dynamic_init_pre = discard_init_pre;
    traverse_expr(expr, &control);
}

void reregister_destructions(a_dynamic_init* init) {
    an_object_lifetime* lifetime = init->lifetime;
    if (lifetime == nullptr)
        return;
    // Take init and its followers off the list, then register them again
    // last first, so that they keep their order on the current lifetime.
    std::vector<a_dynamic_init*> chain;
    // The entries are collected first because removal clears next_destruction. For the list c, b,
    // a and init b the chain is b, a; a is registered first and then b, and since registration
    // adds at the front the order b, a is kept.
    for (a_dynamic_init* d = init; d != nullptr; d = d->next_destruction)
        chain.push_back(d);
    for (a_dynamic_init* d : chain)
        remove_from_destruction_list(d);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        register_destruction(*it, FALSE, FALSE);
}

static void withdraw_from_constant(a_constant* constant);

// Looks for initializers below operations and lifetime nodes, in initializer nodes and in
// constants; other kinds of node are not entered. It follows next, so a whole operand list is
// handled by one call.
static void withdraw_from_expr(an_expr_node* node) {
    for (; node != nullptr; node = node->next) {
        switch (node->kind) {
        case enk_operation:
            withdraw_from_expr(node->variant.operation.operands);
            break;
        case enk_object_lifetime: {
            an_expr_node* operand = node->variant.object_lifetime.expr;
            if (operand != nullptr) {
                // The operand may be linked to nodes that do not belong to it, and the loop would
                // follow them. Its link is cut for the recursion and put back afterwards.
                an_expr_node* saved_next = operand->next;
                operand->next = nullptr;
                withdraw_from_expr(operand);
                operand->next = saved_next;
            }
            break;
        }
        case enk_dynamic_init:
            if (node->variant.dynamic_init.dynamic_init != nullptr)
                withdraw_dynamic_init(node->variant.dynamic_init.dynamic_init);
            break;
        case enk_constant:
            withdraw_from_constant(node->variant.constant);
            break;
        default:
            break;
        }
    }
}

// Constants hold initializers too: directly, as members of an aggregate at any depth, or in the
// element that is repeated.
static void withdraw_from_constant(a_constant* constant) {
    if (constant == nullptr)
        return;
    switch (constant->kind) {
    case ck_dynamic_init:
        if (constant->variant.dynamic_init != nullptr)
            withdraw_dynamic_init(constant->variant.dynamic_init);
        break;
    case ck_aggregate:
        for (a_constant* c = constant->variant.aggregate.first; c != nullptr; c = c->next)
            withdraw_from_constant(c);
        break;
    case ck_init_repeat:
        withdraw_from_constant(constant->variant.init_repeat.constant);
        break;
    default:
        break;
    }
}

// Takes an initializer and those nested in it off the destruction lists and out of the lifetime
// tree. The entries stay allocated and their lifetimes stay bound. init itself goes last, after
// the parts it is made of.
void withdraw_dynamic_init(a_dynamic_init* init) {
    // The lifetime is either noted in the initializer or wrapped around its expression. In the
    // second case it has to be reached through the operand.
    if (init->init_expr_lifetime != nullptr) {
        unlink_object_lifetime(init->init_expr_lifetime);
    } else if ((init->kind == dik_expression || init->kind == dik_call_returning_class ||
                init->kind == dik_bitwise_copy) &&
               init->operand.expr != nullptr && init->operand.expr->kind == enk_object_lifetime &&
               init->operand.expr->variant.object_lifetime.lifetime != nullptr) {
        unlink_object_lifetime(init->operand.expr->variant.object_lifetime.lifetime);
    }
    switch (init->kind) {
    case dik_expression:
    case dik_call_returning_class:
    case dik_bitwise_copy:
        withdraw_from_expr(init->operand.expr);
        break;
    case dik_constructor:
        withdraw_from_expr(init->operand_2.args);
        break;
    case dik_constant:
    case dik_nonconstant_constant:
        withdraw_from_constant(init->operand.constant);
        break;
    default:
        break;
    }
    remove_from_destruction_list(init);
}

// ===========================================================================
// Constant comparison, hashing and sharing
// ===========================================================================

namespace {

[[noreturn]] void constant_assertion(const char* routine, const char* detail) {
    assertion_failed(__FILE__, __LINE__, routine, detail);
}

// The byte goes through int8_t so that the hash does not depend on whether plain char is signed.
// The text ab gives 97 * 33 + 98 = 3299; a null name gives 0 like an empty one.
uint32_t name_hash(const char* name) {
    uint32_t h = 0;
    if (name != nullptr) {
        for (const char* p = name; *p != '\0'; ++p)
            h = h * 33 + uint32_t(int32_t(int8_t(*p)));
    }
    return h;
}

uint32_t type_hash(a_type* type);

// The contributions are added up, so lists that differ in order alone get the same hash and are
// told apart by the comparison. A null argument list gives 0.
uint32_t template_args_hash(a_template_arg* args) {
    uint32_t h = 0;
    for (a_template_arg* a = args; a != nullptr; a = a->next) {
        switch (a->kind) {
        case tak_type:
            h += type_hash(a->variant.type) + 37;
            break;
        case tak_nontype:
            h += (a->variant.constant != nullptr ? hash_constant(a->variant.constant) : 0) + 43;
            break;
        case tak_template:
            h += a->variant.templ != nullptr ? name_hash(a->variant.templ->source_corresp.name) : 0;
            break;
        default:
            constant_assertion("hash_constant:", "bad template argument kind");
        }
    }
    return h;
}

// Two types with the same hash cost no more than an extra comparison on the chain. A pointer to
// integer kind 5 gives 5 + 53 + 107 = 165. An array with a constant or expression bound leaves its
// element count out.
uint32_t type_hash(a_type* type) {
    if (type == nullptr)
        return 0;
    switch (type->kind) {
    case tk_integer:
        return uint32_t(type->variant.integer.int_kind) + 53;
    case tk_float:
    case tk_imaginary:
    case tk_complex:
        return uint32_t(type->variant.floating.float_kind) + 87;
    case tk_pointer:
        return type_hash(type->variant.pointer.type) + 107;
    case tk_array: {
        uint32_t h = type_hash(type->variant.array.element_type) + 307;
        if (!(type->variant.array.array_flags & (atf_constant_bound | atf_expr_bound)))
            h += uint32_t(type->variant.array.number_of_elements);
        return h;
    }
    case tk_class:
    case tk_struct:
    case tk_union: {
        a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
        // The scope number stands for the class. Without a scope its template arguments are used,
        // and without those just the kind.
        if (extra != nullptr && extra->assoc_scope != nullptr)
            return uint32_t(extra->assoc_scope->number);
        a_template_arg* args = template_args_of_class(type);
        if (args != nullptr)
            return uint32_t(type->kind) + template_args_hash(args);
        return type->kind;
    }
    case tk_typeref:
        return type_hash(type->variant.typeref.type) + 17;
    default:
        return type->kind;
    }
}

// Entries of different units denote one entity when they share a correspondence record. Both
// pointers must lead to entries that begin with an a_source_corresp header, since that is how they
// are read.
a_boolean same_entity(const void* a, const void* b) {
    if (a == b)
        return TRUE;
    if (a == nullptr || b == nullptr)
        return FALSE;
    const trans_corresp_record* ca = static_cast<const a_source_corresp*>(a)->corresp;
    return ca != nullptr && ca == static_cast<const a_source_corresp*>(b)->corresp;
}

// Ends when either list ends; the lists are equal when both end together.
a_boolean compare_expr_lists(an_expr_node* a, an_expr_node* b) {
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        if (!compare_template_param_constant_expr(a, b))
            return FALSE;
    }
    return a == nullptr && b == nullptr;
}

a_boolean compare_template_param_constants(a_constant* a, a_constant* b, a_boolean exact) {
    auto& pa = a->variant.template_param;
    auto& pb = b->variant.template_param;
    if (pa.kind != pb.kind)
        return FALSE;
    switch (pa.kind) {
    case 0:
        // A zero byte_2 on either side leaves the two bytes out of the comparison. In the same way
        // a null second operand on either side matches whatever the other has.
        if (pa.byte_2 != 0 && pb.byte_2 != 0 && (pa.byte_1 != pb.byte_1 || pa.byte_2 != pb.byte_2))
            return FALSE;
        return pa.operand_1.expr == pb.operand_1.expr &&
               (pa.operand_2.expr == nullptr || pb.operand_2.expr == nullptr ||
                pa.operand_2.expr == pb.operand_2.expr);
    case 1:
        return compare_template_param_constant_expr(pa.operand_1.expr, pb.operand_1.expr);
    case 2: {
        // Compared by name first and then by the parent class or namespace. Two missing names
        // count as equal, one missing name does not match a present one.
        const a_source_corresp& ha = a->source_corresp;
        const a_source_corresp& hb = b->source_corresp;
        if ((ha.name == nullptr) != (hb.name == nullptr) ||
            (ha.name != nullptr && std::strcmp(ha.name, hb.name) != 0))
            return FALSE;
        if ((ha.flags2 & (scf2_class_member | scf2_use_alternate_name)) !=
            (hb.flags2 & (scf2_class_member | scf2_use_alternate_name)))
            return FALSE;
        if (ha.flags2 & scf2_class_member) {
            if (f_identical_types(ha.parent.class_type, hb.parent.class_type, 0))
                return TRUE;
            return exact &&
                   entities_correspond(ha.parent.class_type, hb.parent.class_type, iek_type);
        }
        if (ha.parent.namespace_entry == hb.parent.namespace_entry)
            return TRUE;
        return ha.parent.namespace_entry != nullptr && hb.parent.namespace_entry != nullptr &&
               entities_correspond(ha.parent.namespace_entry, hb.parent.namespace_entry,
                                   iek_namespace);
    }
    case 3:
        if (a->source_corresp.symbol == nullptr || b->source_corresp.symbol == nullptr)
            constant_assertion("compare_constants:", "template param constant without symbol");
        return constants_for_same_template_param(a, b);
    case 4:
    case 5:
        return compare_constants(pa.operand_1.constant, pb.operand_1.constant, exact);
    case 13:
        return compare_constants(pa.operand_1.constant, pb.operand_1.constant, exact) &&
               equiv_template_arg_lists(pa.operand_2.template_args, pb.operand_2.template_args, 2);
    default:
        // A kind above the highest known one is reported here and not compared by guess.
        if (pa.kind > last_template_param_constant_kind)
            internal_error("compare_constants: bad templ param const kind");
        // 6 to 12: type queries.
        if (!f_identical_types(pa.operand_1.type, pb.operand_1.type, 0))
            return FALSE;
        if (pa.operand_2.expr == nullptr && pb.operand_2.expr == nullptr)
            return TRUE;
        return compare_template_param_constant_expr(pa.operand_2.expr, pb.operand_2.expr);
    }
}

} // namespace

// alloc_shareable_constant searches a single bucket, so constants that are exactly equal have to
// get the same hash. The type is mostly left out, and one value in several types then shares a
// chain; it is added for implicitly cast constants, pointers to members and template-parameter
// constants.
uint32_t hash_constant(a_constant* c) {
    uint32_t h;
    auto& v = c->variant;
    switch (c->kind) {
    case ck_integer:
        // Just the low 32 bits take part: 1 and 0x100000001 fall into the same bucket.
        h = uint32_t(int64_t(v.integer_value));
        break;
    case ck_string:
        // Goes by the length and not to a NUL, since a string constant can contain NUL characters.
        h = 100;
        for (uint64_t i = 0; i < v.string.length; ++i)
            h = h * 33 + uint32_t(int32_t(int8_t(v.string.value[i])));
        break;
    case ck_float:
    case ck_imaginary:
        h = float_value_hash(&v.float_value) + 500;
        break;
    case ck_complex:
        // The parts are added, so exchanging real and imaginary part gives the same hash.
        h = float_value_hash(&v.complex_value->imaginary) +
            float_value_hash(&v.complex_value->real) + 250;
        break;
    case ck_address:
        switch (v.address.kind) {
        case abk_routine:
            h = v.address.routine != nullptr ? name_hash(v.address.routine->source_corresp.name)
                                             : 0;
            break;
        case abk_variable:
            h = v.address.variable != nullptr ? name_hash(v.address.variable->source_corresp.name)
                                              : 0;
            break;
        case abk_constant: {
            a_constant* target = v.address.constant;
            // An unnamed target is hashed by its own value, so equal strings at different
            // addresses lead to the same bucket.
            h = target->source_corresp.name != nullptr ? name_hash(target->source_corresp.name)
                                                       : hash_constant(target);
            break;
        }
        case abk_type:
            h = 231;
            if (v.address.type != nullptr)
                h += type_hash(v.address.type);
            break;
        case abk_segment: {
            a_string_list_entry* segment = v.address.segment;
            h = uint32_t(segment->value);
            for (const char* p = segment->text; p != nullptr && *p != '\0'; ++p)
                h = h * 33 + uint32_t(int32_t(int8_t(*p)));
            break;
        }
        case abk_label:
            if (v.address.label == nullptr || v.address.label->source_corresp.name == nullptr)
                constant_assertion("hash_constant:", "label without name");
            h = name_hash(v.address.label->source_corresp.name);
            break;
        default:
            internal_error("hash_constant: bad address constant kind");
        }
        h += uint32_t(v.address.offset) + 1000;
        break;
    case ck_ptr_to_member: {
        const char* name = nullptr;
        // The pointers to routine and field share their storage, so the test for null reads
        // routine in both cases. Bit 0x02 of the flags then tells which of the two it is.
        if (v.ptr_to_member.routine != nullptr)
            name = (v.ptr_to_member.member_flags & 0x02)
                       ? v.ptr_to_member.routine->source_corresp.name
                       : v.ptr_to_member.field->source_corresp.name;
        h = name_hash(name) + 250;
        break;
    }
    default:
        h = uint32_t(c->kind) + 200;
        break;
    }
    // For these constants the value part tells little, or the type is part of what they are, so
    // the type takes part in the hash.
    if ((c->flags & cf_implicitly_cast) || c->kind == ck_ptr_to_member ||
        c->kind == ck_template_param)
        h += type_hash(c->type);
    return h;
}

// Equal floating values; the exact comparison (the one sharing uses) also
// tells +0.0 from -0.0, which compare equal but are not the same constant.
static a_boolean float_parts_equal(a_float_kind kind, const an_internal_float_value* a,
                                   const an_internal_float_value* b, a_boolean exact) {
    if (!float_values_equal(kind, a, b))
        return FALSE;
    return !exact || vyr_fp_identical(a, b);
}

// With exact the types must be identical, as is needed before one entry can stand for both.
// Without it compatible types are enough, and for plain addresses of variables the types pointed
// to are compared. The same entry is equal to itself without further tests, and constants of
// different kinds are unequal.
a_boolean compare_constants(a_constant* a, a_constant* b, a_boolean exact) {
    if (a == b)
        return TRUE;
    if (a == nullptr || b == nullptr || a->kind != b->kind)
        return FALSE;
    // The exact comparison needs identical types, in which equal integers have
    // equal value words; telling integers apart by their words first spares
    // the type lookups on the shared-constant chains (one value in many types).
    if (exact && a->kind == ck_integer && a->variant.integer_value != b->variant.integer_value)
        return FALSE;
    a_type* ta = a->type;
    a_type* tb = b->type;
    if (!exact) {
        if (ta != nullptr)
            ta = skip_typedefs(ta);
        if (tb != nullptr)
            tb = skip_typedefs(tb);
        if (a->kind == ck_address && a->variant.address.kind == abk_variable &&
            b->variant.address.kind == abk_variable && !(a->flags & cf_implicitly_cast) &&
            !(b->flags & cf_implicitly_cast) && ta != nullptr && tb != nullptr &&
            ta->kind == tk_pointer && tb->kind == tk_pointer) {
            ta = ta->variant.pointer.type;
            tb = tb->variant.pointer.type;
        }
        if (!f_types_are_compatible(ta, tb, 4))
            return FALSE;
    } else if (!f_identical_types(ta, tb, 0)) {
        return FALSE;
    }
    auto& va = a->variant;
    auto& vb = b->variant;
    switch (a->kind) {
    case ck_error:
        return TRUE;
    case ck_integer:
        if (compare_integer_constants(a, b) != 0)
            return FALSE;
        // Integers that differ in the cf2_representation bits alone are equal to a plain
        // comparison, but must stay separate entries when constants are shared.
        return !exact || (a->flags2 & cf2_representation) == (b->flags2 & cf2_representation);
    case ck_string:
        // The lengths come first, so that memcmp reads the same number of bytes from both. NUL
        // characters inside the strings take part.
        return va.string.length == vb.string.length &&
               std::memcmp(va.string.value, vb.string.value, size_t(va.string.length)) == 0;
    case ck_float:
    case ck_imaginary:
        return is_floating_type(a->type) &&
               float_parts_equal(f_skip_typerefs(a->type)->variant.floating.float_kind,
                                 &va.float_value, &vb.float_value, exact);
    case ck_complex: {
        if (!is_floating_type(a->type))
            return FALSE;
        a_float_kind kind = f_skip_typerefs(a->type)->variant.floating.float_kind;
        return float_parts_equal(kind, &va.complex_value->real, &vb.complex_value->real, exact) &&
               float_parts_equal(kind, &va.complex_value->imaginary, &vb.complex_value->imaginary,
                                 exact);
    }
    case ck_address:
        if (va.address.kind != vb.address.kind || va.address.offset != vb.address.offset)
            return FALSE;
        switch (va.address.kind) {
        case abk_routine:
            return va.address.routine == vb.address.routine ||
                   (multiple_trans_units &&
                    entities_correspond(va.address.routine, vb.address.routine, iek_routine));
        case abk_variable:
            return va.address.variable == vb.address.variable ||
                   (multiple_trans_units &&
                    entities_correspond(va.address.variable, vb.address.variable, iek_variable));
        case abk_constant:
            // Addresses of constants are equal when they name the same entry; two entries with
            // equal values do not count.
            return va.address.constant == vb.address.constant;
        case abk_label:
            return va.address.label == vb.address.label;
        case abk_type:
            // Type-information objects of the same type are one object.
            if (va.address.type == nullptr || vb.address.type == nullptr)
                return va.address.type == vb.address.type;
            return f_identical_types(va.address.type, vb.address.type, 0);
        case abk_segment:
            return va.address.segment->value == vb.address.segment->value &&
                   std::strcmp(va.address.segment->text, vb.address.segment->text) == 0;
        default:
            internal_error("compare_constants: bad address constant kind");
        }
    case ck_ptr_to_member: {
        uint8_t fa = va.ptr_to_member.member_flags & 0x02;
        if (fa != (vb.ptr_to_member.member_flags & 0x02))
            return FALSE;
        // Two null pointers to members meet here and are equal; the next test handles the case
        // where just one is null.
        if (va.ptr_to_member.routine == vb.ptr_to_member.routine)
            return TRUE;
        if (va.ptr_to_member.routine == nullptr || vb.ptr_to_member.routine == nullptr)
            return FALSE;
        return entities_correspond(va.ptr_to_member.routine, vb.ptr_to_member.routine,
                                   fa ? iek_routine : iek_field);
    }
    case ck_template_param:
        return compare_template_param_constants(a, b, exact);
    // Aggregates have no case here. alloc_shareable_constant duplicates them before it gets to a
    // comparison.
    default:
        internal_error("compare_constants: bad constant kind");
    }
}

a_boolean compare_constants_plain(a_constant* a, a_constant* b) {
    return compare_constants(a, b, FALSE);
}

// Compares two trees by structure; the types of operation nodes do not take part. Two missing
// trees are equal, while two error nodes are not, so an erroneous expression matches nothing, not
// even itself.
a_boolean compare_template_param_constant_expr(an_expr_node* a, an_expr_node* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->kind != b->kind)
        return FALSE;
    auto& va = a->variant;
    auto& vb = b->variant;
    switch (a->kind) {
    case enk_error:
        return FALSE;
    case enk_operation:
        if (va.operation.operands == nullptr || vb.operation.operands == nullptr)
            constant_assertion("compare_template_param_constant_expr:",
                               "operation without operands");
        return va.operation.op == vb.operation.op &&
               compare_expr_lists(va.operation.operands, vb.operation.operands);
    case enk_constant:
        return compare_constants_plain(va.constant, vb.constant);
    case enk_variable:
    case enk_variable_address:
        return same_entity(va.variable, vb.variable);
    case enk_field:
        return same_entity(va.field, vb.field);
    case enk_routine_address:
        return same_entity(va.routine, vb.routine);
    case enk_address_of_ellipsis:
        return TRUE;
    case enk_dynamic_init:
        return (va.dynamic_init.flags & 0x03) == (vb.dynamic_init.flags & 0x03) &&
               compare_template_param_dynamic_inits(va.dynamic_init.dynamic_init,
                                                    vb.dynamic_init.dynamic_init);
    case enk_new_delete: {
        a_new_delete_supplement* na = va.new_delete;
        a_new_delete_supplement* nb = vb.new_delete;
        return na->flags == nb->flags && na->bytes_1[0] == nb->bytes_1[0] &&
               na->bytes_1[1] == nb->bytes_1[1] && f_identical_types(na->type, nb->type, 0) &&
               same_entity(na->routine, nb->routine) && compare_expr_lists(na->args, nb->args) &&
               compare_template_param_dynamic_inits(na->dynamic_init, nb->dynamic_init) &&
               compare_template_param_dynamic_inits(na->dynamic_init_2, nb->dynamic_init_2);
    }
    case enk_throw:
        if (va.throw_expr == nullptr || vb.throw_expr == nullptr)
            return va.throw_expr == vb.throw_expr;
        return f_identical_types(va.throw_expr->type, vb.throw_expr->type, 0) &&
               compare_template_param_dynamic_inits(va.throw_expr->dynamic_init,
                                                    vb.throw_expr->dynamic_init);
    case enk_object_lifetime:
        // The lifetimes belong to the place where the expression stands and are ignored; the
        // wrapped expressions decide.
        return compare_template_param_constant_expr(va.object_lifetime.expr,
                                                    vb.object_lifetime.expr);
    case enk_typeid:
        return f_identical_types(va.typeid_expr.type, vb.typeid_expr.type, 0) &&
               compare_template_param_constant_expr(va.typeid_expr.expr, vb.typeid_expr.expr);
    case enk_sizeof:
        if (va.sizeof_expr.is_type != vb.sizeof_expr.is_type ||
            va.sizeof_expr.byte_1 != vb.sizeof_expr.byte_1)
            return FALSE;
        // A sizeof applied to a type and one applied to an expression were separated just before,
        // so both sides hold the same operand here.
        if (va.sizeof_expr.is_type)
            return f_identical_types(va.sizeof_expr.type, vb.sizeof_expr.type, 0);
        return compare_template_param_constant_expr(va.sizeof_expr.expr, vb.sizeof_expr.expr);
    default:
        constant_assertion("compare_template_param_constant_expr:", "bad expr kind");
    }
}

// Besides the value, the variable and the destructor have to match, by entity and not by pointer,
// so that initializers of different units can be equal.
a_boolean compare_template_param_dynamic_inits(a_dynamic_init* a, a_dynamic_init* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->kind != b->kind || !same_entity(a->variable, b->variable) ||
        !same_entity(a->destructor, b->destructor))
        return FALSE;
    switch (a->kind) {
    case dik_none:
    case dik_zero:
        return TRUE;
    case dik_constant:
        return compare_constants_plain(a->operand.constant, b->operand.constant);
    case dik_expression:
    case dik_call_returning_class:
    case dik_bitwise_copy:
        return compare_template_param_constant_expr(a->operand.expr, b->operand.expr);
    case dik_constructor:
        return same_entity(a->operand.routine, b->operand.routine) &&
               (a->flags & 0x04) == (b->flags & 0x04) &&
               compare_expr_lists(a->operand_2.args, b->operand_2.args);
    default:
        constant_assertion("compare_template_param_dynamic_inits:", "bad kind");
    }
}

// Looks through operations alone; a template-parameter constant below another kind of node is not
// found.
static a_boolean expr_has_template_param_constant(an_expr_node* expr) {
    if (expr == nullptr)
        return FALSE;
    if (expr->kind == enk_constant)
        return expr->variant.constant != nullptr &&
               expr->variant.constant->kind == ck_template_param;
    if (expr->kind == enk_operation) {
        for (an_expr_node* op = expr->variant.operation.operands; op != nullptr; op = op->next) {
            if (expr_has_template_param_constant(op))
                return TRUE;
        }
    }
    return FALSE;
}

// Answers two questions. With a constant: is expr itself a template-parameter constant equal to
// it; operands are not searched. Without one: does an operand of the operation expr contain such a
// constant; a bare constant node then gives FALSE.
a_boolean template_param_constant_in_expr(an_expr_node* expr, a_constant* constant) {
    if (constant != nullptr)
        return expr != nullptr && expr->kind == enk_constant &&
               expr->variant.constant->kind == ck_template_param &&
               compare_constants_plain(expr->variant.constant, constant);
    if (expr == nullptr || expr->kind != enk_operation)
        return FALSE;
    for (an_expr_node* op = expr->variant.operation.operands; op != nullptr; op = op->next) {
        if (expr_has_template_param_constant(op))
            return TRUE;
    }
    return FALSE;
}

// Tells whether a constant refers to something in a function's region. alloc_shareable_constant
// then keeps it in the function's table, because an entry shared by the whole unit would outlast
// what it refers to.
a_boolean has_non_file_scope_ref(a_constant* c) {
    auto& v = c->variant;
    switch (c->kind) {
    case ck_address:
        switch (v.address.kind) {
        case abk_variable:
            // The address of an automatic variable is not a constant, so a variable of another
            // storage kind here is an internal error.
            if (v.address.variable != nullptr &&
                !(v.address.variable->storage_kind == 0 || v.address.variable->storage_kind == 1 ||
                  v.address.variable->storage_kind == 3))
                internal_error("has_non_file_scope_ref: non-static var");
            return FALSE;
        case abk_constant:
            return !in_file_scope_region(v.address.constant);
        case abk_label:
            // A label belongs to one function's body.
            return TRUE;
        case abk_routine:
        case abk_type:
        case abk_segment:
            return FALSE;
        default:
            internal_error("has_non_file_scope_ref: bad addr constant kind");
        }
    case ck_template_param: {
        auto& p = v.template_param;
        switch (p.kind) {
        case 1:
            return p.operand_1.expr != nullptr && !in_file_scope_region(p.operand_1.expr);
        case 4:
        case 5:
            return p.operand_1.constant != nullptr && has_non_file_scope_ref(p.operand_1.constant);
        case 0:
        case 2:
        case 3:
        case 13:
            return FALSE;
        default:
            if (p.kind >= 6 && p.kind <= 12)
                return p.operand_2.expr != nullptr && !in_file_scope_region(p.operand_2.expr);
            constant_assertion("has_non_file_scope_ref:", "bad template constant kind");
        }
    }
    case ck_error:
    case ck_integer:
    case ck_string:
    case ck_float:
    case ck_complex:
    case ck_imaginary:
    case ck_ptr_to_member:
        return FALSE;
    default:
        constant_assertion("has_non_file_scope_ref:", "bad constant kind");
    }
}

// The linkage of an entity that an address constant names.
static a_name_linkage_kind entity_linkage(const void* entity, an_address_base_kind kind) {
    // A routine's linkage lies in bits 1 and 2 of the flags of its type, a variable's in the low
    // two bits of byte_1. Other kinds of address count as having C++ linkage.
    if (kind == abk_routine) {
        auto* routine = static_cast<const a_routine*>(entity);
        if (routine->type == nullptr || routine->type->kind != tk_routine)
            return nlk_none;
        uint8_t bits = routine->type->variant.routine.extra_info->linkage_flags;
        return a_name_linkage_kind((bits >> 1) & 0x03);
    }
    if (kind == abk_variable)
        return a_name_linkage_kind(static_cast<const a_variable*>(entity)->byte_1 & 0x03);
    return nlk_cplusplus;
}

// Tells whether a template argument names something without external linkage. A class member is
// judged by its class, which has none when it is local or unnamed; other routines and variables
// are judged by their own linkage. Constants and labels give FALSE.
a_boolean nontype_templ_arg_constant_references_non_external_entity(a_constant* c) {
    if (c->kind != ck_address)
        return FALSE;
    auto& address = c->variant.address;
    if (address.kind == abk_segment || (address.kind == abk_type && address.type == nullptr))
        return FALSE;
    if (address.kind > abk_label)
        constant_assertion("nontype_templ_arg_constant_references_non_external_entity:",
                           "bad address kind");
    // The kinds that are left keep their entity pointer in the same storage, so it can be read
    // through routine whatever the kind is.
    const void* entity = address.routine;
    if (entity == nullptr)
        return FALSE;
    auto* header = static_cast<const a_source_corresp*>(entity);
    if (header->flags2 & scf2_class_member) {
        // A class has no linkage when it is local or unnamed.
        a_type* class_type = header->parent.class_type;
        return class_type != nullptr && ((class_type->source_corresp.flags1 & scf1_local) ||
                                         class_type->source_corresp.name == nullptr);
    }
    if (address.kind != abk_routine && address.kind != abk_variable)
        return FALSE;
    a_name_linkage_kind linkage = entity_linkage(entity, address.kind);
    return linkage == nlk_none || linkage == nlk_internal;
}

// next ties a constant to a list or hash chain, corresp to its counterparts in other units. A copy
// must inherit neither, or it would appear to be on the original's list.
void clear_constant_links(a_constant* c) {
    c->next = nullptr;
    c->source_corresp.corresp = nullptr;
}

// Copies the entry itself and not what it points to. copy_constant_tree is the routine for a copy
// that must not share its parts.
void copy_constant(a_constant* source, a_constant* storage) {
    std::memcpy(static_cast<void*>(storage), source, sizeof(a_constant));
    clear_constant_links(storage);
}

// Drops a template-parameter constant's second operand when it does not live
// in the file-scope region.
static void drop_non_file_scope_operand(a_constant* c) {
    if (c->kind != ck_template_param)
        return;
    auto& p = c->variant.template_param;
    // In these kinds the second operand can be dropped; an operand in the file-scope region stays,
    // since it lives as long as the copy.
    if ((p.kind == 6 || p.kind == 7 || p.kind == 12) && p.operand_2.expr != nullptr &&
        !in_file_scope_region(p.operand_2.expr))
        p.operand_2.expr = nullptr;
}

// For the three listed kinds the copy is made in the file-scope region whatever the current one
// is, and an operand that lies in a function's region is dropped. The kind given at allocation
// does not matter, because copy_constant overwrites it.
a_constant* duplicate_constant(a_constant* c) {
    a_boolean to_file_scope =
        c->kind == ck_template_param &&
        (c->variant.template_param.kind == 6 || c->variant.template_param.kind == 7 ||
         c->variant.template_param.kind == 12);
    a_constant* copy =
        to_file_scope ? alloc_file_scope_constant(ck_error) : alloc_constant(ck_error);
    copy_constant(c, copy);
    if (to_file_scope)
        drop_non_file_scope_operand(copy);
    return copy;
}

// Covers a literal itself and the address of one, as both are subject to the share_string_literals
// setting.
static a_boolean is_string_or_address_of_string(const a_constant* c) {
    if (c->kind == ck_string)
        return TRUE;
    return c->kind == ck_address && c->variant.address.kind == abk_constant &&
           c->variant.address.constant != nullptr && c->variant.address.constant->kind == ck_string;
}

// The function level's table of shared constants, made on first use.
static a_constant** function_constant_table(a_boolean create) {
    if (scope_stack == nullptr || function_scope_depth < 0)
        return nullptr;
    a_scope_stack_entry* level = &scope_stack[function_scope_depth];
    if (level->constant_hash_table == nullptr && create) {
        // One slot more than there are buckets is allocated, and the buckets begin at slot 1. Both
        // users of the table follow this.
        size_t bytes = (function_constant_table_buckets + 1) * sizeof(a_constant*);
        // alloc_shareable_constant asks for the table when the current region is not the file
        // scope's, so the table lies in the function's memory and goes with it.
        level->constant_hash_table =
            static_cast<a_constant**>(alloc_in_region(curr_il_region, bytes));
        std::memset(level->constant_hash_table, 0, bytes);
    }
    return level->constant_hash_table;
}

// Returns one entry for equal constants. A constant with a symbol gives the symbol's entry; an
// aggregate and, outside lowering, a template-parameter constant give a new duplicate; the rest is
// looked up in the unit's or the function's table and added if missing. c can be a local variable
// of the caller. The result must not be changed, since others may hold it.
a_constant* alloc_shareable_constant(a_constant* c) {
    a_symbol* symbol = c->source_corresp.symbol;
    if (symbol != nullptr) {
        if (symbol->kind != sk_constant || symbol->variant.constant == nullptr)
            constant_assertion("alloc_shareable_constant:", "not a constant symbol");
        a_constant* named = symbol->variant.constant;
        if ((named->flags & cf_implicitly_cast) != (c->flags & cf_implicitly_cast))
            internal_error("alloc_shareable_constant: implicitly-cast const has assoc_info");
        return named;
    }
    if ((c->kind == ck_template_param && !il_lowering_mode) || c->kind == ck_aggregate)
        return duplicate_constant(c);
    uint32_t h = hash_constant(c);
    a_constant** bucket = nullptr;
    // The function's table is used when both hold: a function region is current and the constant
    // refers into one. Other constants go to the unit's table even when they are met inside a
    // function.
    a_boolean in_function = curr_il_region != file_scope_region && has_non_file_scope_ref(c);
    if (in_function) {
        a_constant** table = function_constant_table(TRUE);
        if (table != nullptr)
            bucket = &table[1 + h % function_constant_table_buckets];
    } else if (shared_constant_table != nullptr) {
        bucket = &shared_constant_table[h % shared_constant_table_buckets];
    }
    // With sharing switched off each literal keeps an entry of its own. Clearing bucket skips both
    // the search and the insertion below.
    if (is_string_or_address_of_string(c) && !share_string_literals)
        bucket = nullptr;
    if (bucket != nullptr) {
        a_constant* previous = nullptr;
        for (a_constant* entry = *bucket; entry != nullptr; previous = entry, entry = entry->next) {
            if (!compare_constants(entry, c, TRUE))
                continue;
            // A hit moves to the front, so constants that are asked for often are found after few
            // steps: a chain A, B, C with a hit on C becomes C, A, B.
            if (previous != nullptr) {
                previous->next = entry->next;
                entry->next = *bucket;
                *bucket = entry;
            }
            return entry;
        }
    }
    // The copy has to live as long as the table that holds it: in the current function region for
    // the function's table, in the file-scope region for the unit's.
    a_constant* copy = in_function ? alloc_constant(ck_error) : alloc_file_scope_constant(ck_error);
    copy_constant(c, copy);
    drop_non_file_scope_operand(copy);
    if (bucket != nullptr) {
        copy->next = *bucket;
        *bucket = copy;
    }
    return copy;
}

// The entries live on after the table is emptied, and next is the link that other lists use, so
// each link is cleared along with the bucket heads.
static void clear_buckets(a_constant** buckets, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        a_constant* c = buckets[i];
        while (c != nullptr) {
            a_constant* next = c->next;
            c->next = nullptr;
            c = next;
        }
        buckets[i] = nullptr;
    }
}

void clear_constant_hash_table() {
    if (shared_constant_table != nullptr)
        clear_buckets(shared_constant_table, shared_constant_table_buckets);
}

// Does nothing when the function has no table. The memory is left to the region; forgetting the
// pointer makes the next request build a new table.
void clear_function_constant_table() {
    a_constant** table = function_constant_table(FALSE);
    if (table == nullptr)
        return;
    clear_buckets(table + 1, function_constant_table_buckets);
    scope_stack[function_scope_depth].constant_hash_table = nullptr;
}

// Gives list itself if it qualifies: a constant that has a name or carries the ilf_marked flag. To
// go on, a caller passes the next entry.
a_constant* skip_unnamed_constants(a_constant* list) {
    for (a_constant* c = list; c != nullptr; c = c->next) {
        if (c->source_corresp.name != nullptr || (il_entry_flags(c) & ilf_marked))
            return c;
    }
    return nullptr;
}

// ===========================================================================
// Copying IL trees
// ===========================================================================

namespace {

[[noreturn]] void copy_assertion(const char* routine, const char* detail) {
    assertion_failed(__FILE__, __LINE__, routine, detail);
}

void mark_referenced_template_instance(void* entity) {
    if (entity == nullptr)
        return;
    auto* header = static_cast<a_source_corresp*>(entity);
    // A template's own definition needs no instance; an instance being
    // expanded needs the specializations it names.
    if (in_template_definition_context() &&
        !(in_instance_expansion() && header->symbol != nullptr &&
          specialization_is_independent(header->symbol)))
        return;
    if (header->symbol != nullptr)
        mark_routine_instance_referenced(header->symbol, 0, 0);
}

// The address pointer is read through routine for variables too, since the two share their
// storage.
void mark_constant_entities_referenced(a_constant* c) {
    if (c == nullptr)
        return;
    if (c->kind == ck_address &&
        (c->variant.address.kind == abk_routine || c->variant.address.kind == abk_variable))
        mark_referenced_template_instance(c->variant.address.routine);
    else if (c->kind == ck_ptr_to_member && (c->variant.ptr_to_member.member_flags & 0x02))
        mark_referenced_template_instance(c->variant.ptr_to_member.routine);
}

void mark_node_entities_referenced(an_expr_node* node) {
    switch (node->kind) {
    case enk_constant:
        mark_constant_entities_referenced(node->variant.constant);
        break;
    case enk_variable:
    case enk_variable_address:
        mark_referenced_template_instance(node->variant.variable);
        break;
    case enk_routine_address:
        mark_referenced_template_instance(node->variant.routine);
        break;
    case enk_new_delete:
        if (node->variant.new_delete != nullptr)
            mark_referenced_template_instance(node->variant.new_delete->routine);
        break;
    default:
        break;
    }
}

// These two kinds last to the end of the program, and a copy of such an initializer has to be
// registered as static again.
a_boolean is_static_lifetime(const an_object_lifetime* lifetime) {
    return lifetime != nullptr &&
           (lifetime->kind == olk_global_static || lifetime->kind == olk_function_static);
}

} // namespace

// Copies one node and not its operands; those remain shared until copy_expr_tree replaces them.
an_expr_node* duplicate_expr_node(an_expr_node* node) {
    an_expr_node* copy = alloc_expr_node(node->kind);
    // alloc_expr_node has given the copy a supplement of its own for some kinds, and memcpy
    // overwrites the pointer to it. It is saved here and put back below with its contents copied,
    // so that the two nodes do not share one supplement.
    auto supplement = copy->variant;
    std::memcpy(static_cast<void*>(copy), node, sizeof(an_expr_node));
    // The copy starts on no list, and its value counts as unused until its new place says
    // otherwise.
    copy->next = nullptr;
    copy->flags &= ~enf_value_used;
    switch (node->kind) {
    case enk_new_delete:
        *supplement.new_delete = *node->variant.new_delete;
        copy->variant.new_delete = supplement.new_delete;
        break;
    case enk_throw:
        *supplement.throw_expr = *node->variant.throw_expr;
        copy->variant.throw_expr = supplement.throw_expr;
        break;
    case enk_condition:
        *supplement.condition = *node->variant.condition;
        copy->variant.condition = supplement.condition;
        break;
    default:
        break;
    }
    return copy;
}

// tail points to the link that has to be filled next, so the first copy and the later ones are
// linked the same way. An empty list gives null.
an_expr_node* copy_expr_list(an_expr_node* first, a_copy_flag_set flags) {
    an_expr_node* head = nullptr;
    an_expr_node** tail = &head;
    for (an_expr_node* e = first; e != nullptr; e = e->next) {
        *tail = copy_expr_tree(e, flags);
        tail = &(*tail)->next;
    }
    return head;
}

// Copies a whole tree into the current region: operands, supplements and initializers are copied,
// while variables, routines and file-scope constants are shared. The siblings of node are not
// copied. The result can be another node than the duplicate made here, see the lifetime case.
an_expr_node* copy_expr_tree(an_expr_node* node, a_copy_flag_set flags) {
    if (node->kind == enk_statement_expr || node->kind > enk_routine_address)
        copy_assertion("copy_expr_tree:", "bad expr kind");
    an_expr_node* copy = duplicate_expr_node(node);
    auto& v = copy->variant;
    switch (node->kind) {
    case enk_operation:
        v.operation.operands = copy_expr_list(node->variant.operation.operands, flags);
        // duplicate_expr_node cleared the mark. set_operator_node gives it to the first operand of
        // a comma, and the copy has to look the same.
        if (v.operation.op == eok_comma && v.operation.operands != nullptr)
            v.operation.operands->flags |= enf_value_used;
        break;
    case enk_constant: {
        a_constant* c = node->variant.constant;
        // A file-scope constant can serve both trees. One in a function's region is copied when
        // the copy of the node lies in file scope, because the node would outlast it, or when the
        // caller asks for it.
        if (c != nullptr && !in_file_scope_region(c) &&
            (in_file_scope_region(copy) || (flags & cef_copy_function_constants)))
            v.constant = copy_constant_tree(c, nullptr, flags | cef_share_constant);
        break;
    }
    case enk_dynamic_init:
        if (node->variant.dynamic_init.dynamic_init != nullptr) {
            a_dynamic_init* init =
                copy_dynamic_init(node->variant.dynamic_init.dynamic_init, flags);
            v.dynamic_init.dynamic_init = init;
            // The copy's destruction was registered with a static lifetime, and the node has to
            // say so.
            if (is_static_lifetime(init->lifetime))
                v.dynamic_init.flags |= dinf_static_destruction;
        }
        break;
    case enk_new_delete: {
        a_new_delete_supplement* extra = v.new_delete;
        // The supplement was copied by value, so it still names the original's arguments and
        // initializers; they are replaced one by one.
        extra->args = copy_expr_list(extra->args, flags);
        if (extra->dynamic_init != nullptr)
            extra->dynamic_init = copy_dynamic_init(extra->dynamic_init, flags);
        if (extra->dynamic_init_2 != nullptr)
            extra->dynamic_init_2 = copy_dynamic_init(extra->dynamic_init_2, flags);
        break;
    }
    case enk_throw:
        if (v.throw_expr->dynamic_init != nullptr)
            v.throw_expr->dynamic_init = copy_dynamic_init(v.throw_expr->dynamic_init, flags);
        break;
    case enk_condition:
        if (v.condition->dynamic_init != nullptr)
            v.condition->dynamic_init = copy_dynamic_init(v.condition->dynamic_init, flags);
        if (v.condition->expr != nullptr)
            v.condition->expr = copy_expr_tree(v.condition->expr, flags);
        break;
    case enk_object_lifetime: {
        if (curr_object_lifetime == nullptr)
            copy_assertion("copy_expr_tree:", "curr_object_lifetime is NULL");
        an_object_lifetime* lifetime = node->variant.object_lifetime.lifetime;
        if (lifetime == nullptr)
            copy_assertion("copy_expr_tree:", "enk_object_lifetime has NULL lifetime");
        an_expr_node* operand = node->variant.object_lifetime.expr;
        // No lifetime may be pushed on top of that of expression temporaries. The operand is
        // copied alone, its temporaries register with the current lifetime, and the wrapper node
        // is dropped.
        if (curr_object_lifetime->kind == olk_expr_temporary) {
            if (lifetime->kind != olk_expr_temporary)
                copy_assertion("copy_expr_tree:", "nested lifetime is not olk_expr_temporary");
            return copy_expr_tree(operand, flags);
        }
        // The duplicate still names the original's lifetime, and bind_object_lifetime refuses a
        // node whose pointer is set.
        v.object_lifetime.lifetime = nullptr;
        // Pushed without an entity, so that destructions registered while the operand is copied
        // land on it. The binding has to follow before the pop, which demands it of a useful
        // lifetime.
        push_object_lifetime(iek_none, nullptr, lifetime->kind);
        an_expr_node* operand_copy = copy_expr_tree(operand, flags);
        v.object_lifetime.expr = operand_copy;
        bind_object_lifetime(curr_object_lifetime, iek_expr_node, copy);
        // FALSE says that the copy needed no lifetime and that it has been recycled. The wrapper
        // has nothing left to hold, and the operand's copy takes its place.
        if (!pop_object_lifetime())
            return operand_copy;
        break;
    }
    case enk_typeid:
        if (v.typeid_expr.expr != nullptr)
            v.typeid_expr.expr = copy_expr_tree(v.typeid_expr.expr, flags);
        break;
    case enk_sizeof:
        if (!v.sizeof_expr.is_type && v.sizeof_expr.expr != nullptr)
            v.sizeof_expr.expr = copy_expr_tree(v.sizeof_expr.expr, flags);
        break;
    default:
        break;
    }
    if (flags & cef_mark_referenced)
        mark_node_entities_referenced(copy);
    return copy;
}

// Copies the record, then the constant, arguments or expression its kind calls for, and then
// registers a destruction for the copy if the original had one. The links to lists and lifetimes
// are cleared straight after the byte copy, since they belong to the original.
a_dynamic_init* copy_dynamic_init(a_dynamic_init* init, a_copy_flag_set flags) {
    if (init->init_expr_lifetime != nullptr)
        copy_assertion("copy_dynamic_init:", "init_expr_lifetime is non-NULL");
    // A copy that joins the file scope's lifetime (a file-scope temporary
    // that lives to the program's end, copied into the static-initialization
    // routine) lives in the file-scope region like the lifetime.
    a_boolean file_scope_lifetime = init->lifetime != nullptr &&
                                    is_static_lifetime(init->lifetime) &&
                                    in_file_scope_region(init->lifetime);
    a_memory_region saved_region = no_region;
    if (file_scope_lifetime)
        switch_to_file_scope_region(&saved_region);
    a_dynamic_init* copy = alloc_dynamic_init(dik_none);
    if (file_scope_lifetime)
        switch_back_to_region(saved_region);
    std::memcpy(static_cast<void*>(copy), init, sizeof(a_dynamic_init));
    copy->lifetime = nullptr;
    copy->next_destruction = nullptr;
    copy->init_expr_lifetime = nullptr;
    copy->flags2 &= ~dif2_position_marker;
    copy->marker_lifetime = nullptr;
    if (flags & cef_mark_copies)
        copy->flags |= dif_copy_mark;
    switch (init->kind) {
    case dik_none:
    case dik_zero:
        break;
    case dik_constant:
    case dik_nonconstant_constant:
        // The constant gets an entry of its own and is not pooled, so the sharing flag is taken
        // out for it.
        if (init->operand.constant != nullptr)
            copy->operand.constant =
                copy_constant_tree(init->operand.constant, nullptr, flags & ~cef_share_constant);
        break;
    case dik_constructor:
        if (flags & cef_mark_referenced)
            mark_referenced_template_instance(init->operand.routine);
        copy->operand_2.args = copy_expr_list(init->operand_2.args, flags);
        break;
    case dik_expression:
    case dik_call_returning_class:
    case dik_bitwise_copy:
        if (init->operand.expr != nullptr)
            copy->operand.expr = copy_expr_tree(init->operand.expr, flags);
        break;
    default:
        internal_error("copy_dynamic_init: bad kind");
    }
    // The parts were copied before, so their destructions are older than this one and, on the same
    // lifetime, stand behind it: the object goes before the temporaries it was built from.
    if (init->lifetime != nullptr) {
        register_destruction(copy, is_static_lifetime(init->lifetime), FALSE);
        if (flags & cef_mark_referenced)
            mark_referenced_template_instance(copy->destructor);
        // With this flag the destruction moves to the copy instead of being done twice.
        if (flags & cef_move_destructions)
            remove_from_destruction_list(init);
    }
    // The owner's list link stays with one of the two.
    if (flags & cef_take_owner_link) {
        copy->next = init->next;
        init->next = nullptr;
    } else {
        copy->next = nullptr;
    }
    return copy;
}

// Copies the parts of constant c that its copy must not share: the constants,
// expressions and initializers it points to.
static void copy_constant_parts(a_constant* copy, const a_constant* c, a_copy_flag_set flags) {
    // Members and expression parts become linked to their new owner and must be entries of their
    // own: the next link of a pooled constant is in use by its hash chain.
    a_copy_flag_set member_flags = flags & ~cef_share_constant;
    auto& v = copy->variant;
    switch (copy->kind) {
    case ck_address:
        if (v.address.kind == abk_constant && v.address.constant != nullptr &&
            !in_file_scope_region(v.address.constant))
            v.address.constant = copy_constant_tree(v.address.constant, nullptr, flags);
        break;
    case ck_dynamic_init:
        if (v.dynamic_init != nullptr)
            v.dynamic_init = copy_dynamic_init(v.dynamic_init, member_flags);
        break;
    case ck_aggregate: {
        a_constant* head = nullptr;
        a_constant* last = nullptr;
        // The members are linked anew in their order, and the aggregate's last pointer is set
        // along with first, because initializer_effect_slot goes by it.
        for (a_constant* m = c->variant.aggregate.first; m != nullptr; m = m->next) {
            a_constant* member = copy_constant_tree(m, nullptr, member_flags);
            if (last != nullptr)
                last->next = member;
            else
                head = member;
            last = member;
        }
        v.aggregate.first = head;
        v.aggregate.last = last;
        break;
    }
    case ck_init_repeat:
        if (v.init_repeat.constant != nullptr)
            v.init_repeat.constant = copy_constant_tree(v.init_repeat.constant, nullptr, flags);
        break;
    case ck_template_param: {
        auto& p = v.template_param;
        if (p.kind == 1 && p.operand_1.expr != nullptr)
            p.operand_1.expr = copy_expr_tree(p.operand_1.expr, member_flags);
        else if ((p.kind == 4 || p.kind == 5) && p.operand_1.constant != nullptr)
            p.operand_1.constant = copy_constant_tree(p.operand_1.constant, nullptr, flags);
        break;
    }
    default:
        break;
    }
}

// With cef_share_constant the copy is put together in a local variable and then pooled, so the
// result may be an entry that already existed, and storage is not used. Otherwise the copy goes
// into storage or, when that is null, into a new entry.
a_constant* copy_constant_tree(a_constant* c, a_constant* storage, a_copy_flag_set flags) {
    if (flags & cef_share_constant) {
        a_constant temporary;
        copy_constant(c, &temporary);
        copy_constant_parts(&temporary, c, flags);
        return alloc_shareable_constant(&temporary);
    }
    a_constant* copy = storage;
    if (storage != nullptr)
        copy_constant(c, storage);
    else
        copy = duplicate_constant(c);
    copy_constant_parts(copy, c, flags);
    return copy;
}

a_constant* make_constant_copy_default(a_constant* constant) {
    return copy_constant_tree(constant, nullptr, 0);
}

// A deferred default argument is filled in through copy_default_arg_expr_in_scope first. If there
// still is none, an error node takes its place, so the caller does not get null.
an_expr_node* copy_default_arg_expr(a_routine* routine, a_param_type* param, a_boolean flag,
                                    a_boolean mode) {
    if (param->flags & pf_deferred_default_arg) {
        if (routine == nullptr) {
            if (front_end_error_count == 0)
                copy_assertion("copy_default_arg_expr:", "rout NULL, no error");
        } else {
            copy_default_arg_expr_in_scope(routine, param);
        }
    }
    an_expr_node* expr = param->default_arg;
    if (expr == nullptr)
        return make_error_node();
    // The wrapper carries the lifetime of the declaration. It is dropped, and the temporaries of
    // the copy join the lifetime that is current where the argument is used.
    if (expr->kind == enk_object_lifetime)
        expr = expr->variant.object_lifetime.expr;
    // Without mode nothing is marked as referenced. With it the entities in the copy are, and flag
    // asks in addition for the copied initializers to be marked as copies.
    a_copy_flag_set flags = !mode  ? 0
                            : flag ? (cef_mark_referenced | cef_mark_copies)
                                   : cef_mark_referenced;
    an_expr_node* copy = copy_expr_tree(expr, flags);
    copy->flags |= enf_default_arg;
    return copy;
}

// first must have a default. C++ demands defaults for the parameters behind it too, and
// copy_default_arg_expr supplies an error node for one that lacks it.
an_expr_node* copy_default_arg_expr_list(a_routine* routine, a_param_type* first, a_boolean flag,
                                         a_boolean mode) {
    if (first == nullptr ||
        (first->default_arg == nullptr && !(first->flags & pf_deferred_default_arg)))
        internal_error("copy_default_arg_expr_list: param has no default arg");
    an_expr_node* head = nullptr;
    an_expr_node** tail = &head;
    for (a_param_type* p = first; p != nullptr; p = p->next) {
        *tail = copy_default_arg_expr(routine, p, flag, mode);
        tail = &(*tail)->next;
    }
    return head;
}

// Copies a default argument into the file-scope region for use in a routine type. If the argument
// has a lifetime the copy gets a new one below that of the file scope, and it is made current by
// hand while the operand is copied, so that its destructions land there. push_object_lifetime
// would link it below the current lifetime instead.
an_expr_node* copy_default_arg_expr_for_type(an_expr_node* expr) {
    a_memory_region saved_region;
    switch_to_file_scope_region(&saved_region);
    an_expr_node* result;
    if (expr->kind == enk_object_lifetime && expr->variant.object_lifetime.lifetime != nullptr) {
        an_object_lifetime* saved_lifetime = curr_object_lifetime;
        an_object_lifetime* lifetime =
            alloc_object_lifetime(expr->variant.object_lifetime.lifetime->kind);
        a_scope* file_scope = curr_file_scope();
        an_object_lifetime* parent = file_scope != nullptr ? file_scope->lifetime : nullptr;
        if (parent != nullptr) {
            lifetime->parent_lifetime = parent;
            lifetime->next_sibling = parent->first_child;
            parent->first_child = lifetime;
            lifetime->parent_position = parent->destructions;
        }
        curr_object_lifetime = lifetime;
        an_expr_node* operand = copy_expr_tree(expr->variant.object_lifetime.expr, 0);
        result = alloc_expr_node(enk_object_lifetime);
        result->type = operand->type;
        result->flags = expr->flags;
        result->variant.object_lifetime.expr = operand;
        bind_object_lifetime(lifetime, iek_expr_node, result);
        // The caller's lifetime has to come back, or later destructions would go to the default
        // argument's.
        curr_object_lifetime = saved_lifetime;
    } else {
        result = copy_expr_tree(expr, 0);
    }
    switch_back_to_region(saved_region);
    return result;
}

// The records are copied byte by byte, and then link and default are set anew. Where no default is
// kept the pf2 mark goes as well, so that mark and pointer agree.
a_param_type* copy_param_type_list(a_param_type* list, a_boolean keep_defaults) {
    a_param_type* head = nullptr;
    a_param_type** tail = &head;
    for (a_param_type* p = list; p != nullptr; p = p->next) {
        a_param_type* copy = alloc_param_type(p->type);
        std::memcpy(static_cast<void*>(copy), p, sizeof(a_param_type));
        copy->next = nullptr;
        if (keep_defaults && p->default_arg != nullptr) {
            copy->default_arg = copy_default_arg_expr_for_type(p->default_arg);
        } else {
            copy->default_arg = nullptr;
            copy->flags2 &= ~pf2_has_default_arg;
        }
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

// Overwrites destination with source but keeps what is tied to destination: its list link, aux_2
// and the supplement block of a routine type, into which the contents are copied. The list of
// derived types starts empty, because the types on it are built on source.
void copy_type_into(a_type* source, a_type* destination) {
    if ((source->kind == tk_routine) != (destination->kind == tk_routine))
        copy_assertion("copy_type_into:", "routine type mismatch");
    a_type* next = destination->next;
    // The bridge's view belongs to the entry it was made for: a copy must not
    // answer for the source.
    void* view = destination->aux_2;
    a_routine_type_supplement* extra =
        destination->kind == tk_routine ? destination->variant.routine.extra_info : nullptr;
    std::memcpy(static_cast<void*>(destination), source, sizeof(a_type));
    destination->next = next;
    destination->aux_2 = view;
    destination->derived_types = nullptr;
    if (extra != nullptr) {
        *extra = *source->variant.routine.extra_info;
        extra->lowered_form = nullptr;
        destination->variant.routine.extra_info = extra;
    }
    a_type* named = nullptr;
    if (destination->kind == tk_array)
        named = destination->variant.array.element_type;
    else if (destination->kind == tk_routine)
        named = destination->variant.routine.return_type;
    if (named != nullptr) {
        // source may be waiting for this class to be completed. The copy needs a fixup of its own,
        // or it would be left out when the class gets its size.
        named = f_skip_typerefs(named);
        if (is_class_kind_type(named) && (named->flags & tf_incomplete))
            add_dependent_type_fixup(
                named, destination->kind == tk_array ? dtfk_array_size : dtfk_param_type,
                destination, destination->kind == tk_array ? 6 : 3,
                source->source_corresp.position);
    }
}

// The parameters have to be copied too, since copy_type_into leaves the new supplement pointing at
// the original's records. Everything is made in the file-scope region, whatever the current one
// is.
a_type* make_routine_type_copy(a_type* routine_type, a_boolean keep_defaults) {
    a_memory_region saved;
    switch_to_file_scope_region(&saved);
    a_type* copy = alloc_type(tk_routine);
    copy_type_into(routine_type, copy);
    a_routine_type_supplement* extra = copy->variant.routine.extra_info;
    extra->param_type_list = copy_param_type_list(
        routine_type->variant.routine.extra_info->param_type_list, keep_defaults);
    switch_back_to_region(saved);
    return copy;
}

// Copies the list records; the types, constants and templates that the arguments name are shared
// with the original.
a_template_arg* copy_template_arg_list(a_template_arg* list) {
    a_template_arg* head = nullptr;
    a_template_arg** tail = &head;
    for (a_template_arg* a = list; a != nullptr; a = a->next) {
        a_template_arg* copy = alloc_template_arg(a->kind);
        std::memcpy(static_cast<void*>(copy), a, sizeof(a_template_arg));
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

// ---------------------------------------------------------------------------
// Substituting copy of template-parameter expressions and constants

namespace {

// Operators whose value-dependent operations are substituted.
a_boolean is_substitutable_operator(unsigned op) {
    // The numbers are values of an_expr_operator_kind. A change in the order of the operators has
    // to be carried over here, in plain_operator and in the similar tests further down.
    return op == 1 || (op >= 3 && op <= 5) || op == 13 || (op >= 28 && op <= 39) || op == 51 ||
           op == 52 || op == 74 || op == 83 || op == 84 || (op >= 116 && op <= 120) ||
           (op >= 125 && op <= 127) || op == 137 || (op >= 142 && op <= 153) || op == 165 ||
           op == 166;
}

// The plain forms of operators 137 and 142 to 151.
unsigned plain_operator(unsigned op) {
    // An operator in the range moves by a fixed distance: 145 becomes 145 - 142 + 28 = 31.
    // Operators outside the two cases come back unchanged.
    if (op == 137)
        return 1;
    if (op >= 142 && op <= 151)
        return op - 142 + 28;
    return op;
}

// A substituted operand: an expression, a shared constant, or a value held in
// its own storage.
struct a_substituted_operand {
    // One of three places holds the operand: expr if it is set, otherwise shared, otherwise
    // storage. operand_node and operand_type test them in this order.
    an_expr_node* expr = nullptr;
    a_constant* shared = nullptr;
    a_constant storage;
    a_boolean is_value = FALSE;
};

// A shared constant goes into a node as it is. A value in storage passes through
// make_constant_node, which takes a copy, as storage ends with the caller's array.
an_expr_node* operand_node(a_substituted_operand& operand) {
    if (operand.expr != nullptr)
        return operand.expr;
    if (operand.shared != nullptr) {
        an_expr_node* node = alloc_expr_node(enk_constant);
        node->type = operand.shared->type;
        node->variant.constant = operand.shared;
        return node;
    }
    return make_constant_node(&operand.storage);
}

a_type* operand_type(a_substituted_operand& operand) {
    if (operand.expr != nullptr)
        return operand.expr->type;
    if (operand.shared != nullptr)
        return operand.shared->type;
    return operand.storage.type;
}

} // namespace

// Puts arguments in place of template parameters in an expression. The result comes back in one of
// three ways: as a node, as null with *shared set to a constant entry, or as null with the value
// in *storage. *error is set on failure and has to be tested before the result is used.
an_expr_node* copy_template_param_expr(an_expr_node* expr, a_template_param* params,
                                       a_template_arg* args, a_type* expected_type, a_boolean flag,
                                       a_source_position* position, a_copy_flag_set flags,
                                       a_boolean* error, a_constant* storage, a_constant** shared) {
    an_expr_node* result = nullptr;
    if (shared != nullptr)
        *shared = nullptr;
    switch (expr->kind) {
    case enk_constant: {
        a_constant* c = copy_template_param_con(expr->variant.constant, params, args, expected_type,
                                                flag, position, flags, error, storage);
        // Null says that the value is in *storage already. A constant that was returned is passed
        // on through shared when the caller gave one, and copied to storage otherwise.
        if (c != nullptr) {
            if (shared != nullptr)
                *shared = c;
            else
                copy_constant(c, storage);
        }
        return nullptr;
    }
    case enk_operation: {
        unsigned op = expr->variant.operation.op;
        if (!is_substitutable_operator(op)) {
            // With cef_mark_copies an operator that cannot be substituted is an ordinary failure;
            // without it, getting here is an internal error.
            if (!(flags & cef_mark_copies))
                copy_assertion("copy_template_param_expr:", "bad expression kind");
            *error = TRUE;
            break;
        }
        a_substituted_operand operands[3];
        int count = 0;
        for (an_expr_node* e = expr->variant.operation.operands; e != nullptr && count < 3;
             e = e->next, ++count) {
            a_substituted_operand& o = operands[count];
            o.expr = copy_template_param_expr(e, params, args, nullptr, flag, position, flags,
                                              error, &o.storage, &o.shared);
            // No node means that the operand came back as a constant, either shared or in storage.
            o.is_value = o.expr == nullptr;
            a_type* type = operand_type(o);
            // Operands have to be of integer type. An error type is let through, so that an
            // operand which is wrong already raises no new failure here.
            if (type != nullptr && !is_integer_type(type) &&
                f_skip_typerefs(type)->kind != tk_error)
                *error = TRUE;
        }
        if (*error)
            break;
        a_type* type = expr->type;
        // For this operator the result type can depend on the parameters as well, so it is
        // substituted; the others keep the type of expr.
        if (op == 5)
            type = substitute_template_args_in_type(type, params, args, position, 0, error);
        if (*error)
            break;
        // Folding substituted values comes with the constant folder; until
        // then the operation is rebuilt over its substituted operands.
        an_expr_node* node = alloc_expr_node(enk_operation);
        node->type = type;
        node->range = expr->range;
        node->position = expr->position;
        node->variant.operation.op = an_expr_operator_kind(plain_operator(op));
        an_expr_node** tail = &node->variant.operation.operands;
        for (int i = 0; i < count; ++i) {
            an_expr_node* operand = operand_node(operands[i]);
            *tail = operand;
            tail = &operand->next;
        }
        result = node;
        break;
    }
    case enk_variable:
    case enk_variable_address:
    case enk_routine_address:
        if (!(flags & cef_mark_copies))
            copy_assertion("copy_template_param_expr:", "bad expression kind");
        result = copy_expr_tree(expr, 0);
        break;
    default:
        if (!(flags & cef_mark_copies))
            copy_assertion("copy_template_param_expr:", "bad expression kind");
        *error = TRUE;
        break;
    }
    if (*error)
        return make_error_node();
    return result;
}

// Returns the constant to use, or null when the result has been written to *storage. A constant
// that does not depend on a template parameter comes back as it is. On failure *error is set and
// *storage holds an error constant.
a_constant* copy_template_param_con(a_constant* constant, a_template_param* params,
                                    a_template_arg* args, a_type* expected_type, a_boolean flag,
                                    a_source_position* position, a_copy_flag_set flags,
                                    a_boolean* error, a_constant* storage) {
    if (constant->kind != ck_template_param)
        return constant;
    auto& p = constant->variant.template_param;
    if (p.kind > last_template_param_constant_kind)
        copy_assertion("copy_template_param_con:", "unexpected kind");
    switch (p.kind) {
    case 0: {
        // The parameter's position in the substituted list picks its argument.
        auto* param = reinterpret_cast<a_template_param*>(p.operand_1.expr);
        a_template_arg* arg = args;
        // Parameters and arguments are walked in step, so the second parameter picks the second
        // argument. If the arguments run out first, the constant is returned without substitution.
        for (a_template_param* q = params; q != nullptr && arg != nullptr;
             q = q->next, arg = arg->next) {
            if (q != param)
                continue;
            if (arg->kind != tak_nontype)
                copy_assertion("copy_template_param_con:", "argument is not a non-type argument");
            return arg->variant.constant;
        }
        return constant;
    }
    case 1: {
        a_constant value;
        a_constant* shared = nullptr;
        an_expr_node* e = copy_template_param_expr(p.operand_1.expr, params, args, expected_type,
                                                   flag, position, flags, error, &value, &shared);
        if (*error)
            break;
        // No expression means a plain value: the shared entry if there is one, otherwise the local
        // value, which has to be pooled before this block ends.
        if (e == nullptr)
            return shared != nullptr ? shared : alloc_shareable_constant(&value);
        // An expression remains, so the result is still a template-parameter constant, now around
        // the substituted expression.
        copy_constant(constant, storage);
        storage->variant.template_param.operand_1.expr = e;
        return nullptr;
    }
    case 4: {
        a_type* type =
            substitute_template_args_in_type(constant->type, params, args, position, 0, error);
        if (*error)
            break;
        a_constant* operand = copy_template_param_con(p.operand_1.constant, params, args, type,
                                                      flag, position, flags, error, storage);
        if (*error)
            break;
        // The operand may be a pooled entry that others use, so the new type is set on a copy in
        // storage and not on the operand.
        if (operand != nullptr)
            copy_constant(operand, storage);
        storage->type = type; // the value's conversion comes with the constant folder
        return nullptr;
    }
    default:
        // Looking up named members and computing type queries need the
        // template machinery.
        *error = TRUE;
        break;
    }
    make_error_constant(storage);
    return nullptr;
}

// Works in the file-scope region, so the result can be kept whatever region the caller is in. A
// value left in the local variable is pooled before the routine returns; the result is therefore
// not null.
a_constant* copy_template_param_con_shared(a_constant* constant, a_template_param* params,
                                           a_template_arg* args, a_type* expected_type,
                                           a_boolean flag, a_source_position* position,
                                           a_copy_flag_set flags, a_boolean* error) {
    a_memory_region saved;
    switch_to_file_scope_region(&saved);
    a_constant storage;
    a_constant* result = copy_template_param_con(constant, params, args, expected_type, flag,
                                                 position, flags, error, &storage);
    if (result == nullptr)
        result = alloc_shareable_constant(&storage);
    switch_back_to_region(saved);
    return result;
}

// ===========================================================================
// Local static initializations, VLA dimensions, associated pragmas and
// withdrawing IL
// ===========================================================================

namespace {

[[noreturn]] void withdraw_assertion(const char* routine, const char* detail) {
    assertion_failed(__FILE__, __LINE__, routine, detail);
}

a_boolean holds_variable(a_variable* list, a_variable* variable) {
    for (a_variable* v = list; v != nullptr; v = v->next) {
        if (v == variable)
            return TRUE;
    }
    return FALSE;
}

a_scope* class_scope_of(a_type* type) {
    if (!is_class_kind_type(type))
        return nullptr;
    a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
    return extra != nullptr ? extra->assoc_scope : nullptr;
}

// The scope in the tree below scope (scope included) whose list holds the
// variable.
a_scope* find_variable_in_scope_tree(a_scope* scope, a_variable* variable) {
    // An automatic variable is looked for on block_variables and a static one on variables, a
    // static member just in class scopes and other statics just outside them. Classes are entered
    // when a member is wanted; nested scopes are searched in either case, depth first.
    a_boolean member = (variable->source_corresp.flags2 & scf2_class_member) != 0;
    if (!is_static_storage(variable->storage_kind)) {
        if (holds_variable(scope->block_variables, variable))
            return scope;
    } else if (member == (scope->kind == sck_class) && holds_variable(scope->variables, variable)) {
        return scope;
    }
    if (member && language_dialect == ld_cplusplus) {
        for (a_type* type = scope->types; type != nullptr; type = type->next) {
            a_scope* class_scope = class_scope_of(type);
            if (class_scope != nullptr) {
                if (a_scope* found = find_variable_in_scope_tree(class_scope, variable))
                    return found;
            }
        }
    }
    for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next) {
        if (a_scope* found = find_variable_in_scope_tree(child, variable))
            return found;
    }
    return nullptr;
}

// The whole list of a scope is tested before its classes and nested scopes are entered, so a type
// listed here is found without a descent.
a_scope* find_type_in_scope_tree(a_scope* scope, a_type* type) {
    for (a_type* t = scope->types; t != nullptr; t = t->next) {
        if (t == type)
            return scope;
    }
    if (language_dialect == ld_cplusplus) {
        for (a_type* t = scope->types; t != nullptr; t = t->next) {
            a_scope* class_scope = class_scope_of(t);
            if (class_scope != nullptr) {
                if (a_scope* found = find_type_in_scope_tree(class_scope, type))
                    return found;
            }
        }
    }
    for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next) {
        if (a_scope* found = find_type_in_scope_tree(child, type))
            return found;
    }
    return nullptr;
}

} // namespace

// Notes the initialization of a local static in a record on its scope, because the variable lies
// in the file-scope region and the initializer belongs to the function's body. init_kind then
// tells readers to look for the record. The function's region has to be current. Kind 1 is a
// constant, kind 2 a dynamic initialization.
a_local_static_init* make_local_static_variable_init(a_variable* variable, a_scope* scope,
                                                     uint8_t kind, a_constant* constant,
                                                     a_dynamic_init* init) {
    if (scope == nullptr) {
        scope = scope_stack != nullptr && curr_scope_depth >= 0
                    ? scope_stack[curr_scope_depth].assoc_scope
                    : nullptr;
        if (scope == nullptr)
            withdraw_assertion("make_local_static_variable_init:", "no IL scope");
    }
    if (scope->kind != sck_function && scope->kind != sck_block)
        withdraw_assertion("make_local_static_variable_init:", "bad scope kind");
    if (curr_il_region == file_scope_region)
        withdraw_assertion("make_local_static_variable_init:", "in file scope region");
    a_local_static_init* record = alloc_local_static_init();
    record->variable = variable;
    record->kind = kind;
    if (kind == 1)
        record->constant = constant;
    else if (kind == 2)
        record->dynamic_init = init;
    else
        internal_error("make_local_static_variable_init: bad init kind");
    record->next = scope->local_static_inits;
    scope->local_static_inits = record;
    variable->init_kind = vik_local_static;
    return record;
}

// Looks on the given scope alone and not on those around it. A missing record is an internal
// error, so the caller must already know that the variable has one there.
a_local_static_init* find_local_static_variable_init(a_variable* variable, a_scope* scope) {
    if (scope->kind != sck_function && scope->kind != sck_block)
        withdraw_assertion("find_local_static_variable_init:", "bad scope kind");
    for (a_local_static_init* r = scope->local_static_inits; r != nullptr; r = r->next) {
        if (r->variable == variable)
            return r;
    }
    withdraw_assertion("find_local_static_variable_init:",
                       "none found for specified variable and scope");
}

// *slot gets the address of the pointer to the initializer, so that the caller can replace it as
// well as read it. For a local static the pointer is in the scope's record, otherwise in the
// variable. The returned kind tells how the pointer is to be read.
uint8_t local_static_init_info(a_variable* variable, a_scope* scope, void*** slot) {
    if (variable->init_kind != vik_local_static) {
        *slot = reinterpret_cast<void**>(&variable->initializer.constant);
        return variable->init_kind;
    }
    if (scope == nullptr)
        scope = scope_of_local_variable(variable);
    a_local_static_init* record = find_local_static_variable_init(variable, scope);
    *slot = reinterpret_cast<void**>(&record->constant);
    return record->kind;
}

// Tries the innermost function first, then the levels from the current one outward. Not finding
// the variable is an internal error, so the result is not null.
a_scope* scope_of_local_variable(a_variable* variable) {
    if (innermost_function_scope != nullptr) {
        if (a_scope* found = find_variable_in_scope_tree(innermost_function_scope, variable))
            return found;
    }
    for (int depth = curr_scope_depth; scope_stack != nullptr && depth >= 0; --depth) {
        a_scope* scope = scope_stack[depth].assoc_scope;
        if (scope == nullptr)
            continue;
        if (a_scope* found = find_variable_in_scope_tree(scope, variable))
            return found;
    }
    withdraw_assertion("scope_of_local_variable:", "scope not found");
}

// The scope passed in is searched first and can be null. After it come the levels of the scope
// stack from the innermost outward.
a_scope* scope_of_local_type(a_type* type, a_scope* scope) {
    if (scope != nullptr) {
        if (a_scope* found = find_type_in_scope_tree(scope, type))
            return found;
    }
    for (int depth = curr_scope_depth; scope_stack != nullptr && depth >= 0; --depth) {
        a_scope* level_scope = scope_stack[depth].assoc_scope;
        if (level_scope == nullptr)
            continue;
        if (a_scope* found = find_type_in_scope_tree(level_scope, type))
            return found;
    }
    withdraw_assertion("scope_of_local_type:", "scope not found");
}

// Notes the size expression on the function's scope even when the array is declared in a nested
// block, because find_vla_dimension searches that scope alone.
a_vla_dimension* make_vla_dimension(a_type* array_type, an_expr_node* dimension, uint8_t value,
                                    a_source_position position) {
    if (function_scope_depth < 0 || scope_stack == nullptr)
        withdraw_assertion("make_vla_dimension:", "no function scope");
    if (scope_stack[curr_scope_depth].kind == ssk_func_prototype)
        withdraw_assertion("make_vla_dimension:", "prototype scope");
    if (array_type->kind != tk_array)
        withdraw_assertion("make_vla_dimension:", "not an array type");
    a_scope* scope = ensure_il_scope_exists(function_scope_depth);
    if (scope == nullptr)
        withdraw_assertion("make_vla_dimension: ", "NULL IL scope");
    a_vla_dimension* record = alloc_vla_dimension();
    record->array_type = array_type;
    record->size_expr = dimension;
    record->flags = value;
    record->position = position;
    // finish_scope_il_state takes this mark away again when vla_marks_per_function is set.
    array_type->variant.array.array_flags |= atf_vla_bound_known;
    append_to_list<a_vla_dimension>(scope->vla_dimensions, nullptr, record);
    return record;
}

a_vla_dimension* find_vla_dimension(a_type* array_type) {
    if (innermost_function_scope == nullptr)
        internal_error("find_vla_dimension: innermost_function_scope is NULL");
    for (a_vla_dimension* d = innermost_function_scope->vla_dimensions; d != nullptr; d = d->next) {
        if (d->array_type == array_type)
            return d;
    }
    internal_error("find_vla_dimension: not found");
}

void append_file_scope_dynamic_init(a_dynamic_init* init) {
    a_scope* file_scope = curr_file_scope();
    if (file_scope == nullptr)
        withdraw_assertion("append_file_scope_dynamic_init:", "no file scope");
    // Entries go to the end, so the list keeps the order of registration; C++ initializes the
    // objects of a unit in the order of their definitions.
    append_to_list(file_scope->dynamic_inits, &curr_file_scope_tails()->dynamic_inits, init);
}

a_pragma* find_assoc_pragma(void* entity, a_scope* scope, a_type* class_type, a_pragma* after) {
    a_pragma* first;
    if (after != nullptr) {
        first = after->next;
    } else if (class_type != nullptr) {
        if (language_dialect != ld_cplusplus)
            withdraw_assertion("find_assoc_pragma:", "class scope in C mode");
        a_scope* class_scope = class_scope_of(class_type);
        first = class_scope != nullptr ? class_scope->pragmas : nullptr;
    } else if (scope != nullptr && !in_file_scope_region(entity)) {
        first = scope->pragmas;
    } else {
        // The back end asks after the front end's wrap-up, when no unit is
        // current any more: its entities are the primary unit's.
        a_scope* file_scope = curr_file_scope();
        if (file_scope == nullptr && primary_trans_unit != nullptr)
            file_scope = primary_trans_unit->file_scope;
        first = file_scope != nullptr ? file_scope->pragmas : nullptr;
    }
    for (a_pragma* p = first; p != nullptr; p = p->next) {
        if (p->entity == entity)
            return p;
    }
    if (after == nullptr)
        withdraw_assertion("find_assoc_pragma:", "pragma not found");
    return nullptr;
}

// Counts marked variables and types in the scope and in the scopes nested in it; class scopes are
// not entered.
static int count_pragma_entities(a_scope* scope) {
    int count = 0;
    for (a_variable* v = scope->variables; v != nullptr; v = v->next)
        count += (v->flags3 & vf3_has_pragma) != 0;
    for (a_variable* v = scope->block_variables; v != nullptr; v = v->next)
        count += (v->flags3 & vf3_has_pragma) != 0;
    for (a_type* t = scope->types; t != nullptr; t = t->next)
        count += (t->flags2 & tf2_has_pragma) != 0;
    for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next)
        count += count_pragma_entities(child);
    return count;
}

void remove_local_entity_pragmas(a_scope* function_scope) {
    int count = count_pragma_entities(function_scope);
    a_scope* file_scope = curr_file_scope();
    if (count == 0 || file_scope == nullptr)
        return;
    a_scope_list_tails* tails = curr_file_scope_tails();
    a_pragma* previous = nullptr;
    for (a_pragma* p = file_scope->pragmas; p != nullptr && count > 0;) {
        a_pragma* next = p->next;
        a_boolean local = FALSE;
        if (p->entity != nullptr && p->entity_kind == iek_variable)
            local = find_variable_in_scope_tree(function_scope,
                                                static_cast<a_variable*>(p->entity)) != nullptr;
        else if (p->entity != nullptr && p->entity_kind == iek_type)
            local =
                find_type_in_scope_tree(function_scope, static_cast<a_type*>(p->entity)) != nullptr;
        if (local) {
            if (previous != nullptr)
                previous->next = next;
            else
                file_scope->pragmas = next;
            if (tails->pragmas == p)
                tails->pragmas = previous;
            p->next = nullptr;
            --count;
        } else {
            previous = p;
        }
        p = next;
    }
}

// Turns a defined variable back into a declared one. init_kind 2 stands for a dynamic initializer,
// which must leave its lifetime and the file scope's initialization list before the pointer to it
// is cleared.
void clear_variable_definition(a_variable* variable) {
    if (variable->init_kind == 2) {
        if (variable->source_corresp.flags2 & scf2_class_member)
            withdraw_assertion("clear_variable_definition:", "class member");
        a_dynamic_init* init = variable->initializer.dynamic_init;
        withdraw_dynamic_init(init);
        a_scope* file_scope = curr_file_scope();
        if (file_scope == nullptr ||
            !unlink_from_list(file_scope->dynamic_inits, &curr_file_scope_tails()->dynamic_inits,
                              init))
            internal_error("clear_variable_definition: entry not found");
    }
    variable->init_kind = 0;
    variable->initializer.constant = nullptr;
    if (variable->storage_kind == 3)
        variable->storage_kind = 0;
    if (!(variable->flags3 & vf3_keep_definition_link))
        clear_variable_definition_link(variable);
}

// Lists an instance with the nearest class around the instantiation that does not depend on a
// template, by way of a typeref placeholder. Nothing is added if that class forbids it or is the
// instance's own parent, or if no such class is found.
void add_placeholder_for_class_instantiation(a_type* class_type) {
    if (class_scope_of(class_type) == nullptr)
        withdraw_assertion("add_placeholder_for_class_instantiation",
                           "class is not fully instantiated");
    int depth = curr_scope_depth;
    // Parameter levels may lie on top of the instantiation level. They are passed over, and the
    // search for an enclosing class starts below the instantiation.
    while (depth >= 0 && scope_stack[depth].kind == ssk_template_params)
        --depth;
    if (depth < 0 || scope_stack[depth].kind != ssk_template_instantiation)
        withdraw_assertion("add_placeholder_for_class_instantiation:", "no instantiation level");
    for (--depth; depth >= 0; --depth) {
        a_scope_stack_entry& level = scope_stack[depth];
        if (level.kind != ssk_class || level.assoc_scope == nullptr)
            continue;
        a_type* enclosing = level.assoc_scope->assoc.class_type;
        if (enclosing == nullptr ||
            (enclosing->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
            continue;
        if ((level.flags & ssf_no_instantiation_placeholder) ||
            ((class_type->source_corresp.flags2 & scf2_class_member) &&
             class_type->source_corresp.parent.class_type == enclosing))
            return;
        a_memory_region saved;
        switch_to_file_scope_region(&saved);
        a_type* placeholder = alloc_type(tk_typeref);
        switch_back_to_region(saved);
        placeholder->byte_1 = placeholder_class_instantiation;
        placeholder->variant.typeref.type = class_type;
        // The placeholder becomes the member of the enclosing class, while the instance keeps its
        // own parent.
        placeholder->source_corresp.flags2 |= scf2_class_member;
        placeholder->source_corresp.parent.class_type = enclosing;
        class_type->flags2 |= tf2_has_placeholder;
        f_add_to_types_list(placeholder, depth, FALSE);
        return;
    }
}

static void unlink_from_pair_list(a_list_pair*& head, const void* entry, const char* detail) {
    // Walks over the links themselves, so that the head and an inner link are changed in the same
    // way. One entry is removed; finding none is an internal error, because a friendship is noted
    // on both sides.
    for (a_list_pair** slot = &head; *slot != nullptr; slot = &(*slot)->next) {
        if ((*slot)->entry == entry) {
            *slot = (*slot)->next;
            return;
        }
    }
    withdraw_assertion("eliminate_references_from_befriended_entities", detail);
}

// Default arguments with object lifetimes are dropped from a routine type.
static void drop_default_arg_lifetimes(a_type* routine_type) {
    // A default argument with a lifetime can hang in the file scope's lifetime tree, from where it
    // has to be unlinked before it is dropped. Other defaults stay.
    if (routine_type == nullptr || routine_type->kind != tk_routine)
        return;
    for (a_param_type* p = routine_type->variant.routine.extra_info->param_type_list; p != nullptr;
         p = p->next) {
        an_expr_node* arg = p->default_arg;
        if (arg != nullptr && arg->kind == enk_object_lifetime) {
            if (arg->variant.object_lifetime.lifetime != nullptr)
                unlink_object_lifetime(arg->variant.object_lifetime.lifetime);
            p->default_arg = nullptr;
            p->flags2 &= ~pf2_has_default_arg;
        }
    }
}

// Removes what others hold on a class that is giving up its definition: its entries with friend
// classes and routines, lifetimes of default arguments in member functions, and placeholder marks.
// It goes on into nested classes. It has to run while the supplement still has its lists, that is
// before turn_class_definition_into_declaration resets it.
void eliminate_references_from_befriended_entities(a_type* class_type) {
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    if (extra == nullptr)
        return;
    // Friend classes keep the classes that befriend them on their second
    // types list; friend routines on their types list.
    for (a_list_pair* f = extra->types_1; f != nullptr; f = f->next) {
        a_class_type_supplement* friend_extra = f->type != nullptr && is_class_kind_type(f->type)
                                                    ? f->type->variant.class_struct_union.extra_info
                                                    : nullptr;
        if (friend_extra != nullptr)
            unlink_from_pair_list(friend_extra->types_2, class_type,
                                  "class not found among befriending_classes of friend class");
    }
    for (a_list_pair* f = extra->routines; f != nullptr; f = f->next) {
        if (f->routine != nullptr)
            unlink_from_pair_list(f->routine->types, class_type,
                                  "class not found among befriending_classes of friend routine");
    }
    a_scope* scope = extra->assoc_scope;
    if (scope == nullptr)
        return;
    for (a_routine* r = scope->routines; r != nullptr; r = r->next) {
        drop_default_arg_lifetimes(r->type);
        if (r->template_entry != nullptr && r->source_corresp.symbol != nullptr)
            mark_routine_instance_referenced(r->source_corresp.symbol, 2, 0);
    }
    for (a_variable* v = scope->variables; v != nullptr; v = v->next) {
        if (v->template_entry != nullptr && v->source_corresp.symbol != nullptr)
            mark_routine_instance_referenced(v->source_corresp.symbol, 2, 0);
    }
    for (a_type* t = scope->types; t != nullptr; t = t->next) {
        if (t->kind == tk_typeref && t->byte_1 == placeholder_class_instantiation &&
            t->variant.typeref.type != nullptr) {
            a_type* instance = t->variant.typeref.type;
            // The placeholder goes with this class's list while the instance may stay, so the
            // instance's mark has to go too. A mark that is missing already means that the two
            // were out of step.
            if (!(instance->flags2 & tf2_has_placeholder))
                withdraw_assertion("eliminate_references_from_befriended_entities:",
                                   "placeholder mark not set");
            instance->flags2 &= ~tf2_has_placeholder;
        } else if (is_class_kind_type(t)) {
            eliminate_references_from_befriended_entities(t);
        }
    }
}

// Makes a class look declared but not defined: incomplete, of size 0 and alignment 1, without
// fields. The supplement is reset, and just its scope and its template entry are carried over. A
// class whose definition is needed must not get here.
void turn_class_definition_into_declaration(a_type* class_type) {
    auto& info = class_type->variant.class_struct_union;
    if (info.class_flags3 & ctf3_definition_needed)
        internal_error("turn_class_definition_into_declaration: class def needed");
    if (language_dialect == ld_cplusplus && info.extra_info != nullptr) {
        eliminate_references_from_befriended_entities(class_type);
        a_scope* scope = info.extra_info->assoc_scope;
        a_template* templ = info.extra_info->template_entry;
        init_class_type_supplement(info.extra_info);
        info.extra_info->assoc_scope = scope;
        info.extra_info->template_entry = templ;
    }
    class_type->size = 0;
    class_type->alignment = 1;
    class_type->flags |= tf_incomplete;
    info.field_list = nullptr;
    info.class_flags1 = 0;
}

// Gives up a function's body. The routine loses its marks and its region number and, if it had
// storage kind 3, goes back to 0; then the region is released. The scope lies in that region, so
// neither it nor anything else in the body can be used afterwards.
void finish_scope_il_state(a_scope* function_scope) {
    if (vla_marks_per_function) {
        for (a_vla_dimension* d = function_scope->vla_dimensions; d != nullptr; d = d->next) {
            if (d->array_type != nullptr)
                d->array_type->variant.array.array_flags &= ~atf_vla_bound_known;
        }
    }
    a_routine* routine = function_scope->assoc.assoc_routine;
    a_memory_region region = no_region;
    if (routine != nullptr) {
        // The number has to be read here, before flag and number are cleared below.
        if (routine->flags2 & rf2_has_own_region)
            region = routine->memory_region;
        routine->flags2 &= ~rf2_has_own_region;
        routine->flags4 &= ~(rf4_definition_needed | rf4_keep_definition);
        routine->memory_region = 0;
        if (routine->storage_kind == 3)
            routine->storage_kind = 0;
        if (routine->type != nullptr && routine->type->kind == tk_routine)
            routine->type->variant.routine.extra_info->word_1 = 0;
    }
    if (region == no_region) {
        // The region is the one whose IL scope this is.
        for (a_memory_region r = 2; r <= highest_region && r < region_table_size; ++r) {
            if (region_scopes[r] == function_scope) {
                region = r;
                break;
            }
        }
    }
    // Regions 0 and 1 do not belong to a single function and are not released here.
    if (region > 1)
        release_region(region);
}

// Goes through the region table and not through lists of routines. Regions without a scope or
// without memory blocks are passed over. A body is dropped when its routine is not marked as
// needed or when no routine is attached to it.
void discard_unneeded_function_bodies() {
    for (a_memory_region r = 2; r <= highest_region && r < region_table_size; ++r) {
        a_scope* scope = region_scopes[r];
        if (scope == nullptr || region_block_lists[r] == nullptr)
            continue;
        // The two sides are equal when a marked scope meets the primary unit or an unmarked one a
        // secondary unit; in both cases the body belongs to someone else.
        if (((il_entry_flags(scope) & ilf_secondary_unit) != 0) == is_primary_translation_unit)
            continue; // another unit's body
        if (scope->kind != sck_function)
            withdraw_assertion("discard_unneeded_function_bodies:", "not a function scope");
        a_routine* routine = scope->assoc.assoc_routine;
        if (routine == nullptr || !(routine->flags4 & rf4_definition_needed))
            finish_scope_il_state(scope);
    }
}

namespace {

a_boolean has_needed_mark(const void* entry) {
    // The walked bit serves as the needed mark here. add_derived_type_link clears it on a base
    // type to have the type visited again.
    return (il_entry_flags(entry) & ilf_walked) != 0;
}

// Keeps only the entries with the needed mark; each dropped entry goes to
// on_drop. The tail is kept right.
template <typename T, typename F> void prune_list(T*& head, T** tail, F on_drop) {
    T* previous = nullptr;
    for (T* e = head; e != nullptr;) {
        // The successor is read before the callback runs, and the entry is off the list with its
        // link cleared by then, so on_drop can change the entry.
        T* next = e->next;
        if (has_needed_mark(e)) {
            previous = e;
        } else {
            if (previous != nullptr)
                previous->next = next;
            else
                head = next;
            e->next = nullptr;
            on_drop(e);
        }
        e = next;
    }
    // previous is the last entry that was kept, or null when none was.
    if (tail != nullptr)
        *tail = previous;
}

// Told for instances of C++ templates that have a symbol; other dropped entities need no report.
void report_dropped_instance(a_source_corresp* header, a_template* templ) {
    if (language_dialect == ld_cplusplus && templ != nullptr && header->symbol != nullptr)
        mark_routine_instance_referenced(header->symbol, 2, 0);
}

// Kept classes that are not needed give up their definitions; the classes
// nested in a class that stays are visited too.
void visit_kept_class(a_type* type) {
    // Size 0 is taken to mean that the class has no definition to give up. A class that is turned
    // into a declaration is not searched further, since turning it already took care of the
    // classes nested in it.
    auto& info = type->variant.class_struct_union;
    if (!(info.class_flags3 & ctf3_definition_needed) && type->size != 0) {
        turn_class_definition_into_declaration(type);
        return;
    }
    a_scope* scope = class_scope_of(type);
    for (a_type* t = scope != nullptr ? scope->types : nullptr; t != nullptr; t = t->next) {
        if (is_class_kind_type(t))
            visit_kept_class(t);
    }
}

// Cuts the per-scope records down with the same mark. A record goes when both of its lists have
// become empty. If it stays and its routine has no mark yet, the routine is walked, so that what
// the record refers to is kept as well.
void prune_local_entity_list() {
    a_local_entity_list_entry* previous = nullptr;
    for (a_local_entity_list_entry* e = local_entity_list; e != nullptr;) {
        a_local_entity_list_entry* next = e->next;
        prune_list(e->types, static_cast<a_type**>(nullptr), [](a_type*) {});
        prune_list(e->variables, static_cast<a_variable**>(nullptr), [](a_variable*) {});
        if (e->types == nullptr && e->variables == nullptr) {
            if (previous != nullptr)
                previous->next = next;
            else
                local_entity_list = next;
            e->next = nullptr;
        } else {
            previous = e;
            if (e->routine != nullptr && !has_needed_mark(e->routine))
                walk_scope_entries(e->routine, iek_routine);
        }
        e = next;
    }
    *local_entity_list_tail_slot() = previous;
}

} // namespace

// Prunes the variables, routines and types of a scope, then visits the classes that stay, then the
// real namespaces inside; an alias is left out. The walk that sets the needed marks must have run
// before, because an entry without the mark is dropped.
void prune_scope_lists(a_scope* scope) {
    a_scope_list_tails* tails = get_pointers_block_for_scope(scope);
    if (tails == nullptr)
        withdraw_assertion("prune_scope_lists:", "no list tails");
    prune_list(scope->variables, &tails->variables, [](a_variable* v) {
        report_dropped_instance(&v->source_corresp, v->template_entry);
    });
    prune_list(scope->routines, &tails->routines, [](a_routine* r) {
        if (language_dialect == ld_cplusplus)
            drop_default_arg_lifetimes(r->type);
        report_dropped_instance(&r->source_corresp, r->template_entry);
    });
    prune_list(scope->types, &tails->types, [](a_type* t) {
        if (!is_class_kind_type(t))
            return;
        if (!(t->variant.class_struct_union.class_flags3 & ctf3_definition_needed))
            turn_class_definition_into_declaration(t); // drops the friend references too
        else if (language_dialect == ld_cplusplus)
            eliminate_references_from_befriended_entities(t);
    });
    for (a_type* t = scope->types; t != nullptr; t = t->next) {
        if (is_class_kind_type(t))
            visit_kept_class(t);
    }
    for (a_namespace* ns = scope->namespaces; ns != nullptr; ns = ns->next) {
        if (!ns->is_alias && ns->variant.scope != nullptr &&
            get_pointers_block_for_scope(ns->variant.scope) != nullptr)
            prune_scope_lists(ns->variant.scope);
    }
    // There is one local-entity list for the unit, so it is pruned with the file scope and not
    // once per namespace.
    if (scope->kind == sck_file)
        prune_local_entity_list();
}

// ---------------------------------------------------------------------------
// Source files and sequence numbers

a_source_file_entry* top_level_source_files;
// In the order of first_seq, the order that line_range_table repeats and its binary search depends
// on.
a_line_range_entry* line_range_list;

namespace {

// The last_seq of a file or range that is still being read. As the highest value it makes tests
// against last_seq come out right without a special case.
constexpr uint32_t open_seq = 0xFFFFFFFFu;
constexpr size_t initial_line_range_table_size = 1024;

void clear_line_range_cache() {
    line_range_cache = a_line_range_cache{};
}

// Starts with 1024 slots and doubles from there, or goes straight to wanted when that is more.
void grow_line_range_table(size_t wanted) {
    size_t size =
        line_range_table_size == 0 ? initial_line_range_table_size : line_range_table_size * 2;
    if (size < wanted)
        size = wanted;
    line_range_table = static_cast<a_line_range_entry**>(
        checked_realloc(line_range_table, size * sizeof(a_line_range_entry*)));
    line_range_table_size = size;
}

// line = seq + delta, in the wrap-around arithmetic of 32 bits.
int32_t line_from_delta(uint32_t seq, int32_t delta) {
    return static_cast<int32_t>(seq + static_cast<uint32_t>(delta));
}

int32_t delta_for(int32_t first_line, uint32_t first_seq, uint32_t excluded) {
    return static_cast<int32_t>(static_cast<uint32_t>(first_line) - first_seq - excluded);
}

// The end-of-file position of a top-level file (the number after its last
// line) stands for its last line. Returns that file, or null.
a_source_file_entry* top_level_file_ending_before(uint32_t seq) {
    // A file whose last number is 50 answers for 51. Number 0 would wrap around to the value that
    // marks an open file, so it has to be ruled out before the call.
    for (a_source_file_entry* e = top_level_source_files; e; e = e->next) {
        if (seq - 1 == e->last_seq)
            return e;
    }
    return nullptr;
}

// Lines of a passed child that do not count as lines of the physical file
// around it: all of a real file's lines; for a #line region only those of the
// files inside it (its own lines are lines of the enclosing file).
uint32_t excluded_lines_of(const a_source_file_entry* child) {
    // A real file from 105 to 124 counts 20 lines. A #line region is an entry without a full name,
    // and just the files inside it count.
    if (child->full_name)
        return child->last_seq - child->first_seq + 1;
    uint32_t n = 0;
    for (const a_source_file_entry* g = child->first_child; g; g = g->next)
        n += excluded_lines_of(g);
    return n;
}

} // namespace

// The sequence number decides and the column breaks a tie; the result is -1, 0 or 1 as a sort
// comparison expects.
int order_source_positions(const a_source_position* a, const a_source_position* b) {
    if (a->seq != b->seq)
        return a->seq < b->seq ? -1 : 1;
    if (a->column != b->column)
        return a->column < b->column ? -1 : 1;
    return 0;
}

// Starts a range at first_seq and closes the open one just before it. The cache is emptied at the
// start, since the end it holds may change. Ranges have to be added in rising order of first_seq,
// or the binary search fails.
void add_line_range_entry(uint32_t first_seq, int32_t first_line, a_source_file_entry* file) {
    clear_line_range_cache();
    a_line_range_entry* tail = line_range_tail;
    // A second change at the same number leaves no lines in between. The entry is rewritten in
    // place, because closing it would give it an end before its start.
    if (tail && tail->first_seq == first_seq) {
        tail->source_file = file;
        tail->first_line = first_line;
        tail->last_seq = open_seq;
        return;
    }
    // An open range that began at 100 ends at 139 when a new one starts at 140. A range that
    // end_source_file has closed keeps its end.
    if (tail && tail->last_seq == open_seq)
        tail->last_seq = first_seq - 1;
    a_line_range_entry* range = alloc_seq_lookup_entry();
    range->next = nullptr;
    range->first_seq = first_seq;
    range->last_seq = open_seq;
    range->first_line = first_line;
    range->source_file = file;
    // The tail is forgotten at the start of a unit; the table's last entry is
    // still the end of the list.
    a_line_range_entry* last =
        line_range_table_count != 0 ? line_range_table[line_range_table_count - 1] : nullptr;
    if (last)
        last->next = range;
    else
        line_range_list = range;
    if (line_range_table_count == line_range_table_size)
        grow_line_range_table(line_range_table_count + 1);
    line_range_table[line_range_table_count++] = range;
    line_range_tail = range;
}

// Fills the table again from the list in list order. The count is set at the end, and the cache is
// emptied because its range may no longer be the right one.
void rebuild_line_range_table(size_t capacity) {
    if (capacity > line_range_table_size)
        grow_line_range_table(capacity);
    size_t n = 0;
    for (a_line_range_entry* r = line_range_list; r; r = r->next) {
        if (n == line_range_table_size)
            grow_line_range_table(n + 1);
        line_range_table[n++] = r;
    }
    line_range_table_count = n;
    clear_line_range_cache();
}

// Makes the entry for a file or, when full_name is null, for a #line region. It is linked as the
// last child of parent, or behind the last top-level file when there is no parent, and its first
// line range is opened. The file stays open until end_source_file.
a_source_file_entry* enter_source_file(a_source_file_entry* parent, uint32_t first_seq,
                                       int32_t first_line, const char* file_name,
                                       const char* full_name, const char* third_name,
                                       a_source_file_entry** result, a_boolean is_preinclude,
                                       a_boolean attribute_2, a_boolean attribute_3,
                                       a_boolean attribute_4, a_boolean attribute_5,
                                       a_boolean is_system_header) {
    a_source_file_entry* entry = alloc_source_file_entry();
    if (result)
        *result = entry;
    entry->file_name = const_cast<char*>(file_name);
    entry->full_name = const_cast<char*>(full_name);
    entry->third_name = const_cast<char*>(third_name);
    entry->first_seq = first_seq;
    entry->last_seq = open_seq;
    entry->first_line = first_line;
    entry->first_child = nullptr;
    entry->last_child = nullptr;
    entry->next = nullptr;
    time_t modification_time = 0;
    // Asks about the full name when there is one. If the name is not an existing regular file, the
    // entry's time stays as it was allocated.
    if (is_existing_regular_file(full_name ? full_name : file_name, &modification_time))
        entry->modification_time = static_cast<int64_t>(modification_time);
    uint8_t flags = 0;
    if (is_preinclude)
        flags |= sff_preinclude;
    if (attribute_2)
        flags |= sff_attribute_2;
    if (attribute_3)
        flags |= sff_attribute_3;
    if (attribute_4)
        flags |= sff_internal_preinclude;
    if (attribute_5)
        flags |= sff_attribute_5;
    if (is_system_header)
        flags |= sff_system_header;
    // A #line region is part of the file around it and takes over that file's system-header and
    // inheritable marks. An included file gets just the marks passed in.
    if (parent && !full_name)
        flags |= parent->flags & (sff_inherited_by_line_region | sff_system_header);
    if (parent) {
        if (parent->last_child)
            parent->last_child->next = entry;
        else
            parent->first_child = entry;
        parent->last_child = entry;
        // Something entered below the first top-level file makes that file open again, even if it
        // had been ended.
        if (parent == top_level_source_files)
            parent->last_seq = open_seq;
    } else {
        flags |= sff_top_level;
        a_source_file_entry** link = &top_level_source_files;
        while (*link)
            link = &(*link)->next;
        *link = entry;
    }
    entry->flags = flags;
    add_line_range_entry(first_seq, first_line, entry);
    return entry;
}

// After an include the including file goes on with a new range for the same entry. A file with
// includes is thus split over several ranges, each with its own first line.
void resume_source_file(a_source_file_entry* entry, uint32_t seq, int32_t line) {
    add_line_range_entry(seq, line, entry);
}

// Closes the file and the open range together. The cache goes too, as it may still hold the range
// as open.
void end_source_file(a_source_file_entry* entry, uint32_t last_seq) {
    entry->last_seq = last_seq;
    if (line_range_tail)
        line_range_tail->last_seq = last_seq;
    clear_line_range_cache();
}

// Binary search in the range table, which also fills the cache. A range has its own first line, so
// includes need no correction here, unlike in source_file_for_seq. A number in no range is an
// internal error.
a_source_file_entry* find_seq_in_lookup_table(uint32_t seq, a_source_file_entry* top_level,
                                              int32_t* line) {
    size_t low = 0;
    size_t high = line_range_table_count;
    a_line_range_entry* found = nullptr;
    while (low < high) {
        size_t mid = low + (high - low) / 2;
        a_line_range_entry* r = line_range_table[mid];
        int cmp;
        // With top_level given, seq is the last number of a file and a range is matched by its
        // end. If the range that ends there belongs to a preinclude file, the search goes on to
        // the right.
        if (top_level && seq == r->last_seq)
            cmp = (r->source_file->flags & sff_preinclude) ? 1 : 0;
        else if (seq < r->first_seq)
            cmp = -1;
        else if (r->last_seq < seq)
            cmp = 1;
        else
            cmp = 0;
        if (cmp == 0) {
            found = r;
            break;
        }
        if (cmp < 0)
            high = mid;
        else
            low = mid + 1;
    }
    if (!found)
        assertion_failed(__FILE__, __LINE__, "find_seq_in_lookup_table:", "seq_number not found");
    // The cache gets the whole range and not just the number asked for, so that lookups for nearby
    // lines are answered without a search.
    line_range_cache.first_seq = found->first_seq;
    line_range_cache.last_seq = found->last_seq;
    line_range_cache.line_delta = delta_for(found->first_line, found->first_seq, 0);
    line_range_cache.mode = 0;
    line_range_cache.source_file = found->source_file;
    *line = line_from_delta(seq, line_range_cache.line_delta);
    return found->source_file;
}

// Walks the tree of files instead of the range table. With a nonzero mode #line regions are passed
// through and lines are counted in the real file around them; with mode 0 the innermost entry
// reports. excluded gathers the numbers used by children already passed, which are not lines of
// the reporting file.
a_source_file_entry* source_file_for_seq(uint32_t seq, int32_t* line, a_boolean* flag, int mode) {
    a_source_file_entry* top = top_level_source_files;
    if (seq < top->first_seq)
        assertion_failed(__FILE__, __LINE__, "source_file_for_seq:", "seq before first file");
    // seq - 1 is compared so that the end-of-file position still belongs to its file: with last
    // number 50, 51 stays and 52 goes on to the next file.
    while (seq - 1 > top->last_seq) {
        top = top->next;
        if (!top)
            internal_error("source_file_for_seq: bad seq number");
    }
    // The end-of-file position is looked up as the last line, and the flag tells the caller about
    // it.
    if (seq - 1 == top->last_seq) {
        seq = seq - 1;
        *flag = TRUE;
    }
    a_source_file_entry* current = top;
    a_source_file_entry* reporting = top;
    uint32_t excluded = 0;
    uint32_t range_start = top->first_seq;
    a_source_file_entry* following = nullptr;
    for (;;) {
        following = nullptr;
        a_source_file_entry* descend = nullptr;
        for (a_source_file_entry* child = current->first_child; child; child = child->next) {
            // The children stand in the order of their first numbers. The first one that starts
            // later ends the walk and also bounds the range that is cached below.
            if (seq < child->first_seq) {
                following = child;
                break;
            }
            // At an end-of-file position no child is entered, even if one ends at the same number:
            // the position belongs to the outer file.
            if (!*flag && seq <= child->last_seq) {
                descend = child;
                break;
            }
            excluded += excluded_lines_of(child);
            range_start = child->last_seq + 1;
        }
        if (!descend)
            break;
        current = descend;
        range_start = descend->first_seq;
        if (mode == 0 || descend->full_name) {
            reporting = descend;
            // The count starts over, because the delta is taken from the first line of the new
            // reporting entry.
            excluded = 0;
        }
    }
    int32_t delta = delta_for(reporting->first_line, reporting->first_seq, excluded);
    // The cached range is the stretch between two children, in which one delta holds.
    line_range_cache.first_seq = range_start;
    line_range_cache.last_seq = following ? following->first_seq - 1 : current->last_seq;
    line_range_cache.line_delta = delta;
    line_range_cache.mode = mode;
    line_range_cache.source_file = reporting;
    *line = line_from_delta(seq, delta);
    return reporting;
}

a_source_file_entry* source_file_and_line_for_seq(uint32_t seq, int32_t* line, a_boolean* flag,
                                                  int mode) {
    *line = 0;
    *flag = FALSE;
    if (seq == 0 || !top_level_source_files)
        return nullptr;
    // The end-of-file rule comes before the cache: a cached range of the next
    // file may hold the same number.
    a_source_file_entry* ending = top_level_file_ending_before(seq);
    // The two modes can give different files for the same number, so a cached range answers for
    // the mode it was made in. An end-of-file position bypasses the cache.
    if (!ending && line_range_cache.source_file && (line_range_cache.mode != 0) == (mode != 0) &&
        seq >= line_range_cache.first_seq && seq <= line_range_cache.last_seq) {
        *line = line_from_delta(seq, line_range_cache.line_delta);
        return line_range_cache.source_file;
    }
    if (mode != 0)
        return source_file_for_seq(seq, line, flag, mode);
    if (ending) {
        *flag = TRUE;
        return find_seq_in_lookup_table(seq - 1, ending, line);
    }
    return find_seq_in_lookup_table(seq, nullptr, line);
}

// The names come back as empty strings where there is none, so they can be printed without a test.
// line and flag can be null when the caller does not want them.
void source_file_names_for_seq(uint32_t seq, const char** file_name, const char** full_name,
                               int32_t* line, a_boolean* flag) {
    a_boolean past_end = FALSE;
    int32_t l = 0;
    a_source_file_entry* entry = source_file_and_line_for_seq(seq, &l, &past_end, 0);
    if (!entry) {
        *file_name = "";
        *full_name = "";
        l = 0;
    } else {
        *file_name = entry->file_name ? entry->file_name : "";
        *full_name = entry->full_name ? entry->full_name : "";
    }
    if (line)
        *line = l;
    if (flag)
        *flag = past_end;
}

a_source_file_entry* physical_source_file_for_seq(uint32_t seq, int32_t* line) {
    a_boolean flag = FALSE;
    return source_file_and_line_for_seq(seq, line, &flag, 1);
}

// Comparing with seq - 1 keeps the number after a file's last line with that file. Null when seq
// lies beyond the last file.
a_source_file_entry* top_level_source_file_for_seq(uint32_t seq) {
    if (seq == 0 || !top_level_source_files)
        return nullptr;
    if (seq < top_level_source_files->first_seq)
        assertion_failed(__FILE__, __LINE__,
                         "top_level_source_file_for_seq:", "seq before first file");
    a_source_file_entry* e = top_level_source_files;
    while (e && e->last_seq < seq - 1)
        e = e->next;
    return e;
}

// TRUE for a preinclude file and for an entry that is not itself a top-level file, which covers
// included files and also #line regions. An unknown position gives FALSE.
a_boolean seq_outside_primary_source(uint32_t seq) {
    int32_t line = 0;
    a_boolean flag = FALSE;
    a_source_file_entry* entry = source_file_and_line_for_seq(seq, &line, &flag, 0);
    if (!entry)
        return FALSE;
    if (entry->flags & sff_preinclude)
        return TRUE;
    return entry != top_level_source_file_for_seq(seq);
}

// ===========================================================================
// Shared built-in types and derived types
// ===========================================================================

namespace {

// Gives a reference to the list head, so that callers can change the list in place for either
// storage.
a_list_pair*& bases_to_clean(trans_unit_record* unit) {
    return unit != nullptr ? unit->bases_with_marked_type_links : bases_without_unit;
}

[[noreturn]] void type_assertion(const char* routine, const char* detail) {
    assertion_failed(__FILE__, __LINE__, routine, detail);
}

// A built-in type made on first request: sized, orphaned unless a list holds
// it, and recorded for correspondence across units.
a_type* new_builtin_type(a_type* type) {
    set_type_size(type);
    f_possibly_add_orphaned_file_scope_il_entry(type, iek_type, curr_trans_unit);
    record_builtin_type(type);
    return type;
}

a_type* new_integer_type(an_integer_kind kind, uint8_t int_flags) {
    a_type* type = alloc_type(tk_integer);
    type->variant.integer.int_kind = kind;
    type->variant.integer.int_flags |= int_flags;
    return new_builtin_type(type);
}

a_type* new_floating_type(a_type_kind kind, a_float_kind float_kind) {
    if (float_kind > fk_long_double)
        internal_error("set_type_size: bad float kind");
    a_type* type = alloc_type(kind);
    type->variant.floating.float_kind = float_kind;
    return new_builtin_type(type);
}

a_boolean has_memory_attribute(a_type* type) {
    // The accumulated qualifiers are asked, so an attribute set on an inner typeref layer is seen
    // too.
    return qualifiers_include_any(accumulated_type_qualifiers(type, FALSE), tq_memory_attribute);
}

// Whether two elements of arrays rebuilt around a qualified element are the
// same type. Once several files are merged a type can carry two equal
// qualified layers, its own and the one a further file made of the type that
// merged into it; arrays built on either are the same array.
a_boolean same_qualified_element(a_type* a, a_type* b) {
    if (a == b)
        return TRUE;
    return a->kind == tk_typeref && b->kind == tk_typeref && a->source_corresp.name == nullptr &&
           b->source_corresp.name == nullptr &&
           a->variant.typeref.type == b->variant.typeref.type &&
           qualifier_sets_equal(a->variant.typeref.qualifiers, b->variant.typeref.qualifiers);
}

// The derived type of the wanted derivation on the base's list, or null; a
// hit moves to the front. key: the class of a pointer to member, the element
// of an array rebuilt around a qualified element.
a_type* find_derived_type(a_type* base, uint8_t derivation_kind, a_type_qualifier_set qualifiers,
                          a_type* key) {
    a_derived_type_link** previous = &base->derived_types;
    for (a_derived_type_link* link = *previous; link != nullptr;
         previous = &link->next, link = link->next) {
        // The kind alone identifies a pointer or reference. Qualified types, pointers to members
        // and rebuilt arrays need their qualifiers, class or element compared as well.
        if (link->derivation_kind != derivation_kind)
            continue;
        a_type* derived = link->derived_type;
        if (derivation_kind == dtk_qualified &&
            !qualifier_sets_equal(derived->variant.typeref.qualifiers, qualifiers))
            continue;
        if (derivation_kind == dtk_ptr_to_member &&
            derived->variant.ptr_to_member.class_type != key)
            continue;
        if (derivation_kind == dtk_array_of_qualified &&
            !same_qualified_element(derived->variant.array.element_type, key))
            continue;
        *previous = link->next;
        link->next = base->derived_types;
        base->derived_types = link;
        return derived;
    }
    return nullptr;
}

// Links a new derived type to its base and gives it the base's target mark.
a_type* enter_derived_type(uint8_t derivation_kind, a_type* base, a_type* derived) {
    // The mark of base passes to the derived type, so that a type which has been through the
    // target's processing does not go through it again when something is derived from it.
    set_type_size(derived);
    add_derived_type_link(derivation_kind, base, derived);
    type_target_checked(derived) = type_target_checked(base);
    return derived;
}

// A reference is a tk_pointer with is_reference set. It has a derivation kind of its own, so a
// pointer and a reference to the same type are found apart on the list of that type.
a_type* make_pointer_or_reference(a_type* type, a_boolean is_reference) {
    uint8_t derivation = is_reference ? dtk_reference : dtk_pointer;
    if (a_type* found = find_derived_type(type, derivation, empty_type_qualifier_set, nullptr))
        return found;
    a_type* pointer = alloc_type(tk_pointer);
    pointer->variant.pointer.type = type;
    pointer->variant.pointer.is_reference = is_reference ? 1 : 0;
    return enter_derived_type(derivation, type, pointer);
}

// A copy of one array level with another element type, sized.
a_type* copy_array_level(a_type* array, a_type* element) {
    // The copy gets a blank header instead of the original's name and place. Its size is worked
    // out anew for the other element, so the old size and the mark that it was checked have to go
    // first.
    a_type* copy = alloc_type(tk_array);
    copy_type_into(array, copy);
    copy->source_corresp = source_corresp_null_template;
    copy->variant.array.element_type = element;
    copy->size = 0;
    copy->variant.array.array_flags &= uint8_t(~atf_size_checked);
    set_type_size(copy);
    return copy;
}

// The list that keeps the bases whose links carry drop marks; each base is
// kept once, a repeated entry moves to the front.
void enter_base_to_clean(a_type* base, trans_unit_record* unit) {
    a_list_pair*& list = bases_to_clean(unit);
    a_list_pair** previous = &list;
    for (a_list_pair* entry = *previous; entry != nullptr;
         previous = &entry->next, entry = entry->next) {
        if (entry->type == base) {
            *previous = entry->next;
            entry->next = list;
            list = entry;
            return;
        }
    }
    // The list may be read long after the current function is done, so its pairs go into the
    // file-scope region.
    a_memory_region saved;
    switch_to_file_scope_region(&saved);
    a_list_pair* entry = alloc_list_pair();
    switch_back_to_region(saved);
    entry->type = base;
    entry->next = list;
    list = entry;
}

a_boolean is_template_dependent_type(a_type* type) {
    type = f_skip_typerefs(type);
    return is_class_kind_type(type) &&
           (type->variant.class_struct_union.class_flags2 & ctf2_template_dependent);
}

} // namespace

// One entry for each kind in a unit, made when first asked for. Later requests give the same
// pointer, which many tests for identical types can rely on.
a_type* get_integer_type(an_integer_kind kind) {
    if (kind >= number_of_integer_kinds)
        internal_error("get_integer_type: bad int kind");
    if (integer_type_cache[kind] == nullptr)
        integer_type_cache[kind] = new_integer_type(kind, 0);
    return integer_type_cache[kind];
}

// A separate entry records that signed was written. This matters in C, where a bit-field declared
// with plain int may be unsigned. Other kinds than the four listed are an internal error.
a_type* signed_integer_type(an_integer_kind kind) {
    if (kind != ik_short && kind != ik_int && kind != ik_long && kind != ik_long_long)
        internal_error("signed_integer_type: bad int kind");
    if (signed_integer_type_cache[kind] == nullptr)
        signed_integer_type_cache[kind] = new_integer_type(kind, itf_explicitly_signed);
    return signed_integer_type_cache[kind];
}

// An entry of its own, marked by its flag. It is not the pointer that get_integer_type gives for
// the same integer kind.
a_type* get_wchar_type() {
    if (wchar_type_cache == nullptr)
        wchar_type_cache = new_integer_type(an_integer_kind(targ_wchar_t_int_kind), itf_wchar);
    return wchar_type_cache;
}

a_type* get_bool_type() {
    if (bool_type_cache == nullptr)
        bool_type_cache = new_integer_type(an_integer_kind(targ_bool_int_kind), itf_bool);
    return bool_type_cache;
}

a_type* get_float_type(a_float_kind kind) {
    if (kind > fk_long_double)
        internal_error("get_float_type: bad float kind");
    if (float_type_cache[kind] == nullptr)
        float_type_cache[kind] = new_floating_type(tk_float, kind);
    return float_type_cache[kind];
}

a_type* get_complex_type(a_float_kind kind) {
    if (kind > fk_long_double)
        internal_error("get_complex_type: bad float kind");
    if (complex_type_cache[kind] == nullptr) {
        // With several units the entry of another unit is used again, as long as it does not carry
        // the secondary mark. Otherwise this unit makes its own.
        a_type* other = multiple_trans_units && c99_complex_enabled
                            ? builtin_complex_type_corresp(kind)
                            : nullptr;
        complex_type_cache[kind] = other != nullptr && !(il_entry_flags(other) & ilf_secondary_unit)
                                       ? other
                                       : new_floating_type(tk_complex, kind);
    }
    return complex_type_cache[kind];
}

a_type* get_imaginary_type(a_float_kind kind) {
    if (kind > fk_long_double)
        internal_error("get_imaginary_type: bad float kind");
    if (imaginary_type_cache[kind] == nullptr) {
        a_type* other = multiple_trans_units && c99_complex_enabled
                            ? builtin_imaginary_type_corresp(kind)
                            : nullptr;
        imaginary_type_cache[kind] =
            other != nullptr && !(il_entry_flags(other) & ilf_secondary_unit)
                ? other
                : new_floating_type(tk_imaginary, kind);
    }
    return imaginary_type_cache[kind];
}

a_type* get_error_type() {
    // Made without new_builtin_type, so the error type is neither put on the orphaned list nor
    // recorded for correspondence across units.
    if (error_type_cache == nullptr) {
        error_type_cache = alloc_type(tk_error);
        set_type_size(error_type_cache);
    }
    return error_type_cache;
}

a_type* get_unknown_type() {
    if (unknown_type_cache == nullptr) {
        // Made directly in the permanent region, behind a region prefix.
        size_t bytes = il_region_prefix_size + sizeof(a_type);
        char* start = static_cast<char*>(alloc_in_region(0, bytes));
        std::memset(start, 0, bytes);
        auto* type = reinterpret_cast<a_type*>(start + il_region_prefix_size);
        init_type(type, tk_unknown);
        set_type_size(type);
        unknown_type_cache = type;
    }
    return unknown_type_cache;
}

a_type* get_void_type() {
    if (void_type_cache == nullptr)
        void_type_cache = new_builtin_type(alloc_type(tk_void));
    return void_type_cache;
}

namespace {

a_type* string_literal_type(a_type* element, uint64_t length, uint64_t bound_word, a_type** cache) {
    // The cache is indexed by length alone, so a literal with further array flags in its bound
    // word cannot be kept there. Such literals, and long ones, get a new type whenever they are
    // asked for.
    a_boolean cached = length < uint64_t(string_literal_type_cache_size) && bound_word == 0;
    if (cached && cache[length] != nullptr)
        return cache[length];
    if (language_dialect == ld_cplusplus && const_string_literals) {
        // An element that is marked already is qualified directly; for another one the target's
        // processing decides on the qualified type.
        if (type_target_checked(element)) {
            element = f_make_qualified_type(element, tq_const);
            type_target_checked(element) = 1;
        } else {
            element = vyr_qualified_type_processing(element, tq_const);
        }
    }
    a_type* array = alloc_type(tk_array);
    array->variant.array.element_type = element;
    array->variant.array.number_of_elements = length;
    // The bound word carries further array flags of the literal's array.
    array->variant.array.array_flags |= uint8_t(bound_word);
    set_type_size(array);
    f_possibly_add_orphaned_file_scope_il_entry(array, iek_type, curr_trans_unit);
    if (cached)
        cache[length] = array;
    return array;
}

} // namespace

a_type* get_string_literal_type(uint64_t length, uint64_t bound_word) {
    return string_literal_type(get_integer_type(ik_char), length, bound_word,
                               string_literal_type_cache);
}

// Where wchar_t is a type of its own the elements have that type, otherwise the plain integer type
// of the same kind, as a typedef would give.
a_type* get_wide_string_literal_type(uint64_t length, uint64_t bound_word) {
    a_type* element = wchar_t_is_keyword_type
                          ? get_wchar_type()
                          : get_integer_type(an_integer_kind(targ_wchar_t_int_kind));
    return string_literal_type(element, length, bound_word, wide_string_literal_type_cache);
}

// Typedefs are looked through at both steps, for the array and for its element, so any spelling of
// a string type is accepted.
an_integer_kind char_int_kind_from_string_type(a_type* type) {
    type = f_skip_typerefs(type);
    if (type->kind != tk_array)
        internal_error("char_int_kind_from_string_type: bad type");
    a_type* element = f_skip_typerefs(type->variant.array.element_type);
    if (element->kind != tk_integer)
        internal_error("char_int_kind_from_string_type: bad elem type");
    return element->variant.integer.int_kind;
}

// Links the derived type at the front of the base's list, and marks links that must not stay: a
// pointer to member without a class or with a template-dependent one, and a secondary unit's type
// derived from a base without the secondary mark. drop_marked_derived_type_links later finds them
// through the list of bases.
void add_derived_type_link(uint8_t derivation_kind, a_type* base, a_type* derived) {
    a_derived_type_link* link = alloc_derived_type_link(derivation_kind, base);
    link->derived_type = derived;
    link->next = base->derived_types;
    base->derived_types = link;
    if (il_lowering_mode)
        return;
    a_boolean drop = FALSE;
    if (derivation_kind == dtk_ptr_to_member) {
        a_type* class_type = derived->variant.ptr_to_member.class_type;
        a_type* skipped = class_type != nullptr ? f_skip_typerefs(class_type) : nullptr;
        drop = skipped == nullptr || !is_class_kind_type(skipped) ||
               is_template_dependent_type(skipped);
    }
    trans_unit_record* unit = curr_trans_unit;
    // Such a link would lead from the primary unit's IL into that of another unit. The base is
    // therefore noted with the primary unit and not with the current one.
    if (!drop && (il_entry_flags(derived) & ilf_secondary_unit) &&
        !(il_entry_flags(base) & ilf_secondary_unit)) {
        drop = TRUE;
        unit = primary_trans_unit;
    }
    if (drop) {
        link->flags |= dtlf_drop;
        if (!is_template_dependent_type(base))
            enter_base_to_clean(base, unit);
    } else {
        // The keep and needed walks must see the new derived type.
        il_entry_flags(base) &= uint8_t(~ilf_walked);
    }
}

// Works on the current unit's list, so it has to run while that unit is current. Links without the
// mark stay, and the list of bases is empty afterwards.
void drop_marked_derived_type_links() {
    a_list_pair*& list = bases_to_clean(curr_trans_unit);
    for (a_list_pair* entry = list; entry != nullptr; entry = entry->next) {
        a_derived_type_link** previous = &entry->type->derived_types;
        while (*previous != nullptr) {
            if ((*previous)->flags & dtlf_drop)
                *previous = (*previous)->next;
            else
                previous = &(*previous)->next;
        }
    }
    list = nullptr;
}

// Without use_hook the type is taken as it is. With it, a type that has not been marked goes
// through the target's processing, which can replace it or refuse it with null; the null is passed
// on to the caller.
a_type* f_make_pointer_type(a_type* type, a_boolean use_hook, int hook_argument) {
    if (!type_target_checked(type) && use_hook) {
        type = vyr_pointer_type_processing(type, hook_argument);
        if (type == nullptr)
            return nullptr;
    }
    return make_pointer_or_reference(type, FALSE);
}

// Gives a pointer even when the target refuses the type. The pointer then leads to the error type,
// unless the type is an error, unknown or template-parameter type or has a memory attribute, in
// which case it is used as it is.
a_type* make_pointer_type(a_type* type) {
    a_type* pointer = f_make_pointer_type(type, TRUE, 0);
    if (pointer != nullptr)
        return pointer;
    a_type* skipped = f_skip_typerefs(type);
    if (skipped->kind != tk_error && skipped->kind != tk_unknown &&
        skipped->kind != tk_template_param && !has_memory_attribute(type))
        type = get_error_type();
    return f_make_pointer_type(type, FALSE, 0);
}

// If the target refuses the type, fallback gives a reference to the error type. Without fallback
// the type is kept, which is allowed for an error type or one with a memory attribute and is an
// internal error otherwise.
a_type* f_make_reference_type(a_boolean fallback, a_type* type) {
    a_type* base = type;
    if (!type_target_checked(type)) {
        base = vyr_pointer_type_processing(type, 0);
        if (base == nullptr) {
            if (fallback) {
                base = get_error_type();
            } else {
                if (!is_error_type(type) && !has_memory_attribute(type))
                    type_assertion("f_make_reference_type:", "refused type has no memory");
                base = type;
            }
        }
    }
    return make_pointer_or_reference(base, TRUE);
}

a_type* make_reference_type(a_type* type) {
    return f_make_reference_type(TRUE, type);
}

a_type* make_reference_type_no_fallback(a_type* type) {
    return f_make_reference_type(FALSE, type);
}

// An array is qualified through its elements, as the language defines it: const on an array of 3
// int gives an array of 3 const int. Other types get a typeref layer with the qualifiers, found on
// the base's list or made. A type that has the qualifiers already comes back as it is.
a_type* f_make_qualified_type(a_type* type, a_type_qualifier_set qualifiers) {
    a_type* skipped = f_skip_typerefs(type);
    if (skipped->kind == tk_array) {
        a_type* element = skipped->variant.array.element_type;
        a_type* qualified = f_make_qualified_type(element, qualifiers);
        if (qualified == element)
            return type;
        // The qualified element is the key, so asking for the same array again finds the one made
        // before.
        if (a_type* found = find_derived_type(skipped, dtk_array_of_qualified,
                                              empty_type_qualifier_set, qualified))
            return found;
        a_type* array = copy_array_level(skipped, qualified);
        // enter_derived_type is not used here because copy_array_level has already worked out the
        // size.
        add_derived_type_link(dtk_array_of_qualified, skipped, array);
        type_target_checked(array) = type_target_checked(skipped);
        return array;
    }
    if (skipped->kind == tk_routine && language_dialect == ld_cplusplus &&
        qualifiers_include_any(qualifiers, tq_const | tq_volatile | tq_restrict))
        type_assertion("f_make_qualified_type:", "qualified routine type");
    a_type_qualifier_set existing = accumulated_type_qualifiers(type, TRUE);
    if (qualifiers_are_empty(qualifier_set_difference(existing, qualifiers)))
        return type;
    a_type* base = type;
    a_type_qualifier_set set = qualifiers;
    if (!qualifiers_are_empty(existing)) {
        // Unnamed qualifier layers are taken off and merged into the new set, so const on top of
        // volatile int gives one layer, const volatile, on int. A named typedef is not taken off,
        // which keeps its name in the type.
        while (base->kind == tk_typeref && base->source_corresp.name == nullptr &&
               !qualifiers_are_empty(base->variant.typeref.qualifiers)) {
            set = merge_type_qualifiers(set, base->variant.typeref.qualifiers);
            base = base->variant.typeref.type;
        }
    }
    if (a_type* found = find_derived_type(base, dtk_qualified, set, nullptr))
        return found;
    a_type* qualified = alloc_type(tk_typeref);
    qualified->variant.typeref.type = base;
    qualified->variant.typeref.qualifiers = set;
    enter_derived_type(dtk_qualified, base, qualified);
    a_type* target = f_skip_typerefs(base);
    if (is_class_kind_type(target) && target->size != 0 &&
        qualifiers_include_any(set, tq_memory_attribute)) {
        type_target_checked(qualified) = 1;
        if (qualified_class_size_checks && target->size > vyr_max_object_size(qualified))
            error(language_dialect == ld_cplusplus ? 103 : 104);
    }
    return qualified;
}

// A type without the target mark goes through the target's processing, which may give null; a
// marked one is qualified directly. The result is marked, so it is not processed a second time.
a_type* make_qualified_type(a_type* type, a_type_qualifier_set qualifiers) {
    a_type* result = type_target_checked(type) ? f_make_qualified_type(type, qualifiers)
                                               : vyr_qualified_type_processing(type, qualifiers);
    if (result != nullptr)
        type_target_checked(result) = 1;
    return result;
}

// Gives a member function type its class. A type whose class is settled comes back as it is. If
// the type belongs to a routine already it is copied first, because setting the class would change
// that routine's type.
a_type* set_routine_type_class(a_type* routine_type, a_type* class_type) {
    a_type* routine = f_skip_typerefs(routine_type);
    a_routine_type_supplement* info = routine->variant.routine.extra_info;
    // A class counts as settled unless both bits are set. Afterwards just rtf1_class_given is left
    // of the pair.
    const uint8_t pair = rtf1_class_pending | rtf1_class_given;
    if (info->this_class != nullptr && (info->byte_1 & pair) != pair)
        return routine_type;
    // A routine type that already belongs to a routine is copied first.
    if (info->assoc_routine != nullptr) {
        routine = make_routine_type_copy(routine, TRUE);
        info = routine->variant.routine.extra_info;
        info->assoc_routine = nullptr;
    }
    if (info->this_class == nullptr)
        info->this_class = class_type;
    info->byte_1 = uint8_t((info->byte_1 & ~pair) | rtf1_class_given);
    return routine;
}

// Puts another class in place of the one the type has, in a copy, so the type passed in does not
// change. The copy has no default arguments and belongs to no routine.
a_type* replace_routine_type_class(a_type* routine_type, a_type* class_type) {
    a_type* routine = f_skip_typerefs(routine_type);
    a_routine_type_supplement* info = routine->variant.routine.extra_info;
    if (info->this_class == class_type)
        return routine_type;
    routine = make_routine_type_copy(routine, FALSE);
    info = routine->variant.routine.extra_info;
    info->assoc_routine = nullptr;
    info->this_class = class_type;
    return routine;
}

// The result is linked to the member type with the class as key, so pointers to int members of two
// classes are two entries on the list of int. Null when the target refuses the member type.
a_type* make_ptr_to_member_type(a_type* member_type, a_type* class_type) {
    class_type = skip_typedefs(class_type);
    if (class_type->kind == tk_template_param)
        class_type = proxy_class_for_template_param(class_type);
    // This has to come before the search, because it may replace member_type by a copy, and the
    // derived types hang on the type that is used in the end.
    if (f_skip_typerefs(member_type)->kind == tk_routine)
        member_type = set_routine_type_class(member_type, class_type);
    if (!type_target_checked(member_type)) {
        member_type = vyr_pointer_type_processing(member_type, 1);
        if (member_type == nullptr)
            return nullptr;
    }
    if (a_type* found =
            find_derived_type(member_type, dtk_ptr_to_member, empty_type_qualifier_set, class_type))
        return found;
    a_type* pm = alloc_type(tk_ptr_to_member);
    pm->variant.ptr_to_member.class_type = class_type;
    pm->variant.ptr_to_member.type = member_type;
    return enter_derived_type(dtk_ptr_to_member, member_type, pm);
}

// The type is derived from the routine's own type and its class. Flag value 0x02 tells readers
// that the pointer is a routine.
void make_routine_ptr_to_member_constant(a_routine* routine, a_constant* storage) {
    const a_source_corresp& h = routine->source_corresp;
    if (!(h.flags2 & scf2_class_member) || h.parent.class_type == nullptr)
        type_assertion("make_routine_ptr_to_member_constant:", "not a class member");
    clear_constant(storage, ck_ptr_to_member);
    storage->variant.ptr_to_member.member_flags = 0x02;
    storage->variant.ptr_to_member.routine = routine;
    storage->type = make_ptr_to_member_type(routine->type, h.parent.class_type);
}

void make_field_ptr_to_member_constant(a_field* field, a_constant* storage) {
    const a_source_corresp& h = field->source_corresp;
    if (!(h.flags2 & scf2_class_member) || h.parent.class_type == nullptr)
        type_assertion("make_field_ptr_to_member_constant:", "not a class member");
    clear_constant(storage, ck_ptr_to_member);
    // 0 where a routine has 0x02: the flag tells readers which of the two pointers is stored.
    storage->variant.ptr_to_member.member_flags = 0;
    storage->variant.ptr_to_member.field = field;
    storage->type = make_ptr_to_member_type(field->type, h.parent.class_type);
}

// Goes down through the dimensions and rebuilds from the inside out: an array of 2 by 3 int with
// element long first becomes an array of 3 long and then one of 2 of those. The original is left
// alone.
a_type* rebuild_array_type(a_type* array_type, a_type* element_type) {
    a_type* array = f_skip_typerefs(array_type);
    if (array->kind != tk_array)
        type_assertion("rebuild_array_type:", "not an array type");
    a_type* inner = array->variant.array.element_type;
    a_type* new_inner = f_skip_typerefs(inner)->kind == tk_array
                            ? rebuild_array_type(inner, element_type)
                            : element_type;
    return copy_array_level(array, new_inner);
}

// Takes typeref layers off, named ones too, until no qualifiers are left; a typedef without
// qualifiers stays. The qualifiers of an array sit on its innermost element, so the array is
// rebuilt around the bare element when that has any.
a_type* unqualified_type(a_type* type) {
    a_type* t = type;
    while (t->kind == tk_typeref && !qualifiers_are_empty(accumulated_type_qualifiers(t, TRUE)))
        t = t->variant.typeref.type;
    a_type* skipped = f_skip_typerefs(t);
    if (skipped->kind == tk_array) {
        a_type* element = innermost_array_element_type(skipped);
        a_type* unqualified = unqualified_type(element);
        if (unqualified != element)
            return rebuild_array_type(skipped, unqualified);
    }
    return t;
}

// In C++ a value of class type keeps its qualifiers, while values of other types have none.
a_type* unqualified_type_except_class(a_type* type) {
    if (language_dialect == ld_cplusplus && is_class_type(type))
        return type;
    return unqualified_type(type);
}

a_type* unqualified_pointed_to_type(a_type* type) {
    return unqualified_type_except_class(type_pointed_to(type));
}

a_type* unqualified_return_type(a_type* routine_type) {
    return unqualified_type_except_class(
        f_skip_typerefs(routine_type)->variant.routine.return_type);
}

// A type that begins with a named typeref gives that typeref's target and goes no further. A chain
// of unnamed ones is followed up to a name or a type of another kind. An array is copied when its
// element changes and comes back as it is otherwise.
a_type* strip_anonymous_typerefs(a_type* type) {
    if (type->kind == tk_typeref && type->source_corresp.name != nullptr)
        return type->variant.typeref.type;
    if (type->kind == tk_array) {
        a_type* element = type->variant.array.element_type;
        a_type* stripped = strip_anonymous_typerefs(element);
        return stripped == element ? type : copy_array_level(type, stripped);
    }
    while (type->kind == tk_typeref && type->source_corresp.name == nullptr)
        type = type->variant.typeref.type;
    return type;
}

// Leaves each operand with the qualifiers that the other one lacks: const int and const volatile
// int become int and volatile int. If either has none, both stay as they are.
void adjust_operand_qualifiers(a_type** a, a_type** b) {
    a_type_qualifier_set qa = accumulated_type_qualifiers(*a, FALSE);
    a_type_qualifier_set qb = accumulated_type_qualifiers(*b, FALSE);
    if (qualifiers_are_empty(qa) || qualifiers_are_empty(qb))
        return;
    a_type* ua = unqualified_type(*a);
    a_type* ub = unqualified_type(*b);
    if (qualifier_sets_equal(qa, qb)) {
        *a = ua;
        *b = ub;
        return;
    }
    a_type_qualifier_set only_a = qualifier_set_difference(qb, qa);
    a_type_qualifier_set only_b = qualifier_set_difference(qa, qb);
    *a = qualifiers_are_empty(only_a) ? ua : make_qualified_type(ua, only_a);
    *b = qualifiers_are_empty(only_b) ? ub : make_qualified_type(ub, only_b);
}

// The new type is not usable by name until its symbol has been entered, which is done here in the
// same step.
a_type* make_template_param_type(a_type_kind kind, const char* name) {
    a_type* type = alloc_type(kind);
    enter_template_param_type_symbol(type, name);
    return type;
}

// TRUE when the constructor can be called without arguments. With flag the first parameter's
// default is enough, as C++ demands defaults for the parameters that follow it; without flag each
// of them is tested.
a_boolean check_constructor_params(a_routine* constructor, a_boolean flag) {
    if (constructor->special_kind != sfk_constructor)
        type_assertion("check_constructor_params:", "not a constructor");
    a_param_type* param =
        f_skip_typerefs(constructor->type)->variant.routine.extra_info->param_type_list;
    if (param == nullptr)
        return TRUE;
    if (!has_default_arg(param))
        return FALSE;
    if (flag)
        return TRUE;
    for (; param != nullptr; param = param->next) {
        if (!has_default_arg(param))
            return FALSE;
    }
    return TRUE;
}

// Recognizes the form of a copy constructor: the first parameter is a reference to class_type and
// the others have defaults. *qualifiers then gets those of the class referred to, const for a
// parameter of type const C&. With flag the default of the second parameter is enough.
a_boolean check_special_routine_signature(a_routine* constructor, a_type* class_type,
                                          a_type_qualifier_set* qualifiers, a_boolean flag) {
    *qualifiers = empty_type_qualifier_set;
    a_param_type* param =
        f_skip_typerefs(constructor->type)->variant.routine.extra_info->param_type_list;
    if (param == nullptr)
        return FALSE;
    a_type* first = f_skip_typerefs(param->type);
    if (first->kind != tk_pointer || !first->variant.pointer.is_reference)
        return FALSE;
    a_type* referenced = first->variant.pointer.type;
    // Typedefs and qualifiers are looked through on both sides; the qualifiers are reported
    // separately.
    if (!same_type_entry(f_skip_typerefs(referenced), f_skip_typerefs(class_type)))
        return FALSE;
    a_param_type* second = param->next;
    if (second != nullptr) {
        if (!has_default_arg(second))
            return FALSE;
        if (!flag) {
            for (a_param_type* p = second->next; p != nullptr; p = p->next) {
                if (!has_default_arg(p))
                    return FALSE;
            }
        }
    }
    *qualifiers = accumulated_type_qualifiers(referenced, TRUE);
    return TRUE;
}

// A parameter cannot have an abstract class type, but whether a class is abstract is not known
// while it is incomplete. The check is then left to a fixup attached to the class.
void check_param_type_class(a_type* type, a_source_position* position) {
    if (language_dialect != ld_cplusplus || type == nullptr)
        return;
    a_type* skipped = f_skip_typerefs(type);
    if (skipped->kind != tk_class && skipped->kind != tk_struct && skipped->kind != tk_union)
        return;
    if (skipped->flags & tf_incomplete) {
        add_dependent_type_fixup(skipped, dtfk_param_type, type, 3,
                                 position != nullptr ? *position : null_source_position);
        return;
    }
    if (skipped->variant.class_struct_union.class_flags1 & ctf1_abstract)
        report_abstract_class_error(603, skipped, position);
}

// The same check for a return type. The fixup of an incomplete class is attached to the routine
// type here, where check_param_type_class attaches it to the parameter's type.
void check_return_type_class(a_type* routine_type, a_source_position* position) {
    if (language_dialect != ld_cplusplus)
        return;
    a_type* return_type = f_skip_typerefs(routine_type)->variant.routine.return_type;
    if (return_type == nullptr)
        return;
    a_type* skipped = f_skip_typerefs(return_type);
    if (skipped->kind != tk_class && skipped->kind != tk_struct && skipped->kind != tk_union)
        return;
    if (skipped->flags & tf_incomplete) {
        add_dependent_type_fixup(skipped, dtfk_param_type, routine_type, 3,
                                 position != nullptr ? *position : null_source_position);
        return;
    }
    if (skipped->variant.class_struct_union.class_flags1 & ctf1_abstract)
        report_abstract_class_error(323, skipped, position);
}

a_param_type* make_param_type(a_type* type, a_source_position* position) {
    a_param_type* param = alloc_param_type(type);
    // A class that is complete now is marked at once; for an incomplete one the call below leaves
    // a fixup behind.
    if (language_dialect == ld_cplusplus && is_class_type(type) && !is_incomplete_type(type))
        param->flags |= pf_class_checked;
    check_param_type_class(type, position);
    return param;
}

// ===========================================================================
// Expression construction and IL queries
// ===========================================================================

an_expr_node* make_operator_node(an_expr_operator_kind op, a_type* type, an_expr_node* operands) {
    an_expr_node* node = alloc_expr_node(enk_operation);
    set_operator_node(node, op, type, operands);
    return node;
}

// Changes a node in place, so pointers to it stay good. Operands are taken as a list linked
// through next.
void set_operator_node(an_expr_node* node, an_expr_operator_kind op, a_type* type,
                       an_expr_node* operands) {
    if (node->kind != enk_operation)
        set_expr_node_kind(node, enk_operation);
    node->type = type;
    node->variant.operation.op = op;
    node->variant.operation.operands = operands;
    node->variant.operation.operation_flags &= uint8_t(~0x01);
    if (op == eok_comma) {
        // New operands: the answer of an earlier no-effect test is stale.
        node->variant.operation.operation_flags &=
            uint8_t(~(eof_comma_effect_known | eof_comma_has_effect));
        if (operands != nullptr)
            mark_node_value_used(operands);
    }
    // The value of this node was marked as used before it had these operands, so the mark has to
    // be passed on to them now.
    if (node->flags & enf_value_used)
        mark_node_value_used(node);
}

// Overwrites first->next, so first must not be part of another operand list. The result has the
// type of the second operand, the value of a comma expression.
an_expr_node* make_comma_node(an_expr_node* first, an_expr_node* second) {
    first->next = second;
    return make_operator_node(eok_comma, second->type, first);
}

an_expr_node* make_cast_node(an_expr_node* operand, a_type* type) {
    return make_operator_node(eok_cast, type, operand);
}

// Adds a cast when the types are not identical. The implicit flag tells it from a cast made by
// make_cast_node alone.
an_expr_node* convert_node_to_type(an_expr_node* node, a_type* type) {
    if (node->type == type || f_identical_types(node->type, type, 0))
        return node;
    an_expr_node* cast = make_cast_node(node, type);
    cast->variant.operation.operation_flags |= eof_implicit;
    return cast;
}

an_expr_node* make_error_node() {
    an_expr_node* node = alloc_expr_node(enk_error);
    node->type = get_error_type();
    return node;
}

// Puts this very entry into the node, where make_constant_node would pool it or turn an address
// into an address node.
an_expr_node* make_constant_entity_node(a_constant* constant) {
    an_expr_node* node = alloc_expr_node(enk_constant);
    node->type = constant->type;
    node->variant.constant = constant;
    return node;
}

// The plain address of a routine or variable becomes an address node, a form that
// dereference_address_node can turn back into the variable. An address with an offset or an
// implicit cast stays a constant, and like other constants it is pooled, so constant can be a
// local variable.
an_expr_node* make_constant_node(a_constant* constant) {
    if (constant->kind == ck_address && !(constant->flags & cf_implicitly_cast) &&
        constant->variant.address.offset == 0 && constant->word_1 == 0) {
        an_address_base_kind base = constant->variant.address.kind;
        if (base == abk_routine || base == abk_variable) {
            an_expr_node* node =
                alloc_expr_node(base == abk_routine ? enk_routine_address : enk_variable_address);
            node->type = constant->type;
            if (base == abk_routine)
                node->variant.routine = constant->variant.address.routine;
            else
                node->variant.variable = constant->variant.address.variable;
            return node;
        }
    }
    an_expr_node* node = alloc_expr_node(enk_constant);
    a_constant* shared = alloc_shareable_constant(constant);
    node->type = shared->type;
    node->variant.constant = shared;
    return node;
}

an_expr_node* make_small_integer_constant_node(int32_t value, an_integer_kind kind) {
    return make_integer_constant_node(value, kind);
}

// The value is handed over in two halves of 32 bits; -1 gives 0xFFFFFFFF for both. It is not cut
// to the width of kind here.
an_expr_node* make_integer_constant_node(int64_t value, an_integer_kind kind) {
    a_constant storage;
    uint64_t bits = uint64_t(value);
    set_integer_constant(&storage, uint32_t(bits), uint32_t(bits >> 32), kind);
    return make_constant_node(&storage);
}

// The node's type loses the variable's qualifiers, except for a class in C++. Code that has to
// know about volatile asks the variable's own type too, as node_has_effect does.
an_expr_node* make_variable_node(a_variable* variable) {
    an_expr_node* node = alloc_expr_node(enk_variable);
    node->type = unqualified_type_except_class(variable->type);
    node->variant.variable = variable;
    return node;
}

an_expr_node* this_param_value_expr() {
    if (innermost_function_scope == nullptr)
        assertion_failed(__FILE__, __LINE__, "this_param_value_expr:", "no function scope");
    // The function part's first variable is the routine's this parameter.
    a_variable* this_param = innermost_function_scope->function.variable_1;
    if (this_param == nullptr)
        internal_error("this_param_value_expr: no this param");
    return make_variable_node(this_param);
}

// Neither marks the variable as referenced nor sends its type through the target's processing;
// make_referenced_address_of_variable_node does both.
an_expr_node* make_address_of_variable_node(a_variable* variable) {
    an_expr_node* node = alloc_expr_node(enk_variable_address);
    node->type = f_make_pointer_type(variable->type, FALSE, 0);
    node->variant.variable = variable;
    return node;
}

an_expr_node* make_referenced_address_of_variable_node(a_variable* variable) {
    an_expr_node* node = alloc_expr_node(enk_variable_address);
    node->type = make_pointer_type(variable->type);
    node->variant.variable = variable;
    set_variable_referenced_flags(variable);
    return node;
}

// The routine is marked as having its address taken just when the caller says so, since a direct
// call uses the same kind of node.
an_expr_node* make_routine_address_node(a_routine* routine, a_boolean address_taken) {
    an_expr_node* node = alloc_expr_node(enk_routine_address);
    node->type = make_pointer_type(routine->type);
    node->variant.routine = routine;
    if (address_taken)
        routine->flags1 |= rf1_address_taken;
    return node;
}

// Where the address node has a counterpart for the object itself, the node is changed in place and
// returned, so the caller must not go on using it as an address. In other cases an indirection is
// put on top.
an_expr_node* dereference_address_node(an_expr_node* address) {
    a_type* type = unqualified_type_except_class(type_pointed_to(address->type));
    switch (address->kind) {
    case enk_variable_address:
        address->kind = enk_variable;
        address->type = type;
        return address;
    case enk_operation:
        switch (address->variant.operation.op) {
        case eok_pointer_add:
        case eok_address_select:
            address->variant.operation.op = eok_lvalue_select;
            address->type = type;
            return address;
        case eok_bit_field_select:
            address->variant.operation.op = eok_lvalue_bit_field_select;
            address->type = type;
            return address;
        default:
            break;
        }
        break;
    case enk_dynamic_init:
        address->variant.dynamic_init.flags &= uint8_t(~dinf_address);
        address->type = type;
        return address;
    default:
        break;
    }
    return make_operator_node(eok_indirect, type, address);
}

// Makes the address of a field, with pointer and a field node as the two operands; pointer->next
// is overwritten. The object's qualifiers pass to the field: selecting an int field through a
// pointer to const gives a pointer to const int.
an_expr_node* make_field_selection_node(an_expr_node* pointer, a_field* field) {
    an_expr_node* field_node = alloc_expr_node(enk_field);
    field_node->type = field->type;
    field_node->variant.field = field;
    pointer->next = field_node;
    a_type_qualifier_set object_qualifiers =
        accumulated_type_qualifiers(type_pointed_to(pointer->type), FALSE);
    a_type* field_type = qualifiers_are_empty(object_qualifiers)
                             ? field->type
                             : make_qualified_type(field->type, object_qualifiers);
    // A bit-field has no address of its own, so it gets an operator that dereference_address_node
    // turns into the bit-field form of an lvalue.
    an_expr_operator_kind op =
        (field->flags & ff_bit_field) ? eok_bit_field_select : eok_field_select;
    return make_operator_node(op, make_pointer_type(field_type), pointer);
}

an_expr_node* make_field_lvalue_node(an_expr_node* pointer, a_field* field) {
    return dereference_address_node(make_field_selection_node(pointer, field));
}

an_expr_node* append_field_selection(an_expr_node* selection, a_field* field) {
    return make_field_selection_node(selection, field);
}

// Applies the selections of a path one after another, each on the result of the one before. Steps
// without a field are passed over and, with skip_union_fields in C++, so are fields whose parent
// is a union.
an_expr_node* select_field_path(an_expr_node* pointer, a_list_pair* path,
                                a_boolean skip_union_fields) {
    for (a_list_pair* step = path; step != nullptr; step = step->next) {
        auto* field = static_cast<a_field*>(step->entry);
        if (field == nullptr)
            continue;
        if (skip_union_fields && language_dialect == ld_cplusplus &&
            (field->source_corresp.flags2 & scf2_class_member) &&
            field->source_corresp.parent.class_type != nullptr &&
            f_skip_typerefs(field->source_corresp.parent.class_type)->kind == tk_union)
            continue;
        pointer = append_field_selection(pointer, field);
    }
    return pointer;
}

// Adds one conversion for each base class on the path, so a path of two steps gives two nested
// conversions. An empty path returns operand itself.
an_expr_node* make_base_class_conversion_chain(an_expr_node* operand, a_list_pair* path) {
    for (a_list_pair* step = path; step != nullptr; step = step->next) {
        a_base_class* base = step->base_class;
        operand = make_operator_node(eok_derived_to_base, make_pointer_type(base->type), operand);
    }
    return operand;
}

// The expression is marked as used because the statement is its final place. A null expression
// gives an empty statement.
a_statement* make_expr_statement(an_expr_node* expr) {
    a_statement* statement = alloc_statement(stmk_expression);
    statement->expr = expr;
    if (expr != nullptr)
        mark_node_value_used(expr);
    return statement;
}

// The type of the target decides which assignment operator is used. value becomes the second
// operand through target->next.
a_statement* make_assignment_statement(an_expr_node* target, an_expr_node* value) {
    an_expr_operator_kind op = which_binary_operator("=", target->type);
    target->next = value;
    return make_expr_statement(make_operator_node(op, target->type, target));
}

a_statement* make_indirect_operation_statement(an_expr_node* pointer, an_expr_node* operand) {
    pointer->next = operand;
    return make_expr_statement(
        make_operator_node(eok_implicit_member_op, type_pointed_to(pointer->type), pointer));
}

namespace {

// Points the back links of a statement's supplements at the statement.
void repoint_statement_back_links(a_statement* from, a_statement* to) {
    // A copy of the structure leaves these supplements pointing at the old statement. A scope's
    // link is changed only if it did point there, so a scope that belongs to another statement is
    // not touched.
    if (to->kind == stmk_try && to->variant.try_block != nullptr) {
        to->variant.try_block->statement = to;
    } else if (to->kind == stmk_block && to->variant.block.extra_info != nullptr) {
        a_scope* scope = to->variant.block.extra_info->assoc_scope;
        if (scope != nullptr && scope->assoc_statement == from)
            scope->assoc_statement = to;
    }
}

} // namespace

// next and flag bit 0 of destination are kept. Everything else comes from source, supplements
// included, and their back links now name destination, so source should not be used as a statement
// afterwards.
void copy_statement_contents(a_statement* source, a_statement* destination) {
    a_statement* next = destination->next;
    uint8_t kept_flag = destination->flags & 0x01;
    *destination = *source;
    destination->next = next;
    destination->flags = uint8_t((destination->flags & ~0x01) | kept_flag);
    repoint_statement_back_links(source, destination);
}

// The contents move to a new inner statement, and statement itself becomes the block around it.
// Whoever points to statement now finds the block, so lists need no change. The inner statement
// gets no source position.
void wrap_statement_in_block(a_statement* statement) {
    a_statement* inner = alloc_statement(statement->kind);
    a_statement* inner_next = inner->next;
    *inner = *statement;
    inner->next = inner_next;
    repoint_statement_back_links(statement, inner);
    a_statement* next = statement->next;
    set_statement_kind(statement, stmk_block);
    statement->next = next;
    statement->variant.block.statements = inner;
    inner->next = nullptr;
    inner->position = null_source_position;
    inner->end_position = null_source_position;
}

a_statement* wrap_statement_in_block_keeping_position(a_statement* statement) {
    // Read before the wrapping, which clears the positions of the inner statement.
    a_source_position position = statement->position;
    a_source_position end_position = statement->end_position;
    wrap_statement_in_block(statement);
    a_statement* inner = statement->variant.block.statements;
    inner->position = position;
    inner->end_position = end_position;
    return inner;
}

// Marks a node and passes the mark down where a void operation takes its result from an operand:
// the second one of a comma, both branches of a conditional. An operation that is not void ends
// the walk once it is marked itself.
void mark_node_value_used(an_expr_node* node) {
    while (node != nullptr) {
        node->flags |= enf_value_used;
        if (node->kind == enk_object_lifetime) {
            node = node->variant.object_lifetime.expr;
            continue;
        }
        if (node->kind != enk_operation || node->type == nullptr || !is_void_type(node->type))
            return;
        an_expr_node* first = node->variant.operation.operands;
        an_expr_node* second = first != nullptr ? first->next : nullptr;
        switch (node->variant.operation.op) {
        case eok_comma:
        case eok_void_sequence:
            node = second;
            break;
        case eok_conditional:
            if (second != nullptr)
                mark_node_value_used(second->next);
            node = second;
            break;
        default:
            return;
        }
    }
}

// Assignments, compound assignments, increments and decrements.
a_boolean operator_modifies_operand(an_expr_operator_kind op) {
    // The numbers are operator kinds. If their order changes, this test, operator_yields_boolean
    // and operator_has_effect all have to follow.
    return (op >= 14 && op <= 25) || op == 40 || op == 53 || op == 56 || op == 87 ||
           (op >= 89 && op <= 105);
}

// Logical not, conversion to bool, the equality and relational operators of
// every class, logical and and or.
a_boolean operator_yields_boolean(an_expr_operator_kind op) {
    return op == 4 || op == 12 || (op >= 32 && op <= 37) || (op >= 45 && op <= 50) ||
           (op >= 77 && op <= 82) || op == 85 || op == 86 || op == 125 || op == 126;
}

an_expr_operator_kind integer_form_of_generic_operator(an_expr_operator_kind op) {
    // The same mapping as plain_operator, for callers that work with operator kinds: 143 gives 29.
    if (op == 137)
        return 1;
    if (op >= 142 && op <= 151)
        return an_expr_operator_kind(op - 142 + 28);
    return op;
}

// ---------------------------------------------------------------------------
// Constants built in place

void make_error_constant(a_constant* storage) {
    clear_constant(storage, ck_error);
    storage->type = get_error_type();
}

// Gives a new entry at each call, so it can be linked into a list without disturbing another use.
a_constant* alloc_error_constant() {
    a_constant* constant = alloc_file_scope_constant(ck_error);
    constant->type = get_error_type();
    return constant;
}

// The two words are joined as they are: high word 1 and low word 2 give 0x100000002. The value is
// not cut to the width of kind.
void set_integer_constant(a_constant* storage, uint32_t value, uint32_t high_word,
                          an_integer_kind kind) {
    clear_constant(storage, ck_integer);
    storage->type = get_integer_type(kind);
    storage->variant.integer_value = (uint64_t(high_word) << 32) | value;
}

// The constant is first made as a long long, so that the whole value is present, and then
// converted to int by the constant folder's type change, which has to deal with a value that does
// not fit.
void make_int_constant_of_value(int64_t value, a_constant* storage) {
    uint64_t bits = uint64_t(value);
    set_integer_constant(storage, uint32_t(bits), uint32_t(bits >> 32), ik_long_long);
    a_boolean not_folded = FALSE;
    type_change_constant(storage, get_integer_type(ik_int), FALSE, FALSE, FALSE, FALSE, FALSE,
                         &not_folded, nullptr);
}

void set_routine_address_constant(a_routine* routine, a_constant* storage,
                                  a_boolean address_taken) {
    clear_constant(storage, ck_address);
    storage->variant.address.kind = abk_routine;
    storage->variant.address.routine = routine;
    storage->type = make_pointer_type(routine->type);
    if (address_taken)
        routine->flags1 |= rf1_address_taken;
}

void set_variable_address_constant(a_variable* variable, a_constant* storage, a_boolean flag) {
    clear_constant(storage, ck_address);
    storage->variant.address.kind = abk_variable;
    storage->variant.address.variable = variable;
    // With flag the type goes through the target's processing and the variable counts as
    // referenced; without it neither happens.
    if (flag) {
        storage->type = make_pointer_type(variable->type);
        set_variable_referenced_flags(variable);
    } else {
        storage->type = f_make_pointer_type(variable->type, FALSE, 0);
    }
}

void set_constant_address_constant(a_constant* constant, a_constant* storage) {
    clear_constant(storage, ck_address);
    storage->variant.address.kind = abk_constant;
    storage->variant.address.constant = constant;
    storage->type = make_pointer_type(constant->type);
}

void set_segment_address_constant(a_string_list_entry* segment, a_type* type, a_constant* storage) {
    clear_constant(storage, ck_address);
    storage->variant.address.kind = abk_segment;
    storage->variant.address.segment = segment;
    storage->type = type;
}

void set_label_address_constant(a_label* label, a_constant* storage) {
    clear_constant(storage, ck_address);
    storage->variant.address.kind = abk_label;
    storage->variant.address.label = label;
    // The address of a label has the type pointer to void, as in the GNU extension for labels as
    // values.
    storage->type = make_pointer_type(get_void_type());
    label->flags |= lf_address_taken;
}

// Turns a constant into a template-parameter constant that holds an expression, the old value plus
// 1; for 5 that is 5 + 1. The old value has to be put into a node of its own first, because the
// entry is then changed in place. The type is set again after the change of kind.
void make_value_dependent_constant(a_constant* constant) {
    a_type* type = constant->type;
    an_expr_node* old_value = make_constant_node(constant);
    old_value->next = make_small_integer_constant_node(1, ik_int);
    an_expr_node* expr = make_operator_node(eok_add, type, old_value);
    set_constant_kind(constant, ck_template_param);
    set_template_param_constant_kind(constant, 1);
    constant->type = type;
    constant->variant.template_param.operand_1.expr = expr;
}

// ---------------------------------------------------------------------------
// Marks on entities

void f_mark_routine_defined(a_routine* routine, a_boolean flag) {
    // Defining a member also marks its class. The instance is then reported as referenced, except
    // in a template definition, where that is done just for an independent specialization named in
    // an expansion.
    routine->source_corresp.flags3 |= scf3_defined;
    if ((routine->source_corresp.flags2 & scf2_class_member) &&
        routine->source_corresp.parent.class_type != nullptr)
        routine->source_corresp.parent.class_type->source_corresp.flags3 |= scf3_defined;
    define_implicit_member_function(routine);
    a_symbol* symbol = routine->source_corresp.symbol;
    if (flag && symbol != nullptr &&
        (!in_template_definition_context() ||
         (in_instance_expansion() && specialization_is_independent(symbol))))
        mark_routine_instance_referenced(symbol, 0, 0);
}

void mark_routine_defined(a_routine* routine) {
    f_mark_routine_defined(routine, TRUE);
}

void mark_entity_needed(void* entry, an_il_entry_kind kind) {
    mark_as_needed(entry, kind);
}

// A reference makes the variable needed when its definition is still to come or has been asked
// for; otherwise it is noted as referenced and no more.
void set_variable_referenced_flags(a_variable* variable) {
    variable->flags |= vf_referenced;
    if (variable->flags & (vf_defined_later | vf_needs_definition))
        variable->flags |= vf_needed;
    if (c_generation_mode && variable->storage_kind == 5)
        variable->storage_kind = 2;
}

// ---------------------------------------------------------------------------
// Effects of expressions

namespace {

// Result words of the effects walk: the flag result.
inline constexpr int effect_flag_word = 0;

a_boolean operator_has_effect(an_expr_operator_kind op) {
    return (op >= 14 && op <= 25) || op == 40 || op == 53 || op == 56 || (op >= 63 && op <= 67) ||
           (op >= 87 && op <= 105) || (op >= 129 && op <= 135) || (op >= 138 && op <= 141) ||
           (op >= 154 && op <= 158) || op == 167 || op == 168;
}

// Reading through a pointer to volatile is itself a side effect in C and C++. An operand without a
// pointer type gives FALSE.
a_boolean points_to_volatile(an_expr_node* operand) {
    if (operand == nullptr || operand->type == nullptr ||
        !is_pointer_or_reference_type(operand->type))
        return FALSE;
    return qualifiers_include_any(
        accumulated_type_qualifiers(type_pointed_to(operand->type), FALSE), tq_volatile);
}

a_boolean fenv_effects_apply() {
    if (!c99_fenv_access_enabled)
        return FALSE;
    return c_generation_mode || stdc_fenv_access != stdc_off;
}

// Judges one node by itself; its operands are judged when the walk gets to them. An initializer
// node counts as an effect in C++, while in C the walk looks at what is inside it.
a_boolean node_has_effect(an_expr_node* node, a_traversal_control* control) {
    switch (node->kind) {
    case enk_error:
    case enk_new_delete:
    case enk_throw:
    case enk_condition:
    case enk_statement_expr:
    case enk_lowered_value:
        return TRUE;
    case enk_constant:
        return node->variant.constant != nullptr && node->variant.constant->kind == ck_error;
    case enk_variable: {
        // The node's type is the variable's without qualifiers: ask both.
        a_variable* variable = node->variant.variable;
        return (node->type != nullptr &&
                qualifiers_include_any(accumulated_type_qualifiers(node->type, FALSE),
                                       tq_volatile)) ||
               (variable != nullptr && variable->type != nullptr &&
                qualifiers_include_any(accumulated_type_qualifiers(variable->type, FALSE),
                                       tq_volatile));
    }
    case enk_dynamic_init:
        return language_dialect == ld_cplusplus;
    case enk_operation: {
        an_expr_operator_kind op = node->variant.operation.op;
        an_expr_node* first = node->variant.operation.operands;
        // These operators are no effect in themselves but are reported through the walk's result
        // word, which the callers receive as *flag.
        if (op == 123 || op == 124) {
            control->caller_words[effect_flag_word] = 1;
            return FALSE;
        }
        if (operator_has_effect(op))
            return TRUE;
        if (fenv_effects_apply()) {
            if (op == 2 || (op >= 41 && op <= 52))
                return TRUE;
            // A conversion to or from a floating type can raise a floating-point exception, so it
            // counts along with arithmetic.
            if (op == eok_cast &&
                ((node->type != nullptr && is_floating_type(node->type)) ||
                 (first != nullptr && first->type != nullptr && is_floating_type(first->type))))
                return TRUE;
        }
        if (op == eok_indirect || op == eok_lvalue_select)
            return points_to_volatile(first);
        if (op == eok_lvalue_bit_field_select) {
            // The field itself may be volatile while the object is not, so both are asked.
            an_expr_node* field = first != nullptr ? first->next : nullptr;
            if (field != nullptr && field->kind == enk_field && field->variant.field != nullptr &&
                qualifiers_include_any(
                    accumulated_type_qualifiers(field->variant.field->type, FALSE), tq_volatile))
                return TRUE;
            return points_to_volatile(first);
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// In a template definition a dependent type may turn out to have effects once it is known, so it
// counts as having one. The walk stops at the first effect, so the result word tells about the
// nodes visited up to there.
void effects_expr_pre(an_expr_node* node, a_traversal_control* control) {
    a_boolean effect = node_has_effect(node, control);
    if (!effect && language_dialect == ld_cplusplus && in_template_definition_context() &&
        node->type != nullptr && type_tree_is_dependent(node->type))
        effect = TRUE;
    if (effect) {
        control->result = TRUE;
        control->stop = TRUE;
    }
}

void effects_constant_pre(a_constant* constant, a_traversal_control* control) {
    if (constant->kind == ck_error) {
        control->result = TRUE;
        control->stop = TRUE;
    }
}

// Constructors and destructors run code. An error constant counts as an effect too, so that an
// erroneous initializer is not taken for one that can be left out.
void effects_dynamic_init_pre(a_dynamic_init* init, a_traversal_control* control) {
    if (init->destructor != nullptr || init->kind == dik_constructor ||
        (init->kind == dik_constant && init->operand.constant != nullptr &&
         init->operand.constant->kind == ck_error)) {
        control->result = TRUE;
        control->stop = TRUE;
    }
}

void start_effects_walk(a_traversal_control* control) {
    clear_walk_callbacks(control);
    control->expr_pre = effects_expr_pre;
    control->constant_pre = effects_constant_pre;
    control->dynamic_init_pre = effects_dynamic_init_pre;
    // Without this the walk would pass over constants, and an initializer or error inside one
    // would not be seen.
    control->walk_constants = TRUE;
}

} // namespace

a_boolean expr_has_side_effects(an_expr_node* expr, a_boolean* flag) {
    a_traversal_control control;
    start_effects_walk(&control);
    traverse_expr(expr, &control);
    if (flag != nullptr)
        *flag = control.caller_words[effect_flag_word] != 0;
    return control.result != 0;
}

a_boolean dynamic_init_has_side_effects(a_dynamic_init* init, a_boolean* flag) {
    a_traversal_control control;
    start_effects_walk(&control);
    traverse_dynamic_init(init, &control);
    if (flag != nullptr)
        *flag = control.caller_words[effect_flag_word] != 0;
    return control.result != 0;
}

// Two tests, chosen by flag. With it, constants, addresses and variables without a name, that is
// temporaries, are simple. Without it, whatever has no side effects is.
a_boolean expr_is_simple_operand(an_expr_node* expr, a_boolean flag) {
    if (flag) {
        switch (expr->kind) {
        case enk_constant:
        case enk_variable_address:
        case enk_routine_address:
            return TRUE;
        case enk_variable:
            return expr->variant.variable != nullptr &&
                   expr->variant.variable->source_corresp.name == nullptr;
        default:
            return FALSE;
        }
    }
    a_boolean ignored = FALSE;
    return !expr_has_side_effects(expr, &ignored);
}

// ---------------------------------------------------------------------------
// Aggregate initializers with effects

void expand_string_constant(a_constant* constant) {
    if (constant->kind != ck_string)
        assertion_failed(__FILE__, __LINE__, "expand_string_constant:", "not a string");
    a_type* element_type = array_element_type(constant->type);
    uint64_t element_size = f_skip_typerefs(element_type)->size;
    // With size 0 the loop below would not advance.
    if (element_size == 0)
        element_size = 1;
    uint64_t length = constant->variant.string.length;
    const unsigned char* text =
        reinterpret_cast<const unsigned char*>(constant->variant.string.value);
    a_constant* first = nullptr;
    a_constant* last = nullptr;
    // The length counts bytes: 12 bytes with 4-byte elements give three constants. Bytes at the
    // end that do not fill an element are not used.
    for (uint64_t i = 0; i + element_size <= length; i += element_size) {
        uint64_t value = 0;
        // Wide characters are stored little-endian, one target char a byte.
        for (uint64_t b = 0; b < element_size && b < 8; ++b)
            value |= uint64_t(text[i + b]) << (8 * b);
        a_constant* c = alloc_constant(ck_integer);
        c->type = element_type;
        c->variant.integer_value = value;
        if (last != nullptr)
            last->next = c;
        else
            first = c;
        last = c;
    }
    // The list is built before the kind changes, because the string's text and length are in the
    // part that the change replaces. The type is saved and set again for the same reason.
    a_type* type = constant->type;
    set_constant_kind(constant, ck_aggregate);
    constant->type = type;
    constant->variant.aggregate.first = first;
    constant->variant.aggregate.last = last;
}

// Joins the initializer expressions with side effects into a comma chain in the order of the
// elements, so that they are evaluated from left to right. The chain takes the nodes themselves
// and not copies. Null when there are none.
an_expr_node* collect_initializer_effects(a_constant* aggregate) {
    an_expr_node* effects = nullptr;
    for (a_constant* c = aggregate->variant.aggregate.first; c != nullptr; c = c->next) {
        an_expr_node* effect = nullptr;
        if (c->kind == ck_aggregate) {
            effect = collect_initializer_effects(c);
        } else if (c->kind == ck_dynamic_init && c->variant.dynamic_init != nullptr) {
            a_dynamic_init* init = c->variant.dynamic_init;
            if ((init->kind == dik_expression || init->kind == dik_call_returning_class ||
                 init->kind == dik_bitwise_copy) &&
                init->operand.expr != nullptr && expr_has_side_effects(init->operand.expr, nullptr))
                effect = init->operand.expr;
        }
        if (effect == nullptr)
            continue;
        effects = effects == nullptr ? effect : make_comma_node(effects, effect);
    }
    return effects;
}

// Finds the expression of the last element, going down into nested aggregates, so that other
// effects can be put in front of it. A plain last element is turned into a dynamic initialization
// in place to have such an expression. An empty aggregate gives null.
an_expr_node** initializer_effect_slot(a_constant* aggregate) {
    a_constant* last = aggregate->variant.aggregate.last;
    if (last == nullptr)
        return nullptr;
    if (last->kind == ck_aggregate)
        return initializer_effect_slot(last);
    if (last->kind == ck_dynamic_init && last->variant.dynamic_init != nullptr &&
        last->variant.dynamic_init->kind == dik_expression)
        return &last->variant.dynamic_init->operand.expr;
    // A plain element becomes an expression-kind dynamic initialization.
    an_expr_node* value = make_constant_node(last);
    // The entry is about to change its kind, so its type and its link to the next element are kept
    // aside. The value was put into a node just before, while the entry still held it.
    a_type* type = last->type;
    a_constant* next = last->next;
    a_dynamic_init* init = alloc_dynamic_init(dik_expression);
    init->operand.expr = value;
    set_constant_kind(last, ck_dynamic_init);
    last->type = type;
    last->next = next;
    last->variant.dynamic_init = init;
    return &init->operand.expr;
}

// With effects f and g and the value v in the slot, the slot becomes f, g, v joined by commas: the
// effects happen first and the value stays v. A null or empty slot leaves the effects uncollected.
void add_initializer_effects(a_constant* aggregate, an_expr_node** slot) {
    if (slot == nullptr || *slot == nullptr)
        return;
    an_expr_node* effects = collect_initializer_effects(aggregate);
    if (effects != nullptr)
        *slot = make_comma_node(effects, *slot);
}

// ---------------------------------------------------------------------------
// IL queries

a_boolean is_non_integer_type(a_type* type) {
    // An error type gives FALSE, just like an integer type.
    a_type_kind kind = f_skip_typerefs(type)->kind;
    return kind != tk_integer && kind != tk_error;
}

// Entries of these kinds begin with an a_source_corresp header, which is why
// il_entry_if_has_source_corresp can hand out the entry pointer itself.
a_boolean il_entry_kind_has_source_corresp(an_il_entry_kind kind) {
    switch (kind) {
    case iek_constant:
    case iek_type:
    case iek_variable:
    case iek_field:
    case iek_routine:
    case iek_label:
    case iek_namespace:
    case iek_asm_entry:
    case iek_template:
    case iek_macro:
    case iek_template_param:
        return TRUE;
    default:
        return FALSE;
    }
}

void* il_entry_if_has_source_corresp(void* entry, an_il_entry_kind kind) {
    return il_entry_kind_has_source_corresp(kind) ? entry : nullptr;
}

// TRUE for the plain address of a variable. An offset, an implicit cast or a nonzero word_1 rules
// it out, since the constant then stands for something else than the variable. *variable is null
// when the answer is FALSE.
a_boolean address_constant_target_variable(a_constant* constant, a_variable** variable) {
    *variable = nullptr;
    if (constant == nullptr || constant->kind != ck_address ||
        constant->variant.address.kind != abk_variable || constant->variant.address.offset != 0 ||
        constant->word_1 != 0 || (constant->flags & cf_implicitly_cast))
        return FALSE;
    *variable = constant->variant.address.variable;
    return TRUE;
}

// Gives null for a base class without paths, so callers have to allow for that.
a_list_pair* last_base_derivation(a_base_class* base) {
    a_list_pair* last = base->paths;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    return last;
}

namespace {

// The class-member flag tells which of the two parent pointers is held. Null means that the entity
// is at file scope.
a_source_corresp* parent_of(a_source_corresp* entity) {
    if (entity->flags2 & scf2_class_member)
        return entity->parent.class_type != nullptr ? &entity->parent.class_type->source_corresp
                                                    : nullptr;
    return entity->parent.namespace_entry != nullptr
               ? &entity->parent.namespace_entry->source_corresp
               : nullptr;
}

// A set alternate-name flag replaces the ordinary name, even if the alternate name is null.
const char* name_of(const a_source_corresp* entity) {
    return (entity->flags2 & scf2_use_alternate_name) ? entity->alternate_name : entity->name;
}

} // namespace

// Climbs from parent to parent until the file scope is reached. A parent without a name counts
// when entity is not a class member, since the parent is then a namespace; a class without a name
// does not count.
a_boolean is_in_unnamed_namespace(a_source_corresp* entity) {
    for (;;) {
        a_source_corresp* parent = parent_of(entity);
        if (parent == nullptr)
            return FALSE;
        if (!(entity->flags2 & scf2_class_member) && name_of(parent) == nullptr)
            return TRUE;
        entity = parent;
    }
}

// FALSE in C, where the question does not arise, and for a routine whose type is missing or is not
// a routine type.
a_boolean is_extern_c_routine_in_mode(a_routine* routine) {
    if (routine->type == nullptr || f_skip_typerefs(routine->type)->kind != tk_routine)
        return FALSE;
    return language_dialect == ld_cplusplus &&
           routine_linkage_kind(f_skip_typerefs(routine->type)) == nlk_c;
}

a_boolean integer_constant_printed_as_enum(a_constant* constant) {
    return constant->kind == ck_integer && constant->type != nullptr &&
           is_enum_type(constant->type);
}

// Narrow means that the elements have a character type. A constant that is not a string, or has no
// array type, gives FALSE as well.
a_boolean string_constant_is_not_narrow(a_constant* constant) {
    if (constant->kind != ck_string || constant->type == nullptr || !is_array_type(constant->type))
        return FALSE;
    return !is_character_type(array_element_type(constant->type));
}
