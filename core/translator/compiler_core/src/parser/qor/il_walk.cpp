/*
 * Runs stateful walks over the IL, either general ones driven by the caller's callbacks or ones
 * that mark entries as needed or kept, and separately offers plain recursive traversals of
 * expressions, statements, initializers and constants. A stateful walk saves the shared
 * il_walk_state, installs its own mode, callbacks and polarity, and restores the old state on the
 * way out, so walks can nest. The marking callbacks prune by returning TRUE and set their marks
 * before descending, which makes cycles end. Marking a routine's definition needed walks its
 * completed body and then marks it kept. The traversals use only an a_traversal_control.
 */
#include "parser/qor/il_walk.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"
#include "util/GeFreshStack.h"

an_il_walk_state il_walk_state;
// Lets the keep and needed callbacks enter variables, routines and classes that lack
// scf2_walk_subtree. It lives outside il_walk_state, so saved_walk_state does not reset it and
// nested walks inherit the setting.
a_boolean keep_walk_enter_all = FALSE;

void reset_il_walk_state() {
    il_walk_state = an_il_walk_state{};
    keep_walk_enter_all = FALSE;
}

namespace {

// An alias, not a copy: when saved_walk_state replaces il_walk_state, code using st sees the fresh
// values at once.
an_il_walk_state& st = il_walk_state;

// __FILE__ and __LINE__ expand here, so a failure reports this helper's position and the routine
// text is what tells the checks apart. Callers count on this not returning, for instance when they
// go on to use a pointer they have just tested for null.
[[noreturn]] void walk_assertion(const char* routine, const char* detail) {
    assertion_failed(__FILE__, __LINE__, routine, detail);
}

// Saves the walk state for the lifetime of the object and starts a fresh one.
class saved_walk_state {
public:
    // The member initializer copies the old state before the body overwrites it. Create the object
    // before filling in st, because whatever was set earlier is wiped.
    saved_walk_state() : saved_(il_walk_state) { il_walk_state = an_il_walk_state{}; }
    ~saved_walk_state() { il_walk_state = saved_; }
    saved_walk_state(const saved_walk_state&) = delete;
    saved_walk_state& operator=(const saved_walk_state&) = delete;

private:
    an_il_walk_state saved_;
};

// A walk's polarity is the inverse of its root's visit bit, so that walks in
// a row need no clearing pass.
uint8_t polarity_for_root(const void* root) {
    // If the root's bit is set, polarity is 0 and entries whose bit is still set count as
    // unvisited. The walk clears them, so the next one from the same root gets ilf_marked and runs
    // the other way. An entry whose bit already equals the polarity is taken as visited.
    return (il_entry_flags(root) & ilf_marked) ? 0 : ilf_marked;
}

a_boolean is_other_unit_entry(const void* entry) {
    return (il_entry_flags(entry) & ilf_secondary_unit) != 0;
}

// Marks an entry visited in this walk; FALSE when it already was.
a_boolean visit_by_polarity(void* entry) {
    uint8_t& flags = il_entry_flags(entry);
    if ((flags & ilf_marked) == st.polarity)
        return FALSE;
    // Only the ilf_marked bit changes and the rest of the byte is kept. Polarity 0 clears the bit,
    // polarity ilf_marked sets it.
    flags = uint8_t((flags & ~ilf_marked) | st.polarity);
    return TRUE;
}

// Variables, routines and classes that must be marked before the keep and
// needed walks enter them.
a_boolean entered_only_when_marked(const void* entry, an_il_entry_kind kind) {
    if (kind == iek_variable || kind == iek_routine)
        return TRUE;
    // Types that are not classes, and classes with tf_walk_always, are entered without any mark.
    if (kind == iek_type) {
        auto* type = static_cast<const a_type*>(entry);
        return is_class_kind_type(type) && !(type->flags & tf_walk_always);
    }
    return FALSE;
}

void walk_orphan_list_of_kind(an_il_entry_kind kind) {
    for (void* entry = orphaned_il_entries[kind].head; entry != nullptr;
         entry = il_entry_orphan_link(entry))
        walk_entry_and_subtree(entry, kind);
}

// Runs with the state the caller has installed, so these lists share the callbacks and the
// polarity of the root's walk.
void walk_file_scope_lists() {
    for (a_local_entity_list_entry* e = local_entity_list; e != nullptr; e = e->next)
        walk_entry_and_subtree(e, iek_local_entity_list);
    walk_orphan_lists();
    walk_entry_and_subtree(macro_entry_list, iek_macro);
    for (size_t i = 0; i < line_range_table_count; ++i)
        walk_entry_and_subtree(line_range_table[i], iek_seq_lookup_entry);
}

} // namespace

void walk_orphan_lists() {
    // Both ends of a range are inclusive and the ranges run in the order written, so kind 55 is
    // walked before kind 54. Kinds 22 to 24, 29, 30, 41 to 43 and 47 to 53 fall into the gaps, and
    // their orphan lists are not walked here.
    static const an_il_entry_kind ranges[][2] = {
        {an_il_entry_kind(1), an_il_entry_kind(21)},  {an_il_entry_kind(25), an_il_entry_kind(28)},
        {an_il_entry_kind(31), an_il_entry_kind(40)}, {an_il_entry_kind(44), an_il_entry_kind(46)},
        {an_il_entry_kind(55), an_il_entry_kind(55)}, {an_il_entry_kind(54), an_il_entry_kind(54)},
    };
    for (const auto& range : ranges) {
        for (int kind = range[0]; kind <= range[1]; ++kind)
            walk_orphan_list_of_kind(an_il_entry_kind(kind));
    }
}

void walk_file_scope_il(an_il_post_visit_callback post_visit, an_il_string_callback string,
                        an_il_pointer_callback reference, an_il_pointer_callback owned_link,
                        an_il_pre_visit_callback pre_visit) {
    saved_walk_state saved;
    st.post_visit_callback = post_visit;
    st.string_callback = string;
    st.reference_callback = reference;
    st.owned_link_callback = owned_link;
    st.pre_visit_callback = pre_visit;
    st.walk_file_scope = TRUE;
    st.mode = iwm_general;
    void* root = curr_file_scope();
    if (root == nullptr)
        walk_assertion("walk_file_scope_il:", "no file scope");
    // The callback may return a different pointer for the root, so the unit test and the polarity
    // below have to be computed from its result and not from curr_file_scope().
    if (reference != nullptr)
        root = reference(root, iek_scope);
    st.other_unit_walk = is_other_unit_entry(root);
    if (st.other_unit_walk && pre_visit == nullptr)
        walk_assertion("walk_file_scope_il:", "other translation unit needs a pre-visit callback");
    st.polarity = polarity_for_root(root);
    walk_entry_and_subtree(root, iek_scope);
    if (top_level_source_files != nullptr)
        walk_entry_and_subtree(top_level_source_files, iek_source_file);
    walk_file_scope_lists();
}

void walk_region_il(a_memory_region region, an_il_post_visit_callback post_visit,
                    an_il_string_callback string, an_il_pointer_callback reference,
                    an_il_pointer_callback owned_link, an_il_pre_visit_callback pre_visit) {
    // The range test precedes the table lookup, so a bad number and an empty slot end in the same
    // assertion. With a region_table_size of 4, regions 0 to 3 are looked up, while -1 and 4 give
    // null. Region 0 is accepted here, although complete_body_scope insists on a number above 0.
    a_scope* root = region >= 0 && region < region_table_size ? region_scopes[region] : nullptr;
    if (root == nullptr)
        walk_assertion("walk_region_il:", "region has no IL scope");
    saved_walk_state saved;
    st.post_visit_callback = post_visit;
    st.string_callback = string;
    st.reference_callback = reference;
    st.owned_link_callback = owned_link;
    st.pre_visit_callback = pre_visit;
    st.walk_file_scope = FALSE;
    st.mode = iwm_general;
    st.other_unit_walk = is_other_unit_entry(root);
    if (st.other_unit_walk && pre_visit == nullptr)
        walk_assertion("walk_region_il:", "other translation unit needs a pre-visit callback");
    st.polarity = polarity_for_root(root);
    walk_entry_and_subtree(root, iek_scope);
}

void walk_il_entry(an_il_post_visit_callback post_visit, an_il_string_callback string,
                   an_il_pointer_callback reference, an_il_pointer_callback owned_link,
                   an_il_pre_visit_callback pre_visit, void* entry, an_il_entry_kind kind) {
    saved_walk_state saved;
    st.post_visit_callback = post_visit;
    st.string_callback = string;
    st.reference_callback = reference;
    st.owned_link_callback = owned_link;
    st.pre_visit_callback = pre_visit;
    // The caller may pass an entry from a file scope or from elsewhere, so this setting comes from
    // the entry's own flag instead of being fixed as in the two walks above.
    st.walk_file_scope = (il_entry_flags(entry) & ilf_file_scope) != 0;
    st.mode = iwm_general;
    st.other_unit_walk = is_other_unit_entry(entry);
    if (st.other_unit_walk && pre_visit == nullptr)
        walk_assertion("walk_il_entry:", "other translation unit needs a pre-visit callback");
    st.polarity = polarity_for_root(entry);
    walk_entry_and_subtree(entry, kind);
}

// ---------------------------------------------------------------------------
// Keep marking

a_boolean keep_walk_callback(void* entry, an_il_entry_kind kind) {
    // In a walk rooted in a secondary unit, entries without ilf_secondary_unit are turned back
    // unmarked, which keeps the walk from spilling into the primary unit.
    if (st.other_unit_walk && !is_other_unit_entry(entry))
        return TRUE;
    uint8_t& flags = il_entry_flags(entry);
    if (flags & ilf_walked)
        return TRUE;
    // For these classes ilf_walked is still clear, so mark_entry_needed_for_walk just records
    // ctf3_keep_walk_done and returns, and the walk under way does the marking. If ilf_walked were
    // set first, that call would start a nested walk of the same class.
    if (kind == iek_type) {
        auto* type = static_cast<a_type*>(entry);
        if (is_class_kind_type(type) &&
            ((type->source_corresp.flags1 & scf1_local) || (type->flags & tf_walk_always) ||
             type->source_corresp.name == nullptr ||
             (type->variant.class_struct_union.class_flags2 & ctf2_keep_needed)))
            mark_entry_needed_for_walk(type);
    }
    // Set before anything is entered, so a path from a class to a member and back to the class
    // stops at the test above.
    flags |= ilf_walked;
    if (!keep_walk_enter_all && entered_only_when_marked(entry, kind)) {
        auto* header = static_cast<a_source_corresp*>(entry);
        // Without scf2_walk_subtree the entry keeps its mark but its subtree is left out. A class
        // member still leads the walk to its class, so that the class is not missed when only the
        // member is referenced.
        if (!(header->flags2 & scf2_walk_subtree)) {
            if ((header->flags2 & scf2_class_member) && header->parent.class_type != nullptr)
                walk_entry_and_subtree(header->parent.class_type, iek_type);
            return TRUE;
        }
    }
    return FALSE;
}

// Takes only the lists of routines that have rf4_keep_definition, so it has to run after the steps
// that can still set that flag, such as keep_class_scope_definitions.
static void keep_walk_local_entity_lists() {
    for (a_local_entity_list_entry* e = local_entity_list; e != nullptr; e = e->next) {
        if (e->routine != nullptr && (e->routine->flags4 & rf4_keep_definition))
            walk_entry_and_subtree(e, iek_local_entity_list);
    }
}

// Runs a keep walk from the entry. Because keep_walk_callback turns back whatever has ilf_walked,
// callers wanting a second pass must clear that bit first; only a file scope root has it cleared
// here.
void walk_scope_entries(void* entry, an_il_entry_kind kind) {
    a_boolean is_file_scope = kind == iek_scope && static_cast<a_scope*>(entry)->kind == sck_file;
    saved_walk_state saved;
    st.mode = iwm_keep;
    st.pre_visit_callback = keep_walk_callback;
    st.walk_file_scope = TRUE;
    st.other_unit_walk = is_other_unit_entry(entry);
    st.polarity = polarity_for_root(entry);
    if (is_file_scope)
        il_entry_flags(entry) &= ~ilf_walked;
    walk_entry_and_subtree(entry, kind);
    // Other roots are finished at this point. The steps below work on file-wide lists and belong
    // to the file scope alone.
    if (!is_file_scope)
        return;
    auto* root = static_cast<a_scope*>(entry);
    // This can mark further routines as kept, and the local entity lists of those routines are
    // then picked up below. Moving it after that step would lose them.
    if (language_dialect == ld_cplusplus &&
        (keep_class_scope_definitions_flag || is_other_unit_entry(root)))
        keep_class_scope_definitions(root);
    walk_entry_and_subtree(macro_entry_list, iek_macro);
    if (!keep_walk_enter_all)
        walk_assertion("walk_scope_entries:", "file scope walked without enter-all");
    keep_walk_local_entity_lists();
    walk_orphan_lists();
}

// Works through nested classes, namespaces and child scopes before the scope's own routines. Only
// class scopes mark routines, and then just those with rf1_kept_with_class.
void keep_class_scope_definitions(a_scope* scope) {
    for (a_type* type = scope->types; type != nullptr; type = type->next) {
        // A class the keep walk has not reached is skipped together with the classes nested in it,
        // so its routines are not kept on its account.
        if (!is_class_kind_type(type) || (type->flags & tf_incomplete) ||
            !(il_entry_flags(type) & ilf_walked))
            continue;
        a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
        if (extra != nullptr && extra->assoc_scope != nullptr)
            keep_class_scope_definitions(extra->assoc_scope);
    }
    for (a_namespace* ns = scope->namespaces; ns != nullptr; ns = ns->next) {
        if (!ns->is_alias && ns->variant.scope != nullptr)
            keep_class_scope_definitions(ns->variant.scope);
    }
    for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next)
        keep_class_scope_definitions(child);
    if (scope->kind == sck_class) {
        for (a_routine* routine = scope->routines; routine != nullptr; routine = routine->next) {
            if (routine->flags1 & rf1_kept_with_class)
                set_routine_keep_definition_in_il(routine);
        }
    }
}

// Gives a class that an earlier keep walk has already passed a second walk, at most once:
// ctf3_keep_walk_done is set first, so a call made from inside that second walk returns at once.
void mark_entry_needed_for_walk(a_type* class_type) {
    uint8_t& class_flags3 = class_type->variant.class_struct_union.class_flags3;
    if (class_flags3 & ctf3_keep_walk_done)
        return;
    class_flags3 |= ctf3_keep_walk_done;
    // A class not walked so far has no marks to undo. The bit set above is enough, and the marking
    // happens when a keep walk reaches the class.
    if (!(il_entry_flags(class_type) & ilf_walked))
        return;
    // The class, its supplement and its scope each have their own ilf_walked bit. Clearing only
    // the class would let the new walk enter it, then turn it back at the supplement or the scope
    // before it got to the members.
    il_entry_flags(class_type) &= ~ilf_walked;
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    if (extra != nullptr) {
        il_entry_flags(extra) &= ~ilf_walked;
        if (extra->assoc_scope != nullptr)
            il_entry_flags(extra->assoc_scope) &= ~ilf_walked;
    }
    walk_scope_entries(class_type, iek_type);
}

// Undoes the keep mark of one entry without going through its children, so that a later keep walk
// can enter it again.
void clear_walk_marks(void* entry, an_il_entry_kind kind) {
    il_entry_flags(entry) &= ~ilf_walked;
    if (kind == iek_type) {
        auto* type = static_cast<a_type*>(entry);
        // The supplement and scope are cleared only for a class with ctf3_keep_walk_done. That bit
        // itself stays set, so mark_entry_needed_for_walk will not start another walk for the
        // class.
        if (is_class_kind_type(type) &&
            (type->variant.class_struct_union.class_flags3 & ctf3_keep_walk_done)) {
            a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
            if (extra != nullptr) {
                il_entry_flags(extra) &= ~ilf_walked;
                if (extra->assoc_scope != nullptr)
                    il_entry_flags(extra->assoc_scope) &= ~ilf_walked;
            }
        }
    } else if (kind == iek_namespace) {
        auto* ns = static_cast<a_namespace*>(entry);
        if (!ns->is_alias && ns->variant.scope != nullptr)
            il_entry_flags(ns->variant.scope) &= ~ilf_walked;
    }
}

// ---------------------------------------------------------------------------
// Needed marking

a_boolean needed_walk_callback(void* entry, an_il_entry_kind kind) {
    // These entries have no header to hold scf1_needed_unwalked, so the polarity bit stands in for
    // it. The result is inverted: visit_by_polarity gives TRUE on a first visit, and the callback
    // must then answer FALSE to have the entry walked. They also return before the unit test
    // below.
    if (!il_entry_kind_has_source_corresp(kind))
        return !visit_by_polarity(entry);
    if (st.other_unit_walk && !is_other_unit_entry(entry))
        return TRUE;
    auto* header = static_cast<a_source_corresp*>(entry);
    if (header->flags1 & scf1_needed_unwalked)
        return TRUE;
    // Set even if the entry is not entered below. The flag then also records that a subtree may
    // still be owed, which is what mark_class_needed, walk_if_needed_pending and rewalk_entity
    // look for.
    header->flags1 |= scf1_needed_unwalked;
    if (entered_only_when_marked(entry, kind) && !(header->flags2 & scf2_walk_subtree) &&
        !keep_walk_enter_all) {
        // Take a member m of class C, both without scf2_walk_subtree. m is marked, and the first
        // call marks C but turns back at it. mark_class_needed then finds C's flag, clears it and
        // starts a walk with C as its root, which does enter C's fields. Meeting m again there
        // ends at the test above. In the opposite order mark_class_needed could find no flag and
        // walk nothing.
        if ((header->flags2 & scf2_class_member) && header->parent.class_type != nullptr) {
            walk_entry_and_subtree(header->parent.class_type, iek_type);
            mark_class_needed(header->parent.class_type);
        }
        return TRUE;
    }
    return FALSE;
}

namespace {

void walk_entry_for_needed_here(void* entry, an_il_entry_kind kind);

// A needed walk starts another for each type it needs, so a chain of types
// each holding the one before nests as deep as the chain is long: every so
// many levels the walk goes on on a fresh stack.
int32_t needed_walk_nesting = 0;
constexpr int32_t needed_walks_per_stack = 500;

} // namespace

void walk_entry_for_needed(void* entry, an_il_entry_kind kind) {
    auto body = [&] { walk_entry_for_needed_here(entry, kind); };
    // The size passed is 32 << 20 = 33,554,432, which is 32 MiB if taken as bytes. A false result
    // is handled as running out of memory.
    if (!GeRunOneLevelDeeper(needed_walk_nesting, needed_walks_per_stack, size_t(32) << 20, body))
        catastrophe(4); // out of memory
}

namespace {

void walk_entry_for_needed_here(void* entry, an_il_entry_kind kind) {
    {
        saved_walk_state saved;
        st.mode = iwm_needed;
        st.pre_visit_callback = needed_walk_callback;
        st.walk_file_scope = TRUE;
        st.other_unit_walk = is_other_unit_entry(entry);
        st.polarity = polarity_for_root(entry);
        // The root is entered whatever its marks say; its subtree is what is
        // asked for.
        if (il_entry_kind_has_source_corresp(kind))
            static_cast<a_source_corresp*>(entry)->flags1 |= scf1_needed_unwalked;
        else
            visit_by_polarity(entry);
        // The fields are walked directly because needed_walk_callback would turn the root back: it
        // has just been given the very mark that the callback tests for.
        walk_entry_fields(entry, kind);
    }
    // The block above has closed, so the caller's walk state is back before the keep walk saves
    // and replaces it. Unless the entry is a file scope, an ilf_walked bit it already has still
    // ends that keep walk at the root.
    if (keep_marking_after_needed_marking)
        walk_scope_entries(entry, kind);
}

} // namespace

void mark_as_needed(void* entry, an_il_entry_kind kind) {
    walk_entry_for_needed(entry, kind);
    // Only routines have a definition to follow up; for other kinds the walk above is the whole
    // job.
    if (kind != iek_routine)
        return;
    auto* routine = static_cast<a_routine*>(entry);
    if (routine->flags2 & rf2_trivial_default_constructor)
        walk_assertion("mark_as_needed:", "trivial default ctor");
    // A routine of storage kind 3 skips the vyr_keep_symbol test unless the dialect is C++ and
    // rf1_keep_check is set. Where the test applies, a TRUE answer without rf3_keep_exclusions
    // ends here: the routine's entry has been walked, but its definition is not marked needed.
    if (routine->storage_kind != 3 ||
        (language_dialect == ld_cplusplus && (routine->flags1 & rf1_keep_check))) {
        if (vyr_keep_symbol(routine) && !(routine->flags3 & rf3_keep_exclusions))
            return;
    }
    set_routine_definition_needed(routine);
}

// The IL scope of a routine's own region, once its body is complete; null
// when the routine has no region of its own or its body is not complete.
static a_scope* complete_body_scope(a_routine* routine, const char* gone_text) {
    if (!(routine->flags2 & rf2_has_own_region))
        return nullptr;
    a_memory_region region = routine->memory_region;
    // rf2_has_own_region promises a live region, so a number out of range or an empty block list
    // is an assertion here, whereas walk_types_lists passes over such a routine. gone_text names
    // the calling function in the message.
    if (region <= 0 || region >= region_table_size || region_block_lists[region] == nullptr)
        walk_assertion(gone_text, "memory region gone");
    a_scope* scope = region_scopes[region];
    if (scope == nullptr || !(scope->flags & scope_f_body_complete))
        return nullptr;
    return scope;
}

// Follows the related_routine chain to its end or to the first routine that is already marked, so
// a marked routine also shields those behind it.
void set_routine_definition_needed(a_routine* routine) {
    for (; routine != nullptr; routine = routine->related_routine) {
        if (st.other_unit_walk && !is_other_unit_entry(routine))
            return;
        if (routine->flags4 & rf4_definition_needed)
            return;
        if (routine->flags2 & rf2_trivial_default_constructor)
            walk_assertion("set_routine_definition_needed:", "trivial default ctor");
        // Set before the body is walked, so that if the body leads back to this routine, the test
        // above ends the recursion.
        routine->flags4 |= rf4_definition_needed;
        // With no complete body only the flag is set. Once the body is complete,
        // redo_routine_marks can clear the flag and have the walk made.
        a_scope* scope = complete_body_scope(routine, "set_routine_definition_needed:");
        if (scope != nullptr) {
            a_memory_region region = routine->memory_region;
            a_memory_region saved = curr_il_region;
            // The body is walked with the routine's own region current. The old region is put back
            // before the keep step, which does its own switching.
            set_current_region(region);
            walk_entry_for_needed(scope, iek_scope);
            set_current_region(saved);
            set_routine_keep_definition_in_il(routine);
            // Trimming comes last, after both walks have used the region, and is left out while
            // scope_stack_depth is 0 or more or while the region is the current one.
            if (scope->scope_stack_depth < 0 && curr_il_region != region)
                trim_region(region);
        }
    }
}

// Follows the chain by the same rule as set_routine_definition_needed, with rf4_keep_definition as
// the mark that stops it.
void set_routine_keep_definition_in_il(a_routine* routine) {
    for (; routine != nullptr; routine = routine->related_routine) {
        if (st.other_unit_walk && !is_other_unit_entry(routine))
            return;
        if (routine->flags4 & rf4_keep_definition)
            return;
        routine->flags4 |= rf4_keep_definition;
        a_scope* scope = complete_body_scope(routine, "set_routine_keep_definition_in_il:");
        if (scope != nullptr) {
            a_memory_region saved = curr_il_region;
            set_current_region(routine->memory_region);
            walk_scope_entries(scope, iek_scope);
            // walk_scope_entries takes this step itself only for a file scope, so a routine's body
            // scope needs it here.
            if (language_dialect == ld_cplusplus &&
                (keep_class_scope_definitions_flag || is_other_unit_entry(scope)))
                keep_class_scope_definitions(scope);
            set_current_region(saved);
        }
    }
}

// The two setters return at once when their flag is already on, so each flag is cleared first to
// force its walk to run again.
void redo_routine_marks(a_routine* routine) {
    if (routine->flags4 & rf4_definition_needed) {
        routine->flags4 &= ~rf4_definition_needed;
        set_routine_definition_needed(routine);
    }
    // Tested after the first step, which can itself have set rf4_keep_definition. Related routines
    // still have their flags, so the chain normally stops at the next marked one.
    if (routine->flags4 & rf4_keep_definition) {
        routine->flags4 &= ~rf4_keep_definition;
        set_routine_keep_definition_in_il(routine);
    }
}

void walk_entry_if_marked(void* entry, an_il_entry_kind kind, void* other, a_boolean is_class) {
    auto* header = static_cast<a_source_corresp*>(entry);
    auto* other_header = static_cast<a_source_corresp*>(other);
    // One pending header is enough. If the flag is clear on entry but set on other, both are
    // cleared and entry, not other, is walked. The walk then sets the flag on entry again, because
    // a needed walk marks its root.
    a_boolean pending = (header->flags1 & scf1_needed_unwalked) ||
                        (other_header != nullptr && (other_header->flags1 & scf1_needed_unwalked));
    if (!pending)
        return;
    header->flags1 &= ~scf1_needed_unwalked;
    if (other_header != nullptr)
        other_header->flags1 &= ~scf1_needed_unwalked;
    walk_entry_for_needed(entry, kind);
    if (is_class)
        mark_class_needed(static_cast<a_type*>(entry));
}

void walk_if_needed_pending(void* entry, an_il_entry_kind kind) {
    walk_entry_if_marked(entry, kind, nullptr, FALSE);
}

// Allows one needed walk per class through this path. The done bit is set first because the walk
// can reach a member whose callback calls this function again for the same class.
void mark_class_needed(a_type* class_type) {
    uint8_t& class_flags3 = class_type->variant.class_struct_union.class_flags3;
    if (class_flags3 & ctf3_needed_walk_done)
        return;
    class_flags3 |= ctf3_needed_walk_done;
    if (class_type->source_corresp.flags1 & scf1_needed_unwalked) {
        class_type->source_corresp.flags1 &= ~scf1_needed_unwalked;
        walk_entry_for_needed(class_type, iek_type);
    }
}

// An earlier walk may have marked the entry but left out its subtree for want of
// scf2_walk_subtree. Setting that flag and repeating only the walks that have already met the
// entry fills in the rest; an entry neither has met is merely opened for later walks.
static void rewalk_entity(void* entry, an_il_entry_kind kind) {
    static_cast<a_source_corresp*>(entry)->flags2 |= scf2_walk_subtree;
    if (static_cast<a_source_corresp*>(entry)->flags1 & scf1_needed_unwalked)
        walk_if_needed_pending(entry, kind);
    if (il_entry_flags(entry) & ilf_walked) {
        il_entry_flags(entry) &= ~ilf_walked;
        walk_scope_entries(entry, kind);
    }
}

static void rewalk_variables(a_variable* list) {
    for (a_variable* v = list; v != nullptr; v = v->next)
        rewalk_entity(v, iek_variable);
}

void rewalk_function_scope_entities(a_scope* scope) {
    // The function also recurses into class scopes and nested scopes, so the parameter list is
    // read only where the scope really is a function's.
    if (scope->kind == sck_function)
        rewalk_variables(scope->function.parameters);
    rewalk_variables(scope->variables);
    rewalk_variables(scope->block_variables);
    for (a_type* type = scope->types; type != nullptr; type = type->next) {
        if (!is_class_kind_type(type))
            continue;
        rewalk_entity(type, iek_type);
        a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
        if (extra != nullptr && extra->assoc_scope != nullptr)
            rewalk_function_scope_entities(extra->assoc_scope);
    }
    // Unlike variables and classes, routines are not given scf2_walk_subtree here. The repeated
    // keep walk therefore enters one only if it has that flag already or keep_walk_enter_all is
    // on.
    for (a_routine* routine = scope->routines; routine != nullptr; routine = routine->next) {
        if (routine->source_corresp.flags1 & scf1_needed_unwalked)
            walk_if_needed_pending(routine, iek_routine);
        if (il_entry_flags(routine) & ilf_walked) {
            il_entry_flags(routine) &= ~ilf_walked;
            walk_scope_entries(routine, iek_routine);
        }
    }
    for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next)
        rewalk_function_scope_entities(child);
}

// Hands the type lists of function and block scopes to the given function, along with those in the
// local entity lists; class and namespace scopes are only passed through to reach them. The list
// may be null, since neither call tests it first.
void walk_types_lists(a_scope* scope, void (*function)(a_type* types)) {
    if (scope->kind == sck_file) {
        for (a_local_entity_list_entry* e = local_entity_list; e != nullptr; e = e->next) {
            a_memory_region saved = curr_il_region;
            // The function runs with the routine's own region current if there is one, and
            // otherwise in the region already in use. The old region is restored after each entry,
            // so one entry's region does not carry over to the next.
            if (e->routine != nullptr && (e->routine->flags2 & rf2_has_own_region))
                set_current_region(e->routine->memory_region);
            function(e->types);
            set_current_region(saved);
        }
        // For a file scope the search goes past the local entity lists only in C++, in the primary
        // unit, once the units are merged. In any other case it ends here.
        if (!(language_dialect == ld_cplusplus && is_primary_translation_unit &&
              trans_units_merged))
            return;
    }
    for (a_routine* routine = scope->routines; routine != nullptr; routine = routine->next) {
        if (!(routine->flags2 & rf2_has_own_region))
            continue;
        a_memory_region region = routine->memory_region;
        if (region <= 0 || region >= region_table_size || region_block_lists[region] == nullptr)
            continue;
        a_scope* body = region_scopes[region];
        // Bodies already complete are passed over. The comparison with scope prevents endless
        // recursion when a routine in this list has the present scope as its body.
        if (body != nullptr && !(body->flags & scope_f_body_complete) && body != scope)
            walk_types_lists(body, function);
    }
    if (scope->kind == sck_function || scope->kind == sck_block)
        function(scope->types);
    if (language_dialect == ld_cplusplus) {
        for (a_type* type = scope->types; type != nullptr; type = type->next) {
            if (!is_class_kind_type(type))
                continue;
            a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
            if (extra != nullptr && extra->assoc_scope != nullptr)
                walk_types_lists(extra->assoc_scope, function);
        }
        for (a_namespace* ns = scope->namespaces; ns != nullptr; ns = ns->next) {
            if (!ns->is_alias && ns->variant.scope != nullptr)
                walk_types_lists(ns->variant.scope, function);
        }
    }
    for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next)
        walk_types_lists(child, function);
}

// ---------------------------------------------------------------------------
// Tree traversals

void clear_walk_callbacks(a_traversal_control* control) {
    *control = a_traversal_control{};
}

namespace {

// Runs the pre-callback; TRUE when the children are to be visited.
template <typename T, typename C> bool enter_node(T* node, C pre, a_traversal_control* control) {
    if (pre != nullptr)
        pre(node, control);
    // stop is tested first and stays set, so it travels up through the whole recursion.
    // skip_children covers a single node and is cleared here, or the next node would lose its
    // children too. Both cases give false, so callers look at control->stop to tell them apart.
    if (control->stop)
        return false;
    if (control->skip_children) {
        control->skip_children = FALSE;
        return false;
    }
    return true;
}

} // namespace

// The post-callback also runs for a node whose children were skipped, but not once stop is set, so
// a stop leaves the enclosing nodes without their post calls. Siblings on the next chain are left
// to traverse_expr_list.
void traverse_expr(an_expr_node* expr, a_traversal_control* control) {
    if (expr == nullptr)
        return;
    if (enter_node(expr, control->expr_pre, control)) {
        auto& v = expr->variant;
        switch (expr->kind) {
        case enk_operation:
            traverse_expr_list(v.operation.operands, control);
            break;
        case enk_constant:
            if (control->walk_constants)
                traverse_constant(v.constant, control);
            break;
        case enk_dynamic_init:
            traverse_dynamic_init(v.dynamic_init.dynamic_init, control);
            break;
        case enk_new_delete:
            if (v.new_delete != nullptr) {
                traverse_expr_list(v.new_delete->args, control);
                // stop is tested between the steps because the traversal functions do not look at
                // it on entry: the pre-callback would be run for one more node.
                if (!control->stop)
                    traverse_dynamic_init(v.new_delete->dynamic_init, control);
                if (!control->stop)
                    traverse_dynamic_init(v.new_delete->dynamic_init_2, control);
            }
            break;
        case enk_throw:
            if (v.throw_expr != nullptr)
                traverse_dynamic_init(v.throw_expr->dynamic_init, control);
            break;
        case enk_condition:
            if (v.condition != nullptr) {
                traverse_dynamic_init(v.condition->dynamic_init, control);
                if (!control->stop)
                    traverse_expr(v.condition->expr, control);
            }
            break;
        case enk_object_lifetime:
            traverse_expr(v.object_lifetime.expr, control);
            break;
        case enk_typeid:
            traverse_expr(v.typeid_expr.expr, control);
            break;
        case enk_sizeof:
            if (!v.sizeof_expr.is_type)
                traverse_expr(v.sizeof_expr.expr, control);
            break;
        case enk_statement_expr:
            traverse_statement(v.statement, control);
            break;
        // Kinds treated as leaves are listed one by one, so that the default case can assert on a
        // kind this switch does not know.
        case enk_error:
        case enk_variable:
        case enk_variable_address:
        case enk_field:
        case enk_address_of_ellipsis:
        case enk_lowered_value:
        case enk_routine_address:
            break;
        default:
            walk_assertion("traverse_expr:", "bad expr kind");
        }
        if (control->stop)
            return;
    } else if (control->stop) {
        return;
    }
    if (control->expr_post != nullptr)
        control->expr_post(expr, control);
}

void traverse_expr_list(an_expr_node* first, a_traversal_control* control) {
    for (an_expr_node* e = first; e != nullptr && !control->stop; e = e->next)
        traverse_expr(e, control);
}

void traverse_statement_list(a_statement* first, a_traversal_control* control) {
    for (a_statement* s = first; s != nullptr && !control->stop; s = s->next)
        traverse_statement(s, control);
}

void traverse_constant_list(a_constant* first, a_traversal_control* control) {
    for (a_constant* c = first; c != nullptr && !control->stop; c = c->next)
        traverse_constant(c, control);
}

void traverse_statement(a_statement* statement, a_traversal_control* control) {
    if (statement == nullptr)
        return;
    if (enter_node(statement, control->statement_pre, control)) {
        auto& v = statement->variant;
        // Each step stops as soon as a callback asks for it.
        auto expr = [&](an_expr_node* e) {
            if (!control->stop)
                traverse_expr(e, control);
        };
        auto stmt = [&](a_statement* s) {
            if (!control->stop)
                traverse_statement(s, control);
        };
        auto init = [&](a_dynamic_init* d) {
            if (!control->stop)
                traverse_dynamic_init(d, control);
        };
        switch (statement->kind) {
        case stmk_expression:
        case stmk_computed_goto:
            expr(statement->expr);
            break;
        case stmk_if:
            expr(statement->expr);
            stmt(v.if_stmt.then_statement);
            stmt(v.if_stmt.else_statement);
            break;
        case stmk_while:
            expr(statement->expr);
            stmt(v.loop.body);
            break;
        case stmk_return:
            // The initializer takes the place of the return expression, so only one of the two is
            // visited.
            if (v.return_dynamic_init != nullptr)
                init(v.return_dynamic_init);
            else
                expr(statement->expr);
            break;
        case stmk_block:
            if (!control->stop)
                traverse_statement_list(v.block.statements, control);
            break;
        case stmk_do_while:
            // Children are visited in the order they run: the body before the condition here, and
            // for stmk_for the init statement, condition, body and then increment.
            stmt(v.loop.body);
            expr(statement->expr);
            break;
        case stmk_for:
            if (v.for_loop.extra_info != nullptr)
                stmt(v.for_loop.extra_info->init_statement);
            expr(statement->expr);
            stmt(v.for_loop.body);
            if (v.for_loop.extra_info != nullptr)
                expr(v.for_loop.extra_info->increment);
            break;
        case stmk_switch:
            expr(statement->expr);
            stmt(v.switch_stmt.body);
            for (a_switch_case* c = v.switch_stmt.cases; c != nullptr && !control->stop;
                 c = c->next) {
                // With walk_constants on, a case with value 1 and further values 2 and 3 visits 1,
                // 2, 3 and then its statement. With it off, just the statement is visited.
                if (control->walk_constants && c->case_value != nullptr)
                    traverse_constant(c->case_value, control);
                for (a_list_pair* p = c->more_values;
                     control->walk_constants && p != nullptr && !control->stop; p = p->next)
                    traverse_constant(p->constant, control);
                stmt(c->assoc_statement);
            }
            break;
        case stmk_init:
            init(v.init);
            break;
        case stmk_try:
            if (v.try_block != nullptr) {
                stmt(v.try_block->statement);
                for (a_handler* h = v.try_block->handlers; h != nullptr && !control->stop;
                     h = h->next) {
                    stmt(h->statement);
                    init(h->dynamic_init);
                }
            }
            break;
        case stmk_vla_decl:
            if (v.vla_dimension != nullptr)
                expr(v.vla_dimension->size_expr);
            break;
        case stmk_goto:
        case stmk_label:
        case stmk_asm:
        case stmk_decl:
        case stmk_variable_end:
            break;
        default:
            walk_assertion("traverse_statement:", "bad statement kind");
        }
        if (control->stop)
            return;
    } else if (control->stop) {
        return;
    }
    if (control->statement_post != nullptr)
        control->statement_post(statement, control);
}

void traverse_dynamic_init(a_dynamic_init* init, a_traversal_control* control) {
    if (init == nullptr)
        return;
    if (enter_node(init, control->dynamic_init_pre, control)) {
        switch (init->kind) {
        case dik_constant:
            if (control->walk_constants)
                traverse_constant(init->operand.constant, control);
            break;
        // Traversed even with walk_constants off, unlike dik_constant, so constant_pre and
        // constant_post can be called in a traversal that did not ask for constants.
        case dik_nonconstant_constant:
            traverse_constant(init->operand.constant, control);
            break;
        case dik_expression:
        case dik_call_returning_class:
        case dik_bitwise_copy:
            traverse_expr(init->operand.expr, control);
            break;
        case dik_constructor:
            traverse_expr_list(init->operand_2.args, control);
            break;
        case dik_none:
        case dik_zero:
            break;
        default:
            walk_assertion("traverse_dynamic_init:", "bad kind");
        }
        if (control->stop)
            return;
    } else if (control->stop) {
        return;
    }
    if (control->dynamic_init_post != nullptr)
        control->dynamic_init_post(init, control);
}

// walk_constants is mostly tested by the callers, so once a constant is entered, its aggregate
// elements and repeated values are visited whatever that setting is. Only the step through an
// address tests it again.
void traverse_constant(a_constant* constant, a_traversal_control* control) {
    if (constant == nullptr)
        return;
    if (enter_node(constant, control->constant_pre, control)) {
        switch (constant->kind) {
        case ck_address:
            if (constant->variant.address.kind == abk_constant && control->walk_constants)
                traverse_constant(constant->variant.address.constant, control);
            break;
        case ck_init_repeat:
            // The repeated constant is visited a single time, not once for each repetition.
            traverse_constant(constant->variant.init_repeat.constant, control);
            break;
        case ck_dynamic_init:
            traverse_dynamic_init(constant->variant.dynamic_init, control);
            break;
        case ck_aggregate:
            traverse_constant_list(constant->variant.aggregate.first, control);
            break;
        // Other kinds count as leaves. Unlike the other traversals, this one does not assert on a
        // kind it does not list.
        default:
            break;
        }
        if (control->stop)
            return;
    } else if (control->stop) {
        return;
    }
    if (control->constant_post != nullptr)
        control->constant_post(constant, control);
}
