// Base clauses: the base specifiers after ":" in a class head, and the
// class's list of base-class entries they give: one entry per direct base
// and per class reached through the bases, each with the derivation paths
// that reach it (lists of entries from the class down to the base: the
// first step a direct or virtual entry of the class, every further step a
// direct non-virtual entry of the class reached so far). The preferred path
// of a virtual base stands first in its list.

#include "parser/qor/class_decl_internal.h"

#include "parser/qor/decl_inits.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <vector>

namespace {

constexpr int msg_expected_identifier = 40;
constexpr int msg_incomplete_type = 70;
constexpr int msg_duplicate_specifier = 240;
constexpr int msg_union_base = 241;
constexpr int msg_multiple_access = 242;
constexpr int msg_access_not_specified = 261;
constexpr int msg_not_class_name = 262;
constexpr int msg_duplicate_base = 263;
constexpr int msg_invalid_base = 264;
constexpr int msg_no_multiple_inheritance = 882;

a_class_type_supplement* class_extra(a_type* class_type) {
    return skip_typerefs(class_type)->variant.class_struct_union.extra_info;
}

a_base_class* base_list(a_type* class_type) {
    a_class_type_supplement* extra = class_extra(class_type);
    return extra != nullptr ? extra->base_classes : nullptr;
}

void set_direct_access(a_base_class* base, uint8_t access) {
    base->flags = uint8_t((base->flags & ~bcf_access_bits) | ((access & 3) << 4));
}

// An IL copy of a temporary path followed by one more step.
a_list_pair* il_path(a_list_pair* prefix, a_base_class* last) {
    a_list_pair* head = nullptr;
    a_list_pair** tail = &head;
    for (a_list_pair* p = prefix; p != nullptr; p = p->next) {
        a_list_pair* node = alloc_list_pair();
        node->base_class = p->base_class;
        *tail = node;
        tail = &node->next;
    }
    a_list_pair* node = alloc_list_pair();
    node->base_class = last;
    *tail = node;
    return head;
}

// A temporary path of one step, or a temporary copy of a path followed by one
// more step.
a_list_pair* temporary_path(a_list_pair* prefix, a_base_class* last) {
    a_list_pair* head = nullptr;
    a_list_pair** tail = &head;
    for (a_list_pair* p = prefix; p != nullptr; p = p->next) {
        a_list_pair* node = alloc_derivation_path_node();
        node->base_class = p->base_class;
        *tail = node;
        tail = &node->next;
    }
    a_list_pair* node = alloc_derivation_path_node();
    node->base_class = last;
    *tail = node;
    return head;
}

// A virtual entry collects its paths in order; the first path that reaches it
// names the entry it is reached through first.
void add_path_to_entry(a_base_class* entry, a_list_pair* path) {
    a_list_pair* derivation = alloc_list_pair();
    derivation->path = path;
    a_list_pair** tail = &entry->paths;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = derivation;
    if (entry->related_base_class == nullptr && path != nullptr)
        entry->related_base_class = path->base_class;
}

// The entry of the class being defined for a base class, virtual or not.
a_base_class* find_entry(a_base_class* list, a_type* base, a_boolean virtual_entry) {
    for (a_base_class* e = list; e != nullptr; e = e->next) {
        if (((e->flags & bcf_virtual) != 0) == virtual_entry &&
            same_type_entry(skip_typerefs(e->type), base))
            return e;
    }
    return nullptr;
}

void mark_ambiguous_with(a_base_class* list, a_base_class* entry) {
    for (a_base_class* e = list; e != nullptr; e = e->next) {
        if (e != entry && same_type_entry(skip_typerefs(e->type), skip_typerefs(entry->type))) {
            e->flags |= bcf_ambiguous;
            entry->flags |= bcf_ambiguous;
        }
    }
}

struct a_base_list_builder {
    a_type* class_type;
    a_base_class* head;
    a_base_class** tail;

    void link(a_base_class* entry) {
        *tail = entry;
        tail = &entry->next;
    }

    a_base_class* new_entry(a_base_class* model, uint8_t flags) {
        a_base_class* entry = alloc_base_class();
        entry->type = model->type;
        entry->derived_class = class_type;
        entry->position = model->position;
        entry->range = model->range;
        entry->flags |= flags;
        return entry;
    }

    void add_bases_of(a_type* base_class, a_list_pair* path);
};

} // namespace

void add_indirect_base(a_base_class* entry, a_base_class* direct, a_list_pair* path,
                       a_base_class** last, a_type* class_type);

namespace {

// The entries below a base reached by the path: each direct entry of the
// base's class in turn.
void a_base_list_builder::add_bases_of(a_type* base_class, a_list_pair* path) {
    for (a_base_class* e = base_list(base_class); e != nullptr; e = e->next) {
        if (!(e->flags & bcf_direct))
            continue;
        a_base_class* last = nullptr;
        add_indirect_base(e, path != nullptr ? path->base_class : nullptr, path, &last, class_type);
    }
}

a_base_list_builder* curr_builder = nullptr;

} // namespace

// The base entry of the base's class, reached by the path (which ends in the
// base): a new entry of the class, or a further path of an existing virtual
// one; then the base's own bases.
void add_indirect_base(a_base_class* entry, a_base_class* direct, a_list_pair* path,
                       a_base_class** last, a_type* class_type) {
    (void)direct;
    (void)class_type;
    a_base_list_builder* builder = curr_builder;
    a_type* base = skip_typerefs(entry->type);
    a_list_pair* full = il_path(path, entry);
    if (entry->flags & bcf_virtual) {
        a_base_class* existing = find_entry(builder->head, base, TRUE);
        if (existing != nullptr) {
            add_path_to_entry(existing, full);
            *last = existing;
            return;
        }
        a_base_class* added = builder->new_entry(entry, bcf_virtual);
        add_path_to_entry(added, full);
        mark_ambiguous_with(builder->head, added);
        // What lies below a virtual base is reached through the class's own
        // entry for it.
        a_list_pair* below = temporary_path(nullptr, added);
        builder->add_bases_of(base, below);
        free_derivation_path(below);
        builder->link(added);
        *last = added;
        return;
    }
    a_base_class* added = builder->new_entry(entry, 0);
    add_path_to_entry(added, full);
    mark_ambiguous_with(builder->head, added);
    a_list_pair* below = temporary_path(path, entry);
    builder->add_bases_of(base, below);
    free_derivation_path(below);
    builder->link(added);
    *last = added;
}

namespace {

uint8_t path_access(a_base_class* entry, a_list_pair* derivation_path) {
    if (derivation_path != nullptr && derivation_path->next == nullptr &&
        derivation_path->base_class == entry)
        return uint8_t((entry->flags & bcf_access_bits) >> 4);
    return access_along_path_steps(0, derivation_path);
}

a_boolean path_is_direct(a_base_class* entry, a_list_pair* derivation_path) {
    return derivation_path != nullptr && derivation_path->next == nullptr &&
           derivation_path->base_class == entry;
}

} // namespace

// The preferred path of a virtual base: the least restrictive access along
// it; on equal access the direct path, then one whose first step is not
// virtual. The virtual bases its paths pass through are settled first.
void choose_preferred_derivation_path(a_base_class* entry) {
    if (base_class_preferred_settled(entry))
        return;
    base_class_preferred_settled(entry) = 1;
    for (a_list_pair* d = entry->paths; d != nullptr; d = d->next) {
        a_list_pair* first = d->path;
        if (first != nullptr && first->base_class != entry &&
            (first->base_class->flags & bcf_virtual) &&
            same_type_entry(first->base_class->derived_class, entry->derived_class))
            choose_preferred_derivation_path(first->base_class);
    }
    a_list_pair* best = nullptr;
    uint8_t best_access = 4;
    int best_rank = 3;
    for (a_list_pair* d = entry->paths; d != nullptr; d = d->next) {
        uint8_t access = path_access(entry, d->path);
        int rank = path_is_direct(entry, d->path)                                        ? 0
                   : (d->path != nullptr && !(d->path->base_class->flags & bcf_virtual)) ? 1
                                                                                         : 2;
        if (access < best_access || (access == best_access && rank < best_rank)) {
            best = d;
            best_access = access;
            best_rank = rank;
        }
    }
    if (best == nullptr)
        return;
    // The preferred path goes first.
    if (best != entry->paths) {
        a_list_pair** link = &entry->paths;
        while (*link != best)
            link = &(*link)->next;
        *link = best->next;
        best->next = entry->paths;
        entry->paths = best;
    }
    entry->related_base_class = best->path != nullptr ? best->path->base_class : nullptr;
    if (path_is_direct(entry, best->path))
        entry->flags |= bcf_preferred_derivation;
    else
        entry->flags &= uint8_t(~bcf_preferred_derivation);
}

void scan_base_specifier_prefix(uint8_t* access, a_boolean* is_virtual, a_boolean* access_given) {
    for (;;) {
        if (curr_token == tok_public || curr_token == tok_protected || curr_token == tok_private) {
            if (*access_given)
                error_at(msg_multiple_access, &curr_token_pos);
            else
                *access = curr_token == tok_public ? 0 : curr_token == tok_protected ? 1 : 2;
            *access_given = TRUE;
        } else if (curr_token == tok_virtual) {
            if (*is_virtual)
                error_at(msg_duplicate_specifier, &curr_token_pos);
            *is_virtual = TRUE;
        } else {
            return;
        }
        get_token();
    }
}

namespace {

// The class a base specifier names, or null after its diagnostic.
a_type* scan_base_name(a_type* class_type, a_source_position* start) {
    switch (curr_token) {
    case tok_char:
    case tok_wchar_t:
    case tok_bool:
    case tok_short:
    case tok_int:
    case tok_long:
    case tok_signed:
    case tok_unsigned:
    case tok_float:
    case tok_double:
    case tok_void:
        // A fundamental type is no class.
        error_at(msg_not_class_name, start);
        get_token();
        return nullptr;
    default:
        break;
    }
    if (!figis(0, nullptr)) {
        syntax_error(msg_expected_identifier);
        return nullptr;
    }
    a_boolean error = FALSE;
    a_symbol* symbol = coalesce_and_lookup_generalized_identifier(0, 0, &error);
    identifier_locator locator = curr_identifier_locator;
    *start = locator.position;
    get_token();
    if (error)
        return nullptr;
    a_symbol* target = symbol != nullptr ? fundamental_symbol(symbol) : nullptr;
    // A member of a dependent class names a type here without "typename".
    if (target != nullptr && target->kind == sk_constant && (target->flags & sf_parent_is_class) &&
        target->variant.constant->kind == ck_template_param &&
        (skip_typerefs(target->parent.class_type)->variant.class_struct_union.class_flags2 &
         ctf2_template_dependent))
        target = make_dependent_member_for_options(target->parent.class_type, &locator,
                                                   lo_qualifier_names);
    a_type* type = nullptr;
    if (target != nullptr &&
        (target->kind == sk_class_or_struct || target->kind == sk_union || target->kind == sk_type))
        type = type_named_by_symbol(target);
    // A template's parameter as a base: its proxy class stands for it.
    if (type != nullptr && skip_typerefs(type)->kind == tk_template_param &&
        in_template_definition_context())
        type = proxy_class_for_template_param(type);
    if (type == nullptr || !is_class_kind_type(skip_typerefs(type))) {
        if (target != nullptr && target->kind == sk_type && type != nullptr &&
            skip_typerefs(type)->kind == tk_template_param)
            error_at(msg_invalid_base, start);
        else
            error_at(msg_not_class_name, start);
        if (symbol != nullptr)
            record_symbol_reference(rk_reference, symbol, *start, FALSE);
        return nullptr;
    }
    record_symbol_reference(rk_reference, symbol, *start, FALSE);
    locator.symbol = symbol;
    if (check_locator_symbol_ambiguity(&locator, FALSE) && locator.symbol == nullptr)
        return nullptr;
    a_type* base = skip_typerefs(type);
    if (!qualifiers_are_empty(accumulated_type_qualifiers(type, FALSE)) ||
        same_type_entry(base, skip_typerefs(class_type)) || base->kind == tk_union ||
        (base->variant.class_struct_union.class_flags3 & ctf3_flexible_array_member)) {
        error_at(msg_invalid_base, start);
        return nullptr;
    }
    // A class template instance named as a base is completed first.
    if (is_incomplete_type(base))
        instantiate_template_class_if_needed(base);
    if (is_incomplete_type(base)) {
        error_at(msg_incomplete_type, start);
        return nullptr;
    }
    return base;
}

// What the class takes over from a base.
void inherit_from_base(a_type* class_type, a_class_definition_state* state, a_type* base,
                       a_boolean is_virtual) {
    a_class_symbol_supplement* info = class_symbol_supplement(class_type);
    a_class_symbol_supplement* base_info = class_symbol_supplement(base);
    if (is_virtual || class_has_constructors(base))
        state->flags_b |= cdsb_construction_needs_work;
    if (base_info != nullptr && base_info->destructor != nullptr)
        state->flags_b |= cdsb_destructor_due;
    if (info != nullptr && base_info != nullptr) {
        info->aggregate_flags |=
            uint8_t(base_info->aggregate_flags &
                    (csb2_member_new | csb2_member_array_new | csb2_member_delete |
                     csb2_member_array_delete | csb2_data_member | csb2_dependent_base));
        info->dependency_flags |= uint8_t(base_info->dependency_flags & csb3_user_member_function);
        if (is_virtual || !(base_info->special_flags & csb1_trivial_copy_construction))
            info->special_flags &= uint8_t(~csb1_trivial_copy_construction);
        if (is_virtual || !(base_info->special_flags & csb1_trivial_copy_assignment))
            info->special_flags &= uint8_t(~csb1_trivial_copy_assignment);
    }
    auto& flags = skip_typerefs(class_type)->variant.class_struct_union;
    if (is_virtual || (base->variant.class_struct_union.class_flags2 & ctf2_has_virtual_base))
        flags.class_flags2 |= ctf2_has_virtual_base;
    flags.class_flags1 |= uint8_t(base->variant.class_struct_union.class_flags1 & ctf1_polymorphic);
}

} // namespace

void scan_base_clause(a_type* class_type, a_class_definition_state* state) {
    const a_boolean is_union = class_type->kind == tk_union;
    if (is_union)
        error_at(msg_union_base, &curr_token_pos);
    get_token(); // ":"
    a_class_type_supplement* extra = class_extra(class_type);
    a_base_list_builder builder{class_type, nullptr, nullptr};
    builder.tail = &builder.head;
    if (extra != nullptr && extra->base_classes != nullptr) {
        builder.head = extra->base_classes;
        while (*builder.tail != nullptr)
            builder.tail = &(*builder.tail)->next;
    }
    a_base_list_builder* saved_builder = curr_builder;
    curr_builder = &builder;
    int16_t ordinal = 0;
    std::vector<a_base_class*> new_direct;
    add_stop_token(tok_comma);
    for (;;) {
        ++ordinal;
        a_source_position specifier_start = curr_token_pos;
        uint8_t access = class_type->kind == tk_class ? 2 : 0;
        a_boolean is_virtual = FALSE;
        a_boolean access_given = FALSE;
        scan_base_specifier_prefix(&access, &is_virtual, &access_given);
        a_source_position name_position = curr_token_pos;
        if ((ordinal > 1 || is_virtual) && !multiple_inheritance_enabled)
            diag_at(es_discretionary_error, msg_no_multiple_inheritance, &name_position);
        a_type* base = scan_base_name(class_type, &name_position);
        if (base != nullptr && !is_union) {
            if (!access_given)
                remark_at_str(msg_access_not_specified, &name_position,
                              access == 2 ? "private" : "public");
            a_source_range range{specifier_start, prev_token_end_pos};
            a_boolean named_before = FALSE;
            for (a_base_class* e = builder.head; e != nullptr; e = e->next) {
                if ((e->flags & bcf_direct) && same_type_entry(skip_typerefs(e->type), base))
                    named_before = TRUE;
            }
            a_base_class* existing = is_virtual ? find_entry(builder.head, base, TRUE) : nullptr;
            if (named_before) {
                error_at(msg_duplicate_base, &name_position);
            } else if (existing != nullptr) {
                // A virtual base reached through another base, now named.
                existing->flags |= bcf_direct;
                set_direct_access(existing, access);
                existing->value_1 = ordinal;
                existing->position = name_position;
                existing->range = range;
                add_path_to_entry(existing, il_path(nullptr, existing));
                inherit_from_base(class_type, state, base, TRUE);
            } else {
                inherit_from_base(class_type, state, base, is_virtual);
                a_base_class* entry = alloc_base_class();
                entry->type = base;
                entry->derived_class = class_type;
                entry->position = name_position;
                entry->range = range;
                entry->value_1 = ordinal;
                entry->flags |= bcf_direct;
                if (is_virtual)
                    entry->flags |= bcf_virtual;
                set_direct_access(entry, access);
                add_path_to_entry(entry, il_path(nullptr, entry));
                mark_ambiguous_with(builder.head, entry);
                a_list_pair* below = temporary_path(nullptr, entry);
                builder.add_bases_of(base, below);
                free_derivation_path(below);
                builder.link(entry);
                new_direct.push_back(entry);
            }
        }
        if (curr_token != tok_comma)
            break;
        get_token();
    }
    remove_stop_token(tok_comma);
    curr_builder = saved_builder;
    if (extra != nullptr) {
        extra->base_classes = builder.head;
        a_boolean primary_considered = class_primary_base(class_type) != nullptr;
        for (a_base_class* entry : new_direct) {
            // The final overriders within the base stay the overriders in
            // the class until it overrides them itself.
            merge_base_overrides(entry);
            // The first non-virtual base with virtual functions is the
            // primary base: the class extends its table and continues its
            // numbering.
            if ((entry->flags & bcf_virtual) || primary_considered)
                continue;
            primary_considered = TRUE;
            a_type* base = skip_typerefs(entry->type);
            if (!is_polymorphic_class_type(base) && class_primary_base(base) == nullptr)
                continue;
            a_base_class* primary = class_primary_base(base);
            class_primary_base(class_type) =
                primary != nullptr ? base_entry_through(entry, primary) : entry;
            class_virtual_function_count(class_type) = class_virtual_function_count(base);
        }
    }
    for (a_base_class* e = builder.head; e != nullptr; e = e->next) {
        if (e->flags & bcf_virtual)
            choose_preferred_derivation_path(e);
    }
}

// ---------------------------------------------------------------------------
// Temporary derivation paths: small nodes on a free list of the unit.

a_list_pair* alloc_derivation_path_node() {
    return static_cast<a_list_pair*>(
        alloc_symbol_tbl_node(stnk_derivation_path_node, sizeof(a_list_pair)));
}

void free_derivation_path(a_list_pair* path) {
    if (path != nullptr)
        free_symbol_tbl_node_chain(stnk_derivation_path_node, path);
}
