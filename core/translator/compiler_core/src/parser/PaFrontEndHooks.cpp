#include "parser/PaFrontEndHooks.h"

#include "console/MsConsole.h"
#include "parser/PaMisra.h"
#include "parser/PaSubSystem.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaTargetControl.h"
#include "parser/vyr_fp.h"

#include <cstring>
#include <map>
#include <string>

// The bridge's symbol objects do not exist yet, so a routine is kept only for
// the two reasons the front end records itself.
a_boolean vyr_keep_symbol(a_routine* routine) {
    if (routine->type != nullptr && routine->type->kind == tk_error)
        return TRUE;
    return (routine->flags2 & 0x80) != 0;
}

void vyr_check_variable_declaration(a_variable*, a_boolean) {
    // The target has no checks of its own for variables yet.
}

an_integer_kind vyr_size_int_kind_of(a_type*) {
    return ik_unsigned_int;
}

// The declaration position record and the mark of symbols declared in a local
// scope come with the bridge's symbol classes.
void vyr_enter_symbol_scope_info(a_source_corresp* entity, a_symbol* symbol) {
    entity->symbol = symbol;
    if (!symbol_has_no_name(symbol) && symbol->header != nullptr) {
        size_t n = size_t(symbol->header->length) + 1;
        auto* name = static_cast<char*>(alloc_il_entry_like(entity, n));
        std::memcpy(name, symbol->header->text, n);
        entity->name = name;
    }
    if (entity->position.seq == 0)
        entity->position = symbol->position;
    if (symbol->flags & sf_parent_is_class) {
        entity->parent.class_type = symbol->parent.class_type;
        entity->flags2 |= scf2_class_member;
    } else {
        entity->parent.namespace_entry = symbol->parent.namespace_entry;
        entity->flags2 &= uint8_t(~scf2_class_member);
    }
}

const char* target_memory_attribute_names[256] = {};
int target_default_pointer_memory_attribute = 0;

const char* vyr_memory_attribute_name(int attribute) {
    if (attribute < 0 || attribute > 255)
        return nullptr;
    return target_memory_attribute_names[attribute];
}

int vyr_default_pointer_memory_attribute() {
    return target_default_pointer_memory_attribute;
}

const char* vyr_extended_attribute_name(int) {
    return nullptr;
}

uint32_t float_value_hash(const an_internal_float_value* value) {
    return vyr_fp_hash(value);
}

a_boolean float_values_equal(a_float_kind, const an_internal_float_value* a,
                             const an_internal_float_value* b) {
    a_boolean unordered = FALSE;
    return vyr_fp_compare(a, b, &unordered) == 0 && !unordered;
}

void notify_opened_file(const char* full_name) {
    MsConsole::Instance().NoteDependency(full_name);
}

// Stand-in: the include aliases kept in two plain maps until the vendor
// pragma hooks of the bridge exist.
namespace {
std::map<std::string, std::string> include_aliases[2];
} // namespace

const char* lookup_include_alias(a_boolean angle, const char* name) {
    auto& aliases = include_aliases[angle ? 1 : 0];
    auto found = aliases.find(name);
    return found == aliases.end() ? name : found->second.c_str();
}

void register_include_alias(a_boolean angle, const char* name, const char* alias) {
    include_aliases[angle ? 1 : 0][name] = alias;
}

int next_memory_text_char() {
    return PaQor::NextPreIncludeChar();
}

void set_memory_text(const char* text) {
    if (!text) {
        PaQor::ClearPreInclude();
        return;
    }
    PaQor::InitPreIncludeFile(text);
    PaQor::RewindPreInclude();
}

// Memory attributes are not described to the front end yet: types carry no
// memory attribute of the target's making, every pointer may exist and every
// pair of memories is compatible. The largest object sizes follow the index
// types of the MAXQ memories (8 bits for __data8 and __data8_int, 16 bits
// otherwise), for types whose qualifiers name a memory.

a_type* vyr_pointer_type_processing(a_type* type, int) {
    return type;
}

a_type* vyr_qualified_type_processing(a_type* type, a_type_qualifier_set qualifiers) {
    return f_make_qualified_type(type, qualifiers);
}

uint64_t vyr_max_object_size(a_type* type) {
    if (is_error_type(type))
        return 0xFFFFFFFFu;
    a_type_qualifier_set qualifiers = accumulated_type_qualifiers(type, FALSE);
    unsigned memory = qualifiers_include_any(qualifiers, tq_memory_attribute)
                          ? memory_attribute_index(qualifiers)
                          : 11; // __data16, the default data memory
    unsigned index_bits = (memory == 9 || memory == 10) ? 8 : 16;
    return (uint64_t(1) << index_bits) - 1;
}

a_boolean vyr_pointed_to_memory_compatible(a_type*, a_type*) {
    return TRUE;
}

a_type* vyr_composite_pointer_type(a_type*, a_type* target, a_boolean, int*) {
    return target;
}

a_boolean vyr_pointer_cast_allowed(a_type*, a_type*, int*) {
    return TRUE;
}

a_type* vyr_default_promoted_pointer_type(a_type* pointer_type) {
    return pointer_type;
}

a_type* vyr_generic_object_pointer_type() {
    return make_pointer_type(get_void_type());
}

void set_plain_c_mode() {
    if (curr_scope_depth != 0)
        internal_error("It ain't only a file scope on the scope stack");
    if (scope_stack[0].kind != ssk_file)
        internal_error("Top scope ain't file scope");
    language_dialect = ld_c;
    only_c_mode = TRUE;
}

void pa_trans_unit_hook_primary() {
    PaInstallTargetDescription();
    // The primary source is a file the compilation reads, like the files it
    // includes: it opens the dependency list.
    if (primary_source_file_name && std::strcmp(primary_source_file_name, "-") != 0) {
        if (char* full = absolute_path_name(primary_source_file_name)) {
            MsConsole::Instance().NoteDependency(full);
            free_memory(full);
        }
    }
}

void pa_trans_unit_hook() {
    PaRunDeferredLanguageSetup();
}

// Stand-in: the memory tables of the memory-attribute processing come later;
// until then a memory is a top memory when its pointers convert to no other
// memory's pointers.
a_boolean vyr_is_top_memory(unsigned memory) {
    PaTypeToOther& mapper = PaTypeToOther::Instance();
    uint16_t parst = mapper.PointerParstOfMemory(uint16_t(memory));
    if (parst == 0)
        return FALSE;
    for (unsigned other = 0; other < 256; ++other) {
        uint16_t otherParst = mapper.PointerParstOfMemory(uint16_t(other));
        if (other == memory || otherParst == 0)
            continue;
        try {
            if (PaQor::TargetControl().PointerConverts(parst, otherParst))
                return FALSE;
        } catch (const PaTargetControl::Failure&) {
        }
    }
    return TRUE;
}

// Stand-in: the target's memory for temporaries is not consulted yet;
// temporaries live in the default memory.
a_type* vyr_temp_memory_pointer_type(a_type* type, a_routine*) {
    return make_pointer_type(type);
}

// Stand-in: the target description does not give the va_list type yet; any
// lvalue is taken as a va_list.
a_type* vyr_va_list_type() {
    return nullptr;
}

// Stand-in: "#pragma segment" comes with the vendor pragmas; until then no
// segment is declared.
a_type* vyr_segment_pointer_type(const char*) {
    error(1343 + 53);
    return make_pointer_type(get_void_type());
}

// Stand-in: sizes in every memory have the type of size_t until the target
// description gives the size type per memory.
a_type* vyr_size_type_of(a_type*) {
    return get_integer_type(an_integer_kind(targ_size_t_int_kind));
}

// Stand-in: the MISRA C rule 11 table comes with the bridge's MISRA code.
// Names shorter than 32 characters have nothing to compare.
void check_misra_identifier_significance(a_symbol* symbol) {
    if (misra_rule_enabled(11) && symbol->header != nullptr && symbol->header->length >= 32)
        internal_error("check_misra_identifier_significance: MISRA C rule 11 is not available "
                       "yet");
}

// Stand-in: the bridge's symbols decide with the keep pragmas; until then
// the routines with external linkage and those the target keeps stay.
a_boolean vyr_routine_may_be_dropped(a_routine* routine) {
    return routine->storage_kind != 0 && !vyr_keep_symbol(routine);
}

// Stand-in: the target description's scalar types do not reach the front end
// yet; integers and pointers take their front-end size and signedness.
void convert_constant_value_to_type(a_constant* constant, a_type* type) {
    if (constant->kind != ck_integer || type == nullptr || type_contains_error_type(type) ||
        (constant->type != nullptr && type_contains_error_type(constant->type)))
        return;
    a_type* target = f_skip_typerefs(type);
    uint64_t bits = 0;
    a_boolean is_signed = FALSE;
    if (target->kind == tk_integer) {
        uint64_t size = 0;
        uint8_t alignment = 0;
        get_integer_size_and_alignment(target->variant.integer.int_kind, &size, &alignment);
        bits = size * uint64_t(targ_char_bit);
        is_signed = int_kind_is_signed[target->variant.integer.int_kind] != 0;
    } else if (target->kind == tk_pointer) {
        bits = (target->size != 0 ? target->size : targ_sizeof_pointer) * uint64_t(targ_char_bit);
    } else {
        return;
    }
    uint64_t value = constant->variant.integer_value;
    if (bits > 0 && bits < 64) {
        value &= (uint64_t(1) << bits) - 1;
        if (is_signed && ((value >> (bits - 1)) & 1))
            value |= ~uint64_t(0) << bits;
    }
    constant->variant.integer_value = value;
}

// Stand-in: the target's string literal checks come with its literal rules;
// every literal is accepted.
a_boolean vyr_string_literal_accepted(a_constant*) {
    return TRUE;
}

// Stand-in: the target's initializer checks come with its literal rules.
void vyr_check_initializer_for_target(a_constant*, a_boolean) {}

// Stand-in: the target's type table does not reach the front end yet.
a_boolean vyr_names_target_type(a_type*) {
    return FALSE;
}

// Stand-in: the target's per-memory difference types do not reach the front
// end yet; every pointer difference has the front end's ptrdiff_t kind.
a_type* vyr_pointer_difference_type(a_type* left, a_type* right) {
    if (type_contains_error_type(left) || type_contains_error_type(right))
        return get_error_type();
    return get_integer_type(an_integer_kind(targ_ptrdiff_t_int_kind));
}

// Stand-in: the target control's call checks do not reach the front end yet;
// every call is allowed.
a_boolean vyr_routine_is_callable(a_routine*, a_type*, a_source_position*, a_routine*) {
    return TRUE;
}
