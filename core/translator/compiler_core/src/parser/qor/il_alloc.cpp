/*
 * Allocates and initializes the entries of the intermediate language. An alloc function picks a
 * memory region, gets zeroed storage behind a prefix that holds the entry's flags, then sets the
 * fields; kind-specific parts are set by set_..._kind functions, which can also be applied to an
 * existing entry. File-scope entries use a prefix whose size follows is_primary_translation_unit,
 * so that flag and il_entry_prefix_size must change together. Other regions use a fixed prefix.
 * The flags let a later allocation be placed beside an existing entry. Template arguments and
 * object lifetimes may be recycled from free lists, and numbered scopes are also recorded in
 * il_scope_table.
 */
#include "parser/qor/il_alloc.h"

#include "console/MsConsole.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/trans_unit.h"

#include <cstring>

// Size of the prefix put in front of file-scope entries. It starts with the layout of the primary
// unit and has to agree with is_primary_translation_unit; switch_il_header_layout brings the two
// back in step.
size_t il_entry_prefix_size = il_short_prefix_size;
// While this is set, new entries get ilf_lowered in their prefix flags.
a_boolean lowering_in_progress = FALSE;
// Template arguments given back by free_template_arg_list, linked through their next fields. The
// elements come from file-scope storage, so the list is registered as a per-unit variable below.
a_template_arg* template_arg_free_list = nullptr;
// Header image copied over the source_corresp of new entities. il_alloc_one_time_init fills it, so
// that has to run before the first entity is allocated.
a_source_corresp source_corresp_null_template;
// Scopes indexed by their number. Slots whose number has not been entered are null, so a reader
// must allow for gaps.
a_scope** il_scope_table = nullptr;
int32_t il_scope_table_size = 0;

// Entry sizes without the prefix, indexed by entry kind. The order has to match the entry kind
// enumeration: a kind inserted there without a row here shifts the sizes of the kinds after it.
// The text kinds have size 1 because their length is counted in characters, and several list kinds
// share the plain a_list_pair layout.
const size_t sizeof_il_entry[number_of_il_entry_kinds] = {
    0,                                        // iek_none
    sizeof(a_source_file_entry),              // iek_source_file
    sizeof(a_constant),                       // iek_constant
    sizeof(a_param_type),                     // iek_param_type
    sizeof(a_routine_type_supplement),        // iek_routine_type_supplement
    sizeof(a_derived_type_link),              // iek_derived_type_link
    sizeof(a_type),                           // iek_type
    sizeof(a_variable),                       // iek_variable
    sizeof(a_field),                          // iek_field
    sizeof(an_exception_specification),       // iek_exception_specification
    sizeof(an_exception_spec_type),           // iek_exception_spec_type
    sizeof(a_routine),                        // iek_routine
    sizeof(a_label),                          // iek_label
    sizeof(an_expr_node),                     // iek_expr_node
    sizeof(a_for_loop_supplement),            // iek_for_loop_supplement
    sizeof(a_switch_case),                    // iek_switch_case
    sizeof(a_handler),                        // iek_handler
    sizeof(a_try_supplement),                 // iek_try_supplement
    sizeof(a_block_supplement),               // iek_block
    sizeof(a_statement),                      // iek_statement
    sizeof(an_object_lifetime),               // iek_object_lifetime
    sizeof(a_scope),                          // iek_scope
    1,                                        // iek_name_text
    1,                                        // iek_string_literal_text
    1,                                        // iek_other_text
    sizeof(a_complex_value),                  // iek_complex_value
    sizeof(a_namespace),                      // iek_namespace
    sizeof(a_using_declaration),              // iek_using_declaration
    sizeof(a_dynamic_init),                   // iek_dynamic_init
    sizeof(a_local_static_init),              // iek_local_static_init
    sizeof(a_vla_dimension),                  // iek_vla_dimension
    sizeof(a_virtual_function_override),      // iek_virtual_function_override
    sizeof(a_list_pair),                      // iek_base_class_path_element
    sizeof(a_list_pair),                      // iek_base_class_path_list
    sizeof(a_base_class),                     // iek_base_class
    sizeof(a_list_pair),                      // iek_type_list
    sizeof(a_list_pair),                      // iek_routine_list
    sizeof(a_class_type_supplement),          // iek_class_type_supplement
    sizeof(a_template_param_type_supplement), // iek_template_param_type_supplement
    sizeof(a_ctor_init),                      // iek_ctor_init
    sizeof(an_asm_entry),                     // iek_asm_entry
    sizeof(an_asm_operand),                   // iek_asm_operand
    sizeof(an_asm_constraint_class),          // iek_asm_constraint_class
    sizeof(an_asm_clobber),                   // iek_asm_clobber
    sizeof(a_template_arg),                   // iek_template_arg
    sizeof(a_new_delete_supplement),          // iek_new_expr_supplement
    sizeof(a_throw_supplement),               // iek_throw_expr_supplement
    sizeof(a_condition_supplement),           // iek_condition_supplement
    sizeof(a_local_entity_list_entry),        // iek_local_entity_list
    sizeof(a_pragma),                         // iek_pragma
    sizeof(a_template),                       // iek_template
    sizeof(a_macro_entry),                    // iek_macro
    sizeof(a_decl_position_info),             // iek_decl_position
    sizeof(a_list_pair),                      // iek_constant_list
    sizeof(a_template_param_list),            // iek_template_param_list
    sizeof(a_template_param),                 // iek_template_param
    sizeof(a_line_range_entry),               // iek_seq_lookup_entry
};

// Builds the header template and registers the variables whose values belong to one translation
// unit. The scope table is not among them.
void il_alloc_one_time_init() {
    std::memset(&source_corresp_null_template, 0, sizeof source_corresp_null_template);
    source_corresp_null_template.position = null_source_position;
    source_corresp_null_template.flags1 = scf1_null_template;
    f_register_trans_unit_variable(&il_entry_prefix_size, sizeof il_entry_prefix_size, 0);
    f_register_trans_unit_variable(&template_arg_free_list, sizeof template_arg_free_list, 0);
    f_register_trans_unit_variable(&lowering_in_progress, sizeof lowering_in_progress, 0);
}

// Recomputes the prefix size from is_primary_translation_unit. Code that changes the flag has to
// call this before the next file-scope allocation; otherwise entries would get a prefix of the
// wrong length for the unit they are flagged with.
void switch_il_header_layout() {
    il_entry_prefix_size = is_primary_translation_unit ? il_short_prefix_size : il_full_prefix_size;
}

// ---------------------------------------------------------------------------
// Generic allocation

static uint8_t new_entry_flags(a_boolean in_file_scope) {
    uint8_t flags = in_file_scope ? ilf_file_scope : 0;
    if (!is_primary_translation_unit)
        flags |= ilf_secondary_unit;
    if (lowering_in_progress)
        flags |= ilf_lowered;
    return flags;
}

// Adds the prefix length without letting the sum wrap to a small number. With a prefix of 8, n =
// SIZE_MAX - 8 still yields SIZE_MAX, while n = SIZE_MAX - 7 throws BadAlloc.
static size_t with_prefix(size_t n, size_t prefix) {
    if (n > SIZE_MAX - prefix)
        throw MsConsole::BadAlloc();
    return n + prefix;
}

// n bytes in a file-scope region behind the prefix of the current layout.
static void* alloc_with_file_scope_prefix(a_memory_region region, size_t n) {
    // The size is read once, so the request, the clearing and the entry address all use the same
    // prefix.
    size_t prefix = il_entry_prefix_size;
    char* start = static_cast<char*>(alloc_in_region(region, with_prefix(n, prefix)));
    // Clears prefix and entry alike. Several alloc functions count on this: they clear single flag
    // bits with a mask or leave union members unset, which gives defined values because the
    // storage starts at zero.
    std::memset(start, 0, prefix + n);
    char* entry = start + prefix;
    // These flags are what alloc_il_entry_like later reads to decide where a related entry
    // belongs, so they must be set before the entry is handed out.
    il_entry_flags(entry) = new_entry_flags(TRUE);
    return entry;
}

// Returns n zeroed bytes in the file-scope region of the current unit. The result points past the
// prefix, so it is not the start of the underlying allocation.
void* alloc_il_entry(size_t n) {
    return alloc_with_file_scope_prefix(file_scope_region, n);
}

// Follows curr_il_region: file scope goes through alloc_il_entry with its unit-dependent prefix,
// while any other region gets the fixed il_region_prefix_size. The entry belongs to whatever
// region is current at the call, so callers that need a certain region switch to it first, as
// alloc_file_scope_constant does.
void* alloc_il_entry_in_current_region(size_t n) {
    if (curr_il_region == file_scope_region)
        return alloc_il_entry(n);
    char* start =
        static_cast<char*>(alloc_in_region(curr_il_region, with_prefix(n, il_region_prefix_size)));
    std::memset(start, 0, il_region_prefix_size + n);
    char* entry = start + il_region_prefix_size;
    // Leaving out ilf_file_scope marks the entry as region-local, which makes alloc_il_entry_like
    // use the current region for entries placed beside it.
    il_entry_flags(entry) = new_entry_flags(FALSE);
    return entry;
}

// Sets the primary-unit flag (and the prefix layout with it) for the lifetime
// of the object.
namespace {
// Both the prefix size and the ilf_secondary_unit bit are derived from the flag, so overriding it
// here changes the two consistently for one allocation. Because the destructor restores them, they
// are also put back when the allocation throws BadAlloc. Copying is disabled, since a second
// object would restore the flag a second time.
class primary_flag_override {
public:
    explicit primary_flag_override(a_boolean primary) : saved_(is_primary_translation_unit) {
        // When the flag already has the wanted value the layout is left as it stands, on the
        // assumption that the prefix size already matches.
        if (saved_ != primary) {
            is_primary_translation_unit = primary;
            switch_il_header_layout();
        }
    }
    ~primary_flag_override() {
        if (is_primary_translation_unit != saved_) {
            is_primary_translation_unit = saved_;
            switch_il_header_layout();
        }
    }
    primary_flag_override(const primary_flag_override&) = delete;
    primary_flag_override& operator=(const primary_flag_override&) = delete;

private:
    // Value of the flag on entry, put back by the destructor.
    a_boolean saved_;
};
} // namespace

// Allocates in region 1 with the primary-unit prefix and without ilf_secondary_unit, whichever
// unit is current. The name does not decide the lowered bit: ilf_lowered is set just when
// lowering_in_progress is on.
void* alloc_lowered_il_entry(size_t n) {
    primary_flag_override primary(TRUE);
    return alloc_with_file_scope_prefix(1, n);
}

// Takes the region from the primary unit's record, so primary_trans_unit must be non-null here.
// The override gives the entry the primary layout even while a secondary unit is being processed.
void* alloc_il_entry_in_primary_file_scope(size_t n) {
    primary_flag_override primary(TRUE);
    return alloc_with_file_scope_prefix(primary_trans_unit->file_scope_region, n);
}

// Allocates in the file-scope region of the given unit with the secondary layout and flag. The
// unit must be a secondary one, because the override marks the entry that way without looking at
// the unit.
void* alloc_il_entry_in_region_of(size_t n, trans_unit_record* unit) {
    primary_flag_override secondary(FALSE);
    return alloc_with_file_scope_prefix(unit->file_scope_region, n);
}

// Tells whether p points into storage already handed out from the region. The region number is
// checked against both limits before it indexes the block lists; a region that is out of range or
// has no blocks yields FALSE.
a_boolean region_contains(a_memory_region region, const void* p) {
    if (region < 0 || region > highest_region || region >= region_table_size)
        return FALSE;
    // The addresses are compared as integers because relational comparison of pointers into
    // unrelated blocks has no specified result.
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    for (a_memory_block* block = region_block_lists[region]; block; block = block->next) {
        // The range is half-open and stops at fill, so the unused tail of a block does not count.
        // For a block with start 1000 and fill 1040, address 1039 is inside and 1040 is not.
        if (at >= reinterpret_cast<uintptr_t>(block->start) &&
            at < reinterpret_cast<uintptr_t>(block->fill))
            return TRUE;
    }
    return FALSE;
}

// Allocates n bytes where a companion of the given entry belongs, judging by the flags in that
// entry's prefix. The entry must therefore have come from one of the prefixed allocators above;
// text from copy_il_string with no_region has no such prefix. A null entry means the current
// unit's file scope.
void* alloc_il_entry_like(const void* entry, size_t n) {
    if (entry == nullptr)
        return alloc_il_entry(n);
    uint8_t flags = il_entry_flags(entry);
    // A region-local entry does not record which region it is in, so the new one goes into the
    // current region. The caller must have that region selected if the two are to share a
    // lifetime.
    if (!(flags & ilf_file_scope))
        return alloc_il_entry_in_current_region(n);
    // Entries of the primary unit lie in region 1, and alloc_lowered_il_entry reaches it with the
    // right prefix even if a secondary unit is current now.
    if (!(flags & ilf_secondary_unit))
        return alloc_lowered_il_entry(n);
    // The entry lives in the file-scope region of a unit other than the first:
    // allocate in that unit's region.
    if (curr_trans_unit == nullptr || primary_trans_unit == nullptr)
        assertion_failed(__FILE__, __LINE__, "alloc_il_entry_like:", "front end not active");
    // The prefix says that the entry is from a secondary unit but not from which one, so the
    // owning unit has to be searched for by address.
    if (trans_unit_record* unit = secondary_unit_holding(entry))
        return alloc_il_entry_in_region_of(n, unit);
    assertion_failed(__FILE__, __LINE__,
                     "alloc_il_entry_like:", "entry not in a secondary translation unit");
}

// Copies the text with its terminating zero, so "ab" takes 3 bytes. For file_scope_region the copy
// has an entry prefix; for no_region it is plain storage from region 0 without one. Other region
// values are rejected by the assertion. The text must not be null, since its length is taken
// first.
char* copy_il_string(a_memory_region region, const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy;
    if (region == file_scope_region)
        copy = static_cast<char*>(alloc_il_entry(n));
    else if (region == no_region)
        copy = static_cast<char*>(alloc_in_region(0, n));
    else
        assertion_failed(__FILE__, __LINE__, "copy_il_string:", "bad region");
    std::memcpy(copy, text, n);
    return copy;
}

// Overwrites the whole header, so bits that differ from the template must be set after this call,
// as alloc_label does with scf1_local.
static void copy_null_template(a_source_corresp* header) {
    std::memcpy(header, &source_corresp_null_template, sizeof(a_source_corresp));
}

// Gives zeroed storage viewed as a T. No constructor runs, so T has to be a plain record, and its
// fields are set by the caller.
template <typename T> static T* new_file_scope_entry() {
    return static_cast<T*>(alloc_il_entry(sizeof(T)));
}

// The same for the current region; whether the entry outlives the function being processed depends
// on the region selected at the call.
template <typename T> static T* new_current_region_entry() {
    return static_cast<T*>(alloc_il_entry_in_current_region(sizeof(T)));
}

// ---------------------------------------------------------------------------
// Types

a_type* alloc_type(a_type_kind kind) {
    a_type* type = new_file_scope_entry<a_type>();
    init_type(type, kind);
    return type;
}

// Kinds whose size is not known from the kind alone. They start with tf_incomplete, and code that
// completes the type has to clear that flag.
static a_boolean kind_starts_incomplete(a_type_kind kind) {
    return kind == tk_void || kind == tk_array || kind == tk_class || kind == tk_struct ||
           kind == tk_union;
}

// Resets a type, new or reused, to an unlinked state with size 0 and alignment 1, then lets
// set_type_kind fill the variant. Size 0 is a starting value here for complete kinds too: an
// integer type is not flagged incomplete, yet its size is still to be filled in.
void init_type(a_type* type, a_type_kind kind) {
    copy_null_template(&type->source_corresp);
    type->next = nullptr;
    type->derived_types = nullptr;
    type->size = 0;
    type->alignment = 1;
    type->flags = kind_starts_incomplete(kind) ? tf_incomplete : 0;
    // Touches the lowest bit alone; the other bits of flags2 keep their value when an existing
    // type is initialized again.
    type->flags2 &= ~0x01;
    type->byte_1 = 0;
    type->assoc_variable = nullptr;
    type->aux_2 = nullptr;
    set_type_kind(type, kind);
}

static a_routine_type_supplement* new_routine_type_supplement() {
    auto* extra = new_file_scope_entry<a_routine_type_supplement>();
    extra->param_type_list = nullptr;
    extra->assoc_routine = nullptr;
    extra->byte_1 = 0;
    uint8_t linkage = language_dialect == ld_cplusplus ? nlk_cplusplus : nlk_c;
    // Replaces the low four bits and keeps the high four. The linkage sits from bit 1 upwards and
    // bit 0 ends up clear, so a linkage value of 1 is stored as 0x02.
    extra->linkage_flags = uint8_t((extra->linkage_flags & 0xF0) | (linkage << 1));
    extra->this_qualifiers = empty_type_qualifier_set;
    extra->flags3 &= ~0x03;
    extra->value_1 = -1;
    extra->byte_2 = 0;
    extra->word_1 = 0;
    extra->this_class = nullptr;
    extra->lowered_form = nullptr;
    extra->param_scope = nullptr;
    extra->exception_specification = nullptr;
    return extra;
}

// Resets all links and counters; value_1 is the one that starts at 1 rather than zero. Lists
// reached through the old pointers are dropped, not released, so a supplement in use should not be
// passed here.
void init_class_type_supplement(a_class_type_supplement* supplement) {
    supplement->base_classes = nullptr;
    supplement->base_class_2 = nullptr;
    supplement->word_2 = 0;
    supplement->value_1 = 1;
    supplement->value_2 = 0;
    std::memset(supplement->bytes_1, 0, sizeof supplement->bytes_1);
    supplement->pair_1[0] = 0;
    supplement->pair_1[1] = 0;
    supplement->flags &= ~0x01;
    supplement->byte_1 = 0;
    supplement->field_1 = nullptr;
    supplement->types_1 = nullptr;
    supplement->routines = nullptr;
    supplement->types_2 = nullptr;
    supplement->assoc_scope = nullptr;
    supplement->template_entry = nullptr;
    supplement->template_args_1 = nullptr;
    supplement->template_args_2 = nullptr;
    supplement->routine_1 = nullptr;
    supplement->word_3 = 0;
    supplement->routine_2 = nullptr;
    for (uintptr_t& word : supplement->words_4)
        word = 0;
}

// Sets the kind and gives the matching variant members their starting values. The common fields
// stay as they are, apart from the typeref case. Routine, class and template parameter kinds get a
// new file-scope supplement on each call, so repeating the call for such a type detaches the
// earlier supplement and what hangs from it. An unknown kind is an internal error.
void set_type_kind(a_type* type, a_type_kind kind) {
    type->kind = kind;
    switch (kind) {
    case tk_error:
    case tk_void:
    case tk_unknown:
        break;
    case tk_integer:
        type->variant.integer.int_kind = ik_int;
        // Keeps the top two bits and clears the six flags below them.
        type->variant.integer.int_flags &= 0xC0;
        type->variant.integer.base_type = nullptr;
        break;
    case tk_float:
    case tk_imaginary:
    case tk_complex:
        type->variant.floating.float_kind = fk_float;
        break;
    case tk_pointer:
        type->variant.pointer.type = nullptr;
        type->variant.pointer.is_reference = 0;
        break;
    case tk_routine:
        type->variant.routine.return_type = nullptr;
        type->variant.routine.extra_info = new_routine_type_supplement();
        break;
    case tk_array:
        type->variant.array.element_type = nullptr;
        type->variant.array.qualifiers = empty_type_qualifier_set;
        type->variant.array.array_flags &= 0x40;
        type->variant.array.number_of_elements = 0;
        break;
    case tk_class:
    case tk_struct:
    case tk_union: {
        auto& info = type->variant.class_struct_union;
        info.field_list = nullptr;
        info.extra_info = nullptr;
        // In C a class type has a supplement just when class_supplements_in_c is set. Otherwise
        // extra_info stays null, and code that reads it must check first.
        if (language_dialect == ld_cplusplus || class_supplements_in_c) {
            info.extra_info = new_file_scope_entry<a_class_type_supplement>();
            init_class_type_supplement(info.extra_info);
        }
        info.class_flags1 = 0;
        info.class_flags2 = 0;
        info.class_flags3 = 0;
        info.class_flags4 = 0;
        break;
    }
    case tk_typeref:
        type->variant.typeref.type = nullptr;
        type->variant.typeref.second_type = nullptr;
        type->variant.typeref.qualifiers = empty_type_qualifier_set;
        type->variant.typeref.typeref_flags = 0;
        type->variant.typeref.typeref_flags2 &= ~trf2_typeof;
        // Repeated from init_type because a type can also be turned into a typeref later, when it
        // may already carry the size and alignment of its former kind.
        type->size = 0;
        type->alignment = 1;
        break;
    case tk_ptr_to_member:
        type->variant.ptr_to_member.class_type = nullptr;
        type->variant.ptr_to_member.type = nullptr;
        break;
    case tk_template_param: {
        type->variant.template_param.kind = 0;
        auto* extra = new_file_scope_entry<a_template_param_type_supplement>();
        extra->type = nullptr;
        extra->word_1 = 0;
        extra->word_2 = 0;
        extra->expr = nullptr;
        type->variant.template_param.extra_info = extra;
        break;
    }
    default:
        internal_error("set_type_kind: bad type kind");
    }
}

// Places the link beside base_type, so that it lives in the same unit even if another unit is
// current. The link is not attached to base_type here, and derived_type is left for the caller to
// fill in.
a_derived_type_link* alloc_derived_type_link(uint8_t derivation_kind, a_type* base_type) {
    auto* link = static_cast<a_derived_type_link*>(
        alloc_il_entry_like(base_type, sizeof(a_derived_type_link)));
    link->next = nullptr;
    link->derived_type = nullptr;
    link->derivation_kind = derivation_kind;
    link->flags = 0;
    return link;
}

an_exception_specification* alloc_position_list_head() {
    auto* head = new_file_scope_entry<an_exception_specification>();
    head->first = nullptr;
    head->range = null_source_range;
    return head;
}

an_exception_spec_type* alloc_positioned_entry() {
    auto* entry = new_file_scope_entry<an_exception_spec_type>();
    entry->next = nullptr;
    entry->type = nullptr;
    entry->flags = 0;
    entry->position = null_source_position;
    return entry;
}

// ---------------------------------------------------------------------------
// Constants

void clear_constant(a_constant* constant, a_constant_kind kind) {
    copy_null_template(&constant->source_corresp);
    constant->next = nullptr;
    constant->type = nullptr;
    constant->flags = 0;
    constant->flags2 &= 0xF0;
    constant->forward_link = nullptr;
    constant->word_3 = 0;
    set_constant_kind(constant, kind);
}

// Takes the region that is current, so a constant made while a function is processed is local to
// that function's region unless alloc_file_scope_constant is used.
a_constant* alloc_constant(a_constant_kind kind) {
    a_constant* constant = new_current_region_entry<a_constant>();
    clear_constant(constant, kind);
    return constant;
}

a_constant* alloc_file_scope_constant(a_constant_kind kind) {
    a_memory_region saved;
    // alloc_constant has no region argument, so file scope is made current around the call and the
    // saved region is restored afterwards. Without the second switch later entries of a function
    // would land in file scope.
    switch_to_file_scope_region(&saved);
    a_constant* constant = alloc_constant(kind);
    switch_back_to_region(saved);
    return constant;
}

// Gives the constant a zero or null value of the new kind and leaves type, flags and links alone.
// The kind must be stored before the switch, because the template parameter case calls a function
// that asserts it.
void set_constant_kind(a_constant* constant, a_constant_kind kind) {
    constant->kind = kind;
    constant->word_1 = 0;
    auto& value = constant->variant;
    switch (kind) {
    case ck_error:
        break;
    case ck_integer:
        value.integer_value = 0;
        break;
    case ck_string:
        value.string.length = 0;
        value.string.value = nullptr;
        break;
    case ck_float:
    case ck_imaginary:
        std::memset(&value.float_value, 0, sizeof value.float_value);
        break;
    case ck_complex:
        // The value block always lives in the file scope; alloc_il_entry
        // hands it out cleared.
        value.complex_value = new_file_scope_entry<a_complex_value>();
        break;
    case ck_address:
        value.address.kind = abk_variable;
        value.address.variable = nullptr;
        value.address.offset = 0;
        break;
    case ck_ptr_to_member:
        value.ptr_to_member.base_class_path = nullptr;
        value.ptr_to_member.member_flags &= ~0x03;
        value.ptr_to_member.routine = nullptr;
        break;
    case ck_dynamic_init:
        value.dynamic_init = nullptr;
        break;
    case ck_aggregate:
        value.aggregate.first = nullptr;
        value.aggregate.last = nullptr;
        break;
    case ck_init_repeat:
        value.init_repeat.constant = nullptr;
        value.init_repeat.count = 0;
        break;
    case ck_template_param:
        // Sub-kind 0 clears both operands, so the constant has no leftovers from a previous kind.
        set_template_param_constant_kind(constant, 0);
        break;
    case ck_designator:
        value.designator.field = nullptr;
        value.designator.index = 0;
        break;
    default:
        internal_error("set_constant_kind: bad kind");
    }
}

// Selects what a template-dependent constant holds and clears the operands used by that sub-kind:
// none for 2, the first for 1, 4 and 5, both for the rest. Sub-kind 3 also resets byte_2. Operands
// outside that set are not touched and must not be relied on after a change of sub-kind.
void set_template_param_constant_kind(a_constant* constant, uint8_t sub_kind) {
    if (constant->kind != ck_template_param)
        assertion_failed(__FILE__, __LINE__,
                         "set_template_param_constant_kind:", "not ck_template_param");
    auto& param = constant->variant.template_param;
    param.kind = sub_kind;
    param.byte_1 = 0;
    switch (sub_kind) {
    case 2:
        break;
    case 1:
    case 4:
    case 5:
        param.operand_1.expr = nullptr;
        break;
    case 3:
        param.operand_1.expr = nullptr;
        param.operand_2.expr = nullptr;
        param.byte_2 = 0;
        break;
    default:
        // The named cases are handled above, so just the upper limit needs testing here; sub_kind
        // is unsigned and cannot be negative.
        if (sub_kind > last_template_param_constant_kind)
            assertion_failed(__FILE__, __LINE__, "set_template_param_constant_kind:", "bad kind");
        // 0, 6 to 12 and 13.
        param.operand_1.expr = nullptr;
        param.operand_2.expr = nullptr;
        break;
    }
}

// ---------------------------------------------------------------------------
// Expressions

an_expr_node* alloc_expr_node(an_expr_node_kind kind) {
    an_expr_node* node = new_current_region_entry<an_expr_node>();
    init_expr_node(node, kind);
    return node;
}

// Can be applied to an existing node as well. It cuts the node out of its list by clearing next,
// so a caller that reinitializes a linked node has to save that link first.
void init_expr_node(an_expr_node* node, an_expr_node_kind kind) {
    node->type = nullptr;
    node->next = nullptr;
    // Clears the six low flags and keeps the two high ones: 0xFF becomes 0xC0. On a freshly
    // allocated node the result is 0.
    node->flags &= 0xC0;
    node->range = null_source_range;
    node->position = null_source_position;
    set_expr_node_kind(node, kind);
}

// Changes the operand part of a node without altering its type, links or positions. The
// new/delete, throw and condition kinds get a supplement from the current region, so when the kind
// of an older node is changed, the current region should be the node's own or one that lasts as
// long.
void set_expr_node_kind(an_expr_node* node, an_expr_node_kind kind) {
    node->kind = kind;
    auto& operand = node->variant;
    switch (kind) {
    case enk_error:
    case enk_address_of_ellipsis:
    case enk_lowered_value:
        break;
    case enk_operation:
        // A placeholder; the caller has to store the real operator and its operands before the
        // node is used.
        operand.operation.op = eok_none_yet;
        operand.operation.byte_1 = 0;
        operand.operation.operation_flags &= ~0x03;
        operand.operation.operands = nullptr;
        operand.operation.word_1 = 0;
        break;
    case enk_constant:
    case enk_variable:
    case enk_variable_address:
    case enk_field:
    case enk_statement_expr:
    case enk_routine_address:
        // These kinds share one operand slot, cleared as a word so that whichever pointer it
        // stands for starts out null.
        operand.words.operand_1 = 0;
        break;
    case enk_dynamic_init:
        operand.dynamic_init.flags &= ~0x03;
        break;
    case enk_new_delete: {
        auto* extra = new_current_region_entry<a_new_delete_supplement>();
        extra->flags = 1;
        extra->bytes_1[0] = extra->bytes_1[1] = extra->bytes_1[2] = 0;
        extra->type = nullptr;
        extra->routine = nullptr;
        extra->args = nullptr;
        extra->dynamic_init = nullptr;
        extra->dynamic_init_2 = nullptr;
        operand.new_delete = extra;
        break;
    }
    case enk_throw: {
        auto* extra = new_current_region_entry<a_throw_supplement>();
        extra->type = nullptr;
        extra->dynamic_init = nullptr;
        extra->routine = nullptr;
        operand.throw_expr = extra;
        break;
    }
    case enk_condition: {
        auto* extra = new_current_region_entry<a_condition_supplement>();
        extra->scope = nullptr;
        extra->dynamic_init = nullptr;
        extra->expr = nullptr;
        operand.condition = extra;
        break;
    }
    case enk_object_lifetime:
    case enk_typeid:
        operand.words.operand_1 = 0;
        operand.words.operand_2 = 0;
        break;
    case enk_sizeof:
        operand.sizeof_expr.is_type = 1;
        operand.sizeof_expr.byte_1 = 0;
        break;
    default:
        assertion_failed(__FILE__, __LINE__, "set_expr_node_kind:", "bad kind");
    }
}

// ---------------------------------------------------------------------------
// Statements

a_statement* alloc_statement(a_statement_kind kind) {
    a_statement* statement = new_current_region_entry<a_statement>();
    statement->position = null_source_position;
    statement->end_position = null_source_position;
    statement->header_end_position = null_source_position;
    statement->next = nullptr;
    // Clears the five low flag bits. The position fields are set explicitly because a null
    // position is defined by null_source_position, not by the zeroed storage.
    statement->flags &= ~0x1F;
    set_statement_kind(statement, kind);
    return statement;
}

// Drops expr for every kind, then prepares the parts the kind uses. Nested statements are not
// copied over, so a caller that converts a statement must save what it still needs. Block, for and
// try statements get a supplement from the current region, which ties their lifetime to it.
void set_statement_kind(a_statement* statement, a_statement_kind kind) {
    statement->kind = kind;
    statement->expr = nullptr;
    auto& parts = statement->variant.parts;
    switch (kind) {
    // The expression is all these kinds need, and it has been cleared above.
    case stmk_expression:
    case stmk_computed_goto:
        break;
    case stmk_if:
        parts.part_1 = 0;
        parts.part_2 = 0;
        parts.words[0] = 0;
        parts.words[1] = 0;
        break;
    case stmk_goto:
    case stmk_label:
    case stmk_switch:
        parts.part_1 = 0;
        parts.part_2 = 0;
        break;
    case stmk_while:
    case stmk_return:
    case stmk_do_while:
    case stmk_init:
    case stmk_asm:
    case stmk_vla_decl:
    case stmk_variable_end:
        parts.part_1 = 0;
        break;
    case stmk_block: {
        auto* extra = new_current_region_entry<a_block_supplement>();
        extra->end_position = null_source_position;
        extra->assoc_scope = nullptr;
        extra->lifetime = nullptr;
        // A new block is taken to have a reachable end until control flow proves otherwise, and it
        // is not a statement expression until marked as one. Other flag bits keep their value.
        extra->flags = uint8_t((extra->flags | bsf_end_reachable) & ~bsf_statement_expr);
        statement->variant.block.statements = nullptr;
        statement->variant.block.extra_info = extra;
        break;
    }
    case stmk_for: {
        auto* extra = new_current_region_entry<a_for_loop_supplement>();
        extra->init_statement = nullptr;
        extra->increment = nullptr;
        extra->assoc_scope = nullptr;
        statement->variant.for_loop.body = nullptr;
        statement->variant.for_loop.extra_info = extra;
        break;
    }
    case stmk_try: {
        auto* extra = new_current_region_entry<a_try_supplement>();
        extra->is_function_try_block = FALSE;
        extra->statement = nullptr;
        extra->handlers = nullptr;
        extra->lifetime = nullptr;
        statement->variant.try_block = extra;
        break;
    }
    case stmk_decl:
        statement->variant.decl.is_type = 0;
        statement->variant.decl.variable = nullptr;
        break;
    default:
        internal_error("set_statement_kind: bad kind");
    }
}

a_handler* alloc_handler() {
    a_handler* handler = new_current_region_entry<a_handler>();
    handler->next = nullptr;
    handler->word_1 = 0;
    handler->value_1 = 0;
    handler->parameter = nullptr;
    handler->statement = nullptr;
    handler->dynamic_init = nullptr;
    return handler;
}

a_switch_case* alloc_switch_case() {
    a_switch_case* entry = new_current_region_entry<a_switch_case>();
    entry->next = nullptr;
    entry->case_value = nullptr;
    entry->more_values = nullptr;
    entry->assoc_statement = nullptr;
    entry->flags = 0;
    entry->position = null_source_position;
    entry->words_1[0] = 0;
    entry->words_1[1] = 0;
    entry->pointer_1 = nullptr;
    entry->value_1 = 0;
    return entry;
}

a_vla_dimension* alloc_vla_dimension() {
    a_vla_dimension* entry = new_current_region_entry<a_vla_dimension>();
    entry->next = nullptr;
    entry->array_type = nullptr;
    entry->size_expr = nullptr;
    entry->flags = 0;
    entry->position = null_source_position;
    return entry;
}

a_local_static_init* alloc_local_static_init() {
    a_local_static_init* entry = new_current_region_entry<a_local_static_init>();
    entry->next = nullptr;
    entry->variable = nullptr;
    entry->kind = 0;
    entry->constant = nullptr;
    entry->lifetime = nullptr;
    return entry;
}

// ---------------------------------------------------------------------------
// Dynamic initializations and object lifetimes

a_dynamic_init* alloc_dynamic_init(a_dynamic_init_kind kind) {
    a_dynamic_init* init = new_current_region_entry<a_dynamic_init>();
    clear_dynamic_init(init, kind);
    return init;
}

// Resets an initialization for reuse or first use. The caller must already have taken it off any
// list, because both next and next_destruction are cleared without unlinking.
void clear_dynamic_init(a_dynamic_init* init, a_dynamic_init_kind kind) {
    init->next = nullptr;
    init->variable = nullptr;
    init->destructor = nullptr;
    init->lifetime = nullptr;
    init->next_destruction = nullptr;
    init->init_expr_lifetime = nullptr;
    init->flags = 0;
    // Clears the low four bits of flags2 and keeps the high four, so 0xA7 would become 0xA0.
    init->flags2 &= ~0x0F;
    set_dynamic_init_kind(init, kind);
    init->destructible_entity = nullptr;
    init->marker_lifetime = nullptr;
}

// Resets the operand that belongs to the kind. For dik_none and dik_zero there is no operand, and
// the old contents of the union stay in place, so the kind must be checked before an operand is
// read.
void set_dynamic_init_kind(a_dynamic_init* init, a_dynamic_init_kind kind) {
    init->kind = kind;
    switch (kind) {
    case dik_none:
    case dik_zero:
        break;
    case dik_bitwise_copy:
    case dik_constant:
    case dik_expression:
    case dik_call_returning_class:
    case dik_nonconstant_constant:
        // The kinds listed above share one pointer-sized union slot; clearing it through constant
        // clears it for each of them.
        init->operand.constant = nullptr;
        break;
    case dik_constructor:
        init->operand.routine = nullptr;
        init->operand_2.args = nullptr;
        init->flags3 &= ~0x07;
        break;
    default:
        internal_error("set_dynamic_init_kind: bad kind");
    }
}

// Reuses a discarded lifetime when the owning scope level has one, and otherwise allocates from
// the current region. The result is not yet linked into the lifetime tree.
an_object_lifetime* alloc_object_lifetime(an_object_lifetime_kind kind) {
    // Discarded lifetimes wait on a free list of the scope level that owns
    // their region: level 0 for the file scope, the innermost function level
    // for function regions.
    a_scope_stack_entry* level = nullptr;
    if (curr_il_region == file_scope_region) {
        // At file scope the stack may still be empty, with a negative depth; then level stays null
        // and a fresh entry is allocated.
        if (curr_scope_depth >= 0)
            level = &scope_stack[0];
    } else if (function_scope_depth >= 0) {
        level = &scope_stack[function_scope_depth];
    }
    an_object_lifetime* lifetime;
    if (level != nullptr && level->free_object_lifetimes != nullptr) {
        lifetime = level->free_object_lifetimes;
        // While an entry is free, next_sibling serves as the link of the free list. It is read
        // here before the resets below clear it.
        level->free_object_lifetimes = lifetime->next_sibling;
    } else {
        lifetime = new_current_region_entry<an_object_lifetime>();
    }
    lifetime->kind = kind;
    // A recycled lifetime still holds its old contents, unlike fresh storage, so the fields are
    // reset on both paths.
    lifetime->flags &= ~0x03;
    lifetime->assoc_entry_kind = iek_none;
    lifetime->assoc_entry = nullptr;
    lifetime->destructions = nullptr;
    lifetime->parent_lifetime = nullptr;
    lifetime->parent_position = nullptr;
    lifetime->first_child = nullptr;
    lifetime->next_sibling = nullptr;
    return lifetime;
}

// ---------------------------------------------------------------------------
// Entities

a_routine* alloc_routine() {
    a_routine* routine = new_file_scope_entry<a_routine>();
    copy_null_template(&routine->source_corresp);
    routine->next = nullptr;
    routine->type = nullptr;
    routine->memory_region = 0;
    routine->storage_kind = 3;
    routine->special_kind = sfk_none;
    routine->special_kind_data = 0;
    routine->flags1 = 0;
    routine->flags2 = 0;
    routine->flags3 = 0;
    routine->flags4 = 0;
    routine->flags6 &= 0x80;
    routine->flags7 &= ~0x07;
    std::memset(routine->bytes_1, 0, sizeof routine->bytes_1);
    routine->symbol_refs = nullptr;
    routine->types = nullptr;
    routine->template_args = nullptr;
    routine->template_entry = nullptr;
    routine->other_text_1 = nullptr;
    routine->routine_1 = nullptr;
    routine->other_text_2 = nullptr;
    routine->related_routine = nullptr;
    routine->routine_2 = nullptr;
    routine->vendor_flags_f = 0;
    routine->vendor_flags_s = 0;
    routine->vendor_flags_t = 0;
    routine->has_absolute_address = 0;
    routine->absolute_address = 0;
    routine->segment_name = nullptr;
    routine->vectors = nullptr;
    routine->link_word = 0;
    std::memset(routine->function_attributes, 0, sizeof routine->function_attributes);
    routine->required = nullptr;
    return routine;
}

// Stores the kind after a range check. For sfk_none and sfk_operator the accompanying data is
// cleared; for the other kinds it is kept, so it has to be set by the caller if the old value does
// not fit.
void set_routine_special_kind(a_routine* routine, a_special_function_kind kind) {
    if (kind > sfk_operator)
        assertion_failed(__FILE__, __LINE__, "set_routine_special_kind:", "bad kind");
    routine->special_kind = kind;
    if (kind == sfk_none || kind == sfk_operator)
        routine->special_kind_data = 0;
}

a_variable* alloc_variable(uint8_t storage_kind) {
    // Variables with storage kinds 0, 1 and 3 go to file scope because they outlast the function
    // that declares them. Others, such as kind 2, are placed in the current region and disappear
    // with it.
    a_boolean static_duration = storage_kind == 0 || storage_kind == 1 || storage_kind == 3;
    a_variable* variable = static_duration ? new_file_scope_entry<a_variable>()
                                           : new_current_region_entry<a_variable>();
    copy_null_template(&variable->source_corresp);
    variable->next = nullptr;
    variable->type = nullptr;
    variable->param_type = nullptr;
    variable->storage_kind = storage_kind;
    variable->byte_1 = 3;
    variable->value_1 = 0;
    std::memset(variable->bytes_1, 0, sizeof variable->bytes_1);
    variable->symbol_refs = nullptr;
    variable->other_text_1 = nullptr;
    variable->flags = vf_other_text;
    variable->flags2 = 0;
    variable->flags3 = 0;
    variable->init_kind = 0;
    variable->initializer.constant = nullptr;
    variable->init_range = null_source_range;
    variable->template_entry = nullptr;
    variable->other_text_2 = nullptr;
    variable->related_variable = nullptr;
    variable->vendor_flags_a = 0;
    variable->vendor_flags_b = 0;
    variable->vendor_flags_c = 0;
    variable->has_absolute_address = 0;
    variable->absolute_address = 0;
    variable->segment_name = nullptr;
    variable->explicit_alignment = 0;
    variable->required = nullptr;
    variable->segment = nullptr;
    return variable;
}

a_field* alloc_field() {
    a_field* field = new_file_scope_entry<a_field>();
    copy_null_template(&field->source_corresp);
    field->next = nullptr;
    field->type = nullptr;
    field->value_1 = 0;
    field->value_2 = 0;
    field->bytes_1[0] = field->bytes_1[1] = field->bytes_1[2] = 0;
    field->flags = 0;
    field->word_4 = 0;
    return field;
}

a_label* alloc_label() {
    a_label* label = new_current_region_entry<a_label>();
    copy_null_template(&label->source_corresp);
    // Has to follow the header copy, which would overwrite the bit.
    label->source_corresp.flags1 |= scf1_local;
    label->next = nullptr;
    // Sets bit 0, keeps bit 7 and clears those between; a fresh label therefore has flags equal to
    // 0x01.
    label->flags = uint8_t((label->flags & 0x80) | 0x01);
    label->statement = nullptr;
    return label;
}

a_namespace* alloc_namespace(a_boolean is_alias) {
    a_namespace* entry = new_current_region_entry<a_namespace>();
    copy_null_template(&entry->source_corresp);
    entry->next = nullptr;
    // Reduces any true value to 1, so that the stored bit does not depend on how the caller
    // expressed it.
    entry->is_alias = is_alias ? 1 : 0;
    entry->variant.scope = nullptr;
    return entry;
}

// The given type is stored as it is and may be null; the parameter is returned unlinked, for the
// caller to append to a parameter list.
a_param_type* alloc_param_type(a_type* type) {
    a_param_type* param = new_file_scope_entry<a_param_type>();
    param->next = nullptr;
    param->type = type;
    param->decl_type = nullptr;
    param->name = nullptr;
    param->flags &= 0x80;
    param->qualifiers = empty_type_qualifier_set;
    param->flags2 &= ~0x01;
    param->default_arg = nullptr;
    param->byte_1 = 10;
    param->decl_position = nullptr;
    return param;
}

// Takes an argument from the free list if there is one, otherwise from file scope. The value
// pointer is null on return and must be set according to kind.
a_template_arg* alloc_template_arg(a_template_arg_kind kind) {
    if (kind > tak_template)
        assertion_failed(__FILE__, __LINE__, "alloc_template_arg:", "bad kind");
    a_template_arg* arg;
    if (template_arg_free_list != nullptr) {
        arg = template_arg_free_list;
        // The next field is still the free list link at this point, so the head has to move on
        // before the field is cleared below.
        template_arg_free_list = arg->next;
    } else {
        arg = new_file_scope_entry<a_template_arg>();
    }
    arg->next = nullptr;
    arg->kind = kind;
    arg->flags &= ~0x07;
    arg->variant.type = nullptr;
    if (kind != tak_type)
        arg->word_1 = 0;
    arg->word_2 = 0;
    return arg;
}

// Returns a whole list to the free list, following next; null is an empty list and does nothing.
// For A, B, C on an empty free list the result is C, B, A. The arguments must no longer be
// referenced, since alloc_template_arg overwrites them.
void free_template_arg_list(a_template_arg* first) {
    // Each element goes on the front, so the last one is handed out first.
    while (first != nullptr) {
        // Saved first, because the same field is about to become the free list link.
        a_template_arg* next = first->next;
        first->next = template_arg_free_list;
        template_arg_free_list = first;
        first = next;
    }
}

a_base_class* alloc_base_class() {
    a_base_class* base = new_file_scope_entry<a_base_class>();
    base->next = nullptr;
    base->derived_class = nullptr;
    base->type = nullptr;
    base->word_1 = 0;
    base->position = null_source_position;
    base->range = null_source_range;
    base->flags &= 0xC0;
    base->value_1 = 0;
    base->related_base_class = nullptr;
    base->paths = nullptr;
    base->overrides = nullptr;
    for (uintptr_t& word : base->words_1)
        word = 0;
    return base;
}

a_virtual_function_override* alloc_virtual_function_override() {
    a_virtual_function_override* entry = new_file_scope_entry<a_virtual_function_override>();
    std::memset(entry, 0, sizeof *entry);
    return entry;
}

// The kind is checked before allocating. The union is cleared through its field member; the caller
// then stores the member or base that matches kind.
a_ctor_init* alloc_ctor_init(a_ctor_init_kind kind) {
    if (kind > cik_member)
        internal_error("alloc_ctor_init: bad kind");
    a_ctor_init* init = new_current_region_entry<a_ctor_init>();
    init->next = nullptr;
    init->kind = kind;
    init->byte_1 = 0;
    init->variant.field = nullptr;
    init->dynamic_init = nullptr;
    init->range = null_source_range;
    return init;
}

a_template* alloc_template() {
    a_template* templ = new_file_scope_entry<a_template>();
    copy_null_template(&templ->source_corresp);
    templ->next = nullptr;
    templ->kind = 0;
    templ->byte_1 = 0;
    templ->position = null_source_position;
    templ->range = null_source_range;
    templ->params = nullptr;
    // The entity is a union, and clearing one pointer member leaves the slot null whichever kind
    // of template is stored later.
    templ->entity.type = nullptr;
    templ->prototype_entry = nullptr;
    templ->definition_entry = nullptr;
    templ->copied_from_entry = nullptr;
    for (uintptr_t& word : templ->words_1)
        word = 0;
    return templ;
}

a_template_param* alloc_template_param() {
    a_template_param* param = new_file_scope_entry<a_template_param>();
    copy_null_template(&param->source_corresp);
    param->next = nullptr;
    param->kind = tpk_none;
    param->param.type = nullptr;
    param->default_arg.type = nullptr;
    return param;
}

a_template_param_list* alloc_template_param_list() {
    a_template_param_list* list = new_file_scope_entry<a_template_param_list>();
    list->enclosing_list = nullptr;
    list->first = nullptr;
    list->position = null_source_position;
    return list;
}

// Accepts 0, 9, 14 and 15 to 64. With this limit the kind fits the uint8_t it is stored in.
static a_boolean pragma_kind_allowed(int kind) {
    return kind == 0 || kind == 9 || kind == 14 || (kind >= 15 && kind <= 64);
}

a_pragma* alloc_pragma(int kind, const void* entry) {
    if (!pragma_kind_allowed(kind))
        internal_error("alloc_pragma: bad pragma kind");
    auto* pragma = static_cast<a_pragma*>(entry != nullptr
                                              ? alloc_il_entry_like(entry, sizeof(a_pragma))
                                              : alloc_il_entry_in_current_region(sizeof(a_pragma)));
    pragma->next = nullptr;
    pragma->kind = uint8_t(kind);
    pragma->byte_1 = 0;
    pragma->entity_kind = iek_none;
    pragma->entity = nullptr;
    pragma->position = null_source_position;
    pragma->text = nullptr;
    // Kind 14 carries a byte and kinds 55 to 64 carry a constant. For the rest, such as 15, the
    // variant has no member set here and stays zero from the allocation.
    if (kind == 14)
        pragma->variant.stdc_byte = 0;
    else if (kind >= 55 && kind <= 64)
        pragma->variant.constant = nullptr;
    return pragma;
}

an_asm_entry* alloc_asm_entry() {
    an_asm_entry* entry = new_current_region_entry<an_asm_entry>();
    copy_null_template(&entry->source_corresp);
    entry->next = nullptr;
    entry->text = nullptr;
    entry->flags &= ~0x01;
    entry->operands = nullptr;
    entry->clobbers = nullptr;
    return entry;
}

an_asm_operand* alloc_asm_operand() {
    an_asm_operand* operand = new_current_region_entry<an_asm_operand>();
    operand->next = nullptr;
    operand->classes = nullptr;
    operand->flags = 0;
    operand->position = null_source_position;
    operand->expr = nullptr;
    return operand;
}

// Returns one unlinked element carrying the given code; the caller chains it through next into an
// operand's list of classes.
an_asm_constraint_class* alloc_word_pair(uint8_t code) {
    an_asm_constraint_class* entry = new_current_region_entry<an_asm_constraint_class>();
    entry->code = code;
    entry->next = nullptr;
    return entry;
}

an_asm_clobber* alloc_empty_pair() {
    an_asm_clobber* entry = new_current_region_entry<an_asm_clobber>();
    entry->next = nullptr;
    entry->register_code = 0;
    return entry;
}

a_using_declaration* alloc_using_declaration() {
    a_using_declaration* entry = new_current_region_entry<a_using_declaration>();
    entry->next = nullptr;
    entry->position = null_source_position;
    entry->entity_kind = iek_none;
    entry->entity = nullptr;
    entry->flags &= ~0x1F;
    entry->byte_1 = 0;
    entry->scope_entity.class_type = nullptr;
    entry->word_1 = 0;
    return entry;
}

a_macro_entry* alloc_macro_entry() {
    a_macro_entry* entry = new_file_scope_entry<a_macro_entry>();
    copy_null_template(&entry->source_corresp);
    entry->next = nullptr;
    entry->flags1 = 0;
    entry->flags2 = 0;
    entry->flags3 = 0;
    entry->text = nullptr;
    return entry;
}

// Ties the entities of one local scope to the routine by scope number instead of by pointer. It is
// kept in file scope, so it can outlast the region holding the scope itself.
a_local_entity_list_entry* alloc_local_entity_list_entry(a_routine* routine, int32_t scope_number) {
    a_local_entity_list_entry* entry = new_file_scope_entry<a_local_entity_list_entry>();
    entry->next = nullptr;
    entry->routine = routine;
    entry->scope_number = scope_number;
    entry->types = nullptr;
    entry->variables = nullptr;
    return entry;
}

// Sets the null range in all three places, so that parts absent from a declaration can be
// recognized; callers may also use it to reset an existing record.
void init_decl_position_info(a_decl_position_info* info) {
    info->identifier_range = null_source_range;
    info->specifiers_range = null_source_range;
    info->declarator_range = null_source_range;
}

// The caller states where the declaration lives, since the position record should last as long as
// the entity that refers to it.
a_decl_position_info* alloc_decl_position_info(a_boolean in_file_scope) {
    a_decl_position_info* info = in_file_scope ? new_file_scope_entry<a_decl_position_info>()
                                               : new_current_region_entry<a_decl_position_info>();
    init_decl_position_info(info);
    return info;
}

// ---------------------------------------------------------------------------
// Scopes

static void enter_in_scope_table(a_scope* scope) {
    int32_t number = scope->number;
    if (number < 0)
        return;
    if (number >= il_scope_table_size) {
        // Doubles the number rather than the old size, so one step is enough for any gap. Number 5
        // gives 10 slots. Number 0 doubles to 0, which would not hold it, and the next test raises
        // the size to 1.
        int32_t new_size = number <= INT32_MAX / 2 ? number * 2 : INT32_MAX;
        if (new_size <= number)
            new_size = number + 1;
        il_scope_table = static_cast<a_scope**>(
            checked_realloc(il_scope_table, size_t(new_size) * sizeof(a_scope*)));
        // Reallocation leaves the added slots undefined, so they are set to null to mark their
        // numbers as unused.
        for (int32_t i = il_scope_table_size; i < new_size; ++i)
            il_scope_table[i] = nullptr;
        il_scope_table_size = new_size;
    }
    il_scope_table[number] = scope;
}

// Creates a scope in the current region with empty entity lists. The routine may be non-null for a
// function scope and must be null for the other kinds. A table entry for a scope in a function
// region stays valid no longer than that region.
a_scope* alloc_scope(a_scope_kind kind, int32_t number, a_routine* routine) {
    a_scope* scope = new_current_region_entry<a_scope>();
    scope->next = nullptr;
    scope->flags = 0;
    scope->flags2 = 0;
    scope->number = number;
    set_scope_kind(scope, kind, routine);
    scope->assoc_statement = nullptr;
    scope->lifetime = nullptr;
    scope->constants = nullptr;
    scope->types = nullptr;
    scope->variables = nullptr;
    scope->block_variables = nullptr;
    scope->labels = nullptr;
    scope->routines = nullptr;
    scope->asm_entries = nullptr;
    scope->nested_scopes = nullptr;
    scope->namespaces = nullptr;
    scope->using_declarations = nullptr;
    scope->dynamic_inits = nullptr;
    scope->local_static_inits = nullptr;
    scope->vla_dimensions = nullptr;
    scope->extern_variables = nullptr;
    scope->extern_routines = nullptr;
    scope->pragmas = nullptr;
    // Marks a scope that is not on the scope stack; 0 would not do, because it is a valid stack
    // index.
    scope->scope_stack_depth = -1;
    scope->templates = nullptr;
    // Must come after number is stored, since the table slot is taken from the scope itself.
    enter_in_scope_table(scope);
    return scope;
}

// Initializes the part that depends on the kind. For a function scope this resets the whole
// function block, including parameters and constructor initializers, so it is meant for a scope
// that has not been filled yet.
void set_scope_kind(a_scope* scope, a_scope_kind kind, a_routine* routine) {
    scope->kind = kind;
    switch (kind) {
    case sck_function:
        scope->assoc.assoc_routine = routine;
        scope->function.parameters = nullptr;
        scope->function.ctor_inits = nullptr;
        scope->function.lifetime = nullptr;
        scope->function.variable_1 = nullptr;
        scope->function.variable_2 = nullptr;
        scope->function.words_1[0] = 0;
        scope->function.words_1[1] = 0;
        scope->function.named_return_value = nullptr;
        scope->function.named_return_value_refused = FALSE;
        break;
    case sck_file:
    case sck_func_prototype:
    case sck_block:
    case sck_namespace:
    case sck_class:
    case sck_condition:
        if (routine != nullptr)
            assertion_failed(__FILE__, __LINE__, "set_scope_kind:", "assoc_routine is non-NULL");
        // A file scope has no associated routine, and its assoc union is left as the allocator
        // cleared it.
        if (kind != sck_file)
            scope->assoc.assoc_routine = nullptr;
        break;
    default:
        internal_error("set_scope_kind: bad scope kind");
    }
}

// ---------------------------------------------------------------------------
// Source files and line ranges

a_source_file_entry* alloc_source_file_entry() {
    return static_cast<a_source_file_entry*>(alloc_lowered_il_entry(sizeof(a_source_file_entry)));
}

// Placed like the source file entries, in region 1, so the lookup data does not depend on which
// unit is current. It too comes back zeroed.
a_line_range_entry* alloc_seq_lookup_entry() {
    return static_cast<a_line_range_entry*>(alloc_lowered_il_entry(sizeof(a_line_range_entry)));
}

// ---------------------------------------------------------------------------
// Small list elements

a_small_list_entry* alloc_small_list_entry() {
    a_small_list_entry* entry = new_file_scope_entry<a_small_list_entry>();
    entry->next = nullptr;
    entry->entry = nullptr;
    entry->flags1 = 0;
    entry->flags2 = 0;
    return entry;
}

// The generic list cell of the current unit's file scope. Use alloc_pair_like when the list
// belongs to an entry that may be in another unit.
a_list_pair* alloc_list_pair() {
    a_list_pair* pair = new_file_scope_entry<a_list_pair>();
    pair->next = nullptr;
    pair->entry = nullptr;
    return pair;
}

// The argument is used for placement alone; the pair's own entry field is null and has to be set
// by the caller.
a_list_pair* alloc_pair_like(const void* entry) {
    auto* pair = static_cast<a_list_pair*>(alloc_il_entry_like(entry, sizeof(a_list_pair)));
    pair->next = nullptr;
    pair->entry = nullptr;
    return pair;
}

// The element lives in the current region. It holds a pointer to text that the caller supplies,
// and that text must last at least as long as the list.
a_string_list_entry* alloc_string_list_entry() {
    a_string_list_entry* entry = new_current_region_entry<a_string_list_entry>();
    entry->next = nullptr;
    entry->text = nullptr;
    entry->value = 0;
    return entry;
}
