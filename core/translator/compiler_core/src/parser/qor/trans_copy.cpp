// Merging the file-scope IL of the secondary units of a multi-file run into
// the primary unit, so that the back end sees one module: entities that
// correspond to a primary entity are merged into it, the others are copied
// into the primary unit's file-scope region, and every pointer that led into
// a secondary unit's file scope is redirected to the primary entry that
// stands for it.

#include "parser/qor/trans_corresp.h"

#include "parser/qor/attribute.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_walk.h"
#include "parser/qor/layout.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

struct an_entry_ref {
    void* entry;
    an_il_entry_kind kind;
};

// A secondary entry merged into an existing primary entry: its contents,
// with pointers rewritten, wait in a temporary entry until the lists are
// linked.
struct a_merged_entry {
    void* secondary;
    void* primary;
    void* temporary;
    an_il_entry_kind kind;
};

struct a_merge_state {
    std::vector<an_entry_ref> file_scope_entries; // of every secondary unit, in walk order
    std::vector<an_entry_ref> region_entries;     // of the secondary routine bodies
    std::vector<an_entry_ref> orphans;            // secondary orphaned file-scope entries
    std::unordered_set<const void*> seen;
    std::vector<a_merged_entry> merged;
    std::unordered_map<const void*, size_t> merged_index; // secondary entry -> merged
    std::vector<a_routine*> unit_mains;                   // the secondary units' main routines
    std::vector<a_macro_entry*> unit_macros;              // the secondary units' macro lists
};

a_merge_state* merge_state = nullptr;

[[noreturn]] void copy_failure(const char* routine, const char* detail) {
    assertion_failed(__FILE__, __LINE__, routine, detail);
}

a_boolean is_text_kind(an_il_entry_kind kind) {
    return kind == iek_name_text || kind == iek_string_literal_text || kind == iek_other_text;
}

a_boolean is_secondary_file_scope_entry(const void* entry) {
    return (il_entry_flags(entry) & (ilf_file_scope | ilf_secondary_unit)) ==
           (ilf_file_scope | ilf_secondary_unit);
}

// The pre-visit callback of the collecting walks: each secondary entry once.
a_boolean collect_entry(void* entry, an_il_entry_kind kind) {
    if (is_text_kind(kind) || !is_secondary_il_entry(entry))
        return TRUE;
    if (!merge_state->seen.insert(entry).second)
        return TRUE;
    if (il_entry_flags(entry) & ilf_file_scope)
        merge_state->file_scope_entries.push_back({entry, kind});
    else
        merge_state->region_entries.push_back({entry, kind});
    return FALSE;
}

// Collects the IL of the current (secondary) unit: its file scope, its
// orphaned entries and the bodies of its routines.
void collect_unit_entries() {
    size_t first = merge_state->file_scope_entries.size();
    walk_file_scope_il(nullptr, nullptr, nullptr, nullptr, collect_entry);
    for (int kind = 1; kind < number_of_il_entry_kinds; ++kind) {
        for (void* entry = orphaned_il_entries[kind].head; entry != nullptr;
             entry = il_entry_orphan_link(entry))
            merge_state->orphans.push_back({entry, an_il_entry_kind(kind)});
    }
    // The bodies: routines found so far, and those that the bodies reach.
    for (size_t i = first; i < merge_state->file_scope_entries.size(); ++i) {
        an_entry_ref ref = merge_state->file_scope_entries[i];
        if (ref.kind != iek_routine)
            continue;
        auto* routine = static_cast<a_routine*>(ref.entry);
        if (!(routine->flags2 & rf2_has_own_region))
            continue;
        a_memory_region region = routine->memory_region;
        if (region <= 0 || region >= region_table_size || region_block_lists[region] == nullptr ||
            region_scopes[region] == nullptr)
            continue;
        walk_region_il(region, nullptr, nullptr, nullptr, nullptr, collect_entry);
    }
}

// A secondary class that hands its contents to the primary class of its
// group: complete where the primary class is not.
a_boolean class_overwrites_primary(const a_type* secondary, const a_type* primary) {
    return !(secondary->flags & tf_incomplete) && (primary->flags & tf_incomplete);
}

// The member scope that a class or namespace entry stands for.
a_scope* member_scope_of(void* entity, an_il_entry_kind kind) {
    if (kind == iek_namespace) {
        auto* ns = static_cast<a_namespace*>(entity);
        return ns->is_alias ? nullptr : ns->variant.scope;
    }
    auto* type = static_cast<a_type*>(entity);
    if (!is_class_kind_type(type) || type->variant.class_struct_union.extra_info == nullptr)
        return nullptr;
    return type->variant.class_struct_union.extra_info->assoc_scope;
}

// The scope that a secondary class or namespace scope merges into, or null
// when it is copied: the member scope of the entity its group keeps (the
// primary entity's own, or the copy of the secondary member that stands for
// the group).
a_scope* merged_member_scope(a_scope* scope) {
    void* entity = nullptr;
    an_il_entry_kind kind = iek_none;
    if (scope->kind == sck_class) {
        entity = scope->assoc.class_type;
        kind = iek_type;
    } else if (scope->kind == sck_namespace) {
        entity = scope->assoc.namespace_entry;
        kind = iek_namespace;
    }
    if (entity == nullptr || !is_secondary_file_scope_entry(entity))
        return nullptr;
    uint8_t flags = il_entry_flags(entity);
    if (flags & ilf_copy_fresh)
        return nullptr;
    void* target = il_entry_corresp_link(entity);
    if (target == nullptr)
        return nullptr;
    if (flags & ilf_merged) {
        if (kind == iek_type &&
            class_overwrites_primary(static_cast<a_type*>(entity), static_cast<a_type*>(target)))
            return nullptr;
        return member_scope_of(target, kind);
    }
    if (!is_secondary_il_entry(target))
        return member_scope_of(target, kind);
    // The fresh copy of the group's canonical member: its scope's copy.
    void* canonical = static_cast<a_source_corresp*>(entity)->corresp->canonical;
    a_scope* canonical_scope = member_scope_of(canonical, kind);
    return canonical_scope != nullptr && is_secondary_file_scope_entry(canonical_scope)
               ? static_cast<a_scope*>(il_entry_corresp_link(canonical_scope))
               : canonical_scope;
}

// The member scopes of classes and namespaces that merge into a scope the
// primary unit keeps go there; the others are copied.
void map_member_scopes() {
    for (const an_entry_ref& ref : merge_state->file_scope_entries) {
        if (ref.kind != iek_scope)
            continue;
        auto* scope = static_cast<a_scope*>(ref.entry);
        if (a_scope* target = merged_member_scope(scope)) {
            il_entry_corresp_link(scope) = target;
            il_entry_flags(scope) &= uint8_t(~ilf_copy_fresh);
        }
    }
}

// Phase 1: where each secondary file-scope entry goes.
void set_copy_addresses() {
    std::vector<an_entry_ref> forwarded;
    for (const an_entry_ref& ref : merge_state->file_scope_entries) {
        void* entry = ref.entry;
        trans_corresp_record* record = il_entry_kind_has_source_corresp(ref.kind)
                                           ? static_cast<a_source_corresp*>(entry)->corresp
                                           : nullptr;
        if (record != nullptr && record->count > 1) {
            if (record->primary != nullptr) {
                il_entry_corresp_link(entry) = record->primary;
                if (record->canonical == entry) {
                    il_entry_flags(entry) |= ilf_merged;
                    void* temporary =
                        alloc_il_entry_in_primary_file_scope(sizeof_il_entry[ref.kind]);
                    merge_state->merged_index.emplace(entry, merge_state->merged.size());
                    merge_state->merged.push_back({entry, record->primary, temporary, ref.kind});
                }
                continue;
            }
            if (record->canonical != entry) {
                forwarded.push_back(ref);
                continue;
            }
        }
        il_entry_corresp_link(entry) =
            alloc_il_entry_in_primary_file_scope(sizeof_il_entry[ref.kind]);
        il_entry_flags(entry) |= ilf_copy_fresh;
    }
    // Members of a group that only secondary units declare go where the
    // group's canonical member goes.
    for (const an_entry_ref& ref : forwarded) {
        void* canonical = static_cast<a_source_corresp*>(ref.entry)->corresp->canonical;
        void* copy =
            is_secondary_file_scope_entry(canonical) ? il_entry_corresp_link(canonical) : canonical;
        if (copy == nullptr)
            copy_failure("f_mark_to_merge:", "copy address is not set");
        il_entry_corresp_link(ref.entry) = copy;
    }
    map_member_scopes();
}

// The pointer-rewriting callback: a pointer into a secondary file scope
// becomes the pointer to the primary entry that stands for its target.
void* remap_secondary_pointer(void* pointer, an_il_entry_kind kind) {
    if (pointer == nullptr || is_text_kind(kind) || !is_secondary_file_scope_entry(pointer))
        return pointer;
    void* copy = il_entry_corresp_link(pointer);
    if (copy == nullptr)
        copy_failure("copy_entry:", "NULL copy address pointer");
    if (is_secondary_il_entry(copy))
        copy_failure("f_mark_to_merge:", "copy address is in sec trans unit");
    return copy;
}

// The pointers that the class layout keeps in words of its records, which
// the entry walks do not see: a base-class entry's base that holds the
// pointer to a virtual base. The hint of a class's predecessor on its types
// list (C++) is dropped: the lists are built again.
void rewrite_layout_words(void* entry, an_il_entry_kind kind) {
    if (language_dialect != ld_cplusplus)
        return;
    if (kind == iek_base_class) {
        a_base_class*& holder = base_class_vbptr_inherited_from(static_cast<a_base_class*>(entry));
        holder = static_cast<a_base_class*>(remap_secondary_pointer(holder, iek_base_class));
    } else if (kind == iek_class_type_supplement) {
        static_cast<a_class_type_supplement*>(entry)->words_4[0] = 0;
    }
}

// A copy with its pointers rewritten. The bridge's view of a type stays with
// the type it was made for.
void copy_entry_contents(void* copy, const void* entry, an_il_entry_kind kind) {
    std::memcpy(copy, entry, sizeof_il_entry[kind]);
    if (kind == iek_type)
        static_cast<a_type*>(copy)->aux_2 = nullptr;
    rewrite_entry_pointers(copy, kind, remap_secondary_pointer, remap_secondary_pointer);
    rewrite_layout_words(copy, kind);
}

// A GNU alias names its target through the record of attributes that the
// copy shares with the secondary entry: the target becomes the primary
// entry that stands for it.
void remap_alias_targets(const std::vector<an_entry_ref>& entries) {
    for (const an_entry_ref& ref : entries) {
        a_gnu_entity_attributes* attributes = nullptr;
        an_il_entry_kind target_kind = ref.kind;
        if (ref.kind == iek_variable)
            attributes = variable_gnu_attributes(static_cast<a_variable*>(ref.entry), FALSE);
        else if (ref.kind == iek_routine)
            attributes = routine_gnu_attributes(static_cast<a_routine*>(ref.entry), FALSE);
        if (attributes != nullptr && attributes->alias_target != nullptr)
            attributes->alias_target =
                remap_secondary_pointer(attributes->alias_target, target_kind);
    }
}

// Phase 2: the copies, and the bodies' pointers rewritten in place.
void copy_entries() {
    for (const an_entry_ref& ref : merge_state->file_scope_entries) {
        if (!(il_entry_flags(ref.entry) & ilf_copy_fresh))
            continue;
        void* copy = il_entry_corresp_link(ref.entry);
        copy_entry_contents(copy, ref.entry, ref.kind);
    }
    for (const a_merged_entry& merged : merge_state->merged) {
        copy_entry_contents(merged.temporary, merged.secondary, merged.kind);
    }
    // The bodies stay where they are and belong to the primary unit now.
    for (const an_entry_ref& ref : merge_state->region_entries) {
        rewrite_entry_pointers(ref.entry, ref.kind, remap_secondary_pointer,
                               remap_secondary_pointer);
        if (ref.kind == iek_base_class)
            rewrite_layout_words(ref.entry, ref.kind);
        il_entry_flags(ref.entry) &= uint8_t(~ilf_secondary_unit);
    }
    remap_alias_targets(merge_state->file_scope_entries);
    remap_alias_targets(merge_state->region_entries);
}

// The entity slot of a symbol, for the kinds whose entity may move.
void** symbol_entity_slot(a_symbol* symbol) {
    switch (symbol->kind) {
    case sk_constant:
        return reinterpret_cast<void**>(&symbol->variant.constant);
    case sk_type:
        return reinterpret_cast<void**>(&symbol->variant.type.ptr);
    case sk_class_or_struct:
    case sk_union:
        return reinterpret_cast<void**>(&symbol->variant.class_struct_union.type);
    case sk_enum:
        return reinterpret_cast<void**>(&symbol->variant.enumeration.type);
    case sk_variable:
        return reinterpret_cast<void**>(&symbol->variant.variable.ptr);
    case sk_field:
        return reinterpret_cast<void**>(&symbol->variant.field.ptr);
    case sk_static_data_member:
        return reinterpret_cast<void**>(&symbol->variant.static_data_member.ptr);
    case sk_routine:
    case sk_member_function:
        return reinterpret_cast<void**>(&symbol->variant.routine.ptr);
    case sk_label:
        return reinterpret_cast<void**>(&symbol->variant.label.ptr);
    default:
        return nullptr;
    }
}

// The secondary units' symbols name the primary entries from now on, and a
// group whose canonical member moved names its copy.
void redirect_symbols_and_groups() {
    for (const an_entry_ref& ref : merge_state->file_scope_entries) {
        if (!il_entry_kind_has_source_corresp(ref.kind))
            continue;
        auto* header = static_cast<a_source_corresp*>(ref.entry);
        void* copy = il_entry_corresp_link(ref.entry);
        if (a_symbol* symbol = header->symbol) {
            void** slot = symbol_entity_slot(symbol);
            if (slot != nullptr && *slot == ref.entry)
                *slot = copy;
        }
        trans_corresp_record* record = header->corresp;
        if (record != nullptr && record->canonical == ref.entry)
            record->canonical = copy;
    }
}

// Appending to a list of the primary file scope, its tail kept in the
// scope's pointers block.
template <typename T> class a_list_appender {
public:
    a_list_appender(T*& head, T** tail_slot) : head_(head), tail_slot_(tail_slot) {
        tail_ = head;
        while (tail_ != nullptr && tail_->next != nullptr)
            tail_ = tail_->next;
    }
    ~a_list_appender() {
        if (tail_slot_ != nullptr)
            *tail_slot_ = tail_;
    }
    a_list_appender(const a_list_appender&) = delete;
    a_list_appender& operator=(const a_list_appender&) = delete;

    void append(T* entry) {
        entry->next = nullptr;
        if (tail_ != nullptr)
            tail_->next = entry;
        else
            head_ = entry;
        tail_ = entry;
    }
    // Moves the entries to the end of the list, in the order given, in one
    // pass over the list.
    void move_to_end(const std::vector<T*>& entries) {
        if (entries.empty())
            return;
        std::unordered_set<const T*> moving(entries.begin(), entries.end());
        T* previous = nullptr;
        for (T* e = head_; e != nullptr;) {
            T* next = e->next;
            if (moving.count(e) != 0) {
                if (previous != nullptr)
                    previous->next = next;
                else
                    head_ = next;
                e->next = nullptr;
            } else {
                previous = e;
            }
            e = next;
        }
        tail_ = previous;
        for (T* e : entries)
            append(e);
    }

private:
    T*& head_;
    T** tail_slot_;
    T* tail_;
};

void keep_primary_marks(a_source_corresp* to, const a_source_corresp& before) {
    to->flags1 |= before.flags1 & scf1_needed_unwalked;
    to->flags3 |= before.flags3 & scf3_referenced;
}

void point_symbol_at(a_source_corresp* header, void* entry, const char* failure) {
    a_symbol* symbol = header->symbol;
    if (symbol == nullptr)
        return;
    void** slot = symbol_entity_slot(symbol);
    if (slot == nullptr)
        copy_failure(failure, "bad symbol kind");
    *slot = entry;
}

void overwrite_primary_variable(a_variable* primary, const a_variable* secondary) {
    a_variable before = *primary;
    std::memcpy(static_cast<void*>(primary), secondary, sizeof *primary);
    primary->next = before.next;
    keep_primary_marks(&primary->source_corresp, before.source_corresp);
    point_symbol_at(&primary->source_corresp, primary, "overwrite_primary_variable:");
}

void overwrite_primary_routine(a_routine* primary, const a_routine* secondary) {
    a_routine before = *primary;
    std::memcpy(static_cast<void*>(primary), secondary, sizeof *primary);
    primary->next = before.next;
    keep_primary_marks(&primary->source_corresp, before.source_corresp);
    primary->flags1 |= before.flags1 & rf1_address_taken;
    primary->flags4 |= before.flags4 & (rf4_definition_needed | rf4_keep_definition);
    point_symbol_at(&primary->source_corresp, primary, "overwrite_primary_routine:");
}

void overwrite_primary_type(a_type* primary, const a_type* secondary) {
    a_type before = *primary;
    std::memcpy(static_cast<void*>(primary), secondary, sizeof *primary);
    primary->next = before.next;
    primary->aux_2 = before.aux_2;
    // The secondary's derived types join the primary's list afterwards.
    primary->derived_types = before.derived_types;
    keep_primary_marks(&primary->source_corresp, before.source_corresp);
    point_symbol_at(&primary->source_corresp, primary, "overwrite_primary_type:");
}

const a_merged_entry* merged_entry_of(const void* secondary) {
    auto found = merge_state->merged_index.find(secondary);
    if (found == merge_state->merged_index.end())
        copy_failure("remap_secondary_ptr_to_primary_full:", "bad merged entry");
    return &merge_state->merged[found->second];
}

// Phase 3: the copies join the primary file scope's lists; merged entries
// give the primary entry their definition.
template <typename T, typename Merge>
void link_list(T* secondary_list, T*& primary_head, T** primary_tail, Merge merge) {
    a_list_appender<T> primary(primary_head, primary_tail);
    // A primary entry that takes a secondary definition moves to the end.
    std::vector<T*> moved;
    for (T* entry = secondary_list; entry != nullptr; entry = entry->next) {
        uint8_t flags = il_entry_flags(entry);
        if (flags & ilf_copy_fresh) {
            primary.append(static_cast<T*>(il_entry_corresp_link(entry)));
        } else if (flags & ilf_merged) {
            const a_merged_entry* merged = merged_entry_of(entry);
            auto* target = static_cast<T*>(merged->primary);
            if (merge(target, static_cast<const T*>(merged->temporary)))
                moved.push_back(target);
        }
    }
    primary.move_to_end(moved);
}

template <typename T> void link_plain_list(T* secondary_list, T*& primary_head, T** primary_tail) {
    link_list(secondary_list, primary_head, primary_tail, [](T*, const T*) { return false; });
}

// The lists of a copied scope that may hold entries merged elsewhere: they
// are built again from the secondary scope's lists.
void clear_copied_scope_lists(a_scope* copy) {
    copy->types = nullptr;
    copy->variables = nullptr;
    copy->routines = nullptr;
    copy->constants = nullptr;
    copy->namespaces = nullptr;
    copy->pragmas = nullptr;
    copy->asm_entries = nullptr;
    copy->dynamic_inits = nullptr;
    copy->templates = nullptr;
    copy->using_declarations = nullptr;
}

// The list tails that the front end keeps for a scope the merged unit adds
// to: the file scope's and a namespace's.
a_scope_list_tails* tails_of_target(a_scope* target) {
    if (target->kind == sck_file || target->kind == sck_namespace)
        return get_pointers_block_for_scope(target);
    return nullptr;
}

// Calls visit with each member scope of the namespaces and classes that a
// secondary scope holds, and the scope it goes to.
void for_each_member_scope(a_scope* scope, void (*visit)(a_scope* scope, a_scope* target)) {
    auto visit_member_scope = [visit](a_scope* member_scope) {
        if (member_scope == nullptr || !is_secondary_file_scope_entry(member_scope))
            return;
        auto* member_target = static_cast<a_scope*>(il_entry_corresp_link(member_scope));
        if (member_target == nullptr || is_secondary_il_entry(member_target))
            copy_failure("copy_entry:", "NULL copy address pointer");
        visit(member_scope, member_target);
    };
    for (a_namespace* ns = scope->namespaces; ns != nullptr; ns = ns->next) {
        if (!ns->is_alias)
            visit_member_scope(ns->variant.scope);
    }
    for (a_type* type = scope->types; type != nullptr; type = type->next)
        visit_member_scope(member_scope_of(type, iek_type));
}

// Before the link: the copied member scopes that the link fills, all units'
// first (a unit's scope may go to the copy of a later unit's).
void clear_copied_member_scopes(a_scope* scope, a_scope* target) {
    if (il_entry_flags(scope) & ilf_copy_fresh)
        clear_copied_scope_lists(target);
    for_each_member_scope(scope, clear_copied_member_scopes);
}

// Phase 3 for one scope of a secondary unit and the scope it goes to, then
// for the namespaces and classes it holds.
void link_scope(a_scope* scope, a_scope* target) {
    a_scope_list_tails* tails = tails_of_target(target);
    link_list(scope->types, target->types, tails ? &tails->types : nullptr,
              [](a_type* primary, const a_type* secondary) {
                  if (!class_overwrites_primary(secondary, primary))
                      return false;
                  overwrite_primary_type(primary, secondary);
                  return true;
              });
    link_list(scope->variables, target->variables, tails ? &tails->variables : nullptr,
              [](a_variable* primary, const a_variable* secondary) {
                  if (secondary->storage_kind != 3)
                      return false;
                  overwrite_primary_variable(primary, secondary);
                  return true;
              });
    link_list(scope->routines, target->routines, tails ? &tails->routines : nullptr,
              [](a_routine* primary, const a_routine* secondary) {
                  if (!(secondary->source_corresp.flags3 & scf3_defined))
                      return false;
                  overwrite_primary_routine(primary, secondary);
                  return true;
              });
    link_plain_list(scope->constants, target->constants, tails ? &tails->constants : nullptr);
    link_plain_list(scope->namespaces, target->namespaces, tails ? &tails->namespaces : nullptr);
    link_plain_list(scope->templates, target->templates, tails ? &tails->templates : nullptr);
    link_plain_list(scope->using_declarations, target->using_declarations,
                    tails ? &tails->using_declarations : nullptr);
    link_plain_list(scope->pragmas, target->pragmas, tails ? &tails->pragmas : nullptr);
    link_plain_list(scope->asm_entries, target->asm_entries, static_cast<an_asm_entry**>(nullptr));
    link_plain_list(scope->dynamic_inits, target->dynamic_inits,
                    tails ? &tails->dynamic_inits : nullptr);
    for_each_member_scope(scope, link_scope);
}

// The derived types (qualified, pointer, array ...) that a secondary unit
// made of a type that merges into a primary type join the end of the primary
// type's list, so that a later request for one of them finds the one the
// merged code uses, with its target settings, before making another.
void carry_derived_type_links() {
    for (const an_entry_ref& ref : merge_state->file_scope_entries) {
        if (ref.kind != iek_type || (il_entry_flags(ref.entry) & ilf_copy_fresh))
            continue;
        auto* secondary = static_cast<a_type*>(ref.entry);
        if (secondary->derived_types == nullptr)
            continue;
        auto* chain = static_cast<a_derived_type_link*>(
            remap_secondary_pointer(secondary->derived_types, iek_derived_type_link));
        auto* target = static_cast<a_type*>(il_entry_corresp_link(secondary));
        if (target == nullptr || is_secondary_il_entry(target))
            copy_failure("copy_entry:", "NULL copy address pointer");
        a_derived_type_link** end = &target->derived_types;
        while (*end != nullptr)
            end = &(*end)->next;
        *end = chain;
    }
}

// What a unit's uses made known about a class that merges into another
// class, and that the lowering of the merged program looks up through the
// class: the special members declared on demand and the allocation and
// deallocation functions of its new and delete expressions.
void carry_class_symbol_info() {
    for (const an_entry_ref& ref : merge_state->file_scope_entries) {
        if (ref.kind != iek_type || (il_entry_flags(ref.entry) & ilf_copy_fresh))
            continue;
        auto* secondary = static_cast<a_type*>(ref.entry);
        auto* target = static_cast<a_type*>(il_entry_corresp_link(secondary));
        if (!is_class_kind_type(secondary) || target == nullptr || target == secondary)
            continue;
        a_class_symbol_supplement* from = class_symbol_supplement(secondary);
        a_class_symbol_supplement* to = class_symbol_supplement(target);
        if (from == nullptr || to == nullptr || from == to)
            continue;
        for (a_symbol* a_class_symbol_supplement::*field :
             {&a_class_symbol_supplement::implicit_default_constructor,
              &a_class_symbol_supplement::destructor, &a_class_symbol_supplement::copy_assignment,
              &a_class_symbol_supplement::allocation_function,
              &a_class_symbol_supplement::deallocation_function}) {
            if (to->*field == nullptr)
                to->*field = from->*field;
        }
    }
}

// A routine whose address any unit takes has its address taken in the merged
// program, whichever unit's entry the merged routine comes from.
void carry_address_taken_marks() {
    for (const an_entry_ref& ref : merge_state->file_scope_entries) {
        if (ref.kind != iek_routine)
            continue;
        auto* routine = static_cast<a_routine*>(ref.entry);
        if (routine->flags1 & rf1_address_taken)
            static_cast<a_routine*>(remap_secondary_pointer(routine, iek_routine))->flags1 |=
                rf1_address_taken;
    }
}

// Phase 4 (C++): a pointer of the merged IL that still leads to a secondary
// entry is replaced by the entry that stands for it; the walk then meets no
// secondary entry.
void* remap_secondary_pointer_for_rewrite(void* pointer, an_il_entry_kind kind) {
    if (pointer == nullptr || is_text_kind(kind) || !is_secondary_il_entry(pointer))
        return pointer;
    if (!(il_entry_flags(pointer) & ilf_file_scope))
        copy_failure("remap_secondary_pointer_for_rewrite:", "not in file scope");
    void* copy = il_entry_corresp_link(pointer);
    if (copy == nullptr)
        copy_failure("remap_secondary_pointer_for_rewrite:", "canonical copy addr not assigned");
    if (is_secondary_il_entry(copy))
        copy_failure("remap_secondary_pointer_for_rewrite:", "missing primary IL correspondence");
    return copy;
}

// Each entry once; a secondary one is a pointer the rewriting missed.
a_boolean rewrite_secondary_termination_test(void* entry, an_il_entry_kind kind) {
    if (is_text_kind(kind))
        return TRUE;
    if (!merge_state->seen.insert(entry).second)
        return TRUE;
    if (is_secondary_il_entry(entry))
        copy_failure("rewrite_secondary_termination_test:", "remaining secondary IL pointer");
    return FALSE;
}

} // namespace

namespace {

// A primary declaration that is referenced makes the secondary member that
// stands for its group needed: the routines and variables of a primary
// scope, then of its namespaces and classes.
void mark_canonical_members_needed(a_scope* scope) {
    for (a_routine* routine = scope->routines; routine != nullptr; routine = routine->next) {
        trans_corresp_record* record = routine->source_corresp.corresp;
        if (record == nullptr || record->count < 2 || record->canonical == routine ||
            !(routine->source_corresp.flags3 & scf3_referenced))
            continue;
        auto* canonical = static_cast<a_routine*>(record->canonical);
        canonical->source_corresp.flags3 |= scf3_referenced;
        canonical->flags2 |= rf2_needed;
    }
    for (a_variable* variable = scope->variables; variable != nullptr; variable = variable->next) {
        trans_corresp_record* record = variable->source_corresp.corresp;
        if (record == nullptr || record->count < 2 || record->canonical == variable ||
            !(variable->source_corresp.flags3 & scf3_referenced))
            continue;
        static_cast<a_variable*>(record->canonical)->source_corresp.flags3 |= scf3_referenced;
    }
    for (a_namespace* ns = scope->namespaces; ns != nullptr; ns = ns->next) {
        if (!ns->is_alias && ns->variant.scope != nullptr)
            mark_canonical_members_needed(ns->variant.scope);
    }
    for (a_type* type = scope->types; type != nullptr; type = type->next) {
        if (a_scope* members = member_scope_of(type, iek_type))
            mark_canonical_members_needed(members);
    }
}

} // namespace

void merge_trans_unit_copies() {
    mark_canonical_members_needed(primary_trans_unit->file_scope);
}

void copy_entities_between_trans_units() {
    if (front_end_error_count != 0)
        internal_error("copy_entities_between_trans_units: errors were reported");
    a_merge_state state;
    merge_state = &state;
    // 1. Mark: what every secondary entry becomes.
    for (trans_unit_record* unit = primary_trans_unit->next; unit != nullptr; unit = unit->next) {
        switch_trans_unit(unit);
        collect_unit_entries();
        if (main_routine != nullptr)
            state.unit_mains.push_back(main_routine);
        state.unit_macros.push_back(macro_entry_list);
    }
    set_copy_addresses();
    // 2. Copy.
    copy_entries();
    redirect_symbols_and_groups();
    // 3. Link.
    switch_trans_unit(primary_trans_unit);
    a_scope* primary_scope = primary_trans_unit->file_scope;
    a_scope_list_tails* tails = get_pointers_block_for_scope(primary_scope);
    (void)tails;
    for (trans_unit_record* unit = primary_trans_unit->next; unit != nullptr; unit = unit->next)
        for_each_member_scope(unit->file_scope, clear_copied_member_scopes);
    for (trans_unit_record* unit = primary_trans_unit->next; unit != nullptr; unit = unit->next)
        link_scope(unit->file_scope, primary_scope);
    carry_derived_type_links();
    carry_address_taken_marks();
    if (language_dialect == ld_cplusplus)
        carry_class_symbol_info();
    // One main routine: a secondary unit's becomes the primary unit's.
    for (a_routine* routine : state.unit_mains) {
        auto* merged_main = static_cast<a_routine*>(remap_secondary_pointer(routine, iek_routine));
        if (main_routine == nullptr)
            main_routine = merged_main;
        else if (main_routine != merged_main)
            internal_error("copy_entities_between_trans_units: more than one main routine");
    }
    // The units' #define and #undef entries follow the primary unit's.
    for (a_macro_entry* list : state.unit_macros)
        link_plain_list(list, macro_entry_list, &primary_trans_unit->macro_entries_tail);
    for (const an_entry_ref& ref : state.orphans) {
        if (il_entry_flags(ref.entry) & ilf_copy_fresh)
            f_add_orphaned_file_scope_il_entry(ref.kind, il_entry_corresp_link(ref.entry),
                                               primary_trans_unit);
    }
    // 4. What still leads into a secondary unit.
    state.seen.clear();
    if (language_dialect == ld_cplusplus)
        walk_file_scope_il(nullptr, nullptr, remap_secondary_pointer_for_rewrite,
                           remap_secondary_pointer_for_rewrite, rewrite_secondary_termination_test);
    merge_state = nullptr;
    trans_units_merged = TRUE;
}
