/*
 * Owns the name headers, the creation of symbols and the numbering of scopes for the front end. A
 * spelling becomes a symbol_header in a hash table, a locator carries that header with its
 * qualifier and position, and alloc_symbol builds a symbol on it with the part its kind needs.
 * Constructors, operators, conversions and nameless entities get headers outside the table, so
 * ordinary lookup does not reach them and their identity can be tested by pointer. sym_tbl_init
 * and symbol_tbl_reset prepare the shared state, and symbol_tbl_init_for_trans_unit then starts
 * each unit. Memory comes from region 0 and is not released piece by piece.
 */
#include "parser/qor/symbol_tbl.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_to_str.h"
#include "parser/qor/lexical.h"
#include "parser/qor/macro.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <climits>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------
// Tables

const char* symbol_kind_names[sk_last + 1] = {
    "keyword",
    "macro",
    "constant",
    "type",
    "class or struct",
    "union",
    "enum",
    "variable",
    "field",
    "static data member",
    "member function",
    "routine",
    "label",
    "undefined",
    "extern variable",
    "extern routine",
    "projection",
    "overloaded function",
    "parameter",
    "class template",
    "function template",
    "namespace",
    "namespace projection",
    "last",
};

// Indexed by symbol kind and filled by set_symbol_name_space_kinds, since the answer depends on
// the language dialect.
a_name_space_kind symbol_name_space_kind[sk_last];

// Each bucket heads a chain linked through symbol_header::next. The vector is replaced when the
// table grows, so a pointer to a bucket does not survive that.
std::vector<symbol_header*> identifier_hash_table(identifier_hash_table_size);
// Spellings in the table (its growth).
static size_t identifier_count = 0;

// ---------------------------------------------------------------------------
// Per-unit state

a_using_directive_node* global_operator_lookup_namespaces = nullptr;
a_symbol* std_namespace_symbol = nullptr;
a_boolean std_namespace_entered = FALSE;
a_symbol* no_scope_symbols = nullptr;
a_symbol* no_scope_symbols_tail = nullptr;
// Once set, macro_symbol_of_name searches a header's inactive symbols in place of the active ones.
a_boolean file_scope_closed = FALSE;
// The last number handed out. Numbering starts at 1, which leaves 0 to mean that a symbol has no
// number.
int32_t symbol_sequence_counter = 0;
a_symbol* error_class_template = nullptr;
int32_t file_scope_number = -1;

// One list of released records per node kind, linked through the first word of each record.
void* symbol_tbl_free_lists[number_of_symbol_tbl_node_kinds];

namespace {

// Conversion-function names already made, most recently used first.
struct a_conversion_name_entry {
    // The list order is the search order; make_locator_for_type_name moves an entry to the front
    // when it is found.
    a_conversion_name_entry* next;
    a_type* type;
    symbol_header* header;
};
a_conversion_name_entry* conversion_name_cache = nullptr;

// Operator-function names, outside the hash table: one header per operator
// kind, and one per memory attribute for operator new and operator new[].
inline constexpr int opname_new = 1;
inline constexpr int opname_new_array = 3;
// For operator new and new[] the slot here repeats the header for the default memory attribute, so
// that operator_name_identifier_exists can see it.
symbol_header* operator_name_headers[number_of_opname_kinds];
symbol_header* operator_new_headers[no_memory_attribute];
symbol_header* operator_new_array_headers[no_memory_attribute];

// Shared headers outside the hash table, each made on first use.
symbol_header* error_header = nullptr;
// This header and the next three have the same text, "<unnamed>". Only the pointer tells them
// apart, so queries such as symbol_has_no_name compare headers and not spellings.
symbol_header* nameless_header = nullptr;
symbol_header* unnamed_field_header = nullptr;
symbol_header* unnamed_namespace_header = nullptr;
symbol_header* unnamed_symbol_header = nullptr;
a_symbol* shared_unnamed_field_symbol = nullptr;

// Scope number -> the translation unit that was current when it was made.
inline constexpr int32_t scope_number_table_step = 16384;
// Indexed by scope number. It is kept across symbol_tbl_reset, so only entries below
// scope_number_counter are meaningful.
trans_unit_record** scope_number_table = nullptr;
int32_t scope_number_table_size = 0;
// The next number to hand out, which is also the count of numbers in use since the last reset.
int32_t scope_number_counter = 0;

// Set by symbol_tbl_reset for the next symbol_tbl_init_for_trans_unit.
a_boolean reset_before_unit = FALSE;

// The text of a destructor name ("~" and the class name).
char* destructor_name_buffer = nullptr;
// Counts the whole buffer, with the tilde and the terminating null.
size_t destructor_name_capacity = 0;

a_symbol make_null_symbol_template() {
    a_symbol symbol{};
    // Scope number 0 is a real scope, so -1 has to stand for a symbol that is in none.
    symbol.scope_number = -1;
    symbol.position = null_source_position;
    return symbol;
}

identifier_locator make_null_locator() {
    identifier_locator locator{};
    locator.position = null_source_position;
    locator.memory_attribute = no_memory_attribute;
    return locator;
}

a_symbol null_symbol_template = make_null_symbol_template();

// Gives zeroed storage and runs no constructor, so T must be a type for which all-zero bytes are a
// valid start.
template <typename T> T* alloc_cleared() {
    void* p = alloc_in_region(0, sizeof(T));
    std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}

symbol_header* alloc_header(const char* text, uint32_t length) {
    auto* header = static_cast<symbol_header*>(alloc_in_region(0, sizeof(symbol_header)));
    // The text is copied, so callers may pass a temporary string or a buffer they reuse. The input
    // needs no terminator, but the copy gets one, which make_destructor_name_locator relies on.
    auto* copy = static_cast<char*>(alloc_in_region(0, size_t(length) + 1));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    header->next = nullptr;
    header->text = copy;
    header->length = length;
    header->active = nullptr;
    header->inactive = nullptr;
    header->other_symbols = nullptr;
    header->last_typedef = nullptr;
    header->flags = 0;
    return header;
}

// The slot is filled by the first call only. Later calls return that header and ignore the text.
symbol_header* shared_header(symbol_header*& slot, const char* text) {
    if (slot == nullptr)
        slot = alloc_header(text, uint32_t(std::strlen(text)));
    return slot;
}

symbol_header* the_error_header() {
    return shared_header(error_header, "<error>");
}

int32_t number_of_level(int depth) {
    // A depth outside the current stack gives -1, the same value that marks a symbol without a
    // scope.
    return depth >= 0 && depth <= curr_scope_depth ? scope_stack[depth].number : -1;
}

template <typename T> void register_unit_variable(T& variable) {
    f_register_trans_unit_variable(&variable, sizeof variable, 0);
}

} // namespace

identifier_locator null_locator = make_null_locator();

// ---------------------------------------------------------------------------
// Initialisation

void set_symbol_name_space_kinds() {
    // In C, tags have a name space of their own, so "struct s" and a variable s can exist
    // together. In C++ both are ordinary names and meet in one space.
    a_boolean cplusplus = language_dialect == ld_cplusplus;
    // With extensions or in a GNU mode, members are ordinary names in C as well.
    a_boolean members_ordinary =
        cplusplus || language_extensions || gnu_c_mode || gnu_cplusplus_mode;
    for (int kind = 0; kind < sk_last; ++kind) {
        a_name_space_kind nsk;
        switch (kind) {
        case sk_keyword:
            nsk = nsk_keyword;
            break;
        case sk_macro:
            nsk = nsk_macro;
            break;
        case sk_label:
            nsk = nsk_label;
            break;
        case sk_class_or_struct:
        case sk_union:
        case sk_enum:
            nsk = cplusplus ? nsk_ordinary : nsk_tag;
            break;
        case sk_field:
        case sk_static_data_member:
        case sk_member_function:
            nsk = members_ordinary ? nsk_ordinary : nsk_member;
            break;
        case sk_extern_variable:
        case sk_extern_routine:
            nsk = nsk_block_extern;
            break;
        default:
            nsk = nsk_ordinary;
            break;
        }
        symbol_name_space_kind[kind] = nsk;
    }
}

void sym_tbl_init() {
    set_symbol_name_space_kinds();
    // The array has a fixed size, so a name left out would leave a null at the end and one too few
    // would shift "last" away from its place. This catches a name table that no longer fits the
    // enumeration.
    const char* last = symbol_kind_names[sk_last];
    if (last == nullptr || std::strcmp(last, "last") != 0)
        internal_error("sym_tbl_init: incorrect initialization of symbol_kind_names");
    null_locator = make_null_locator();
    null_symbol_template = make_null_symbol_template();

    // The shared headers live in the permanent region, which is made anew
    // for a compilation.
    error_header = nullptr;
    nameless_header = nullptr;
    unnamed_field_header = nullptr;
    unnamed_namespace_header = nullptr;
    unnamed_symbol_header = nullptr;
    shared_unnamed_field_symbol = nullptr;

    // The variables registered here are those that belong to one translation unit. A new per-unit
    // variable in this file needs a line here and a start value in symbol_tbl_init_for_trans_unit.
    register_unit_variable(global_operator_lookup_namespaces);
    register_unit_variable(std_namespace_symbol);
    register_unit_variable(std_namespace_entered);
    register_unit_variable(no_scope_symbols);
    register_unit_variable(no_scope_symbols_tail);
    register_unit_variable(file_scope_closed);
    register_unit_variable(conversion_name_cache);
    register_unit_variable(symbol_sequence_counter);
    register_unit_variable(error_class_template);
    register_unit_variable(file_scope_number);
    f_register_trans_unit_variable(&curr_identifier_locator, sizeof(identifier_locator), 0);
}

void symbol_tbl_reset() {
    // Drops the chains and also returns a grown table to its starting size. The count goes back to
    // zero with it, since growth is decided by comparing the two.
    identifier_hash_table.assign(identifier_hash_table_size, nullptr);
    identifier_count = 0;
    for (symbol_header*& header : operator_name_headers)
        header = nullptr;
    for (symbol_header*& header : operator_new_headers)
        header = nullptr;
    for (symbol_header*& header : operator_new_array_headers)
        header = nullptr;
    // Counting restarts before a number is taken, so the file scope made by a reset gets number 0.
    scope_number_counter = 0;
    file_scope_number = new_scope_number();
    // Emptied so that a later allocation does not hand out a record from before the reset.
    for (void*& list : symbol_tbl_free_lists)
        list = nullptr;
    // Tells the next unit that its file scope number has already been taken.
    reset_before_unit = TRUE;
}

void symbol_tbl_init_for_trans_unit() {
    int32_t reset_file_scope_number = file_scope_number;
    global_operator_lookup_namespaces = nullptr;
    std_namespace_symbol = nullptr;
    std_namespace_entered = FALSE;
    no_scope_symbols = nullptr;
    no_scope_symbols_tail = nullptr;
    file_scope_closed = FALSE;
    conversion_name_cache = nullptr;
    symbol_sequence_counter = 0;
    error_class_template = nullptr;
    curr_identifier_locator = null_locator;
    // The first unit after a reset keeps the number made there and only has its table entry
    // pointed at the current unit. Each later unit takes a new number, so units do not share a
    // file scope number.
    if (reset_before_unit) {
        reset_before_unit = FALSE;
        file_scope_number = reset_file_scope_number;
        scope_number_table[file_scope_number] = curr_trans_unit;
    } else {
        file_scope_number = new_scope_number();
    }
}

// ---------------------------------------------------------------------------
// The identifier table

namespace {

uint32_t identifier_hash(const char* text, uint32_t length) {
    // The sum wraps modulo 2 to the 32nd. For "ab" it is 97 * 73 + 98 = 7179. The cast to unsigned
    // char keeps bytes above 127 from being added as negative values.
    uint32_t h = 0;
    auto step = [&](uint32_t i) { h = h * 73 + static_cast<unsigned char>(text[i]); };
    if (length <= 9) {
        for (uint32_t i = 0; i < length; ++i)
            step(i);
    } else {
        // Longer names cost the same nine steps: three characters each from the start, the middle
        // and the end. At length 10 half is 5, so the positions are 0, 1, 2, 4 to 9 and only 3 is
        // left out. The length is at least 10 here, so no index goes below zero.
        uint32_t half = length / 2;
        for (uint32_t i :
             {0u, 1u, 2u, half - 1, half, half + 1, length - 3, length - 2, length - 1})
            step(i);
    }
    return h;
}

// Moves every header to its bucket in a table of the new size; the order
// within a bucket stays the order of the old chains, most recent first.
void grow_identifier_hash_table() {
    std::vector<symbol_header*> old(identifier_hash_table.size() * 2 + 1);
    // The swap must come before the loop, because identifier_hash_bucket divides by the size of
    // the table now in place.
    old.swap(identifier_hash_table);
    // Each entry points at the link where the next header of that bucket goes, first the bucket
    // itself and then the last header's next field. Appending there keeps the old order.
    std::vector<symbol_header**> tails(identifier_hash_table.size());
    for (size_t i = 0; i < tails.size(); ++i)
        tails[i] = &identifier_hash_table[i];
    for (symbol_header* chain : old) {
        while (symbol_header* header = chain) {
            // The rest of the chain is saved before the link is cut, since the header's next field
            // then serves the new bucket.
            chain = header->next;
            header->next = nullptr;
            uint32_t bucket = identifier_hash_bucket(header->text, header->length);
            *tails[bucket] = header;
            tails[bucket] = &header->next;
        }
    }
}

} // namespace

// The result holds only for the current table size, so it must be computed again after the table
// grows.
uint32_t identifier_hash_bucket(const char* text, uint32_t length) {
    return identifier_hash(text, length) % uint32_t(identifier_hash_table.size());
}

// Finds the header for a spelling, or adds one when there is none, so the result is not null. Only
// the header field of the locator is written; a caller that needs the other fields cleared must do
// that first.
symbol_header* lookup_identifier_name_entry(const char* text, uint32_t length,
                                            identifier_locator* locator) {
    symbol_header** bucket = &identifier_hash_table[identifier_hash_bucket(text, length)];
    symbol_header* previous = nullptr;
    for (symbol_header* header = *bucket; header != nullptr;
         previous = header, header = header->next) {
        if (header->length != length || std::memcmp(header->text, text, length) != 0)
            continue;
        // With no previous header the match is already at the front. Otherwise it is unlinked and
        // put first, so the chain order changes even on a plain lookup.
        if (previous != nullptr) {
            // Recently used names are found first.
            previous->next = header->next;
            header->next = *bucket;
            *bucket = header;
        }
        locator->header = header;
        return header;
    }
    // The new name is counted before the test. With 10 buckets the 21st name makes the table grow
    // to 21, and the bucket pointer has to be found again because the old vector is gone.
    if (++identifier_count > 2 * identifier_hash_table.size()) {
        grow_identifier_hash_table();
        bucket = &identifier_hash_table[identifier_hash_bucket(text, length)];
    }
    symbol_header* header = alloc_header(text, length);
    header->next = *bucket;
    *bucket = header;
    locator->header = header;
    return header;
}

a_symbol* find_or_enter_identifier(const char* text, uint32_t length, identifier_locator* locator) {
    // Returns the head of the name's active symbols, which is null for a name that has none. The
    // name is in the table afterwards in either case.
    return lookup_identifier_name_entry(text, length, locator)->active;
}

// ---------------------------------------------------------------------------
// Symbols

a_symbol* alloc_symbol(a_symbol_kind kind, symbol_header* header, a_source_position position) {
    auto* symbol = static_cast<a_symbol*>(alloc_in_region(0, sizeof(a_symbol)));
    *symbol = null_symbol_template;
    // Must follow the copy of the template, which would otherwise wipe the part that the kind
    // needs.
    set_symbol_kind(symbol, kind);
    // A null header stands for an erroneous name and becomes the shared error header, so later
    // code can read header without a test.
    symbol->header = header != nullptr ? header : the_error_header();
    if (kind == sk_macro || kind == sk_keyword)
        symbol->header->flags |= shf_macro_or_keyword;
    symbol->position = position;
    return symbol;
}

// Sets up the variant part for a kind. Calling it on a symbol that already has a kind starts that
// part afresh, with new supplements, so data held there is no longer reachable through the symbol.
void set_symbol_kind(a_symbol* symbol, int kind) {
    if (kind < 0 || kind > sk_namespace_projection)
        internal_error("set_symbol_kind: bad symbol kind");
    symbol->kind = a_symbol_kind(kind);
    auto& v = symbol->variant;
    switch (kind) {
    case sk_keyword:
        v.keyword.token_code = 0;
        v.keyword.word_1 = 0;
        v.keyword.flags = 0;
        v.keyword.word_2 = 0;
        break;
    case sk_type:
        v.type.ptr = nullptr;
        v.type.is_injected_class_name = 0;
        break;
    case sk_overloaded_function:
        v.overloaded_function.first = nullptr;
        v.overloaded_function.byte_1 = 0;
        break;
    case sk_class_or_struct:
    case sk_union: {
        auto* supplement = alloc_cleared<a_class_symbol_supplement>();
        // Zero would be a usable depth or scope number, so the cleared record needs -1 here to say
        // that neither is known yet.
        supplement->template_depth = -1;
        supplement->scope_number = -1;
        if (language_dialect != ld_cplusplus)
            supplement->flags4 |= csf4_not_cplusplus;
        v.class_struct_union.extra_info = supplement;
        break;
    }
    case sk_enum:
        v.enumeration.extra_info = alloc_cleared<an_enum_symbol_supplement>();
        break;
    case sk_variable:
        v.variable.ptr = nullptr;
        // Only these two bits are cleared; the other bits of the flag byte keep their values.
        v.variable.flags &= uint8_t(~(svf_set | svf_used));
        break;
    case sk_field:
        v.field.ptr = nullptr;
        v.field.also_referenced = nullptr;
        break;
    case sk_static_data_member:
        v.static_data_member.ptr = nullptr;
        // Static data members, like the functions below, start without template information;
        // alloc_template_symbol_supplement can supply it for members later.
        v.static_data_member.template_info = nullptr;
        break;
    case sk_member_function:
    case sk_routine:
        v.routine.ptr = nullptr;
        v.routine.template_info = nullptr;
        break;
    case sk_label:
        v.label.ptr = nullptr;
        v.label.control_flow_descrs = nullptr;
        break;
    case sk_extern_variable:
    case sk_extern_routine:
        v.extern_info = alloc_cleared<an_extern_symbol_record>();
        break;
    case sk_projection:
        v.projection.extra_info = alloc_cleared<a_projection_record>();
        // Clears the low six bits and leaves the top two as they were.
        v.projection.flags &= uint8_t(~0x3F);
        break;
    case sk_class_template:
    case sk_function_template:
        v.template_info = alloc_template_symbol_supplement(kind);
        break;
    case sk_namespace: {
        auto* supplement = alloc_cleared<a_namespace_symbol_supplement>();
        init_pointers_block(&supplement->pointers_block);
        // Depth 0 is a real scope level, so -1 marks that no level has been recorded.
        supplement->visibility_depth = -1;
        supplement->deepest_directive_depth = -1;
        v.namespace_info.extra_info = supplement;
        break;
    }
    default:
        // sk_macro, sk_constant, sk_undefined, sk_parameter and
        // sk_namespace_projection have no part to create.
        break;
    }
}

template_symbol_supplement* alloc_template_symbol_supplement(int kind) {
    // A plain routine is not in this list, although a member function is. The kinds listed are the
    // only ones that may ask for a supplement.
    switch (kind) {
    case sk_class_or_struct:
    case sk_union:
    case sk_class_template:
    case sk_static_data_member:
    case sk_member_function:
    case sk_function_template:
        return alloc_cleared<template_symbol_supplement>();
    default:
        internal_error("alloc_template_symbol_supplement: bad symbol kind");
    }
}

int32_t next_symbol_sequence_number() {
    return ++symbol_sequence_counter;
}

a_symbol* fundamental_symbol(a_symbol* symbol) {
    // Resolves one step only. A projection whose record is null is returned as it stands, so the
    // result can still be a projection.
    if (symbol->kind == sk_projection && symbol->variant.projection.extra_info != nullptr)
        return symbol->variant.projection.extra_info->projected;
    if (symbol->kind == sk_namespace_projection)
        return symbol->variant.namespace_projection;
    return symbol;
}

// ---------------------------------------------------------------------------
// Locators

void make_locator_for_symbol(a_symbol* symbol, identifier_locator* locator) {
    *locator = null_locator;
    locator->header = symbol->header;
    locator->position = symbol->position;
    locator->symbol = symbol;
    // The state flag says which member of the qualifier holds the parent, so the two have to be
    // set together.
    if (symbol->flags & sf_parent_is_class) {
        locator->qualifier.class_type = symbol->parent.class_type;
        locator->state_flags |= ilsf_qualifier_is_class;
    } else {
        locator->qualifier.namespace_entry = symbol->parent.namespace_entry;
    }
    // A symbol that was not entered in a scope cannot be found by lookup, so its locator is marked
    // erroneous.
    if (symbol->flags & sf_not_entered)
        locator->state_flags |= ilsf_erroneous;
}

// Forgets the result of an earlier lookup and its qualifier, while the header, position and symbol
// stay as they are.
void reset_locator_flags(identifier_locator* locator) {
    locator->name_flags &= uint8_t(~ilnf_lookup_result);
    locator->qualifier.namespace_entry = nullptr;
    locator->state_flags &= uint8_t(~ilsf_qualifier_is_class);
}

void make_destructor_name_locator(identifier_locator* locator) {
    symbol_header* class_name = locator->header;
    if (class_name == nullptr)
        assertion_failed(__FILE__, __LINE__, "make_destructor_name_locator:", "no class name");
    // Room for the tilde, the name and the terminating null: a name of 3 characters needs 5 bytes.
    // The extra 300 taken below spare most later calls a reallocation.
    size_t needed = size_t(class_name->length) + 2;
    if (needed > destructor_name_capacity) {
        destructor_name_capacity = needed + 300;
        destructor_name_buffer =
            static_cast<char*>(checked_realloc(destructor_name_buffer, destructor_name_capacity));
    }
    destructor_name_buffer[0] = '~';
    // One byte more than the length is copied, which brings the terminator along.
    std::memcpy(destructor_name_buffer + 1, class_name->text, class_name->length + 1);
    // Saved because the locator is cleared next; the lookup then fills in only the header.
    a_source_position position = locator->position;
    *locator = null_locator;
    lookup_identifier_name_entry(destructor_name_buffer, class_name->length + 1, locator);
    locator->position = position;
    locator->name_flags |= ilnf_destructor;
}

symbol_header* change_class_locator_into_constructor_locator(identifier_locator* locator,
                                                             a_source_position position) {
    // Read before the locator is cleared, since the class is known only through it.
    a_symbol* class_symbol = locator->symbol;
    if (class_symbol == nullptr)
        internal_error("change_class_locator_into_constructor_locator: NULL specific symbol");
    if (class_symbol->kind != sk_class_or_struct && class_symbol->kind != sk_union)
        internal_error("change_class_locator_into_constructor_locator: locator not for class");
    // Constructors have a header of their own, so that they never hide or
    // conflict with the class name.
    symbol_header* header;
    // Once the class has a constructor its header is reused, so overloaded constructors share one
    // name. Until then each call for a named class allocates another header with the same text,
    // which is why constructor names are compared by spelling elsewhere.
    a_class_symbol_supplement* supplement = class_symbol->variant.class_struct_union.extra_info;
    if (supplement != nullptr && supplement->constructor != nullptr)
        header = supplement->constructor->header;
    else if (symbol_has_no_name(class_symbol))
        header = class_symbol->header;
    else
        header = alloc_header(class_symbol->header->text, class_symbol->header->length);
    *locator = null_locator;
    locator->header = header;
    locator->position = position;
    return header;
}

// Tells whether a name for this operator was already made, without making one. For operator new
// and new[] it speaks for the default memory attribute alone.
a_boolean operator_name_identifier_exists(int operator_kind) {
    return operator_kind > 0 && operator_kind < number_of_opname_kinds &&
           operator_name_headers[operator_kind] != nullptr;
}

void make_operator_name_locator(int operator_kind, int memory_attribute,
                                identifier_locator* locator, a_source_position position) {
    if (operator_kind <= 0 || operator_kind >= number_of_opname_kinds)
        assertion_failed(__FILE__, __LINE__, "make_operator_name_locator:", "bad operator kind");
    int default_memory = vyr_default_pointer_memory_attribute();
    a_boolean per_memory = operator_kind == opname_new || operator_kind == opname_new_array;
    symbol_header** slot;
    // The attribute selects an array element for these two operators, so it must be within range.
    // For the others it is only stored in the locator.
    if (per_memory) {
        if (memory_attribute < 0 || memory_attribute >= no_memory_attribute)
            assertion_failed(__FILE__, __LINE__,
                             "make_operator_name_locator:", "no memory attribute for operator new");
        slot = operator_kind == opname_new ? &operator_new_headers[memory_attribute]
                                           : &operator_new_array_headers[memory_attribute];
    } else {
        slot = &operator_name_headers[operator_kind];
    }
    if (*slot == nullptr) {
        const char* spelling = opname_names[operator_kind];
        std::string text = "operator";
        // The second character decides: in "new" it is a letter and gives "operator new", in "+="
        // it is not and gives "operator+=". A one-character operator has its terminator there and
        // gets no space.
        if (identifier_char_table[static_cast<unsigned char>(spelling[1])])
            text += ' ';
        text += spelling;
        // Only operator new and new[] have a name per memory attribute; the
        // other operators have one header for every memory attribute, so their
        // names carry none.
        if (per_memory && memory_attribute != default_memory) {
            const char* memory_name = vyr_memory_attribute_name(memory_attribute);
            if (memory_name == nullptr)
                assertion_failed(__FILE__, __LINE__,
                                 "make_operator_name_locator:", "unknown memory attribute");
            text += ' ';
            text += memory_name;
        }
        *slot = alloc_header(text.data(), uint32_t(text.size()));
        // Makes the default form visible in the general table as well; the forms for other memory
        // attributes stay out of it.
        if (per_memory && memory_attribute == default_memory)
            operator_name_headers[operator_kind] = *slot;
    }
    *locator = null_locator;
    locator->header = *slot;
    locator->position = position;
    locator->name_flags |= ilnf_operator_function;
    locator->memory_attribute = uint8_t(memory_attribute);
    locator->operator_info.operator_kind = uint32_t(operator_kind);
}

namespace {

void append_to_std_string(const char* text, an_output_control_block* block) {
    static_cast<std::string*>(block->output_data)->append(text);
}

} // namespace

// Names a conversion function by its type and not by its spelling. Compatible types get the same
// header even when one is written through a typedef, so their declarations meet under one name.
void make_locator_for_type_name(a_type* type, identifier_locator* locator,
                                a_source_position position) {
    *locator = null_locator;
    locator->name_flags |= ilnf_conversion_function;
    locator->operator_info.conversion_type = type;
    // An error type gives a locator without a header, marked erroneous, and nothing is cached for
    // it.
    if (f_skip_typerefs(type)->kind == tk_error) {
        locator->state_flags |= ilsf_erroneous;
        locator->position = error_position;
        return;
    }
    locator->position = position;
    a_conversion_name_entry* previous = nullptr;
    for (a_conversion_name_entry* entry = conversion_name_cache; entry != nullptr;
         previous = entry, entry = entry->next) {
        // The pointer test comes first because it is cheap and settles the case in which the very
        // same type is asked for again.
        if (entry->type != type && !f_types_are_compatible(entry->type, type, 0))
            continue;
        // Moves the entry to the front. An entry with no predecessor is there already.
        if (previous != nullptr) {
            previous->next = entry->next;
            entry->next = conversion_name_cache;
            conversion_name_cache = entry;
        }
        locator->header = entry->header;
        return;
    }
    std::string text = "operator ";
    an_output_control_block block;
    init_output_control_block(&block);
    // form_type delivers its text through this callback, which appends to the string after
    // "operator "; the type int gives "operator int".
    block.output_text = append_to_std_string;
    block.output_data = &text;
    form_type(type, &block);
    auto* entry =
        static_cast<a_conversion_name_entry*>(alloc_in_region(0, sizeof(a_conversion_name_entry)));
    // The type pointer itself is kept, so the type must live as long as the cache, which is
    // emptied at the start of a unit.
    entry->type = type;
    entry->header = alloc_header(text.data(), uint32_t(text.size()));
    entry->next = conversion_name_cache;
    conversion_name_cache = entry;
    locator->header = entry->header;
}

// Compares the class name in header with the current destructor name past its tilde. For "A" and
// "~A" the lengths are 1 and 2 and the last character agrees. The current identifier must be a
// destructor name that is not erroneous.
a_boolean curr_identifier_name_equals(symbol_header* header) {
    const identifier_locator& locator = curr_identifier_locator;
    if (!(locator.name_flags & ilnf_destructor))
        assertion_failed(__FILE__, __LINE__,
                         "curr_identifier_name_equals:", "not a destructor name");
    if (locator.state_flags & ilsf_erroneous)
        assertion_failed(__FILE__, __LINE__, "curr_identifier_name_equals:", "erroneous locator");
    const symbol_header* name = locator.header;
    return name != nullptr && name->length == header->length + 1 && name->text[0] == '~' &&
           std::memcmp(name->text + 1, header->text, header->length) == 0;
}

a_boolean curr_identifier_is_name(const symbol_header* header) {
    const identifier_locator& locator = curr_identifier_locator;
    // Special names are turned away first, since their meaning lies in the flags and their text
    // should not match a plain name.
    if (locator.name_flags & (ilnf_operator_function | ilnf_conversion_function | ilnf_destructor))
        return FALSE;
    const symbol_header* name = locator.header;
    if (name == nullptr || header == nullptr)
        return FALSE;
    // Equal text is accepted for different headers, because a constructor's header repeats the
    // class name outside the table.
    return name == header || (name->length == header->length &&
                              std::memcmp(name->text, header->text, header->length) == 0);
}

a_boolean locator_names_constructor_or_destructor(identifier_locator* locator) {
    const symbol_header* header = locator->header;
    if (header == nullptr)
        return FALSE;
    // No ordinary identifier begins with a tilde, so the text alone marks a destructor, whatever
    // the qualifier is.
    if (header->length > 0 && header->text[0] == '~')
        return TRUE;
    // A constructor is recognised only against the class that qualifies it, as in A::A. Without a
    // class qualifier the same name is just the class.
    if (!(locator->state_flags & ilsf_qualifier_is_class) ||
        locator->qualifier.class_type == nullptr)
        return FALSE;
    const a_source_corresp& klass = locator->qualifier.class_type->source_corresp;
    if (klass.symbol != nullptr && klass.symbol->header == header)
        return TRUE;
    // The pointer test above does not match a constructor's own header, so the spelling is
    // compared with the class's name. An unnamed class has no name to match.
    return klass.name != nullptr && std::strlen(klass.name) == header->length &&
           std::memcmp(klass.name, header->text, header->length) == 0;
}

// ---------------------------------------------------------------------------
// Symbol queries

a_boolean is_error_header(const symbol_header* header) {
    // The error header is null until its first use, so the null test keeps a null argument from
    // counting as the error header.
    return header != nullptr && header == error_header;
}

a_boolean symbol_has_no_name(a_symbol* symbol) {
    // Holds only for symbols made with the shared nameless header. The header may not exist yet,
    // and then no symbol can have it.
    return nameless_header != nullptr && symbol->header == nameless_header;
}

a_boolean symbol_is_unnamed_namespace(a_symbol* symbol) {
    return unnamed_namespace_header != nullptr && symbol->header == unnamed_namespace_header;
}

// Returns the function type behind a symbol and not the type as declared. Null means that the
// symbol has no type here or that its type does not lead to a function.
a_type* type_of_symbol(a_symbol* symbol) {
    a_type* type = nullptr;
    const auto& v = symbol->variant;
    switch (symbol->kind) {
    case sk_type:
        type = v.type.ptr;
        break;
    case sk_variable:
        type = v.variable.ptr != nullptr ? v.variable.ptr->type : nullptr;
        break;
    case sk_field:
        type = v.field.ptr != nullptr ? v.field.ptr->type : nullptr;
        break;
    case sk_static_data_member:
        type = v.static_data_member.ptr != nullptr ? v.static_data_member.ptr->type : nullptr;
        break;
    case sk_member_function:
    case sk_routine:
        type = v.routine.ptr != nullptr ? v.routine.ptr->type : nullptr;
        break;
    case sk_function_template:
        if (v.template_info != nullptr && v.template_info->prototype_routine != nullptr)
            type = v.template_info->prototype_routine->type;
        break;
    default:
        return nullptr;
    }
    // Unwraps pointers, member pointers and arrays until a function type appears. For int
    // (*t[4])(char) the steps are array, pointer, routine; for a plain int the default case gives
    // null.
    while (type != nullptr) {
        type = f_skip_typerefs(type);
        switch (type->kind) {
        case tk_routine:
            return type;
        case tk_pointer:
            type = type->variant.pointer.type;
            break;
        case tk_ptr_to_member:
            type = type->variant.ptr_to_member.type;
            break;
        case tk_array:
            type = type->variant.array.element_type;
            break;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

int special_function_kind_of_symbol(a_symbol* symbol) {
    // Projections are resolved first, so a member brought in from elsewhere reports the kind of
    // the real function. A symbol without a routine gives 0.
    symbol = fundamental_symbol(symbol);
    a_routine* routine = nullptr;
    if (symbol->kind == sk_member_function || symbol->kind == sk_routine)
        routine = symbol->variant.routine.ptr;
    else if (symbol->kind == sk_function_template && symbol->variant.template_info != nullptr)
        routine = symbol->variant.template_info->prototype_routine;
    return routine != nullptr ? routine->special_kind : 0;
}

a_boolean overload_set_has_function_template(a_symbol* set) {
    if (set->kind != sk_overloaded_function)
        assertion_failed(__FILE__, __LINE__,
                         "overload_set_has_function_template:", "not an overload set");
    for (a_symbol* member = set->variant.overloaded_function.first; member != nullptr;
         member = member->next) {
        // A member of the set may be a projection, so the kind is read from the symbol behind it.
        if (fundamental_symbol(member)->kind == sk_function_template)
            return TRUE;
    }
    return FALSE;
}

a_boolean symbol_is_template_param_constant(a_symbol* symbol) {
    if (symbol->kind != sk_constant)
        return FALSE;
    const a_constant* constant = symbol->variant.constant;
    return constant != nullptr && constant->kind == ck_template_param &&
           constant->variant.template_param.kind == 0;
}

// Gives the entity behind a symbol together with its entry kind. Projections, overload sets and
// keywords have none here, so a caller that holds a projection must resolve it first.
void* assoc_il_entry_and_kind(a_symbol* symbol, an_il_entry_kind* kind) {
    void* entity = nullptr;
    an_il_entry_kind entry_kind = iek_none;
    const auto& v = symbol->variant;
    switch (symbol->kind) {
    case sk_macro:
        entity = v.macro != nullptr ? v.macro->il_entry : nullptr;
        entry_kind = iek_macro;
        break;
    case sk_constant:
        entity = v.constant;
        entry_kind = iek_constant;
        break;
    case sk_type:
        entity = v.type.ptr;
        entry_kind = iek_type;
        break;
    case sk_class_or_struct:
    case sk_union:
        entity = v.class_struct_union.type;
        entry_kind = iek_type;
        break;
    case sk_enum:
        entity = v.enumeration.type;
        entry_kind = iek_type;
        break;
    case sk_variable:
        entity = v.variable.ptr;
        entry_kind = iek_variable;
        break;
    case sk_static_data_member:
        entity = v.static_data_member.ptr;
        entry_kind = iek_variable;
        break;
    case sk_field:
        entity = v.field.ptr;
        entry_kind = iek_field;
        break;
    case sk_member_function:
    case sk_routine:
        entity = v.routine.ptr;
        entry_kind = iek_routine;
        break;
    case sk_label:
        entity = v.label.ptr;
        entry_kind = iek_label;
        break;
    case sk_class_template:
    case sk_function_template:
        entity = v.template_info != nullptr ? v.template_info->il_template_entry : nullptr;
        entry_kind = iek_template;
        break;
    case sk_namespace:
        entity = v.namespace_info.ptr;
        entry_kind = iek_namespace;
        break;
    default:
        break;
    }
    // Keeps the two results in step: iek_none comes with a null pointer and only with one, even
    // for a symbol whose entity has not been made yet.
    if (entity == nullptr)
        entry_kind = iek_none;
    *kind = entry_kind;
    return entity;
}

// For callers that know the entity exists; assoc_il_entry_and_kind is the one to use when it may
// be null.
void* il_entry_for_symbol(a_symbol* symbol) {
    an_il_entry_kind kind;
    void* entity = assoc_il_entry_and_kind(symbol, &kind);
    if (entity == nullptr)
        assertion_failed(__FILE__, __LINE__, "il_entry_for_symbol:", "NULL assoc IL entry ptr");
    return entity;
}

// Returns null for a symbol without an entity, which callers have to test for. A projection is
// such a symbol even when the symbol behind it has an entity.
a_source_corresp* source_corresp_for_symbol(a_symbol* symbol) {
    an_il_entry_kind kind;
    void* entity = assoc_il_entry_and_kind(symbol, &kind);
    // Every entry kind a symbol can name starts with its source
    // correspondence.
    return entity != nullptr ? static_cast<a_source_corresp*>(entity) : nullptr;
}

void enter_symbol_scope_info_without_scope(a_source_corresp* entity, a_symbol* symbol) {
    int32_t number = symbol->scope_number;
    // The number is hidden during the call so that the entity is linked to a symbol that appears
    // to be in no scope, and it is put back afterwards.
    symbol->scope_number = -1;
    vyr_enter_symbol_scope_info(entity, symbol);
    symbol->scope_number = number;
}

// ---------------------------------------------------------------------------
// Namespace membership

void set_namespace_membership(a_symbol* symbol, a_type* type, a_namespace* ns) {
    if (ns == nullptr) {
        // At file scope, or when the innermost level is not a namespace, there is nothing to
        // record and the parents stay as they were.
        if (curr_scope_depth <= 0 || curr_scope_depth != namespace_scope_depth)
            return;
        a_scope* scope = scope_stack[curr_scope_depth].assoc_scope;
        if (scope == nullptr || scope->kind != sck_namespace)
            assertion_failed(__FILE__, __LINE__,
                             "set_namespace_membership:", "unexpected scope kind");
        ns = scope->assoc.namespace_entry;
    }
    // Membership is stored for the real namespace, so that members declared through an alias
    // compare equal to the others.
    ns = f_skip_namespace_aliases(ns);
    if (symbol != nullptr) {
        symbol->parent.namespace_entry = ns;
        // The parent field and this flag are read together, so a leftover class flag would make
        // the namespace be taken for a class.
        symbol->flags &= uint8_t(~sf_parent_is_class);
    }
    if (type != nullptr) {
        type->source_corresp.parent.namespace_entry = ns;
        type->source_corresp.flags2 &= uint8_t(~scf2_class_member);
    }
}

// Copies the parent and the matching flag, whichever of the two kinds it is, so that the type and
// its symbol agree on where they belong.
void copy_namespace_membership_to_type(a_type* type, a_symbol* symbol) {
    if (symbol->flags & sf_parent_is_class) {
        type->source_corresp.parent.class_type = symbol->parent.class_type;
        type->source_corresp.flags2 |= scf2_class_member;
    } else {
        type->source_corresp.parent.namespace_entry = symbol->parent.namespace_entry;
        type->source_corresp.flags2 &= uint8_t(~scf2_class_member);
    }
}

a_namespace* enclosing_namespace_of_symbol(a_symbol* symbol) {
    if (!(symbol->flags & sf_parent_is_class))
        return symbol->parent.namespace_entry;
    a_type* klass = symbol->parent.class_type;
    // Climbs from a nested class to the outermost one, whose parent is a namespace. For a member
    // of A::B inside N the walk goes from B to A and returns N.
    while (klass != nullptr && (klass->source_corresp.flags2 & scf2_class_member))
        klass = klass->source_corresp.parent.class_type;
    return klass != nullptr ? klass->source_corresp.parent.namespace_entry : nullptr;
}

a_pointers_block* namespace_pointers_block(a_symbol* symbol) {
    // Only a namespace symbol has this block; other symbols give null and are not an error.
    if (symbol->kind != sk_namespace || symbol->variant.namespace_info.extra_info == nullptr)
        return nullptr;
    return &symbol->variant.namespace_info.extra_info->pointers_block;
}

// ---------------------------------------------------------------------------
// Scope numbers

int32_t new_scope_number() {
    // Stops before the counter could overflow, since a negative number would be taken for no
    // scope.
    if (scope_number_counter == INT32_MAX)
        catastrophe(143);
    int32_t number = scope_number_counter++;
    if (number >= scope_number_table_size) {
        // The limit is tested by subtraction, because adding the step first could overflow. The
        // first call makes 16384 slots, and number 16384 raises that to 32768.
        int32_t size = scope_number_table_size > INT32_MAX - scope_number_table_step
                           ? INT32_MAX
                           : scope_number_table_size + scope_number_table_step;
        scope_number_table = static_cast<trans_unit_record**>(
            checked_realloc(scope_number_table, size_t(size) * sizeof(trans_unit_record*)));
        // The reallocated part has undefined contents, so the new slots are set to null.
        for (int32_t i = scope_number_table_size; i < size; ++i)
            scope_number_table[i] = nullptr;
        scope_number_table_size = size;
    }
    scope_number_table[number] = curr_trans_unit;
    return number;
}

trans_unit_record* trans_unit_for_scope_number(int32_t number) {
    // The counter is tested as well as the table size, because slots above it may still hold units
    // from before a reset.
    if (number < 0 || number >= scope_number_counter || number >= scope_number_table_size)
        return nullptr;
    return scope_number_table[number];
}

trans_unit_record* trans_unit_for_symbol(a_symbol* symbol) {
    if (symbol == nullptr)
        assertion_failed(__FILE__, __LINE__, "trans_unit_for_symbol:", "NULL symbol");
    // A symbol that has not been given a scope cannot be traced to a unit, so asking for one is an
    // internal error and not a null result.
    if (symbol->scope_number == -1)
        assertion_failed(__FILE__, __LINE__, "trans_unit_for_symbol:", "symbol has no scope");
    trans_unit_record* unit = trans_unit_for_scope_number(symbol->scope_number);
    if (unit == nullptr)
        assertion_failed(__FILE__, __LINE__,
                         "trans_unit_for_symbol:", "no translation unit for scope number");
    return unit;
}

a_boolean symbol_is_in_trans_unit(a_symbol* symbol, trans_unit_record* unit) {
    // Fails an assertion, and does not return FALSE, when the symbol has no scope.
    return trans_unit_for_symbol(symbol) == unit;
}

// ---------------------------------------------------------------------------
// Macros and labels

a_symbol* macro_symbol_of_name(symbol_header* header) {
    // The chain can hold other symbols of the same name, so the kind is tested on each one.
    for (a_symbol* symbol = file_scope_closed ? header->inactive : header->active;
         symbol != nullptr; symbol = symbol->next) {
        if (symbol->kind == sk_macro)
            return symbol;
    }
    return nullptr;
}

a_symbol* find_macro_symbol(const char* text, uint32_t length, identifier_locator* locator) {
    // The lookup enters the name in the table when it is new, so asking about an unknown macro
    // still creates a header.
    return macro_symbol_of_name(lookup_identifier_name_entry(text, length, locator));
}

a_symbol* find_label_symbol(symbol_header* header) {
    if (function_scope_depth == -1)
        assertion_failed(__FILE__, __LINE__, "find_label_symbol:", "not in a function");
    // A label belongs to a whole function, so its scope number is compared with the function's
    // level and not with the block that contains the goto. Labels of other functions are passed
    // over.
    int32_t function_number = scope_stack[function_scope_depth].number;
    a_boolean local_labels = gnu_c_mode || gnu_cplusplus_mode;
    for (a_symbol* symbol = header->active; symbol != nullptr; symbol = symbol->next) {
        if (symbol->kind != sk_label)
            continue;
        if (symbol->scope_number == function_number)
            return symbol;
        if (!local_labels)
            continue;
        // GNU local labels: a level between the declaration level and the
        // function level.
        for (int depth = decl_scope_depth; depth >= function_scope_depth;
             depth = scope_stack[depth].lookup_parent) {
            // Reached only in the GNU modes, where a label may belong to a block. The levels are
            // visited through lookup_parent, so only scopes visible from the current one can
            // match.
            if (scope_stack[depth].number == symbol->scope_number)
                return symbol;
            // The function level is the last one tested; following its parent would leave the
            // function.
            if (depth == function_scope_depth)
                break;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Nameless symbols

a_symbol* make_nameless_symbol(a_symbol_kind kind, a_source_position position) {
    // The shared header is what symbol_has_no_name looks for, so the symbol counts as nameless
    // although its text reads "<unnamed>".
    a_symbol* symbol = alloc_symbol(kind, shared_header(nameless_header, "<unnamed>"), position);
    symbol->scope_number = number_of_level(decl_scope_depth);
    return symbol;
}

a_symbol* unnamed_field_symbol() {
    // One symbol serves for each request, so anything stored in it is seen by all its users. It is
    // in no scope and its field pointer starts as null.
    if (shared_unnamed_field_symbol == nullptr)
        shared_unnamed_field_symbol = alloc_symbol(
            sk_field, shared_header(unnamed_field_header, "<unnamed>"), null_source_position);
    return shared_unnamed_field_symbol;
}

a_symbol* make_unnamed_namespace_symbol(a_source_position position) {
    a_symbol* symbol =
        alloc_symbol(sk_namespace, shared_header(unnamed_namespace_header, "<unnamed>"), position);
    // Uses the current level, while the other nameless symbols made here take the declaration
    // level or a number given by the caller.
    symbol->scope_number = number_of_level(curr_scope_depth);
    return symbol;
}

a_symbol* make_symbol_with_unnamed_name(a_symbol_kind kind, a_source_position position) {
    // A fresh header is made on each call, so two of these symbols do not share a name and
    // symbol_has_no_name is false for them. The 9 is the length of "<unnamed>".
    a_symbol* symbol = alloc_symbol(kind, alloc_header("<unnamed>", 9), position);
    symbol->scope_number = number_of_level(decl_scope_depth);
    return symbol;
}

a_symbol* make_unnamed_symbol(a_symbol_kind kind, a_source_position position,
                              int32_t scope_number) {
    a_symbol* symbol =
        alloc_symbol(kind, shared_header(unnamed_symbol_header, "<unnamed>"), position);
    // The caller gives the number because the symbol may belong to a scope other than the current
    // one.
    symbol->scope_number = scope_number;
    return symbol;
}

// ---------------------------------------------------------------------------
// Predeclared names

a_symbol* enter_symbol_for_name(const char* text, uint32_t length, a_symbol_kind kind, int depth) {
    identifier_locator locator = null_locator;
    lookup_identifier_name_entry(text, length, &locator);
    // The locator carries only the header; position and qualifier are those of the null locator,
    // as befits a name with no place in the source.
    return declare_symbol_from_locator(kind, &locator, depth, FALSE);
}

a_symbol* enter_keyword(uint32_t token_code, const char* text) {
    a_symbol* symbol = enter_symbol_for_name(text, uint32_t(std::strlen(text)), sk_keyword, -1);
    // Clears the lowest flag bit and leaves the others, then records the token that the name
    // stands for.
    symbol->variant.keyword.flags &= uint8_t(~0x01);
    symbol->variant.keyword.token_code = token_code;
    return symbol;
}

a_symbol* enter_predeclared_class_symbol(a_type* type, const char* text) {
    if (type->kind != tk_class && type->kind != tk_struct)
        assertion_failed(__FILE__, __LINE__, "enter_predeclared_class_symbol:", "not a class type");
    // A type may be given a symbol only once, since a second one would replace the link that
    // others already follow.
    if (type->source_corresp.symbol != nullptr)
        assertion_failed(__FILE__, __LINE__,
                         "enter_predeclared_class_symbol:", "class already has a symbol");
    identifier_locator locator = null_locator;
    symbol_header* header =
        lookup_identifier_name_entry(text, uint32_t(std::strlen(text)), &locator);
    a_symbol* symbol = alloc_symbol(sk_class_or_struct, header, null_source_position);
    // The links are set in both directions: the symbol points to the type here and the next call
    // works on the type's side. The symbol is not entered in a scope by this function.
    symbol->variant.class_struct_union.type = type;
    vyr_enter_symbol_scope_info(&type->source_corresp, symbol);
    return symbol;
}

// Creates the namespace ahead of any mention of it in the source. The symbol is kept in
// std_namespace_symbol and is not entered in the file scope here; enter_std_namespace_once does
// that.
void declare_std_namespace() {
    identifier_locator locator = null_locator;
    symbol_header* header = lookup_identifier_name_entry("std", 3, &locator);
    a_symbol* symbol = alloc_symbol(sk_namespace, header, null_source_position);
    symbol->scope_number = 0;
    a_namespace* ns = alloc_namespace(FALSE);
    symbol->variant.namespace_info.ptr = ns;
    vyr_enter_symbol_scope_info(&ns->source_corresp, symbol);
    // The scope number above is that of the outermost level, so the stack must be at file scope.
    if (curr_scope_depth != 0)
        assertion_failed(__FILE__, __LINE__, "declare_std_namespace:", "not at file scope");
    add_to_namespaces_list(ns);
    push_namespace_scope(ssk_namespace, ns);
    pop_namespace_scope();
    std_namespace_symbol = symbol;
}

a_symbol* enter_std_namespace_once(identifier_locator* locator) {
    a_symbol* symbol = std_namespace_symbol;
    if (symbol == nullptr)
        assertion_failed(__FILE__, __LINE__,
                         "enter_std_namespace_once:", "std namespace not declared");
    if (!std_namespace_entered) {
        // The symbol was made without a position, so a sequence other than 0 would mean that it
        // had been entered already.
        if (symbol->position.seq != 0)
            assertion_failed(__FILE__, __LINE__,
                             "enter_std_namespace_once:", "std symbol already has a position");
        // Set before the symbol is entered, so that it has a place in the source from the moment
        // it can be found.
        symbol->position = locator->position;
        a_boolean reported = FALSE;
        enter_symbol_in_scope(symbol, 0, &reported);
        // Later calls return the same symbol and keep the position of the first one.
        std_namespace_entered = TRUE;
    }
    return symbol;
}

a_symbol* error_class_template_symbol() {
    if (error_class_template == nullptr) {
        // The null header makes this carry the error name. It is built once per unit, with an
        // empty parameter record in place so that code can treat it as a class template.
        a_symbol* symbol = alloc_symbol(sk_class_template, nullptr, null_source_position);
        symbol->flags |= sf_not_entered | sf_template_parameter;
        template_symbol_supplement* info = symbol->variant.template_info;
        info->flags |= tssf_error_template;
        info->class_key = tk_class;
        info->cache_param_list = alloc_template_param_info();
        error_class_template = symbol;
    }
    return error_class_template;
}

// ---------------------------------------------------------------------------
// Small records

void* alloc_symbol_tbl_node(a_symbol_tbl_node_kind kind, size_t size) {
    // A recycled record is not checked against size, so each kind must be used with one size,
    // large enough for the link pointer in its first word.
    void* node = symbol_tbl_free_lists[kind];
    if (node != nullptr)
        symbol_tbl_free_lists[kind] = *static_cast<void**>(node);
    else
        node = alloc_in_region(0, size);
    // Clears the old free-list link together with the rest, so recycled and new records look
    // alike.
    std::memset(node, 0, size);
    return node;
}

// Releases a whole chain at once. The records must be linked through their first word and end in
// null, and must not be on the free list already, or the list would loop.
void free_symbol_tbl_node_chain(a_symbol_tbl_node_kind kind, void* first) {
    if (first == nullptr)
        return;
    void* last = first;
    // Finds the tail so that the old list can be hung behind it. Releasing C, D onto a list A, B
    // gives C, D, A, B; the tail has to be linked before the head is replaced, or A and B would be
    // lost.
    while (*static_cast<void**>(last) != nullptr)
        last = *static_cast<void**>(last);
    *static_cast<void**>(last) = symbol_tbl_free_lists[kind];
    symbol_tbl_free_lists[kind] = first;
}
