// Base-class member lookup: the members of a class's bases found for a name
// (progenitors), the rules that drop hidden or duplicate ones, ambiguity,
// and the projection symbols that make a base member visible in the class.

#include "parser/qor/lookup.h"

#include "parser/qor/class_decl.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <vector>

namespace {

// A member found in a base: its symbol, the derivation path from the class
// searched to the class that declares it, and its access there. Path steps
// are entries of the same record (next and base).
struct a_progenitor_entry {
    a_progenitor_entry* next;
    a_symbol* symbol;
    a_progenitor_entry* path;
    a_base_class* base;
    uint8_t access;
};

constexpr uint32_t opname_assign = 15;

a_progenitor_entry* alloc_entry() {
    return static_cast<a_progenitor_entry*>(
        alloc_symbol_tbl_node(stnk_progenitor_entry, sizeof(a_progenitor_entry)));
}

void free_path(a_progenitor_entry* path) {
    free_symbol_tbl_node_chain(stnk_progenitor_entry, path);
}

void free_entry(a_progenitor_entry* entry) {
    free_path(entry->path);
    entry->path = nullptr;
    entry->next = nullptr;
    free_symbol_tbl_node_chain(stnk_progenitor_entry, entry);
}

void free_entries(a_progenitor_entry* list) {
    while (list != nullptr) {
        a_progenitor_entry* next = list->next;
        free_entry(list);
        list = next;
    }
}

a_boolean is_tag_symbol(a_symbol* symbol) {
    return symbol->kind == sk_class_or_struct || symbol->kind == sk_union ||
           symbol->kind == sk_enum ||
           (symbol->kind == sk_type && symbol->variant.type.is_injected_class_name);
}

// The lookup options' filter: class names and tags only (option bit 1),
// types and namespaces for a qualifier (bit 0).
a_boolean suits_options(a_symbol* symbol, unsigned options) {
    a_symbol* f = fundamental_symbol(symbol);
    if (options & lo_tag)
        return is_tag_symbol(f) || f->kind == sk_type || f->kind == sk_class_template;
    if (options & lo_qualifier_names)
        return f->kind == sk_type || is_tag_symbol(f) || f->kind == sk_namespace ||
               f->kind == sk_class_template;
    return TRUE;
}

// The access of a member symbol: the most accessible of an overload set.
uint8_t access_of(a_symbol* symbol) {
    if (symbol->kind == sk_overloaded_function)
        return max_access_of_overloaded_functions(symbol);
    return access_for_symbol(symbol);
}

// A member of an anonymous union or struct is declared by the class that
// holds the anonymous member.
a_type* declaring_class(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    while (anonymous_union_container(f) != nullptr)
        f = anonymous_union_container(f);
    return (f->flags & sf_parent_is_class) ? f->parent.class_type : nullptr;
}

int32_t class_scope_number(a_type* class_type) {
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    return supplement != nullptr ? supplement->scope_number : -1;
}

// Members that belong to a subobject: fields and nonstatic member functions.
a_boolean belongs_to_subobject(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind == sk_field)
        return TRUE;
    // A static member function has no this class: it is no subobject's.
    if (f->kind == sk_member_function) {
        a_routine* routine = f->variant.routine.ptr;
        if (routine == nullptr || routine->storage_kind == 1)
            return FALSE;
        a_type* type = skip_typerefs(routine->type);
        return type->kind != tk_routine || type->variant.routine.extra_info == nullptr ||
               type->variant.routine.extra_info->this_class != nullptr;
    }
    if (f->kind == sk_overloaded_function) {
        for (a_symbol* m = f->variant.overloaded_function.first; m != nullptr; m = m->next)
            if (belongs_to_subobject(m))
                return TRUE;
    }
    return FALSE;
}

a_type* last_class_of_path(a_progenitor_entry* path) {
    a_type* last = nullptr;
    for (a_progenitor_entry* p = path; p != nullptr; p = p->next)
        last = p->base != nullptr ? skip_typerefs(p->base->type) : last;
    return last;
}

a_symbol* make_projection(a_symbol* symbol, a_type* class_type, a_base_class* base,
                          a_progenitor_entry* path, a_boolean ambiguous);

} // namespace

a_boolean symbols_name_same_type(a_symbol* a, a_symbol* b) {
    a_symbol* fa = fundamental_symbol(a);
    a_symbol* fb = fundamental_symbol(b);
    a_boolean a_injected = fa->kind == sk_type && fa->variant.type.is_injected_class_name;
    a_boolean b_injected = fb->kind == sk_type && fb->variant.type.is_injected_class_name;
    if (!a_injected && !b_injected)
        return FALSE;
    a_type* ta = type_named_by_symbol(fa);
    a_type* tb = type_named_by_symbol(fb);
    return ta != nullptr && tb != nullptr && same_type_entry(skip_typerefs(ta), skip_typerefs(tb));
}

a_list_pair* path_to_fundamental_symbol_base_class(a_symbol* projection, a_base_class* entry) {
    a_base_class* recorded = projection->variant.projection.extra_info->base_class;
    a_type* derived = skip_typerefs(entry->derived_class);
    a_class_type_supplement* extra = derived->variant.class_struct_union.extra_info;
    for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
         b = b->next) {
        if (!same_type_entry(skip_typerefs(b->type), skip_typerefs(recorded->type)))
            continue;
        // A non-virtual base is the one reached through the entry.
        if (!(b->flags & bcf_virtual) && b != entry &&
            !(b->paths != nullptr && b->paths->path != nullptr &&
              b->paths->path->base_class == entry))
            continue;
        return b->paths != nullptr ? b->paths->path : nullptr;
    }
    assertion_failed(__FILE__, __LINE__, "path_to_fundamental_symbol_base_class:", "not found");
}

namespace {

// The steps from the class searched to the class that declares the
// progenitor's member: for a member found as a projection of a base, the
// path of the class's own entry for the base the projection goes through.
std::vector<a_base_class*> steps_to_member(a_progenitor_entry* entry) {
    std::vector<a_base_class*> steps;
    if (entry->symbol->kind == sk_projection && entry->path != nullptr &&
        entry->path->base != nullptr) {
        for (a_list_pair* p =
                 path_to_fundamental_symbol_base_class(entry->symbol, entry->path->base);
             p != nullptr; p = p->next)
            steps.push_back(p->base_class);
        return steps;
    }
    for (a_progenitor_entry* p = entry->path; p != nullptr; p = p->next) {
        if (p->base != nullptr)
            steps.push_back(p->base);
    }
    return steps;
}

a_boolean same_progenitor(a_progenitor_entry* a, a_progenitor_entry* b) {
    a_symbol* fa = fundamental_symbol(a->symbol);
    a_symbol* fb = fundamental_symbol(b->symbol);
    if (fa != fb)
        return symbols_name_same_type(fa, fb);
    if (!belongs_to_subobject(fa))
        return TRUE;
    std::vector<a_base_class*> path_a = steps_to_member(a);
    std::vector<a_base_class*> path_b = steps_to_member(b);
    if (path_a.empty() || path_b.empty() ||
        !same_type_entry(skip_typerefs(path_a.back()->type), skip_typerefs(path_b.back()->type)))
        return FALSE;
    // Two virtual base subobjects of one class are one.
    if ((path_a.back()->flags & bcf_virtual) && (path_b.back()->flags & bcf_virtual))
        return TRUE;
    if (path_a.size() != path_b.size())
        return FALSE;
    for (size_t i = 0; i < path_a.size(); ++i) {
        if (!same_type_entry(skip_typerefs(path_a[i]->type), skip_typerefs(path_b[i]->type)))
            return FALSE;
    }
    return TRUE;
}

// S dominates O (reached by the path in class K) when a virtual base of the
// class declaring S is (or is a base of) the subobject where O lies.
a_boolean progenitor_dominates(a_symbol* s, a_symbol* o, a_progenitor_entry* o_path,
                               a_type* class_type) {
    (void)o_path;
    (void)class_type;
    a_type* declaring = declaring_class(s);
    a_type* o_class = declaring_class(o);
    if (o_class == nullptr)
        o_class = last_class_of_path(o_path);
    if (declaring == nullptr || o_class == nullptr)
        return FALSE;
    a_class_type_supplement* extra = declaring->variant.class_struct_union.extra_info;
    for (a_base_class* v = extra != nullptr ? extra->base_classes : nullptr; v != nullptr;
         v = v->next) {
        if (!(v->flags & bcf_virtual))
            continue;
        a_type* virtual_base = skip_typerefs(v->type);
        if (same_type_entry(virtual_base, o_class) || find_base_class(virtual_base, o_class))
            return TRUE;
    }
    return FALSE;
}

a_progenitor_entry* collect_base_class_progenitors(a_type* class_type, identifier_locator* locator,
                                                   unsigned options, a_boolean flag);

a_progenitor_entry* find_progenitor_in_base_class(a_base_class* base, identifier_locator* locator,
                                                  unsigned options, a_boolean flag) {
    // No base depends on a template parameter before templates exist.
    (void)flag;
    a_type* base_class = skip_typerefs(base->type);
    int32_t number = class_scope_number(base_class);
    a_symbol* taken = nullptr;
    a_symbol* tag = nullptr;
    if (number != -1) {
        for (a_symbol* s = locator->header->inactive; s != nullptr; s = s->next) {
            if (s->scope_number != number || s->kind == sk_undefined || !suits_options(s, options))
                continue;
            if (is_tag_symbol(s)) {
                if (options & lo_tag) {
                    taken = s;
                    break;
                }
                if (tag == nullptr)
                    tag = s;
                continue;
            }
            if (options & lo_tag)
                continue;
            if (symbol_name_space_kind[s->kind] != nsk_ordinary && s->kind != sk_projection)
                assertion_failed(__FILE__, __LINE__,
                                 "find_progenitor_in_base_class:", "unexpected name space kind");
            taken = s;
            break;
        }
    }
    if (taken != nullptr && special_function_kind_of_symbol(taken) == sfk_destructor)
        return nullptr;
    if (taken == nullptr)
        taken = tag;
    a_progenitor_entry* result = nullptr;
    a_symbol* kept_ambiguous = nullptr;
    if (taken == nullptr || (taken->lookup_flags & slf_ambiguous)) {
        if (taken != nullptr && taken->kind == sk_projection &&
            (taken->variant.projection.flags & pjf_using))
            kept_ambiguous = taken;
        result = collect_base_class_progenitors(base_class, locator, options, TRUE);
    } else {
        result = alloc_entry();
        result->symbol = taken;
        result->access = access_of(taken);
    }
    for (a_progenitor_entry* e = result; e != nullptr; e = e->next) {
        a_boolean virtual_start = e->path != nullptr && e->path->next != nullptr &&
                                  e->path->base != nullptr && (e->path->base->flags & bcf_virtual);
        if (!virtual_start) {
            a_progenitor_entry* step = alloc_entry();
            step->base = base;
            step->next = e->path;
            e->path = step;
        }
        if (kept_ambiguous != nullptr)
            e->access = access_of(kept_ambiguous);
        e->access = combine_access(e->access, derivation_access(base));
    }
    return result;
}

a_progenitor_entry* collect_base_class_progenitors(a_type* class_type, identifier_locator* locator,
                                                   unsigned options, a_boolean flag) {
    (void)flag;
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    a_progenitor_entry* result = nullptr;
    for (a_base_class* base = extra != nullptr ? extra->base_classes : nullptr; base != nullptr;
         base = base->next) {
        if (!(base->flags & bcf_direct))
            continue;
        if ((base->flags & bcf_virtual) && !(base->flags & bcf_preferred_derivation) &&
            base->related_base_class != nullptr)
            continue;
        a_progenitor_entry* found = find_progenitor_in_base_class(base, locator, options, TRUE);
        // Merge: hidden and duplicate entries are dropped.
        a_progenitor_entry* next = nullptr;
        for (a_progenitor_entry* n = found; n != nullptr; n = next) {
            next = n->next;
            n->next = nullptr;
            a_boolean drop_new = FALSE;
            for (a_progenitor_entry** link = &result; *link != nullptr;) {
                a_progenitor_entry* e = *link;
                a_boolean keep_both = (e->symbol->lookup_flags & slf_ambiguous) ||
                                      (n->symbol->lookup_flags & slf_ambiguous);
                a_boolean drop_existing = FALSE;
                if (!keep_both) {
                    if (!same_progenitor(n, e)) {
                        if (progenitor_dominates(e->symbol, n->symbol, n->path, class_type))
                            drop_new = TRUE;
                        else if (progenitor_dominates(n->symbol, e->symbol, e->path, class_type))
                            drop_existing = TRUE;
                    } else if (n->access < e->access) {
                        drop_existing = TRUE;
                    } else {
                        drop_new = TRUE;
                    }
                }
                if (drop_existing) {
                    *link = e->next;
                    free_entry(e);
                    continue;
                }
                if (drop_new)
                    break;
                link = &e->next;
            }
            if (drop_new) {
                free_entry(n);
                continue;
            }
            a_progenitor_entry** tail = &result;
            while (*tail != nullptr)
                tail = &(*tail)->next;
            *tail = n;
        }
    }
    return result;
}

a_boolean is_type_or_tag(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    return f->kind == sk_type || is_tag_symbol(f);
}

a_boolean is_template_kind(a_symbol* symbol) {
    a_symbol* f = fundamental_symbol(symbol);
    if (f->kind == sk_class_template || f->kind == sk_function_template)
        return TRUE;
    if (f->kind == sk_overloaded_function)
        return overload_set_has_function_template(f);
    return FALSE;
}

a_symbol* make_projection(a_symbol* symbol, a_type* class_type, a_base_class* base,
                          a_progenitor_entry* path, a_boolean ambiguous) {
    a_symbol* projection = alloc_symbol(sk_projection, symbol->header, symbol->position);
    projection->parent.class_type = class_type;
    projection->flags |= sf_parent_is_class;
    projection->scope_number = class_scope_number(class_type);
    if (ambiguous)
        projection->lookup_flags |= slf_ambiguous;
    a_projection_record* record = projection->variant.projection.extra_info;
    if (symbol->kind == sk_projection) {
        record->projected = symbol->variant.projection.extra_info->projected;
        if (symbol->variant.projection.flags & (pjf_using | pjf_from_using))
            projection->variant.projection.flags |= pjf_from_using;
    } else {
        record->projected = symbol;
    }
    if (base == nullptr) {
        a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
        if (!ambiguous) {
            a_type* declaring = declaring_class(record->projected);
            for (a_base_class* b = extra != nullptr ? extra->base_classes : nullptr; b != nullptr;
                 b = b->next) {
                if (declaring != nullptr && same_type_entry(skip_typerefs(b->type), declaring)) {
                    base = b;
                    break;
                }
            }
        } else if (path != nullptr && path->base != nullptr) {
            a_base_class* first = path->base;
            if (first->derived_class != nullptr &&
                !same_type_entry(skip_typerefs(first->derived_class), class_type))
                first = find_base_class(class_type, first->type);
            base = first;
        }
    }
    if (base == nullptr)
        internal_error("make_projection_symbol: no fundamental base class");
    record->base_class = base;
    return projection;
}

} // namespace

a_symbol* make_projection_symbol(a_symbol* symbol, a_type* class_type, a_base_class* base,
                                 a_list_pair* path, a_boolean ambiguous) {
    a_progenitor_entry* own = nullptr;
    a_progenitor_entry** tail = &own;
    for (a_list_pair* p = path; p != nullptr; p = p->next) {
        a_progenitor_entry* step = alloc_entry();
        step->base = p->base_class;
        *tail = step;
        tail = &step->next;
    }
    a_symbol* projection = make_projection(symbol, class_type, base, own, ambiguous);
    free_path(own);
    return projection;
}

a_boolean find_projected_symbol(a_type* class_type, identifier_locator* locator, unsigned options,
                                a_boolean include_dependent_bases, a_boolean class_names_only,
                                a_boolean templates_only, a_boolean no_projection, a_boolean enter,
                                a_symbol** list, a_symbol** result, a_boolean allow_non_real) {
    (void)include_dependent_bases;
    (void)allow_non_real;
    *result = nullptr;
    class_type = skip_typerefs(class_type);
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    if (extra == nullptr || extra->base_classes == nullptr || locator->header == nullptr)
        return FALSE;
    a_symbol* class_symbol = class_type->source_corresp.symbol;
    if (class_symbol != nullptr && locator->header == class_symbol->header)
        return FALSE;
    if ((locator->name_flags & ilnf_operator_function) &&
        locator->operator_info.operator_kind == opname_assign)
        return FALSE;
    a_progenitor_entry* found = collect_base_class_progenitors(class_type, locator, options, FALSE);
    if (found == nullptr)
        return FALSE;
    a_progenitor_entry* chosen = found;
    a_boolean ambiguous = FALSE;
    a_boolean benign = FALSE;
    if (found->next == nullptr) {
        ambiguous = (found->symbol->lookup_flags & slf_ambiguous) != 0;
    } else {
        for (a_progenitor_entry* e = found; e != nullptr; e = e->next) {
            if (is_type_or_tag(e->symbol)) {
                chosen = e;
                break;
            }
        }
        ambiguous = TRUE;
    }
    // Detach the chosen entry; the others go back.
    for (a_progenitor_entry** link = &found; *link != nullptr; link = &(*link)->next) {
        if (*link == chosen) {
            *link = chosen->next;
            chosen->next = nullptr;
            break;
        }
    }
    free_entries(found);
    a_symbol* symbol = chosen->symbol;
    a_symbol* fundamental = fundamental_symbol(symbol);
    if (no_projection) {
        *result = symbol;
        free_entry(chosen);
        return TRUE;
    }
    if (class_names_only && !is_type_or_tag(fundamental) &&
        fundamental->kind != sk_class_template) {
        free_entry(chosen);
        return TRUE;
    }
    if (templates_only && !is_template_kind(fundamental)) {
        free_entry(chosen);
        return TRUE;
    }
    a_symbol* projection = make_projection(symbol, class_type, nullptr, chosen->path, ambiguous);
    projection->variant.projection.flags |= chosen->access & pjf_access;
    if (ambiguous && benign)
        projection->variant.projection.flags |= pjf_benign_ambiguity;
    if (enter) {
        if (list != nullptr) {
            projection->next = *list;
            *list = projection;
        } else {
            projection->next = locator->header->active;
            locator->header->active = projection;
        }
        int depth = depth_of_scope_number(projection->scope_number);
        if (depth < 0)
            internal_error("find_projected_symbol: bad scope");
        a_scope_list_tails* tails = list_tails_of_level(&scope_stack[depth]);
        projection->next_in_scope = nullptr;
        if (tails->symbols != nullptr)
            tails->symbols_tail->next_in_scope = projection;
        else
            tails->symbols = projection;
        tails->symbols_tail = projection;
    } else {
        projection->next = locator->header->inactive;
        locator->header->inactive = projection;
    }
    if (chosen->path == nullptr)
        assertion_failed(__FILE__, __LINE__, "find_projected_symbol:", "no path");
    free_entry(chosen);
    *result = projection;
    (void)pjf_non_real_base;
    return TRUE;
}
