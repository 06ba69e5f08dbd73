// C++ name mangling. A name is built in one buffer: counted components
// (length and text), letter codes for types, the parameter list after a
// function's name. A qualified name reserves placeholder bytes for the
// length of a component whose text is not known yet; they are filled in
// when the component ends and the unused ones are removed at the end of the
// name. Long names are shortened by back-references to earlier components.

#include "parser/qor/lower_name.h"

#include "parser/PaTargetHooks.h"
#include "parser/qor/error.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lower_il_ptrmem.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Placeholder byte of a counted section's length.
constexpr char placeholder = 8;
// Seven bytes hold the largest length that end_section accepts, 9999999. The two numbers have to
// change together.
constexpr int section_width = 7;

// The buffer that all the add_ functions write to. module_id_in_spare_buffer and encoded_text swap
// in another one for a while, so that a name can be built while a second one is still unfinished;
// both put the old one back before they return.
a_text_buffer* mangling_buffer = nullptr;
a_text_buffer* spare_mangling_buffer = nullptr;

// Numbers given to unnamed classes, enumerations and variables of the unit.
unsigned long unnamed_class_number = 0;
// These counters are incremented before use, so the first number given is 1.
// lower_name_one_time_init registers all three as variables of the translation unit.
unsigned long unnamed_enum_number = 0;
unsigned long unnamed_variable_number = 0;

// The two sizes must always add up to the length of mangling_buffer, which check_invariant tests
// after each change. A context therefore belongs to the buffer that was current when it was
// started.
struct a_mangling_context {
    size_t emitted = 0;     // characters written, placeholders excluded
    size_t outstanding = 0; // placeholder bytes in the buffer
    // While this is set, a qualifying class is written with its own arguments instead of the
    // "__ps__" form, and encode_named_type does not reuse a stored name.
    a_boolean in_template_args = FALSE;
    // While a partial specialization's pattern is written: its parameters,
    // by which a value parameter is written in its Z form.
    template_param_list* pattern_params = nullptr;
};

// The start is kept as an offset, not a pointer, because the buffer's storage may move as it
// grows. emitted_at is the character count at that moment, from which end_section gets the length.
struct a_counted_section {
    size_t position;
    size_t emitted_at;
};

[[noreturn]] void mangling_error(const char* text) {
    internal_error(text);
}

void check_invariant(const a_mangling_context& ctx) {
    if (ctx.emitted + ctx.outstanding != mangling_buffer->length)
        mangling_error("add_to_mangled_name: length out of step");
}

void add_text(a_mangling_context& ctx, const char* text, size_t n) {
    buffer_append(mangling_buffer, text, uint32_t(n));
    ctx.emitted += n;
    check_invariant(ctx);
}

void add_text(a_mangling_context& ctx, const char* text) {
    add_text(ctx, text, std::strlen(text));
}

void add_char(a_mangling_context& ctx, char c) {
    add_text(ctx, &c, 1);
}

void add_unsigned(a_mangling_context& ctx, unsigned long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu", value);
    add_text(ctx, text);
}

// A name as its length and its text.
void add_counted_name(a_mangling_context& ctx, const char* name) {
    add_unsigned(ctx, std::strlen(name));
    add_text(ctx, name);
}

// Reserves the length bytes in front of text that is yet to be written. Each call must be matched
// by end_section on the same buffer; sections may nest.
a_counted_section start_section(a_mangling_context& ctx) {
    a_counted_section section{mangling_buffer->length, ctx.emitted};
    char bytes[section_width];
    std::memset(bytes, placeholder, sizeof bytes);
    buffer_append(mangling_buffer, bytes, section_width);
    ctx.outstanding += section_width;
    return section;
}

// The length counts real characters only, with the digits of nested sections but not their unused
// placeholders. Around the text Foo, the inner section writes 3 over its first placeholder and
// leaves six. An outer section holding just that counts 4 characters, for 3Foo.
void end_section(a_mangling_context& ctx, const a_counted_section& section) {
    size_t count = ctx.emitted - section.emitted_at;
    if (count > 9999999)
        catastrophe(1151);
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%zu", count);
    std::memcpy(mangling_buffer->data + section.position, digits, size_t(n));
    ctx.emitted += size_t(n);
    ctx.outstanding -= size_t(n);
    check_invariant(ctx);
}

// The buffer and the context are reset together, since their lengths have to agree. This discards
// whatever the current buffer held, so code in the middle of a name must use encoded_text instead.
void start_mangling(a_mangling_context& ctx) {
    buffer_clear(mangling_buffer);
    ctx = a_mangling_context{};
}

// Removes the unused placeholders; the name is the buffer's text.
std::string finish_mangling(a_mangling_context& ctx) {
    // Dropping the placeholder bytes closes the gaps left by short lengths: a 3 followed by six
    // placeholders and Foo becomes 3Foo. Every placeholder must be accounted for at the end, and
    // the length must match the count of emitted characters.
    std::string name;
    name.reserve(mangling_buffer->length);
    for (uint32_t i = 0; i < mangling_buffer->length; ++i) {
        char c = mangling_buffer->data[i];
        if (c == placeholder)
            --ctx.outstanding;
        else
            name += c;
    }
    if (ctx.outstanding != 0 || name.size() != ctx.emitted)
        mangling_error("end_mangling: wrong nunber of leftover spaces");
    return name;
}

char* copy_name(const std::string& name) {
    char* copy = static_cast<char*>(alloc_lowered_il_entry(name.size() + 1));
    std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

// Stores a mangled name in the entity; the source name is kept aside.
void store_name(a_source_corresp* entity, const std::string& name, a_boolean final) {
    // The source name is set aside only the first time. On a later call name already holds a
    // mangled name, and copying that over alternate_name would lose the source name.
    if (!(entity->flags4 & scf4_mangled)) {
        entity->alternate_name = entity->name;
        entity->flags2 |= scf2_use_alternate_name;
    }
    // A name that is not final is stored in full, because other names may still be built from its
    // text. finalize_name compresses it later.
    std::string stored = final ? compressed_mangled_name(name) : name;
    if (final && stored != name)
        entity->flags4 |= scf4_compressed;
    entity->name = copy_name(stored);
    entity->flags4 |= scf4_mangled;
    if (final)
        entity->flags4 &= uint8_t(~scf4_mangled_not_final);
    else
        entity->flags4 |= scf4_mangled_not_final;
}

// The source name of an entity (its name before mangling).
const char* source_name(const a_source_corresp* entity) {
    // Once an entity is mangled, or uses its alternate name, the source name is in alternate_name.
    // The result can be null for an unnamed entity, which callers have to test for.
    if ((entity->flags4 & scf4_mangled) || (entity->flags2 & scf2_use_alternate_name))
        return entity->alternate_name;
    return entity->name;
}

// The unit's module identifier, built in the spare buffer: building it may
// mangle the name of a routine.
a_boolean computing_module_id = FALSE;

// The caller may be halfway through a name in mangling_buffer, and building the identifier can
// start another. The swap keeps the unfinished text intact. The flag stops name_unnamed_namespace
// from asking for the identifier again while it is being built.
const char* module_id_in_spare_buffer() {
    if (spare_mangling_buffer == nullptr)
        spare_mangling_buffer = buffer_create(2048);
    std::swap(mangling_buffer, spare_mangling_buffer);
    computing_module_id = TRUE;
    const char* id = unique_module_id();
    computing_module_id = FALSE;
    std::swap(mangling_buffer, spare_mangling_buffer);
    return id;
}

// An unnamed namespace is named "__N" and the unit's module identifier.
// While the identifier is being built (from the name of an entity that may
// be a member of the namespace) the namespace is plain "__N".
void name_unnamed_namespace(a_namespace* ns) {
    // An already generated name is kept, so the identifier is built once for each namespace. The
    // return during computing_module_id leaves the namespace unnamed for now; a later call gives
    // it its full name.
    if (ns->source_corresp.flags4 & scf4_generated_name)
        return;
    if (computing_module_id)
        return;
    std::string name = std::string("__N") + module_id_in_spare_buffer();
    ns->source_corresp.alternate_name = ns->source_corresp.name;
    ns->source_corresp.name = copy_name(name);
    ns->source_corresp.flags4 |= scf4_generated_name | scf4_mangled;
}

a_boolean is_unnamed_namespace(a_namespace* ns) {
    // The flag is tested as well because name_unnamed_namespace fills in the name, after which a
    // null test alone would no longer recognize the namespace.
    a_symbol* symbol = ns->source_corresp.symbol;
    return ns->source_corresp.name == nullptr ||
           (ns->source_corresp.flags4 & scf4_generated_name) != 0 ||
           (symbol != nullptr && symbol_is_unnamed_namespace(symbol));
}

// The class or namespace an entity is a member of, as one step of its
// qualification.
struct a_qualifier_step {
    // After a successful parent_step exactly one of the two is set, and the code that writes the
    // step chooses by class_type.
    a_type* class_type;
    a_namespace* namespace_entry;
};

// The parent is one field read as a class or as a namespace, and the member flag says which. FALSE
// means that the entity has no parent, which ends the walk in encode_qualification.
a_boolean parent_step(const a_source_corresp* entity, a_qualifier_step* step) {
    step->class_type = nullptr;
    step->namespace_entry = nullptr;
    if (entity->flags2 & scf2_class_member)
        step->class_type = entity->parent.class_type;
    else
        step->namespace_entry = entity->parent.namespace_entry;
    return step->class_type != nullptr || step->namespace_entry != nullptr;
}

a_boolean has_qualification(const a_source_corresp* entity) {
    a_qualifier_step step;
    return parent_step(entity, &step);
}

a_boolean is_class_member(const a_source_corresp* entity) {
    return (entity->flags2 & scf2_class_member) && entity->parent.class_type != nullptr;
}

void encode_type(a_mangling_context& ctx, a_type* type);
void encode_constant_literal(a_mangling_context& ctx, a_constant* constant);
void encode_full_class_name(a_mangling_context& ctx, a_type* class_type);
void encode_qualifier_class_name(a_mangling_context& ctx, a_type* class_type);
void encode_template_args(a_mangling_context& ctx, a_template_arg* args);

// The qualification of an entity: "Q", the level and '_' when there is more
// than one component, then the components from the outermost inward.
void encode_qualification(a_mangling_context& ctx, const a_source_corresp* entity, int level) {
    std::vector<a_qualifier_step> steps;
    a_qualifier_step step;
    const a_source_corresp* at = entity;
    // The walk collects parents from the inside out, and the loop below writes them in reverse.
    while (parent_step(at, &step)) {
        steps.push_back(step);
        at = step.class_type != nullptr ? &step.class_type->source_corresp
                                        : &step.namespace_entry->source_corresp;
    }
    if (steps.empty())
        return;
    // The level says whether the entity's own name counts as a component: 2 for a type, whose name
    // follows directly, 1 for a routine or variable, whose name came earlier. Class C in namespace
    // N gives 2 + 1 - 1 = 2, so "Q2_1N" and then "1C". A routine of N::C has two parents and also
    // gives 2, so "Q2_1N1C". A routine directly in N gives 1 and is just "1N".
    int total = level + int(steps.size()) - 1;
    if (total > 1) {
        add_char(ctx, 'Q');
        add_unsigned(ctx, unsigned(total));
        add_char(ctx, '_');
    }
    for (size_t i = steps.size(); i-- > 0;) {
        if (steps[i].class_type != nullptr) {
            a_counted_section section = start_section(ctx);
            encode_qualifier_class_name(ctx, steps[i].class_type);
            end_section(ctx, section);
        } else {
            a_namespace* ns = steps[i].namespace_entry;
            if (is_unnamed_namespace(ns))
                name_unnamed_namespace(ns);
            add_counted_name(ctx, (ns->source_corresp.flags4 & scf4_generated_name)
                                      ? ns->source_corresp.name
                                  : is_unnamed_namespace(ns) ? "__N"
                                                             : ns->source_corresp.name);
        }
    }
}

// The fields of a class before the first one of the type whose types are
// unnamed classes or enumerations, plus one.
unsigned long unnamed_member_number(a_type* owner, a_type* type) {
    // In a class with the fields int a, an unnamed struct b and an unnamed struct c, the type of c
    // gets 2, as b is counted and a is not. Types that already have a generated name still count,
    // so the numbers do not shift as types are named. The result is 0 when no field has the type.
    unsigned long count = 0;
    for (a_field* f = owner->variant.class_struct_union.field_list; f != nullptr; f = f->next) {
        a_type* ft = skip_typerefs(f->type);
        if (ft == type)
            return count + 1;
        if ((is_class_kind_type(ft) || (ft->kind == tk_integer && is_enum_type(ft))) &&
            (source_name(&ft->source_corresp) == nullptr ||
             (ft->source_corresp.flags4 & scf4_generated_name)))
            ++count;
    }
    return 0;
}

// An unnamed class or enumeration gets a generated name.
void name_unnamed_type(a_type* type, const char* prefix) {
    unsigned long number = 0;
    a_boolean numbered = FALSE;
    if (is_class_member(&type->source_corresp))
        number = unnamed_member_number(type->source_corresp.parent.class_type, type);
    // Without a field to number it by, the type takes the next number of the unit. Such a type is
    // also marked as mangled, so mangle_type leaves its name as it is. A type numbered by its
    // field is not marked and still gets its class's qualification there.
    if (number == 0) {
        number = is_class_kind_type(type) ? ++unnamed_class_number : ++unnamed_enum_number;
        numbered = TRUE;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%s%lu", prefix, number);
    type->source_corresp.name = copy_name(text);
    type->source_corresp.flags4 |= scf4_generated_name;
    if (numbered)
        type->source_corresp.flags4 |= scf4_mangled;
}

const char* type_source_name(a_type* type) {
    const char* name = source_name(&type->source_corresp);
    // A type numbered by the unit is marked as mangled without an alternate name, so source_name
    // gives null for it. The generated name in name is then the one to use; without this test the
    // type would be numbered again.
    if (name == nullptr && (type->source_corresp.flags4 & scf4_generated_name))
        return type->source_corresp.name;
    if (name == nullptr) {
        name_unnamed_type(type, is_class_kind_type(type) ? "__C" : "__E");
        return type->source_corresp.name;
    }
    return name;
}

// "__S" marks an entity the unit specialized explicitly (and did not also
// name as never to be instantiated).
a_boolean explicitly_specialized_class(a_type* class_type) {
    a_symbol* symbol = class_type->source_corresp.symbol;
    if (symbol == nullptr || !(symbol->kind == sk_class_or_struct || symbol->kind == sk_union))
        return FALSE;
    const a_class_symbol_supplement* supplement = symbol->variant.class_struct_union.extra_info;
    return supplement != nullptr && supplement->explicitly_specialized &&
           supplement->explicit_instantiation_kind != 7;
}

a_boolean explicitly_specialized_instance(a_symbol* symbol) {
    const template_instance_info* info = template_instance_info_of_symbol(symbol);
    return info != nullptr && (info->flags & tiif_explicit_spec) &&
           !(info->flags & tiif_do_not_instantiate);
}

void encode_full_class_name(a_mangling_context& ctx, a_type* class_type) {
    add_text(ctx, type_source_name(class_type));
    // An instance is named by its own arguments; as a qualifier, one made
    // from a partial specialization is named differently (below).
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    // A class with template arguments gets them after its name. Vec with the argument int becomes
    // "Vec__tm__2_i", where 2 is the length of "_i". A class without arguments is just its name.
    if (a_template_arg* args = extra != nullptr ? extra->template_args_1 : nullptr) {
        add_text(ctx, "__tm__");
        encode_template_args(ctx, args);
        if (explicitly_specialized_class(class_type))
            add_text(ctx, "__S");
    }
}

// A class that qualifies a member's name. An instance of a partial
// specialization shows the specialization's pattern ("__ps__") and then the
// arguments deduced for its parameters in place of its own.
void encode_qualifier_class_name(a_mangling_context& ctx, a_type* class_type) {
    a_symbol* symbol = class_type->source_corresp.symbol;
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    a_symbol* templ =
        symbol != nullptr && (symbol->kind == sk_class_or_struct || symbol->kind == sk_union)
            ? symbol->variant.class_struct_union.extra_info->class_template
            : nullptr;
    template_symbol_supplement* info = templ != nullptr && templ->kind == sk_class_template
                                           ? templ->variant.template_info
                                           : nullptr;
    // The pattern form needs a template made from a primary template, a prototype class and the
    // deduced arguments. If one of these is missing, or the class is written inside template
    // arguments, the class is named by its own arguments.
    if (ctx.in_template_args || info == nullptr || info->primary_template == nullptr ||
        info->prototype_class == nullptr || extra == nullptr || extra->template_args_2 == nullptr) {
        encode_full_class_name(ctx, class_type);
        return;
    }
    a_type* pattern = info->prototype_class->variant.class_struct_union.type;
    // For a specialization on T*, with T at position 1 and int deduced for it, a class P reads
    // "P__ps__5_PZ1Z__tm__2_i": first the pattern's arguments, then the deduced ones.
    add_text(ctx, type_source_name(class_type));
    add_text(ctx, "__ps__");
    // The pattern's parameters are in force only while its arguments are written. The old value is
    // put back because this can happen inside another template's encoding.
    template_param_list* saved = ctx.pattern_params;
    ctx.pattern_params = info->param_list;
    encode_template_args(ctx, pattern->variant.class_struct_union.extra_info->template_args_1);
    ctx.pattern_params = saved;
    add_text(ctx, "__tm__");
    encode_template_args(ctx, extra->template_args_2);
}

// A class, enumeration or other named type: its qualification, then the
// class in a counted section or the name with its length.
// A template template parameter: 'Z', its position, the level when it is
// not 1, then (for a class it stands for) the class's arguments, and 'Z'.
void encode_template_param_form(a_mangling_context& ctx, const a_template* entry,
                                a_template_arg* args) {
    // Position 2 at level 1 is "Z2Z", and position 2 at level 3 is "Z2_3Z". The closing letter
    // keeps the number apart from digits that may follow.
    add_char(ctx, 'Z');
    add_unsigned(ctx, (unsigned long)entry->param_position);
    if (entry->param_level != 1) {
        add_char(ctx, '_');
        add_unsigned(ctx, (unsigned long)entry->param_level);
    }
    if (args != nullptr) {
        add_text(ctx, "__tm__");
        encode_template_args(ctx, args);
    }
    add_char(ctx, 'Z');
}

void encode_named_type(a_mangling_context& ctx, a_type* type) {
    if (is_class_kind_type(type)) {
        a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
        if (extra != nullptr && extra->template_entry != nullptr &&
            extra->template_entry->kind == 6) {
            encode_template_param_form(ctx, extra->template_entry, extra->template_args_1);
            return;
        }
    }
    a_source_corresp* corresp = &type->source_corresp;
    // mangle_type stores a type's name as "__" followed by this same encoding, so the text after
    // the first two characters can be reused. That holds only while the name is not final, since a
    // final one may be compressed. Inside template arguments the qualifying classes are written
    // differently, so the text is built anew there.
    if ((corresp->flags4 & scf4_mangled) && (corresp->flags4 & scf4_mangled_not_final) &&
        !ctx.in_template_args && corresp->name != nullptr &&
        std::strncmp(corresp->name, "__", 2) == 0) {
        add_text(ctx, corresp->name + 2);
        return;
    }
    if (has_qualification(corresp))
        encode_qualification(ctx, corresp, 2);
    if (is_class_kind_type(type)) {
        a_counted_section section = start_section(ctx);
        encode_full_class_name(ctx, type);
        end_section(ctx, section);
    } else {
        add_counted_name(ctx, type_source_name(type));
    }
}

// A digit of the "MA" and "TA" codes: 0-9, then 'B' to 'G' for 10 to 15.
char attribute_digit(unsigned value) {
    return value < 10 ? char('0' + value) : char('B' + (value - 10));
}

// The order is fixed, const, volatile, memory, then extended attributes by rising bit, so equal
// sets give equal text. Memory index 11 is written "MA0C", as 11 is 0 sixteens and digit C.
// Extended attribute bit 18 is written "TA12".
void encode_qualifiers(a_mangling_context& ctx, a_type_qualifier_set q) {
    if (q & tq_const)
        add_char(ctx, 'C');
    if (q & tq_volatile)
        add_char(ctx, 'V');
    if (q & tq_memory_attribute) {
        unsigned index = memory_attribute_index(q);
        add_text(ctx, "MA");
        add_char(ctx, attribute_digit(index >> 4));
        add_char(ctx, attribute_digit(index & 15));
    }
    if (q & tq_extended_attributes) {
        uint32_t mask = extended_attribute_mask(q);
        for (unsigned bit = 0; bit < 32; ++bit) {
            if (!(mask & (uint32_t(1) << bit)))
                continue;
            add_text(ctx, "TA");
            add_char(ctx, attribute_digit(bit / 16));
            add_char(ctx, attribute_digit(bit % 16));
        }
    }
}

// Qualifiers of the layers gathered from the outermost inward: an inner
// layer's memory attribute or extended attributes replace the outer ones.
a_type_qualifier_set gather_qualifiers(a_type_qualifier_set gathered, a_type_qualifier_set layer) {
    // Const and volatile add up over the layers, while the other two are replaced as a whole. The
    // memory attribute's index lies in bits 8 to 15 and the extended mask in the upper 32 bits,
    // which is why those ranges are cleared before the new value goes in. With index 3 outside and
    // 5 inside, the result is 5 and not the two combined.
    a_type_qualifier_set result = gathered | (layer & (tq_const | tq_volatile));
    if (layer & tq_memory_attribute) {
        result &= ~(a_type_qualifier_set(0xFF) << 8);
        result |= tq_memory_attribute | (layer & (a_type_qualifier_set(0xFF) << 8));
    }
    if (layer & tq_extended_attributes) {
        result &= ~(a_type_qualifier_set(0xFFFFFFFF) << 32);
        result |= tq_extended_attributes | (layer & (a_type_qualifier_set(0xFFFFFFFF) << 32));
    }
    return result;
}

void encode_param_list(a_mangling_context& ctx, a_type* routine_type);
template <typename F> std::string encoded_text(F encode);

const char* integer_code(a_type* type) {
    // The bool and wide character flags are tested first, because such a type also has an int_kind
    // and would otherwise be written as that plain integer type.
    uint8_t flags = type->variant.integer.int_flags;
    if (flags & itf_bool)
        return "b";
    if (flags & itf_wchar)
        return "w";
    switch (type->variant.integer.int_kind) {
    case ik_char:
        return "c";
    case ik_signed_char:
        return "Sc";
    case ik_unsigned_char:
        return "Uc";
    case ik_short:
        return "s";
    case ik_unsigned_short:
        return "Us";
    case ik_int:
        return "i";
    case ik_unsigned_int:
        return "Ui";
    case ik_long:
        return "l";
    case ik_unsigned_long:
        return "Ul";
    case ik_long_long:
        return "L";
    case ik_unsigned_long_long:
        return "UL";
    default:
        mangling_error("mangled_encoding_for_type: bad int kind");
    }
}

// The memory a pointer to the type gets when none is written: the target
// gives every pointed-to type one, and only another memory is encoded.
a_boolean is_default_pointee_memory(a_type* base, a_type_qualifier_set q) {
    if (!(q & tq_memory_attribute))
        return FALSE;
    // Asked without marking the type as seen by the target: a pointer made
    // to it later (lowering of the bodies that a multi-file run keeps for
    // after the merge) must still get its memory.
    a_type_qualifier_set cv = q & (tq_const | tq_volatile);
    // The question is put to the target with the memory attribute removed and only const and
    // volatile kept, so that the answer is the memory it would choose by itself. That choice is
    // then compared with the one written. Without a memory attribute there is nothing to drop, and
    // the answer is FALSE.
    a_type* plain = cv != 0 ? f_make_qualified_type(base, cv) : base;
    a_type* pointee = vyr_pointer_type_processing(plain, 0);
    if (pointee == nullptr)
        return FALSE;
    a_type_qualifier_set given = accumulated_type_qualifiers(pointee, FALSE);
    return (given & tq_memory_attribute) &&
           memory_attribute_index(given) == memory_attribute_index(q);
}

void encode_type(a_mangling_context& ctx, a_type* type) {
    // A type is written iteratively along its chain of pointers, references
    // and arrays: only function types and classes nest.
    a_boolean pointee = FALSE;
    // Each round strips the typedef layers, writes the qualifiers they carry, then writes one code
    // and moves to the inner type. A pointer to const char gives P, then C from the qualified
    // layer, then c: "PCc".
    for (;;) {
        a_type_qualifier_set q = 0;
        while (type->kind == tk_typeref) {
            q = gather_qualifiers(q, type->variant.typeref.qualifiers);
            type = type->variant.typeref.type;
        }
        // The default memory is dropped only directly behind a pointer, reference or member
        // pointer. Elsewhere, such as on a top-level type, the attribute is written even if it
        // equals the default. Clearing both the flag and the index leaves the other qualifiers as
        // they were.
        if (pointee && is_default_pointee_memory(type, q))
            q &= ~(a_type_qualifier_set(tq_memory_attribute) | (a_type_qualifier_set(0xFF) << 8));
        pointee = FALSE;
        encode_qualifiers(ctx, q);
        switch (type->kind) {
        case tk_void:
            add_char(ctx, 'v');
            return;
        case tk_integer:
            if (type->variant.integer.int_flags & itf_enum)
                encode_named_type(ctx, type);
            else
                add_text(ctx, integer_code(type));
            return;
        case tk_float:
            switch (type->variant.floating.float_kind) {
            case fk_float:
                add_char(ctx, 'f');
                return;
            case fk_double:
                add_char(ctx, 'd');
                return;
            case fk_long_double:
                add_char(ctx, 'r');
                return;
            default:
                mangling_error("mangled_encoding_for_type: bad float kind");
            }
        case tk_pointer:
            add_char(ctx, type->variant.pointer.is_reference ? 'R' : 'P');
            type = type->variant.pointer.type;
            pointee = TRUE;
            continue;
        case tk_array: {
            add_char(ctx, 'A');
            const auto& array = type->variant.array;
            // An array of 3 arrays of 4 int is "A3_A4_i". A bound held as a constant or an
            // expression is written as 0, except one that depends on a template parameter, which
            // is written out so that different bounds give different names.
            if ((array.array_flags & atf_constant_bound) && array.bound_constant != nullptr &&
                array.bound_constant->kind == ck_template_param) {
                // A bound that depends on a template parameter: '_' and the
                // bound as a literal.
                add_char(ctx, '_');
                encode_constant_literal(ctx, array.bound_constant);
            } else {
                add_unsigned(ctx, (array.array_flags & (atf_constant_bound | atf_expr_bound))
                                      ? 0
                                      : (unsigned long)array.number_of_elements);
            }
            add_char(ctx, '_');
            type = array.element_type;
            continue;
        }
        case tk_routine:
            // The parameters come first, then '_' and the return type, which the next round
            // writes. A function taking char and double and returning int is "Fcd_i".
            add_char(ctx, 'F');
            encode_param_list(ctx, type);
            add_char(ctx, '_');
            type = type->variant.routine.return_type;
            continue;
        case tk_class:
        case tk_struct:
        case tk_union:
            encode_named_type(ctx, type);
            return;
        case tk_ptr_to_member: {
            // The class is followed by the qualifiers of the member function's this, which are not
            // part of the chain of types written next. A pointer to a const member function of C,
            // without parameters and returning void, is "M1CCFv_v".
            add_char(ctx, 'M');
            encode_type(ctx, type->variant.ptr_to_member.class_type);
            a_type* member = skip_typerefs(type->variant.ptr_to_member.type);
            if (member->kind == tk_routine && member->variant.routine.extra_info != nullptr)
                encode_qualifiers(ctx, member->variant.routine.extra_info->this_qualifiers);
            type = type->variant.ptr_to_member.type;
            // The member's default memory, as a pointer's, is not written.
            pointee = TRUE;
            continue;
        }
        case tk_template_param:
            // Only kind 0 is written in the Z form; any other kind goes by its name and
            // qualification. As in encode_template_param_form, the second number is left out when
            // it is 1.
            if (type->variant.template_param.kind != 0) {
                encode_named_type(ctx, type);
                return;
            }
            add_char(ctx, 'Z');
            add_unsigned(ctx, (unsigned long)type->variant.template_param.extra_info->word_1);
            if (type->variant.template_param.extra_info->word_2 != 1) {
                add_char(ctx, '_');
                add_unsigned(ctx, (unsigned long)type->variant.template_param.extra_info->word_2);
            }
            add_char(ctx, 'Z');
            return;
        case tk_error:
        case tk_unknown:
            // An error type is acceptable only after an error has been reported, when the name no
            // longer matters; otherwise it is an internal error.
            if (front_end_error_count == 0)
                mangling_error("mangled_encoding_for_type: error type");
            add_char(ctx, '?');
            return;
        default:
            mangling_error("mangled_encoding_for_type: bad type kind");
        }
    }
}

// The parameters a routine type was declared with (lowering may add some in
// front of them).
a_param_type* first_declared_param(a_type* routine_type) {
    // Only parameters at the front are passed over; the walk stops at the first declared one.
    // Leaving them out gives the same name whether or not the type has been lowered already.
    a_param_type* p = routine_type->variant.routine.extra_info->param_type_list;
    while (p != nullptr && (p->flags & pf_added_by_lowering))
        p = p->next;
    return p;
}

std::string encoding_of(a_type* type);

void encode_param_list(a_mangling_context& ctx, a_type* routine_type) {
    routine_type = skip_typerefs(routine_type);
    a_routine_type_supplement* extra = routine_type->variant.routine.extra_info;
    a_boolean ellipsis = (extra->flags3 & rtf3_has_ellipsis) != 0;
    std::vector<a_type*> params;
    for (a_param_type* p = first_declared_param(routine_type); p != nullptr; p = p->next)
        params.push_back(p->type);
    // An empty list is written "v", and "ve" when there is an ellipsis, so the list is never empty
    // text.
    if (params.empty()) {
        add_char(ctx, 'v');
        if (ellipsis)
            add_char(ctx, 'e');
        return;
    }
    // The codes are compared as written here: with the pattern's value
    // parameters named by position.
    std::vector<std::string> codes;
    // Each parameter is encoded separately so that its text can be compared with the earlier ones.
    // encoded_text starts from a fresh context, so the pattern's parameters are handed over
    // explicitly; without them a value parameter would be written differently from the final text.
    for (a_type* t : params)
        codes.push_back(encoded_text([&ctx, t](a_mangling_context& c) {
            c.pattern_params = ctx.pattern_params;
            encode_type(c, t);
        }));
    // A parameter that repeats one of the first nine parameters refers back
    // to the first of them; a run of them is counted.
    auto repeated = [&](size_t i) -> size_t {
        // The result is the position counted from 1, and 0 means no repetition. The limit of nine
        // keeps the reference a single digit, so a parameter that first appears in tenth place or
        // later is written out each time.
        for (size_t p = 0; p < i && p < 9; ++p) {
            if (codes[p] == codes[i])
                return p + 1;
        }
        return 0;
    };
    size_t i = 0;
    while (i < params.size()) {
        // For three int parameters, the first is written "i" and the other two form a run of 2
        // that refers to parameter 1: "iN21". For double, int, double the last is a run of one:
        // "diT1". The count comes before the position.
        size_t p = i == 0 ? 0 : repeated(i);
        if (p == 0) {
            encode_type(ctx, params[i]);
            ++i;
            continue;
        }
        size_t run = 1;
        // A run stops at nine so that its count stays one digit. Further repeats start a new run.
        // All members of a run must refer to the same earlier parameter.
        while (run < 9 && i + run < params.size() && repeated(i + run) == p)
            ++run;
        if (run == 1) {
            add_char(ctx, 'T');
        } else {
            add_char(ctx, 'N');
            add_unsigned(ctx, run);
        }
        add_unsigned(ctx, p);
        i += run;
    }
    if (ellipsis)
        add_char(ctx, 'e');
}

// The encoding of a type alone, built in its own buffer.
// The buffers of nested encodings, one per depth, kept for reuse for the
// whole process.
a_text_buffer** encoding_buffers = nullptr;
// The number of buffers allocated, while encoding_depth is the number in use. The buffer at index
// encoding_depth is the next one free.
size_t encoding_buffer_count = 0;
size_t encoding_depth = 0;

// The text an encoder writes, in a buffer of its own (encodings nest).
template <typename F> std::string encoded_text(F encode) {
    a_text_buffer* saved = mangling_buffer;
    if (encoding_depth == encoding_buffer_count) {
        // The table grows from 0 to 4, 12, 28 and so on. Reallocation moves only the array of
        // pointers, so the buffers that outer encodings are still writing to stay where they are.
        size_t count = encoding_buffer_count * 2 + 4;
        encoding_buffers = static_cast<a_text_buffer**>(
            checked_realloc(encoding_buffers, count * sizeof(a_text_buffer*)));
        for (size_t i = encoding_buffer_count; i < count; ++i)
            encoding_buffers[i] = buffer_create(256);
        encoding_buffer_count = count;
    }
    // The depth goes up before the encoder runs, so an encoder that calls back into this function
    // gets the next buffer and not this one.
    mangling_buffer = encoding_buffers[encoding_depth++];
    buffer_clear(mangling_buffer);
    a_mangling_context ctx;
    encode(ctx);
    // The text must be taken out while this buffer is still the current one, because
    // finish_mangling reads mangling_buffer.
    std::string text = finish_mangling(ctx);
    --encoding_depth;
    mangling_buffer = saved;
    return text;
}

std::string encoding_of(a_type* type) {
    return encoded_text([type](a_mangling_context& ctx) { encode_type(ctx, type); });
}

// Literals of template value arguments: 'L', '_', the length, '_' and the
// text.
void encode_literal(a_mangling_context& ctx, const std::string& text) {
    // The number 5 becomes "L_1_5" and -12, passed in as n12, becomes "L_3_n12". The length covers
    // only the text after the last '_'.
    add_text(ctx, "L_");
    add_unsigned(ctx, text.size());
    add_char(ctx, '_');
    add_text(ctx, text.c_str());
}

void encode_function_name(a_mangling_context& ctx, a_routine* routine, a_boolean name_only);
void encode_member_variable_name(a_mangling_context& ctx, a_variable* variable);

// The code of an operator of a value-dependent expression.
const char* mangled_expr_operator_name(unsigned op) {
    // Several operation numbers share a code, so the code alone does not identify the operation.
    // The two numbers that give "cs" are the ones for which encode_expression adds the target
    // type, and both places must agree. Any number not listed is an internal error.
    switch (op) {
    case 1:
    case 2:
    case 137:
        return "mi";
    case 3:
        return "pl";
    case 4:
        return "nt";
    case 13:
        return "co";
    case 5:
    case 12:
        return "cs";
    case 28:
    case 41:
    case 142:
        return "pl";
    case 29:
    case 42:
    case 143:
        return "mi";
    case 30:
    case 43:
    case 144:
        return "ml";
    case 31:
    case 44:
    case 145:
        return "dv";
    case 74:
        return "md";
    case 32:
    case 45:
    case 146:
        return "eq";
    case 33:
    case 46:
    case 147:
        return "ne";
    case 34:
    case 47:
    case 148:
        return "gt";
    case 35:
    case 48:
    case 149:
        return "lt";
    case 36:
    case 49:
    case 150:
        return "ge";
    case 37:
    case 50:
    case 151:
        return "le";
    case 38:
    case 51:
    case 152:
        return "mn";
    case 39:
    case 52:
    case 153:
        return "mx";
    case 116:
        return "ls";
    case 117:
        return "rs";
    case 118:
        return "ad";
    case 119:
        return "or";
    case 120:
        return "er";
    case 121:
        return "cm";
    case 125:
        return "aa";
    case 126:
        return "oo";
    case 127:
        return "qs";
    default:
        mangling_error("mangled_expr_operator_name: bad operator");
    }
}

// A value-dependent expression: 'O', the operator's code, a cast's target
// type, the operand count, the operands, 'O'.
void encode_expression(a_mangling_context& ctx, an_expr_node* expr) {
    // A constant operand is written as 'C', its type and its literal, while an address or a
    // template parameter identifies itself and needs no type in front. The sum of the value
    // parameter at position 1 and the int 1 reads "Opl2Z1ZCiL_1_1O".
    if (expr != nullptr && expr->kind == enk_constant) {
        a_constant* value = expr->variant.constant;
        if (value->kind != ck_address && value->kind != ck_template_param) {
            add_char(ctx, 'C');
            encode_type(ctx, value->type);
        }
        encode_constant_literal(ctx, value);
        return;
    }
    if (expr == nullptr || expr->kind != enk_operation)
        mangling_error("mangled_encoding_for_expression: bad kind");
    int count = 0;
    for (an_expr_node* e = expr->variant.operation.operands; e != nullptr; e = e->next)
        ++count;
    unsigned op = expr->variant.operation.op;
    const char* code = mangled_expr_operator_name(op);
    add_char(ctx, 'O');
    add_text(ctx, code);
    if (op == 5 || op == 12)
        encode_type(ctx, expr->type);
    // The operand count is a single digit. Beyond nine operands, 9 is written and the loop below
    // stops after nine, so that the count matches what follows.
    add_unsigned(ctx, (unsigned long)(count > 9 ? 9 : count));
    int written = 0;
    for (an_expr_node* e = expr->variant.operation.operands; e != nullptr && written < 9;
         e = e->next, ++written)
        encode_expression(ctx, e);
    add_char(ctx, 'O');
}

void encode_constant_literal(a_mangling_context& ctx, a_constant* constant) {
    switch (constant->kind) {
    case ck_address: {
        // The variable's name, or the routine's name with its
        // qualification, in a counted section.
        auto& address = constant->variant.address;
        a_counted_section section = start_section(ctx);
        if (address.kind == abk_variable && address.variable != nullptr)
            encode_member_variable_name(ctx, address.variable);
        else if (address.kind == abk_routine && address.routine != nullptr)
            encode_function_name(ctx, address.routine, TRUE);
        else
            mangling_error("literal_representation: bad constant kind");
        end_section(ctx, section);
        return;
    }
    case ck_integer: {
        // The signedness of the type decides how the stored 64 bits are read: the same bits may
        // print as -1 for a signed type and as a large positive number for an unsigned one.
        a_type* type = skip_typerefs(constant->type);
        char text[32];
        if (type->kind == tk_integer && int_kind_is_signed[type->variant.integer.int_kind])
            std::snprintf(text, sizeof text, "%" PRId64, int64_t(constant->variant.integer_value));
        else
            std::snprintf(text, sizeof text, "%" PRIu64, constant->variant.integer_value);
        std::string s = text;
        if (!s.empty() && s[0] == '-')
            s[0] = 'n';
        encode_literal(ctx, s);
        return;
    }
    case ck_ptr_to_member: {
        // A '-' is written as 'n', as in integer literals, so that the name
        // stays a valid symbol.
        auto number = [](int64_t value) {
            std::string s = std::to_string(value);
            if (s[0] == '-')
                s[0] = 'n';
            return s;
        };
        // For a data member the stored value is one more than the offset, and 0 stands for null. A
        // member at offset 0 is stored as 1 and written "L_1_0"; the null member gives -1 and is
        // written "L_2_n1".
        if (!(constant->variant.ptr_to_member.member_flags & 0x02)) {
            // The member's offset (-1 for the null member).
            encode_literal(ctx, number(ptr_to_data_member_offset(constant) - 1));
            return;
        }
        // The adjustment, then the virtual index (-1 for a non-virtual
        // function, 0 for the null one) and the function.
        a_routine* routine = constant->variant.ptr_to_member.routine;
        // The null member function is written "LM0_L_1_0_0". A non-virtual function without
        // adjustment starts "LM0_L_2_n1_", followed by its name in a counted section. The index
        // stays 0 only if there is no routine or the virtual index itself is 0, and the last part
        // tells those two apart.
        int64_t index = 0;
        if (routine != nullptr)
            index = (routine->flags1 & rf1_virtual) ? int64_t(routine_virtual_index(routine)) : -1;
        add_text(ctx, "LM");
        add_text(ctx, number(routine == nullptr ? 0 : constant_adjustment(constant)).c_str());
        add_char(ctx, '_');
        encode_literal(ctx, number(index));
        add_char(ctx, '_');
        if (routine == nullptr) {
            add_char(ctx, '0');
        } else {
            a_counted_section section = start_section(ctx);
            encode_function_name(ctx, routine, TRUE);
            end_section(ctx, section);
        }
        return;
    }
    case ck_error:
        add_char(ctx, '?');
        return;
    case ck_template_param:
        // A value parameter of the pattern being written: 'Z', its position,
        // the level when it is not 1, 'Z'.
        if (constant->variant.template_param.kind == 0 && ctx.pattern_params != nullptr) {
            // A value parameter's record is used only for its position here, so the level is
            // borrowed from the first type parameter in the same list. If the list has no type
            // parameter, level 1 is assumed.
            unsigned long level = 1;
            for (template_param_record* p = ctx.pattern_params->parameters; p != nullptr;
                 p = p->next) {
                if (p->symbol->kind == sk_type && p->variant.type != nullptr) {
                    level =
                        (unsigned long)p->variant.type->variant.template_param.extra_info->word_2;
                    break;
                }
            }
            // The constant in hand may be another object than the one in the list, so the same
            // parameter is recognized by comparison as well as by address. If no entry matches,
            // the code below uses the position stored in the constant itself.
            for (template_param_record* p = ctx.pattern_params->parameters; p != nullptr;
                 p = p->next) {
                if (p->symbol->kind == sk_constant &&
                    (p->variant.constant == constant ||
                     constants_for_same_template_param(p->variant.constant, constant))) {
                    add_char(ctx, 'Z');
                    add_unsigned(ctx, (unsigned long)p->position);
                    if (level != 1) {
                        add_char(ctx, '_');
                        add_unsigned(ctx, level);
                    }
                    add_char(ctx, 'Z');
                    return;
                }
            }
        }
        if (constant->variant.template_param.kind == 0) {
            // Any other value parameter (as in a member of a class template
            // named outside an instance): the position and level it keeps.
            add_char(ctx, 'Z');
            add_unsigned(ctx, (unsigned long)constant->variant.template_param.byte_1);
            if (constant->variant.template_param.byte_2 != 1) {
                add_char(ctx, '_');
                add_unsigned(ctx, (unsigned long)constant->variant.template_param.byte_2);
            }
            add_char(ctx, 'Z');
            return;
        }
        if (constant->variant.template_param.kind == 1) {
            encode_expression(ctx, constant->variant.template_param.operand_1.expr);
            return;
        }
        if (constant->variant.template_param.kind == 4) {
            // A cast of a parameter value: "Ocs", the target type, '1', the
            // value, 'O'; only the value when the target is a parameter type.
            a_constant* value = constant->variant.template_param.operand_1.constant;
            // A target that is itself a template parameter adds nothing to the name, and the value
            // is written as if there were no cast. For any other target, int for example, the text
            // starts with "Ocsi1".
            a_type* target = constant->type != nullptr ? skip_typerefs(constant->type) : nullptr;
            if (target != nullptr && target->kind == tk_template_param &&
                target->variant.template_param.kind == 0) {
                encode_constant_literal(ctx, value);
                return;
            }
            add_text(ctx, "Ocs");
            encode_type(ctx, constant->type);
            add_char(ctx, '1');
            if (value->kind != ck_address && value->kind != ck_template_param) {
                add_char(ctx, 'C');
                encode_type(ctx, value->type);
            }
            encode_constant_literal(ctx, value);
            add_char(ctx, 'O');
            return;
        }
        if (constant->variant.template_param.kind == 2) {
            // A member named through a parameter (T::N): its name and
            // qualification in a counted section; the parameter's proxy
            // class as the qualifier is the parameter's Z form.
            const a_source_corresp& named = constant->source_corresp;
            const char* name = source_name(&named);
            if (name == nullptr)
                mangling_error("literal_representation: bad template param kind");
            a_counted_section section = start_section(ctx);
            add_text(ctx, name);
            // With T at position 1, T::N is "N__Z1Z", which is 6 characters, so the section reads
            // "6N__Z1Z". A member of an ordinary class gets that class's qualification instead,
            // and a constant that is no class member is just its name.
            if (is_class_member(&named)) {
                add_text(ctx, "__");
                if (a_type* param = template_param_of_proxy_class(named.parent.class_type))
                    encode_type(ctx, param);
                else
                    encode_qualification(ctx, &named, 1);
            }
            end_section(ctx, section);
            return;
        }
        mangling_error("literal_representation: bad template param kind");
    default:
        mangling_error("literal_representation: bad constant kind");
    }
}

void encode_template_args(a_mangling_context& ctx, a_template_arg* args) {
    // The flag is saved rather than simply cleared at the end, since arguments nest: after an
    // inner list the outer one must still count as template arguments.
    a_boolean saved = ctx.in_template_args;
    ctx.in_template_args = TRUE;
    a_counted_section section = start_section(ctx);
    // The leading '_' separates the section's length from a first argument that starts with a
    // digit, and it is counted in that length. The arguments int and 5 give "10_iXCiL_1_5".
    add_char(ctx, '_');
    for (a_template_arg* arg = args; arg != nullptr; arg = arg->next) {
        switch (arg->kind) {
        case tak_type:
            encode_type(ctx, arg->variant.type);
            break;
        case tak_nontype: {
            a_constant* value = arg->variant.constant;
            add_char(ctx, 'X');
            // Addresses and template parameters go without a type, under the same test as in
            // encode_expression. Every other value needs its type, since the literal alone would
            // not tell an int 5 from a long 5.
            if (value->kind != ck_address && value->kind != ck_template_param) {
                add_char(ctx, 'C');
                encode_type(ctx, value->type);
            }
            encode_constant_literal(ctx, value);
            break;
        }
        case tak_template: {
            // A template: its parameter's form, or its name in a counted
            // section with its qualification.
            const a_template* entry = arg->variant.templ;
            if (entry == nullptr) {
                add_char(ctx, '?');
            } else if (entry->kind == 6) {
                encode_template_param_form(ctx, entry, nullptr);
            } else {
                // The name and its qualification share one section, so a reader can pass over the
                // whole argument by its length. Template T in namespace N is "5T__1N".
                a_counted_section named = start_section(ctx);
                add_text(ctx,
                         entry->source_corresp.name != nullptr ? entry->source_corresp.name : "");
                if (has_qualification(&entry->source_corresp)) {
                    add_text(ctx, "__");
                    encode_qualification(ctx, &entry->source_corresp, 1);
                }
                end_section(ctx, named);
            }
            break;
        }
        default:
            mangling_error("mangled_template_arguments: bad argument kind");
        }
    }
    end_section(ctx, section);
    ctx.in_template_args = saved;
}

// Operator codes by operator-name kind (1 to 45).
const char* const operator_codes[] = {
    nullptr, "nw",  "dl", "nwa", "dla", "pl",  "mi",  "ml",  "dv",  "md",  "er",  "ad",
    "or",    "co",  "nt", "as",  "lt",  "gt",  "apl", "ami", "amu", "adv", "amd", "aer",
    "aad",   "aor", "ls", "rs",  "ars", "als", "eq",  "ne",  "le",  "ge",  "aa",  "oo",
    "pp",    "mm",  "cm", "rm",  "rf",  "cl",  "vc",  "qs",  "mn",  "mx",
};

const char* mangled_operator_name(unsigned kind) {
    // The kind is used directly as an index into the table, so a new code has to go at the place
    // of its kind. Entry 0 is null and is rejected here together with kinds past the end.
    if (kind == 0 || kind >= sizeof operator_codes / sizeof operator_codes[0])
        mangling_error("mangled_operator_name: bad kind");
    return operator_codes[kind];
}

void encode_function_base_name(a_mangling_context& ctx, a_routine* routine) {
    switch (routine->special_kind) {
    case sfk_constructor:
        add_text(ctx, "__ct");
        return;
    case sfk_destructor:
        add_text(ctx, "__dt");
        return;
    case sfk_conversion: {
        // The target type is part of the base name, because a class may have several conversion
        // functions that differ in nothing else. A conversion to int is "__opi".
        add_text(ctx, "__op");
        a_type* type = skip_typerefs(routine->type);
        encode_type(ctx, type->variant.routine.return_type);
        return;
    }
    case sfk_operator:
        add_text(ctx, "__");
        add_text(ctx, mangled_operator_name(routine->special_kind_data));
        return;
    default:
        break;
    }
    const char* name = source_name(&routine->source_corresp);
    if (name == nullptr)
        mangling_error("mangled_function_base_name: unnamed routine");
    add_text(ctx, name);
}

// The name of a routine; with name_only, its base name and qualification.
void encode_function_name(a_mangling_context& ctx, a_routine* routine, a_boolean name_only) {
    // A function f taking int is "f__Fi", and as a const member of C it is "f__1CCFi". An instance
    // of a template with one type parameter T at position 1, which takes and returns T, is
    // "f__tm__2_i__FZ1Z_Z1Z" for int.
    encode_function_base_name(ctx, routine);
    // A specialization of a function template: its arguments, then the
    // template's own parameter types and its return type.
    a_symbol* templ = function_template_of_instance(routine);
    a_routine* own = templ != nullptr && templ->kind == sk_function_template
                         ? templ->variant.template_info->prototype_routine
                         : nullptr;
    if (own != nullptr) {
        add_text(ctx, "__tm__");
        encode_template_args(ctx, routine->template_args);
        if (explicitly_specialized_instance(routine->source_corresp.symbol))
            add_text(ctx, "__S");
    }
    a_source_corresp* corresp = &routine->source_corresp;
    a_boolean qualified = has_qualification(corresp);
    // The separator is needed before a qualification or a parameter list. With name_only and no
    // qualification neither follows, and the name ends with the base name or its template
    // arguments.
    if (!name_only || qualified)
        add_text(ctx, "__");
    if (qualified)
        encode_qualification(ctx, corresp, 1);
    if (name_only)
        return;
    a_type* type = skip_typerefs(routine->type);
    if (is_class_member(corresp)) {
        a_routine_type_supplement* extra = type->variant.routine.extra_info;
        // A member without a this parameter is marked 'S', so a static member of C taking int is
        // "f__1CSFi". For other members the qualifiers of this are written in the same place,
        // which keeps const and non-const overloads apart.
        if (extra->this_class == nullptr)
            add_char(ctx, 'S');
        else
            encode_qualifiers(ctx, extra->this_qualifiers);
    }
    // An instance is written with the parameter types of its template, not with the substituted
    // ones. Two templates that yield the same types for some arguments thus still get different
    // names.
    a_type* own_type = own != nullptr ? skip_typerefs(own->type) : nullptr;
    // The template's value parameters in its types are named by position.
    template_param_list* saved = ctx.pattern_params;
    if (own != nullptr)
        ctx.pattern_params = templ->variant.template_info->param_list;
    add_char(ctx, 'F');
    encode_param_list(ctx, own_type != nullptr ? own_type : type);
    // The return type is written only for instances of templates, since these may differ in
    // nothing else. Constructors and destructors have none to tell apart, and a conversion
    // function already has its type in the base name.
    if (own_type != nullptr && routine->special_kind != sfk_constructor &&
        routine->special_kind != sfk_destructor && routine->special_kind != sfk_conversion) {
        add_char(ctx, '_');
        encode_type(ctx, own_type->variant.routine.return_type);
    }
    ctx.pattern_params = saved;
}

void encode_member_variable_name(a_mangling_context& ctx, a_variable* variable) {
    const char* name = source_name(&variable->source_corresp);
    if (name == nullptr) {
        if (is_class_member(&variable->source_corresp))
            mangling_error("mangled_member_variable_name: unnamed class member");
        char text[40];
        std::snprintf(text, sizeof text, "__V%lu", ++unnamed_variable_number);
        variable->source_corresp.name = copy_name(text);
        variable->source_corresp.flags4 |= scf4_mangled | scf4_generated_name;
        name = variable->source_corresp.name;
    }
    add_text(ctx, name);
    a_symbol* symbol = variable->source_corresp.symbol;
    if (symbol != nullptr && symbol->kind == sk_static_data_member &&
        explicitly_specialized_instance(symbol))
        add_text(ctx, "__S");
    // A static member x of C is "x__1C". An entity marked as unqualified keeps its plain name even
    // though it has a parent.
    if (!(variable->source_corresp.flags4 & scf4_unqualified) &&
        has_qualification(&variable->source_corresp)) {
        add_text(ctx, "__");
        encode_qualification(ctx, &variable->source_corresp, 1);
    }
}

// The linkage of a routine: its type's when it has one.
a_name_linkage_kind linkage_of_routine(a_routine* routine) {
    // C linkage on the entity itself wins over what the type says. Otherwise the type decides, and
    // the entity's own bits are used only when there is no usable routine type.
    if ((routine->source_corresp.flags1 & 0x03) == nlk_c)
        return nlk_c;
    a_type* type = routine->type != nullptr ? skip_typerefs(routine->type) : nullptr;
    if (type != nullptr && type->kind == tk_routine && type->variant.routine.extra_info != nullptr)
        return routine_linkage_kind(type);
    return a_name_linkage_kind(routine->source_corresp.flags1 & 0x03);
}

// Which routines get a mangled name, and in which form: 0 none, 1 the full
// name, 2 the name and qualifier (C-linkage special functions).
int routine_mangling_form(a_routine* routine) {
    // The name main is exempt only without a qualification, so a main in a namespace or class is
    // mangled like any other routine. A constructor may be unnamed, as its base name does not come
    // from the source.
    if (routine->flags2 & rf2_main)
        return 0;
    const char* name = source_name(&routine->source_corresp);
    if (name == nullptr && routine->special_kind != sfk_constructor)
        return 0;
    if (name != nullptr && std::strcmp(name, "main") == 0 &&
        !has_qualification(&routine->source_corresp))
        return 0;
    // An ordinary C-linkage routine keeps its source name. A constructor, operator or similar has
    // no name usable as a symbol, so it gets its code and qualification but no parameter types.
    if (linkage_of_routine(routine) == nlk_c)
        return routine->special_kind != sfk_none ? 2 : 0;
    return 1;
}

std::string routine_name_text(a_routine* routine, int form) {
    // This writes to the current buffer from the start, so it must not be called while another
    // name is being built there, unless a different buffer has been swapped in first.
    a_mangling_context ctx;
    start_mangling(ctx);
    encode_function_name(ctx, routine, form == 2);
    return finish_mangling(ctx);
}

a_boolean variable_gets_mangled_name(a_variable* variable) {
    a_source_corresp* corresp = &variable->source_corresp;
    // A variable without a parent class or namespace keeps its source name, as does an unnamed one
    // and one with C linkage.
    if (!has_qualification(corresp) || source_name(corresp) == nullptr)
        return FALSE;
    return (corresp->flags1 & 0x03) != nlk_c;
}

std::string variable_name_text(a_variable* variable) {
    a_mangling_context ctx;
    start_mangling(ctx);
    encode_member_variable_name(ctx, variable);
    return finish_mangling(ctx);
}

void set_error_position(const a_source_corresp* entity) {
    // An entity without a position leaves error_position as it was, so a failure while its name is
    // built is reported at the last known place instead of nowhere.
    if (entity->position.seq != 0)
        error_position = entity->position;
}

// ---------------------------------------------------------------------------
// Passes

void mangle_routine(a_routine* routine) {
    if (routine->source_corresp.flags4 & scf4_mangled)
        return;
    int form = routine_mangling_form(routine);
    if (form == 0)
        return;
    set_error_position(&routine->source_corresp);
    // Stored in full and marked as not final. Names built later from this routine's name can then
    // still use the uncompressed text, until mangle_local_names ends that phase.
    store_name(&routine->source_corresp, routine_name_text(routine, form), FALSE);
}

void mangle_variable(a_variable* variable) {
    if ((variable->source_corresp.flags4 & scf4_mangled) || !variable_gets_mangled_name(variable))
        return;
    set_error_position(&variable->source_corresp);
    store_name(&variable->source_corresp, variable_name_text(variable), FALSE);
}

// An enumerator or other member constant: its name, "__" and its
// qualification.
void mangle_member_constant(a_constant* constant) {
    a_source_corresp* corresp = &constant->source_corresp;
    if ((corresp->flags4 & scf4_mangled) || source_name(corresp) == nullptr ||
        !has_qualification(corresp))
        return;
    set_error_position(corresp);
    a_mangling_context ctx;
    start_mangling(ctx);
    add_text(ctx, source_name(corresp));
    add_text(ctx, "__");
    encode_qualification(ctx, corresp, 1);
    // Stored as final right away, because mangle_local_names goes over types, routines and
    // variables but not over constants. An enumerator red in namespace N becomes "red__1N".
    store_name(corresp, finish_mangling(ctx), TRUE);
}

// A class or enumeration that is a member or in a namespace (or a class
// template instance) is named "__" and its named-type encoding.
void mangle_type(a_type* type) {
    a_source_corresp* corresp = &type->source_corresp;
    if (corresp->flags4 & scf4_mangled)
        return;
    a_boolean named_kind =
        is_class_kind_type(type) || (type->kind == tk_integer && is_enum_type(type));
    if (!named_kind)
        return;
    a_boolean qualified = has_qualification(corresp);
    // A class at file scope without template arguments keeps its source name. A template instance
    // needs a new name even there, since its source name is the same for all arguments.
    if (!qualified && !(is_class_kind_type(type) && template_args_of_class(type) != nullptr))
        return;
    set_error_position(corresp);
    a_mangling_context ctx;
    start_mangling(ctx);
    // encode_named_type depends on this prefix of two characters to find the reusable encoding.
    // Class C in namespace N is stored as "__Q2_1N1C", and Vec with the argument int at file scope
    // as "__12Vec__tm__2_i".
    add_text(ctx, "__");
    encode_named_type(ctx, type);
    store_name(corresp, finish_mangling(ctx), FALSE);
}

a_scope* member_scope_of(a_type* type) {
    if (!is_class_kind_type(type))
        return nullptr;
    a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
    return extra != nullptr ? extra->assoc_scope : nullptr;
}

// The types of a scope and of the member scopes of its classes and of its
// namespaces, by an explicit stack.
void walk_type_lists(a_scope* root, void (*visit)(a_type*)) {
    std::vector<a_scope*> pending{root};
    while (!pending.empty()) {
        a_scope* scope = pending.back();
        pending.pop_back();
        for (a_type* t = scope->types; t != nullptr; t = t->next) {
            // A type is visited before its member scope is put on the stack, so an enclosing class
            // has its stored name by the time its nested classes are visited.
            visit(t);
            if (a_scope* member = member_scope_of(t))
                pending.push_back(member);
        }
        for (a_namespace* ns = scope->namespaces; ns != nullptr; ns = ns->next) {
            // An alias is passed over, because the namespace it stands for is reached through its
            // own entry.
            if (!ns->is_alias && ns->variant.scope != nullptr)
                pending.push_back(ns->variant.scope);
        }
    }
}

// Types local to routines are not in the lists that walk_type_lists follows from the file scope,
// so they are reached through their own list. Each local class then has its member scope walked in
// the usual way.
void walk_local_types(void (*visit)(a_type*)) {
    for (a_local_entity_list_entry* e = local_entity_list; e != nullptr; e = e->next) {
        for (a_type* t = e->types; t != nullptr; t = t->next) {
            visit(t);
            if (a_scope* member = member_scope_of(t))
                walk_type_lists(member, visit);
        }
    }
}

void mangle_enumerators(a_type* type) {
    // The enumerators of an enumeration without a parent keep their source names.
    if (type->kind != tk_integer || !is_enum_type(type) ||
        !has_qualification(&type->source_corresp))
        return;
    for (a_constant* c = type->variant.integer.enum_constants; c != nullptr; c = c->next)
        mangle_member_constant(c);
}

// The entity pass over a scope and the scopes it holds.
void mangle_scope_entities(a_scope* root) {
    std::vector<a_scope*> pending{root};
    while (!pending.empty()) {
        a_scope* scope = pending.back();
        pending.pop_back();
        for (a_type* t = scope->types; t != nullptr; t = t->next) {
            mangle_enumerators(t);
            if (a_scope* member = member_scope_of(t))
                pending.push_back(member);
        }
        // Local types and the member constants listed at file scope are handled once, when the
        // file scope itself comes off the stack.
        if (scope->kind == sck_file) {
            walk_local_types(mangle_enumerators);
            for (a_constant* c = scope->constants; c != nullptr; c = c->next) {
                if (is_class_member(&c->source_corresp))
                    mangle_member_constant(c);
            }
        }
        for (a_namespace* ns = scope->namespaces; ns != nullptr; ns = ns->next) {
            if (ns->is_alias || ns->variant.scope == nullptr)
                continue;
            // The namespace gets its name before its scope is pushed, so the members handled later
            // find it in their qualification.
            if (is_unnamed_namespace(ns))
                name_unnamed_namespace(ns);
            pending.push_back(ns->variant.scope);
        }
        for (a_routine* r = scope->routines; r != nullptr; r = r->next)
            mangle_routine(r);
        // Variables and constants are mangled only in namespaces and classes; at file scope
        // variables keep their names. Routines, above, are mangled in every scope reached, as even
        // an unqualified one carries its parameter types.
        if (scope->kind == sck_namespace || scope->kind == sck_class) {
            for (a_variable* v = scope->variables; v != nullptr; v = v->next)
                mangle_variable(v);
            for (a_constant* c = scope->constants; c != nullptr; c = c->next)
                mangle_member_constant(c);
        }
    }
}

void finalize_name(a_source_corresp* entity) {
    // Names that were never mangled or are already final are left alone, so a second pass has no
    // effect. The source name in alternate_name is not touched.
    if (!(entity->flags4 & scf4_mangled_not_final))
        return;
    std::string name = entity->name;
    std::string stored = compressed_mangled_name(name);
    if (stored != name) {
        entity->name = copy_name(stored);
        entity->flags4 |= scf4_compressed;
    }
    entity->flags4 &= uint8_t(~scf4_mangled_not_final);
}

void finalize_type(a_type* type) {
    finalize_name(&type->source_corresp);
}

} // namespace

// ---------------------------------------------------------------------------
// Compression

std::string compressed_mangled_name(const std::string& name) {
    // The limit counts the terminating null, so names of up to 58 characters are returned
    // unchanged.
    size_t n = name.size() + 1;
    if (n <= 59)
        return name;
    // One component seen so far. The position refers to the full name, not to the shortened
    // output, so the number in a back-reference does not depend on what was shortened before it.
    struct a_remembered {
        size_t position;
        uint64_t value;
        size_t digits;
    };
    std::vector<a_remembered> remembered[64];
    std::string out;
    size_t i = 0;
    while (i < name.size()) {
        char c = name[i];
        // 'J' marks a back-reference, so a 'J' that belongs to the name is doubled to keep the two
        // apart.
        if (c < '0' || c > '9') {
            out += c;
            if (c == 'J')
                out += 'J';
            ++i;
            continue;
        }
        size_t start = i;
        uint64_t value = 0;
        a_boolean overflow = FALSE;
        while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
            value = value * 10 + uint64_t(name[i] - '0');
            if (value > 0xFFFFFFFFu)
                overflow = TRUE;
            ++i;
        }
        size_t digits = i - start;
        size_t left = name.size() + 1 - start;
        // Components of up to three characters are not shortened, as a reference takes at least
        // three itself. The other tests make sure that the number can be a length, with that many
        // characters still left in the name. Once overflow is set it stays set, so a value that
        // wrapped around is not used.
        if (value > 3 && !overflow && digits + value < left) {
            std::vector<a_remembered>& list = remembered[value % 64];
            size_t length = digits + size_t(value);
            const a_remembered* found = nullptr;
            for (const a_remembered& r : list) {
                // The digits and the text must both match. Digits within an identifier are treated
                // as a length too; since the compared characters are identical, the reference
                // still stands for exactly the text it replaces.
                if (r.value == value && r.digits == digits &&
                    name.compare(r.position, length, name, start, length) == 0) {
                    found = &r;
                    break;
                }
            }
            // If "5Alpha" starts at position 10 and occurs again later, the later one is written
            // "J10J" and the scan goes on behind the whole component.
            if (found != nullptr) {
                out += 'J';
                out += std::to_string(found->position);
                out += 'J';
                i = start + length;
                continue;
            }
            list.push_back({start, value, digits});
        }
        // Only the digits are copied here. The scan goes on inside the component's text, so
        // components nested in it are remembered and shortened as well.
        out.append(name, start, digits);
    }
    // The prefix carries the length of the full name. Prefix, references and doubled letters can
    // cost more than they save, so the result is used only if it is shorter.
    std::string compressed = "__CPR" + std::to_string(n - 1) + "__" + out;
    if (compressed.size() < name.size())
        return compressed;
    return name;
}

std::string mangled_type_encoding(a_type* type) {
    return encoding_of(type);
}

std::string mangled_class_name_text(a_type* class_type) {
    class_type = skip_typerefs(class_type);
    // Without a parent the name is written bare, without the length in front that encoding_of
    // would add: "Vec__tm__2_i" rather than "12Vec__tm__2_i".
    if (has_qualification(&class_type->source_corresp))
        return compressed_mangled_name(encoding_of(class_type));
    return compressed_mangled_name(encoded_text(
        [class_type](a_mangling_context& ctx) { encode_full_class_name(ctx, class_type); }));
}

void mangle_subobject_type_name(a_type* class_type, a_type* subobject_type) {
    a_source_corresp* entity = &subobject_type->source_corresp;
    std::string name = "__SO__" + encoding_of(skip_typerefs(class_type));
    // Done here instead of through store_name, which would compress the text or leave it to be
    // compressed. With the not-final mark cleared, finalize_name passes over this name and it
    // stays in full.
    entity->alternate_name = entity->name;
    entity->flags2 |= scf2_use_alternate_name;
    entity->name = copy_name(name);
    entity->flags4 |= scf4_mangled;
    entity->flags4 &= uint8_t(~scf4_mangled_not_final);
}

std::vector<a_base_class*> base_path_steps(a_base_class* base) {
    std::vector<a_base_class*> steps;
    // A base entry without a recorded path is treated as a path of one step, the base itself, so
    // the result is never empty.
    if (base->paths != nullptr && base->paths->path != nullptr) {
        for (a_list_pair* step = base->paths->path; step != nullptr; step = step->next)
            steps.push_back(step->base_class);
    } else {
        steps.push_back(base);
    }
    return steps;
}

namespace {

// A class in the path sections of a table's name: its encoding, or its
// full name when it is neither a member nor in a namespace.
std::string vtbl_path_class_text(a_type* class_type) {
    class_type = skip_typerefs(class_type);
    // A class without a parent is written bare, so B is "B" here and not "1B"; the section as a
    // whole gets its length in mangled_vtbl_name.
    if (has_qualification(&class_type->source_corresp))
        return encoding_of(class_type);
    return encoded_text(
        [class_type](a_mangling_context& ctx) { encode_full_class_name(ctx, class_type); });
}

// The classes of a base entry's derivation path from the outermost, with a
// virtual step's index among the derived class's virtual bases.
std::string vtbl_path_section(a_base_class* base) {
    std::vector<a_base_class*> steps = base_path_steps(base);
    std::string text;
    for (a_base_class* step : steps) {
        if (!text.empty())
            text += "__";
        text += vtbl_path_class_text(step->type);
        // A virtual step is followed by "__A" and the number of virtual bases listed before it in
        // the derived class, left out when it is 0. With the virtual bases V and W in that order,
        // V is "V__A" and W is "W__A1". Non-virtual bases in the list are not counted.
        if (!(step->flags & bcf_virtual))
            continue;
        a_type* derived = skip_typerefs(step->derived_class);
        a_class_type_supplement* extra =
            derived != nullptr ? derived->variant.class_struct_union.extra_info : nullptr;
        int index = 0;
        for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
             b = b->next) {
            if (b == step)
                break;
            if (b->flags & bcf_virtual)
                ++index;
        }
        text += "__A";
        if (index != 0)
            text += std::to_string(index);
    }
    return text;
}

} // namespace

std::string mangled_vtbl_name(a_type* class_type, a_base_class* base, a_base_class* second_base) {
    // Each path is a counted section: its length, then its text.
    auto counted = [](const std::string& text) { return std::to_string(text.size()) + text; };
    // For class D and its non-virtual base B the name is "__vtbl__1B__1D": the path with its
    // length, then the class. Without a base, the class follows the two separators directly.
    std::string name = "__vtbl__";
    if (base != nullptr)
        name += counted(vtbl_path_section(base));
    if (second_base != nullptr)
        name += counted(vtbl_path_section(second_base));
    name += "__";
    name += encoding_of(skip_typerefs(class_type));
    return compressed_mangled_name(name);
}

std::string vfe_routine_name(a_type* base_class, a_routine* target) {
    std::string target_name = mangled_routine_name(target);
    std::string name = "__VFE__" + encoding_of(skip_typerefs(base_class)) + "__";
    // The target's full name, not its compressed form.
    const a_source_corresp* corresp = &target->source_corresp;
    if ((corresp->flags4 & scf4_mangled) && corresp->name != nullptr)
        target_name = corresp->name;
    return compressed_mangled_name(name + target_name);
}

std::string type_info_object_name(a_type* type) {
    // Typedef layers are removed first, along with the qualifiers they carry, so int and const int
    // share one name, "__T_i".
    return compressed_mangled_name("__T_" + encoding_of(skip_typerefs(type)));
}

std::string type_id_object_name(a_type* type) {
    return compressed_mangled_name("__TID_" + encoding_of(skip_typerefs(type)));
}

// ---------------------------------------------------------------------------
// Entry points

char* mangled_routine_name(a_routine* routine) {
    a_source_corresp* corresp = &routine->source_corresp;
    // A final name is returned as stored. One still in full is returned as a compressed copy,
    // while the entity keeps its full text for names yet to be built. Nothing is stored in the
    // entity, so each such call allocates a new copy.
    if ((corresp->flags4 & scf4_mangled) && !(corresp->flags4 & scf4_mangled_not_final))
        return corresp->name;
    if (corresp->flags4 & scf4_mangled)
        return copy_name(compressed_mangled_name(corresp->name));
    int form = routine_mangling_form(routine);
    if (form == 0) {
        if (corresp->name == nullptr)
            mangling_error("mangled_routine_name: routine has no name");
        return corresp->name;
    }
    return copy_name(compressed_mangled_name(routine_name_text(routine, form)));
}

char* mangled_variable_name(a_variable* variable) {
    a_source_corresp* corresp = &variable->source_corresp;
    if ((corresp->flags4 & scf4_mangled) && !(corresp->flags4 & scf4_mangled_not_final))
        return corresp->name;
    if (corresp->flags4 & scf4_mangled)
        return copy_name(compressed_mangled_name(corresp->name));
    // A variable that is not to be mangled returns its stored name, which is null for an unnamed
    // one. The cases above follow the same three states as in mangled_routine_name.
    if (!variable_gets_mangled_name(variable))
        return corresp->name;
    return copy_name(compressed_mangled_name(variable_name_text(variable)));
}

void mangle_shared_local_static(a_variable* variable, a_routine* routine, unsigned long number) {
    a_source_corresp* corresp = &variable->source_corresp;
    const char* name = source_name(corresp);
    if ((corresp->flags4 & scf4_mangled) || name == nullptr)
        return;
    // The routine's own name may still be compressed: its uncompressed form
    // goes into the variable's name, which is compressed as a whole.
    a_source_corresp* routine_corresp = &routine->source_corresp;
    std::string routine_name;
    // The cases go from a name already stored, through one built for this purpose, to the plain
    // name of a routine that is not mangled. For variable x with number 1 in a function f taking
    // int, the result is "x__L1__f__Fi".
    if (routine_corresp->flags4 & scf4_mangled)
        routine_name = routine_corresp->name;
    else if (int form = routine_mangling_form(routine); form != 0)
        routine_name = routine_name_text(routine, form);
    else if (routine_corresp->name != nullptr)
        routine_name = routine_corresp->name;
    set_error_position(corresp);
    std::string text = name;
    text += "__L";
    text += std::to_string(number);
    text += "__";
    text += routine_name;
    store_name(corresp, text, TRUE);
}

void lower_name_one_time_init() {
    // This has to run before any name is built, as the add_ functions use the buffer without
    // testing it. The spare buffer is made only when module_id_in_spare_buffer first needs it.
    if (mangling_buffer == nullptr)
        mangling_buffer = buffer_create(2048);
    f_register_trans_unit_variable(&unnamed_class_number, sizeof unnamed_class_number, 0);
    f_register_trans_unit_variable(&unnamed_enum_number, sizeof unnamed_enum_number, 0);
    f_register_trans_unit_variable(&unnamed_variable_number, sizeof unnamed_variable_number, 0);
}

void lower_name_reset() {
    // Numbering starts over from 1 after this, so names generated from the unit's counters before
    // and after a reset may coincide.
    unnamed_class_number = 0;
    unnamed_enum_number = 0;
    unnamed_variable_number = 0;
}

void mangle_file_scope_names() {
    a_scope* file_scope = curr_trans_unit != nullptr ? curr_trans_unit->file_scope : nullptr;
    if (file_scope == nullptr)
        return;
    walk_type_lists(file_scope, mangle_type);
    walk_local_types(mangle_type);
}

void mangle_names_at_wrapup() {
    a_scope* file_scope = curr_trans_unit != nullptr ? curr_trans_unit->file_scope : nullptr;
    if (file_scope == nullptr)
        return;
    // Types go first, so that the routines and variables that mention them can reuse the stored
    // encodings. Types already mangled are passed over, so an earlier call of that function does
    // no harm here.
    mangle_file_scope_names();
    mangle_scope_entities(file_scope);
}

void mangle_local_names() {
    a_scope* file_scope = curr_trans_unit != nullptr ? curr_trans_unit->file_scope : nullptr;
    if (file_scope == nullptr)
        return;
    // Compression comes last, when the full texts are no longer needed for building other names.
    // Beyond what the name suggests, the pass covers the types, routines and variables of the file
    // scope and of all class and namespace scopes below it.
    walk_type_lists(file_scope, finalize_type);
    walk_local_types(finalize_type);
    std::vector<a_scope*> pending{file_scope};
    while (!pending.empty()) {
        a_scope* scope = pending.back();
        pending.pop_back();
        for (a_routine* r = scope->routines; r != nullptr; r = r->next)
            finalize_name(&r->source_corresp);
        for (a_variable* v = scope->variables; v != nullptr; v = v->next)
            finalize_name(&v->source_corresp);
        for (a_type* t = scope->types; t != nullptr; t = t->next) {
            if (a_scope* member = member_scope_of(t))
                pending.push_back(member);
        }
        for (a_namespace* ns = scope->namespaces; ns != nullptr; ns = ns->next) {
            if (!ns->is_alias && ns->variant.scope != nullptr)
                pending.push_back(ns->variant.scope);
        }
    }
}
