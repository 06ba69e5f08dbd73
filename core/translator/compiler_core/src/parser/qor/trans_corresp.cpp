// Correspondence of entities across the translation units of a multi-file
// run: groups of entities that stand for one entity, their canonical members,
// and the end-of-unit pass that links a secondary unit's entities to those of
// the earlier units and reports declarations that disagree.

#include "parser/qor/trans_corresp.h"

#include "parser/qor/class_decl.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_to_str.h"
#include "parser/qor/il_walk.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr int msg_incompatible_declaration = 1061;
constexpr int msg_other_declaration = 1062;
constexpr int msg_different_meaning = 1066;
constexpr int msg_defined_during_compilation = 1075;
constexpr int msg_defined_in_other_unit = 1076;

trans_corresp_record* free_records = nullptr;

// The first unit's built-in types, by category.
a_type* builtin_void = nullptr;
a_type* builtin_bool = nullptr;
a_type* builtin_wchar = nullptr;
a_type* builtin_integers[2][number_of_integer_kinds];
a_type* builtin_floats[3][number_of_float_kinds]; // float, complex, imaginary

// Per-unit flags.
a_boolean corresp_pass_running = FALSE;
a_boolean correspondences_established = FALSE;

a_source_corresp* header_of(const void* entity) {
    return static_cast<a_source_corresp*>(const_cast<void*>(entity));
}

trans_corresp_record* new_record(void* canonical, an_il_entry_kind kind) {
    trans_corresp_record* record = free_records;
    if (record != nullptr)
        free_records = record->next_free;
    else
        record = static_cast<trans_corresp_record*>(alloc_in_region(0, sizeof *record));
    record->canonical = canonical;
    record->primary = is_secondary_il_entry(canonical) ? nullptr : canonical;
    record->count = 1;
    record->kind = kind;
    record->next_free = nullptr;
    return record;
}

void free_record(trans_corresp_record* record) {
    record->canonical = nullptr;
    record->primary = nullptr;
    record->count = 0;
    record->next_free = free_records;
    free_records = record;
}

// Entities that stood for their group until a better member joined it: the
// end-of-unit pass checks them again against the member that stands for the
// group now.
struct a_pending_check {
    void* entity;
    an_il_entry_kind kind;
    a_pending_check* next;
};

a_pending_check* pending_checks = nullptr;
a_pending_check** pending_checks_end = &pending_checks;
a_pending_check* free_pending_checks = nullptr;

void add_pending_check(void* entity, an_il_entry_kind kind) {
    a_pending_check* node = free_pending_checks;
    if (node != nullptr)
        free_pending_checks = node->next;
    else
        node = static_cast<a_pending_check*>(alloc_in_region(0, sizeof *node));
    node->entity = entity;
    node->kind = kind;
    node->next = nullptr;
    *pending_checks_end = node;
    pending_checks_end = &node->next;
}

// Takes the first entry of the list into the out parameters; FALSE when the
// list is empty.
a_boolean take_pending_check(void** entity, an_il_entry_kind* kind) {
    a_pending_check* node = pending_checks;
    if (node == nullptr)
        return FALSE;
    pending_checks = node->next;
    if (pending_checks == nullptr)
        pending_checks_end = &pending_checks;
    *entity = node->entity;
    *kind = node->kind;
    node->next = free_pending_checks;
    free_pending_checks = node;
    return TRUE;
}

a_boolean variable_is_defined(const a_variable* variable) {
    return variable->storage_kind == 3;
}

a_boolean routine_has_body(const a_routine* routine) {
    return (routine->source_corresp.flags3 & scf3_defined) != 0;
}

// The higher the rank, the better the member stands for its group.
int corresp_rank(const void* entity, an_il_entry_kind kind) {
    const a_source_corresp* header = header_of(entity);
    int rank = 0;
    if ((header->flags2 & scf2_class_member) && header->parent.class_type != nullptr &&
        canonical_corresp_type(header->parent.class_type) == header->parent.class_type)
        rank += 1;
    if (!is_secondary_il_entry(entity))
        rank += 2;
    switch (kind) {
    case iek_type:
        if (!(static_cast<const a_type*>(entity)->flags & tf_incomplete))
            rank += 16;
        break;
    case iek_variable: {
        auto* variable = static_cast<const a_variable*>(entity);
        if (variable_is_defined(variable)) {
            rank += 16;
            if (variable->init_kind != 0)
                rank += 4;
        }
        break;
    }
    case iek_routine:
        if (routine_has_body(static_cast<const a_routine*>(entity)))
            rank += 16;
        break;
    default:
        break;
    }
    return rank;
}

// A secondary member that joins a group which another secondary member
// stands for hands that member its needed marks: the merge keeps only the
// member that stands for the group.
void carry_needed_marks(const void* from, void* to, an_il_entry_kind kind) {
    const a_source_corresp* source = header_of(from);
    a_source_corresp* target = header_of(to);
    target->flags1 |= source->flags1 & scf1_needed_unwalked;
    target->flags3 |= source->flags3 & scf3_referenced;
    if (kind == iek_routine)
        static_cast<a_routine*>(to)->flags2 |=
            static_cast<const a_routine*>(from)->flags2 & rf2_needed;
}

// The unit that made a secondary entry: the one whose file-scope region
// holds it.
trans_unit_record* unit_of_entry(const void* entry) {
    if (!is_secondary_il_entry(entry))
        return primary_trans_unit;
    return secondary_unit_holding(entry);
}

// A C++ tag outside functions: a class only declared has no linkage bits
// yet, and stands for the class that another unit defines.
a_boolean tag_has_external_linkage(const a_type* type) {
    const a_source_corresp* header = &type->source_corresp;
    uint8_t linkage = entity_linkage(header);
    return linkage > nlk_internal ||
           (linkage == nlk_none && !(header->flags1 & scf1_local) && header->name != nullptr);
}

} // namespace

// ---------------------------------------------------------------------------
// Groups

void f_set_trans_unit_corresp(void* a, an_il_entry_kind kind, void* b) {
    if (a == nullptr || b == nullptr || a == b)
        internal_error("f_set_trans_unit_corresp: bad input");
    a_source_corresp* ha = header_of(a);
    a_source_corresp* hb = header_of(b);
    if (ha->corresp == nullptr && hb->corresp == nullptr)
        ha->corresp = new_record(a, kind);
    trans_corresp_record* record = ha->corresp;
    void* joiner = b;
    if (record == nullptr) {
        record = hb->corresp;
        joiner = a;
    } else if (hb->corresp != nullptr && hb->corresp != record) {
        if (hb->corresp->count != 1)
            internal_error("set_trans_unit_corresp: correspondence busy");
        free_record(hb->corresp);
        hb->corresp = nullptr;
    }
    a_source_corresp* hj = header_of(joiner);
    if (hj->corresp == record)
        return;
    hj->corresp = record;
    ++record->count;
    if (!is_secondary_il_entry(joiner))
        record->primary = joiner;
    if (corresp_rank(joiner, kind) > corresp_rank(record->canonical, kind)) {
        void* replaced = record->canonical;
        record->canonical = joiner;
        if (is_secondary_il_entry(replaced))
            add_pending_check(replaced, kind);
        // The instance's definition state goes with the canonical member.
        if (kind == iek_variable && replaced != nullptr)
            share_template_instance_entry(static_cast<a_variable*>(joiner),
                                          static_cast<a_variable*>(replaced));
        else if (kind == iek_routine && replaced != nullptr)
            share_template_instance_entry_for_routine(static_cast<a_routine*>(joiner),
                                                      static_cast<a_routine*>(replaced));
    } else if (is_secondary_il_entry(joiner) && is_secondary_il_entry(record->canonical))
        carry_needed_marks(joiner, record->canonical, kind);
}

void rechoose_canonical_corresp(void* entity, an_il_entry_kind kind) {
    trans_corresp_record* record = header_of(entity)->corresp;
    if (record == nullptr || record->canonical == nullptr || record->canonical == entity ||
        corresp_rank(entity, kind) <= corresp_rank(record->canonical, kind))
        return;
    void* replaced = record->canonical;
    record->canonical = entity;
    if (is_secondary_il_entry(replaced))
        add_pending_check(replaced, kind);
    if (kind == iek_variable)
        share_template_instance_entry(static_cast<a_variable*>(entity),
                                      static_cast<a_variable*>(replaced));
    else if (kind == iek_routine)
        share_template_instance_entry_for_routine(static_cast<a_routine*>(entity),
                                                  static_cast<a_routine*>(replaced));
}

void f_set_no_trans_unit_corresp(void* entity, an_il_entry_kind kind) {
    a_source_corresp* header = header_of(entity);
    trans_corresp_record* record = header->corresp;
    if (record != nullptr && record->count == 1 && record->canonical == entity)
        return;
    if (record != nullptr) {
        --record->count;
        if (record->primary == entity)
            record->primary = nullptr;
        if (record->canonical == entity)
            record->canonical = record->primary;
        if (record->count == 0)
            free_record(record);
    }
    header->corresp = new_record(entity, kind);
}

a_boolean entities_share_corresp(const void* a, const void* b) {
    if (a == b)
        return TRUE;
    trans_corresp_record* ra = header_of(a)->corresp;
    return ra != nullptr && ra->count > 1 && ra == header_of(b)->corresp;
}

a_type* canonical_corresp_type(a_type* type) {
    trans_corresp_record* record = type->source_corresp.corresp;
    if (record == nullptr || record->canonical == nullptr)
        return type;
    return static_cast<a_type*>(record->canonical);
}

a_boolean may_have_correspondence(a_symbol* symbol) {
    switch (symbol->kind) {
    case sk_keyword:
    case sk_macro:
    case sk_label:
    case sk_undefined:
    case sk_projection:
    case sk_namespace_projection:
        return FALSE;
    case sk_class_or_struct:
    case sk_union:
    case sk_enum: {
        if (language_dialect != ld_cplusplus)
            return TRUE;
        a_type* type = symbol->kind == sk_enum ? symbol->variant.enumeration.type
                                               : symbol->variant.class_struct_union.type;
        return type != nullptr && tag_has_external_linkage(type);
    }
    case sk_constant:
        return symbol->variant.constant != nullptr &&
               entity_linkage(&symbol->variant.constant->source_corresp) > nlk_internal;
    case sk_variable:
        return symbol->variant.variable.ptr != nullptr &&
               entity_linkage(&symbol->variant.variable.ptr->source_corresp) > nlk_internal;
    case sk_static_data_member:
        return symbol->variant.static_data_member.ptr != nullptr &&
               entity_linkage(&symbol->variant.static_data_member.ptr->source_corresp) >
                   nlk_internal;
    case sk_field:
        return symbol->variant.field.ptr != nullptr &&
               entity_linkage(&symbol->variant.field.ptr->source_corresp) > nlk_internal;
    case sk_member_function:
    case sk_routine:
        return symbol->variant.routine.ptr != nullptr &&
               entity_linkage(&symbol->variant.routine.ptr->source_corresp) > nlk_internal;
    case sk_type: {
        a_type* type = symbol->variant.type.ptr;
        if (type == nullptr || type->kind != tk_typeref)
            return FALSE;
        a_type* named = type->variant.typeref.type;
        return named != nullptr && named->source_corresp.name == nullptr &&
               (is_class_kind_type(named) ||
                (named->kind == tk_integer && (named->variant.integer.int_flags & itf_enum)));
    }
    case sk_overloaded_function:
        for (a_symbol* s = symbol->variant.overloaded_function.first; s != nullptr; s = s->next) {
            if (may_have_correspondence(s))
                return TRUE;
        }
        return FALSE;
    case sk_extern_variable:
    case sk_extern_routine:
    case sk_class_template:
    case sk_function_template:
    case sk_namespace:
        return TRUE;
    default:
        internal_error("may_have_correspondence: bad symbol kind");
    }
}

// ---------------------------------------------------------------------------
// Built-in types

void record_builtin_type(a_type* type) {
    a_type** slot = nullptr;
    switch (type->kind) {
    case tk_void:
        slot = &builtin_void;
        break;
    case tk_integer: {
        // bool and wchar_t share their integer kind with another type but
        // are types of their own.
        uint8_t flags = type->variant.integer.int_flags;
        if (flags & itf_bool) {
            slot = &builtin_bool;
        } else if (flags & itf_wchar) {
            slot = &builtin_wchar;
        } else {
            int first = (flags & itf_explicitly_signed) ? 1 : 0;
            slot = &builtin_integers[first][type->variant.integer.int_kind];
        }
        break;
    }
    case tk_float:
        slot = &builtin_floats[0][type->variant.floating.float_kind];
        break;
    case tk_complex:
        slot = &builtin_floats[1][type->variant.floating.float_kind];
        break;
    case tk_imaginary:
        slot = &builtin_floats[2][type->variant.floating.float_kind];
        break;
    default:
        internal_error("record_builtin_type: bad type kind");
    }
    if (!multiple_trans_units)
        return;
    if (*slot == nullptr) {
        *slot = type;
        if (is_secondary_il_entry(type))
            f_set_no_trans_unit_corresp(type, iek_type);
        return;
    }
    if (*slot != type && !entities_share_corresp(*slot, type))
        f_set_trans_unit_corresp(*slot, iek_type, type);
}

a_type* builtin_complex_type_corresp(a_float_kind kind) {
    return builtin_floats[1][kind];
}

a_type* builtin_imaginary_type_corresp(a_float_kind kind) {
    return builtin_floats[2][kind];
}

// ---------------------------------------------------------------------------
// Checks

namespace {

// Tag types being compared: a pair met again (a self-referring member) is
// taken to agree while its comparison runs.
std::vector<std::pair<const a_type*, const a_type*>> tags_in_comparison;

a_boolean is_enum_type(const a_type* type) {
    return type->kind == tk_integer && (type->variant.integer.int_flags & itf_enum);
}

a_boolean same_text(const char* a, const char* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

constexpr unsigned cross_unit_options = tco_record_corresp;

// Two complete tag types of different units with the same members.
a_boolean tag_members_agree(a_type* a, a_type* b) {
    if (is_enum_type(a) != is_enum_type(b))
        return FALSE;
    if (is_enum_type(a)) {
        if (a->variant.integer.int_kind != b->variant.integer.int_kind)
            return FALSE;
        a_constant* ca = a->variant.integer.enum_constants;
        a_constant* cb = b->variant.integer.enum_constants;
        for (; ca != nullptr && cb != nullptr; ca = ca->next, cb = cb->next) {
            if (!same_text(ca->source_corresp.name, cb->source_corresp.name) ||
                ca->variant.integer_value != cb->variant.integer_value)
                return FALSE;
        }
        return ca == nullptr && cb == nullptr;
    }
    if (a->kind != b->kind)
        return FALSE;
    if ((a->flags & tf_incomplete) || (b->flags & tf_incomplete))
        return TRUE;
    for (auto& pair : tags_in_comparison) {
        if ((pair.first == a && pair.second == b) || (pair.first == b && pair.second == a))
            return TRUE;
    }
    tags_in_comparison.emplace_back(a, b);
    a_field* fa = a->variant.class_struct_union.field_list;
    a_field* fb = b->variant.class_struct_union.field_list;
    a_boolean agree = TRUE;
    for (; fa != nullptr && fb != nullptr && agree; fa = fa->next, fb = fb->next) {
        agree = same_text(fa->source_corresp.name, fb->source_corresp.name) &&
                fa->flags == fb->flags && fa->value_1 == fb->value_1 &&
                f_types_are_compatible(fa->type, fb->type, cross_unit_options);
    }
    if (agree)
        agree = fa == nullptr && fb == nullptr;
    tags_in_comparison.pop_back();
    return agree;
}

} // namespace

a_boolean check_and_set_type_corresp(a_type* a, a_type* b) {
    if (a == b || entities_share_corresp(a, b))
        return TRUE;
    if (unit_of_entry(a) == unit_of_entry(b))
        return FALSE;
    if (a->kind != b->kind || !same_text(a->source_corresp.name, b->source_corresp.name))
        return FALSE;
    if (!tag_members_agree(a, b))
        return FALSE;
    if (a->source_corresp.corresp != nullptr && b->source_corresp.corresp != nullptr &&
        b->source_corresp.corresp->count > 1) {
        // Both already belong to groups of their own: they agree, but the
        // groups stay apart.
        return TRUE;
    }
    if (b->source_corresp.corresp != nullptr && a->source_corresp.corresp == nullptr)
        f_set_trans_unit_corresp(b, iek_type, a);
    else
        f_set_trans_unit_corresp(a, iek_type, b);
    return TRUE;
}

// ---------------------------------------------------------------------------
// The end-of-unit pass

namespace {

// An entity of an earlier unit and the unit that made it.
struct a_candidate {
    void* entity;
    an_il_entry_kind kind;
    trans_unit_record* unit;
};

// Tags and ordinary names are looked up apart, by key: the names of the
// enclosing namespaces and classes followed by the entity's own (in C the
// name alone). A C++ name may stand for several overloaded routines. The
// entities that cannot correspond (static ones, plain typedefs, enumerators)
// are kept by key to be marked when a later unit declares their name.
struct a_candidate_table {
    std::unordered_map<std::string, a_candidate> tags;
    std::unordered_map<std::string, std::vector<a_candidate>> names;
    std::unordered_multimap<std::string, a_source_corresp*> others;
};

a_boolean is_tag_type(const a_type* type) {
    return (is_class_kind_type(type) || is_enum_type(type)) && type->source_corresp.name != nullptr;
}

a_boolean has_external_linkage(const a_source_corresp* header) {
    return entity_linkage(header) > nlk_internal;
}

// The unnamed struct, union or enumeration that a typedef names, or null: such
// a typedef stands for the type across units.
a_type* unnamed_tag_of_typedef(const a_type* type) {
    if (type->kind != tk_typeref || type->source_corresp.name == nullptr)
        return nullptr;
    a_type* named = type->variant.typeref.type;
    if (named == nullptr || named->source_corresp.name != nullptr ||
        !(is_class_kind_type(named) || is_enum_type(named)))
        return nullptr;
    return named;
}

a_boolean is_unnamed_namespace(const a_namespace* ns) {
    if (ns->source_corresp.name == nullptr)
        return TRUE;
    a_symbol* symbol = ns->source_corresp.symbol;
    return symbol != nullptr && symbol->kind == sk_namespace &&
           symbol->variant.namespace_info.extra_info != nullptr &&
           (symbol->variant.namespace_info.extra_info->flags & nsf_unnamed) != 0;
}

// The class of a class template (or a class that depends on template
// parameters): it stands for no class of its own.
a_boolean is_template_class(const a_type* type) {
    if (!is_class_kind_type(type))
        return FALSE;
    return (type->variant.class_struct_union.class_flags2 &
            (ctf2_template_dependent | ctf2_template_own_class)) != 0;
}

std::string key_of(const std::string& prefix, const char* name) {
    return name != nullptr ? prefix + name : prefix;
}

void append_text(const char* text, an_output_control_block* block) {
    static_cast<std::string*>(block->output_data)->append(text);
}

// A name's key with an instance's template arguments appended.
std::string key_with_template_args(const std::string& key, a_template_arg* args) {
    std::string text = key;
    if (args != nullptr) {
        an_output_control_block block;
        init_output_control_block(&block);
        block.output_text = append_text;
        block.show_all_template_args = TRUE;
        block.expand_typedefs = TRUE;
        block.output_data = &text;
        form_template_arg_list(args, &block);
    }
    return text;
}

// The key of a tag: a class made from a class template has its template
// arguments in it, so that the same instance corresponds across units and
// other instances stay apart.
std::string tag_key(const std::string& prefix, const a_type* type) {
    const a_class_type_supplement* extra =
        is_class_kind_type(type) ? type->variant.class_struct_union.extra_info : nullptr;
    return key_with_template_args(key_of(prefix, type->source_corresp.name),
                                  extra != nullptr ? extra->template_args_1 : nullptr);
}

// The member scope of a C++ class, or null.
a_scope* class_member_scope(const a_type* type) {
    if (!is_class_kind_type(type))
        return nullptr;
    const a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
    return extra != nullptr ? extra->assoc_scope : nullptr;
}

// How the scope walk of a unit meets an entity.
enum a_visit_kind {
    vk_tag,      // a tag that may correspond
    vk_name,     // an ordinary name that may correspond
    vk_namesake, // no correspondence, but a name that others may share
    vk_none,     // no correspondence
};

// Visits the entities of a unit's scope that the pass looks at, with their
// keys: in C++ also, recursively, those of named namespaces and of classes.
// Unnamed namespaces and what they hold never correspond.
// Which entities a walk visits: the pass links tags and namespaces first,
// then, with all of them in place, the entities whose types name them.
enum a_walk_part {
    wp_all,
    wp_tags,
    wp_others,
};

template <typename Visit>
void walk_unit_scope(a_scope* scope, const std::string& prefix, Visit& visit,
                     a_walk_part part = wp_all) {
    a_boolean tags = part != wp_others;
    a_boolean others = part != wp_tags;
    a_boolean cplusplus = language_dialect == ld_cplusplus;
    if (cplusplus) {
        for (a_namespace* ns = scope->namespaces; ns != nullptr; ns = ns->next) {
            if (is_unnamed_namespace(ns))
                continue;
            std::string key = key_of(prefix, ns->source_corresp.name);
            if (tags)
                visit(ns, iek_namespace, key, vk_name);
            if (!ns->is_alias && ns->variant.scope != nullptr)
                walk_unit_scope(ns->variant.scope, key + "::", visit, part);
        }
    }
    for (a_type* type = scope->types; type != nullptr; type = type->next) {
        std::string key =
            is_tag_type(type) ? tag_key(prefix, type) : key_of(prefix, type->source_corresp.name);
        if (is_tag_type(type)) {
            if (!cplusplus) {
                if (tags)
                    visit(type, iek_type, key, vk_tag);
            } else if (is_template_class(type)) {
                continue;
            } else if (tag_has_external_linkage(type)) {
                if (tags)
                    visit(type, iek_type, key, vk_tag);
                if (is_class_kind_type(type)) {
                    for (a_field* field = type->variant.class_struct_union.field_list;
                         others && field != nullptr; field = field->next) {
                        if (field->source_corresp.name != nullptr)
                            visit(field, iek_field, key_of(key + ".", field->source_corresp.name),
                                  vk_name);
                    }
                    if (a_scope* members = class_member_scope(type))
                        walk_unit_scope(members, key + ".", visit, part);
                }
            } else if (tags) {
                visit(type, iek_type, key, vk_none);
            }
        } else if (unnamed_tag_of_typedef(type) != nullptr) {
            if (tags)
                visit(type, iek_type, key, vk_name);
        } else if (type->kind == tk_typeref) {
            if (others)
                visit(type, iek_type, key, vk_namesake);
        }
        if (others && is_enum_type(type)) {
            for (a_constant* c = type->variant.integer.enum_constants; c != nullptr; c = c->next)
                visit(c, iek_constant, key_of(prefix, c->source_corresp.name), vk_namesake);
        }
    }
    if (!others)
        return;
    for (a_routine* routine = scope->routines; routine != nullptr; routine = routine->next) {
        // A function template's specialization corresponds to the one of the
        // same arguments.
        const a_boolean specialization = cplusplus && routine->template_args != nullptr &&
                                         (routine->flags7 & rf7_template_instance) != 0;
        a_boolean linkable = routine->source_corresp.name != nullptr &&
                             has_external_linkage(&routine->source_corresp) &&
                             (!(cplusplus && routine->template_args != nullptr) || specialization);
        visit(routine, iek_routine,
              key_with_template_args(key_of(prefix, routine->source_corresp.name),
                                     specialization ? routine->template_args : nullptr),
              linkable ? vk_name : vk_namesake);
    }
    for (a_variable* variable = scope->variables; variable != nullptr; variable = variable->next) {
        a_boolean linkable = variable->source_corresp.name != nullptr &&
                             has_external_linkage(&variable->source_corresp) &&
                             !(cplusplus && variable->template_entry != nullptr);
        visit(variable, iek_variable, key_of(prefix, variable->source_corresp.name),
              linkable ? vk_name : vk_namesake);
    }
}

void add_other(a_candidate_table& table, const std::string& key, a_source_corresp* header) {
    if (header->name != nullptr && header->symbol != nullptr)
        table.others.emplace(key, header);
}

void add_candidates(a_candidate_table& table, trans_unit_record* unit) {
    a_scope* scope = unit->file_scope;
    if (scope == nullptr)
        return;
    a_boolean cplusplus = language_dialect == ld_cplusplus;
    auto add = [&](void* entity, an_il_entry_kind kind, const std::string& key,
                   a_visit_kind visit_kind) {
        switch (visit_kind) {
        case vk_tag:
            table.tags.try_emplace(key, a_candidate{entity, kind, unit});
            break;
        case vk_name: {
            // In C the first unit's entity of a name stands for it; in C++
            // every overload of a name is a candidate.
            std::vector<a_candidate>& list = table.names[key];
            if (cplusplus || list.empty())
                list.push_back({entity, kind, unit});
            break;
        }
        case vk_namesake:
            add_other(table, key, static_cast<a_source_corresp*>(entity));
            break;
        case vk_none:
            break;
        }
    };
    walk_unit_scope(scope, std::string(), add);
}

// The candidates of the units linked so far in this compilation.
std::unique_ptr<a_candidate_table> candidates;
trans_unit_record* candidates_added_through = nullptr;

a_candidate_table& candidate_table() {
    if (candidates == nullptr)
        candidates = std::make_unique<a_candidate_table>();
    return *candidates;
}

// A pair to check: an entity of the finishing unit and the member of the
// group it joined that stood for the group then.
struct a_linked_pair {
    void* entity;
    void* other;
    an_il_entry_kind kind;
    trans_unit_record* other_unit;
    a_boolean conflict; // of different kinds: reported without a check
};

const char* file_name_of_position(const a_source_position* position) {
    int32_t line = 0;
    a_boolean flag = FALSE;
    a_source_file_entry* file = source_file_and_line_for_seq(position->seq, &line, &flag, 0);
    return file != nullptr ? file->file_name : nullptr;
}

// The disagreements reported so far, by message and position: each is
// reported once (the declarations the compiler makes for a class share its
// position).
std::set<std::tuple<int, uint32_t, uint16_t>> reported_disagreements;

void report_disagreement(const a_linked_pair& pair, a_boolean redefinition) {
    a_source_corresp* header = header_of(pair.entity);
    a_source_corresp* other = header_of(pair.other);
    int code = redefinition ? msg_defined_in_other_unit : msg_incompatible_declaration;
    if (!reported_disagreements.emplace(code, header->position.seq, header->position.column).second)
        return;
    const char* here = file_name_of_position(&header->position);
    const char* there = file_name_of_position(&other->position);
    a_symbol* symbol = header->symbol;
    if (here != nullptr && there != nullptr && std::strcmp(here, there) == 0) {
        const char* unit_name = pair.other_unit != nullptr ? pair.other_unit->file_name : "";
        plain_error_at_str_sym(redefinition ? msg_defined_during_compilation
                                            : msg_different_meaning,
                               &header->position, unit_name, symbol);
        finish_diag_info();
        return;
    }
    plain_error_at_sym(redefinition ? msg_defined_in_other_unit : msg_incompatible_declaration,
                       &header->position, symbol);
    diag_info_pos(msg_other_declaration, &other->position);
    finish_diag_info();
}

} // namespace

// A member of a class made from a class template, or of a class nested in
// one: each unit that uses it instantiates its definition. The members of
// an explicitly specialized class (and of the classes in it) are written by
// the program, once, like those of any other class.
a_boolean is_member_of_class_template_instance(const a_source_corresp* header) {
    if (!(header->flags2 & scf2_class_member))
        return FALSE;
    for (a_type* c = header->parent.class_type; c != nullptr;) {
        a_type* klass = f_skip_typerefs(c);
        if (!is_class_kind_type(klass))
            return FALSE;
        const a_class_symbol_supplement* supplement = class_symbol_supplement(klass);
        if (supplement != nullptr && supplement->explicitly_specialized)
            return FALSE;
        if (supplement != nullptr && supplement->class_template != nullptr)
            return TRUE;
        c = (klass->source_corresp.flags2 & scf2_class_member) ? klass->source_corresp.parent.class_type
                                                               : nullptr;
    }
    return FALSE;
}

// Routines whose definitions every unit that uses them may hold: inline
// ones, those the compiler declares itself and template instances.
a_boolean may_be_defined_in_each_unit(const a_routine* routine) {
    return (routine->flags1 & (rf1_inline | rf1_implicitly_declared)) != 0 ||
           (routine->flags7 & rf7_template_instance) != 0 ||
           is_member_of_class_template_instance(&routine->source_corresp);
}

namespace {

// The direct bases of two complete classes agree: the same classes, in the
// same order, with the same virtual flag and access.
a_boolean bases_agree(a_type* a, a_type* b) {
    a_class_type_supplement* ea = a->variant.class_struct_union.extra_info;
    a_class_type_supplement* eb = b->variant.class_struct_union.extra_info;
    a_base_class* ba = ea != nullptr ? ea->base_classes : nullptr;
    a_base_class* bb = eb != nullptr ? eb->base_classes : nullptr;
    constexpr uint8_t compared = bcf_virtual | bcf_access_bits;
    auto next_direct = [](a_base_class* base) {
        while (base != nullptr && !(base->flags & bcf_direct))
            base = base->next;
        return base;
    };
    for (ba = next_direct(ba), bb = next_direct(bb); ba != nullptr && bb != nullptr;
         ba = next_direct(ba->next), bb = next_direct(bb->next)) {
        if ((ba->flags & compared) != (bb->flags & compared) ||
            !f_types_are_compatible(ba->type, bb->type, cross_unit_options))
            return FALSE;
    }
    return ba == nullptr && bb == nullptr;
}

// The types of two variables of one group agree. A C++ static data member
// is declared in its class without the memory that its definition gives it.
a_boolean variable_types_agree(a_variable* a, a_variable* b) {
    if (f_types_are_compatible(a->type, b->type, cross_unit_options))
        return TRUE;
    auto has_memory = [](a_variable* v) {
        return (accumulated_type_qualifiers(v->type, FALSE) & tq_memory_attribute) != 0;
    };
    return language_dialect == ld_cplusplus && (has_memory(a) != has_memory(b)) &&
           f_types_are_compatible(a->type, b->type, cross_unit_options | tco_ignore_memory);
}

// Checks one pair; FALSE (after the diagnostic) when they disagree.
a_boolean check_pair(const a_linked_pair& pair) {
    if (pair.conflict) {
        report_disagreement(pair, FALSE);
        return FALSE;
    }
    a_boolean cplusplus = language_dialect == ld_cplusplus;
    switch (pair.kind) {
    case iek_variable: {
        auto* a = static_cast<a_variable*>(pair.entity);
        auto* b = static_cast<a_variable*>(pair.other);
        if (!variable_types_agree(a, b) || a->explicit_alignment != b->explicit_alignment) {
            report_disagreement(pair, FALSE);
            return FALSE;
        }
        // A C definition without initializer is tentative.
        if (variable_is_defined(a) && variable_is_defined(b) &&
            (cplusplus || (a->init_kind != 0 && b->init_kind != 0)) &&
            !is_member_of_class_template_instance(&a->source_corresp) &&
            !is_member_of_class_template_instance(&b->source_corresp)) {
            report_disagreement(pair, TRUE);
            return FALSE;
        }
        return TRUE;
    }
    case iek_routine: {
        auto* a = static_cast<a_routine*>(pair.entity);
        auto* b = static_cast<a_routine*>(pair.other);
        // The declarations agree on being inline and virtual.
        constexpr uint8_t declaration_flags = rf1_inline | rf1_virtual;
        if (!f_types_are_compatible(a->type, b->type, cross_unit_options) ||
            (a->flags1 & declaration_flags) != (b->flags1 & declaration_flags)) {
            report_disagreement(pair, FALSE);
            return FALSE;
        }
        if (routine_has_body(a) && routine_has_body(b) && !may_be_defined_in_each_unit(a) &&
            !may_be_defined_in_each_unit(b)) {
            report_disagreement(pair, TRUE);
            return FALSE;
        }
        return TRUE;
    }
    case iek_type: {
        auto* a = static_cast<a_type*>(pair.entity);
        auto* b = static_cast<a_type*>(pair.other);
        if (a_type* named_a = unnamed_tag_of_typedef(a)) {
            // Typedefs of unnamed types: the types they name correspond.
            a_type* named_b = unnamed_tag_of_typedef(b);
            if (named_b == nullptr || !check_and_set_type_corresp(named_a, named_b)) {
                report_disagreement(pair, FALSE);
                return FALSE;
            }
            return TRUE;
        }
        if (!tag_members_agree(a, b) ||
            (cplusplus && is_class_kind_type(a) && !(a->flags & tf_incomplete) &&
             !(b->flags & tf_incomplete) && !bases_agree(a, b))) {
            report_disagreement(pair, FALSE);
            return FALSE;
        }
        return TRUE;
    }
    case iek_field:
        // Fields are compared with their classes.
        return TRUE;
    case iek_namespace: {
        auto* a = static_cast<a_namespace*>(pair.entity);
        auto* b = static_cast<a_namespace*>(pair.other);
        if ((a->is_alias != 0) != (b->is_alias != 0) ||
            (a->is_alias &&
             !entities_share_corresp(a->variant.namespace_entry, b->variant.namespace_entry))) {
            report_disagreement(pair, FALSE);
            return FALSE;
        }
        return TRUE;
    }
    default:
        internal_error("Bad kind for correspondence checking");
    }
}

// Struct and union tags are of different kinds; class and struct of one.
a_boolean same_tag_kind(const a_type* a, const a_type* b) {
    auto kind = [](const a_type* t) { return t->kind == tk_class ? tk_struct : t->kind; };
    return kind(a) == kind(b);
}

// Two routines of one name stand for one routine: their parameter lists
// (and the qualifiers of a member's object) are equivalent, or both are the
// program's main.
a_boolean routines_are_same_routine(a_routine* a, a_routine* b) {
    if ((a->flags2 & rf2_main) && (b->flags2 & rf2_main))
        return TRUE;
    return routine_param_lists_match(a->type, b->type, cross_unit_options) &&
           member_routine_qualifiers_match(a->type, b->type);
}

a_boolean has_c_linkage(const void* entity) {
    return entity_linkage(header_of(entity)) == nlk_c;
}

// The enclosing classes or namespaces of two C++ entities correspond.
a_boolean parents_correspond(const void* a, const void* b) {
    const a_source_corresp* ha = header_of(a);
    const a_source_corresp* hb = header_of(b);
    if ((ha->flags2 & scf2_class_member) != (hb->flags2 & scf2_class_member))
        return FALSE;
    if (ha->flags2 & scf2_class_member)
        return entities_share_corresp(ha->parent.class_type, hb->parent.class_type);
    if (ha->parent.namespace_entry == nullptr || hb->parent.namespace_entry == nullptr)
        return ha->parent.namespace_entry == hb->parent.namespace_entry;
    return entities_share_corresp(ha->parent.namespace_entry, hb->parent.namespace_entry);
}

// The earlier unit's entity that a C++ entity of the finishing unit stands
// for, among those of its key; conflict is set when the name is taken by a
// declaration it cannot stand with.
const a_candidate* find_cplusplus_candidate(const std::vector<a_candidate>& list, void* entity,
                                            an_il_entry_kind kind, a_boolean* conflict) {
    *conflict = FALSE;
    const a_candidate* other_kind = nullptr;
    const a_candidate* c_namesake = nullptr;
    for (const a_candidate& candidate : list) {
        if (!parents_correspond(entity, candidate.entity) &&
            !(kind == iek_routine && has_c_linkage(entity) && has_c_linkage(candidate.entity)))
            continue;
        if (candidate.kind != kind) {
            if (other_kind == nullptr)
                other_kind = &candidate;
            continue;
        }
        if (kind != iek_routine)
            return &candidate;
        auto* routine = static_cast<a_routine*>(entity);
        auto* other = static_cast<a_routine*>(candidate.entity);
        if (routines_are_same_routine(routine, other))
            return &candidate;
        // Routines of C linkage have no overloads.
        if (has_c_linkage(routine) && has_c_linkage(other) && c_namesake == nullptr)
            c_namesake = &candidate;
    }
    if (c_namesake != nullptr) {
        *conflict = TRUE;
        return c_namesake;
    }
    // A variable and a routine of one name; overloads are routines of one
    // name that stay apart.
    if (other_kind != nullptr && !(kind == iek_routine && other_kind->kind == iek_routine)) {
        *conflict = TRUE;
        return other_kind;
    }
    return nullptr;
}

// Links one entity of the finishing unit to its namesake of an earlier unit.
void link_entity(const a_candidate_table& table, void* entity, an_il_entry_kind kind,
                 const std::string& key, a_boolean tag, std::vector<a_linked_pair>& pairs) {
    auto namesakes = table.others.equal_range(key);
    for (auto it = namesakes.first; it != namesakes.second; ++it)
        it->second->flags2 |= scf2_namesake_in_other_unit;
    const a_candidate* found = nullptr;
    a_boolean conflict = FALSE;
    if (tag) {
        auto it = table.tags.find(key);
        if (it != table.tags.end()) {
            found = &it->second;
            if (language_dialect == ld_cplusplus && !parents_correspond(entity, found->entity))
                found = nullptr;
        }
    } else {
        auto it = table.names.find(key);
        if (it != table.names.end() && !it->second.empty()) {
            if (language_dialect == ld_cplusplus)
                found = find_cplusplus_candidate(it->second, entity, kind, &conflict);
            else
                found = &it->second.front();
        }
    }
    if (found == nullptr) {
        f_set_no_trans_unit_corresp(entity, kind);
        return;
    }
    const a_candidate& candidate = *found;
    if (tag &&
        !same_tag_kind(static_cast<a_type*>(entity), static_cast<a_type*>(candidate.entity))) {
        // In C a tag may name a tag of another kind in another unit; in C++
        // the two cannot stand for one class.
        f_set_no_trans_unit_corresp(entity, kind);
        if (language_dialect == ld_cplusplus)
            pairs.push_back({entity, candidate.entity, kind, candidate.unit, TRUE});
        return;
    }
    if (conflict || candidate.kind != kind) {
        f_set_no_trans_unit_corresp(entity, kind);
        pairs.push_back({entity, candidate.entity, kind, candidate.unit, TRUE});
        return;
    }
    trans_corresp_record* record = header_of(candidate.entity)->corresp;
    void* other = record != nullptr ? record->canonical : candidate.entity;
    trans_unit_record* other_unit =
        other == candidate.entity ? candidate.unit : unit_of_entry(other);
    if (header_of(entity)->corresp == nullptr || header_of(entity)->corresp != record)
        f_set_trans_unit_corresp(candidate.entity, kind, entity);
    pairs.push_back({entity, other, kind, other_unit, FALSE});
}

} // namespace

void set_trans_unit_correspondences() {
    if (curr_trans_unit == nullptr || curr_trans_unit == primary_trans_unit)
        return;
    corresp_pass_running = TRUE;
    // The table holds the entities of the units before this one; each unit's
    // are added once, when the unit after it is linked.
    a_candidate_table& table = candidate_table();
    for (trans_unit_record* unit = candidates_added_through != nullptr
                                       ? candidates_added_through->next
                                       : primary_trans_unit;
         unit != nullptr && unit != curr_trans_unit; unit = unit->next) {
        add_candidates(table, unit);
        candidates_added_through = unit;
    }
    std::vector<a_linked_pair> pairs;
    // 1. Link: the tags and namespaces of the whole unit first (a class
    // before its members), then the routines, variables and fields, whose
    // types name the tags.
    auto link = [&](void* entity, an_il_entry_kind kind, const std::string& key,
                    a_visit_kind visit_kind) {
        switch (visit_kind) {
        case vk_tag:
        case vk_name:
            link_entity(table, entity, kind, key, visit_kind == vk_tag, pairs);
            break;
        case vk_namesake:
            if (kind == iek_routine || kind == iek_variable)
                f_set_no_trans_unit_corresp(entity, kind);
            break;
        case vk_none:
            f_set_no_trans_unit_corresp(entity, kind);
            break;
        }
    };
    walk_unit_scope(curr_trans_unit->file_scope, std::string(), link, wp_tags);
    walk_unit_scope(curr_trans_unit->file_scope, std::string(), link, wp_others);
    // 2. Check: tags first, so that the members' types compare through them.
    // The members of a class found to disagree are not checked: they lose
    // their correspondence with it.
    std::unordered_set<const void*> disagreeing_classes;
    auto in_disagreeing_class = [&disagreeing_classes](const void* entity) {
        const a_source_corresp* header = header_of(entity);
        return (header->flags2 & scf2_class_member) && header->parent.class_type != nullptr &&
               disagreeing_classes.count(header->parent.class_type) != 0;
    };
    for (int round = 0; round < 2; ++round) {
        for (const a_linked_pair& pair : pairs) {
            if ((pair.kind == iek_type) != (round == 0))
                continue;
            a_boolean agree = !in_disagreeing_class(pair.entity) && check_pair(pair);
            if (!agree) {
                f_set_no_trans_unit_corresp(pair.entity, pair.kind);
                if (pair.kind == iek_type)
                    disagreeing_classes.insert(pair.entity);
            }
        }
    }
    // 3. A member that no longer stands for its group is checked against
    // the one that does.
    void* replaced = nullptr;
    an_il_entry_kind kind = iek_none;
    while (take_pending_check(&replaced, &kind)) {
        trans_corresp_record* record = header_of(replaced)->corresp;
        if (record == nullptr || record->count < 2 || record->canonical == nullptr ||
            record->canonical == replaced)
            continue;
        a_linked_pair pair{replaced, record->canonical, kind, unit_of_entry(record->canonical),
                           FALSE};
        if (!check_pair(pair))
            f_set_no_trans_unit_corresp(replaced, kind);
    }
    corresp_pass_running = FALSE;
    correspondences_established = TRUE;
}

void record_routine_corresp(a_routine* routine) {
    if (!correspondences_established || corresp_pass_running ||
        routine->source_corresp.corresp != nullptr)
        return;
    f_set_no_trans_unit_corresp(routine, iek_routine);
}

void record_variable_corresp(a_variable* variable) {
    if (!correspondences_established || corresp_pass_running ||
        variable->source_corresp.corresp != nullptr)
        return;
    f_set_no_trans_unit_corresp(variable, iek_variable);
}

// ---------------------------------------------------------------------------
// Initialisation

void trans_corresp_one_time_init() {
    f_register_trans_unit_variable(&corresp_pass_running, sizeof corresp_pass_running, 0);
    f_register_trans_unit_variable(&correspondences_established, sizeof correspondences_established,
                                   0);
}

void trans_corresp_reset() {
    candidates.reset();
    reported_disagreements.clear();
    candidates_added_through = nullptr;
    builtin_void = nullptr;
    builtin_bool = nullptr;
    builtin_wchar = nullptr;
    std::memset(builtin_integers, 0, sizeof builtin_integers);
    std::memset(builtin_floats, 0, sizeof builtin_floats);
    free_records = nullptr;
    pending_checks = nullptr;
    pending_checks_end = &pending_checks;
    free_pending_checks = nullptr;
}

void trans_corresp_init_for_trans_unit() {
    corresp_pass_running = FALSE;
    correspondences_established = FALSE;
}
