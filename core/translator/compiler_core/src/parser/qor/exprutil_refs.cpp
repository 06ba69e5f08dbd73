// Symbol reference entries: references made while an expression is scanned
// wait on the expression's pending list until the kind of use is known, then
// go to the symbol-reference services.

#include "parser/qor/exprutil_ops.h"

#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"

// Head of the chain through next_pending, which runs across operands. The entries of one operand
// are also strung together through next_in_operand; the kind setters walk that second chain, while
// appending, flushing and restoring work on this one.
a_ref_entry* pending_reference_list = nullptr;

namespace {

// Storage kind of a register variable.
inline constexpr uint8_t register_storage = 5;

// Free entries, linked through next_pending. Entries live in the permanent
// region: the region current when one is made may be released before the
// entry is taken from the free list again.
a_ref_entry* free_ref_entries = nullptr;
// The last entry of the pending list, valid while the list still starts at
// tail_list_head (code that swaps whole lists only changes the head).
a_ref_entry* pending_reference_tail = nullptr;
a_ref_entry* tail_list_head = nullptr;
// Scratch bit of flush_pending_references: the entry stays pending.
inline constexpr uint32_t rfk_keep_pending = 0x80000000u;
a_pending_destructor_ref* free_destructor_refs = nullptr;

// Without an expression on the stack the answer is false, so a reference made outside expressions
// is passed on as not evaluated.
a_boolean potentially_evaluated_context() {
    return expr_stack_top != nullptr && expr_stack_top->potentially_evaluated;
}

a_boolean in_default_argument_context() {
    return expr_stack_top != nullptr && expr_stack_top->in_default_argument;
}

// The recorded mark keeps the flush from reporting the same use twice. Whoever changes the kind
// afterwards clears the mark, so the new kind gets a report of its own.
void record_entry(a_ref_entry* entry) {
    record_symbol_reference(entry->ref_kind, entry->ref_symbol, entry->ref_position, TRUE);
    entry->recorded = TRUE;
}

// Appends an entry at the end of the pending list.
void append_pending(a_ref_entry* entry) {
    entry->next_pending = nullptr;
    if (pending_reference_list == nullptr) {
        pending_reference_list = entry;
    } else {
        // The remembered tail counts only while the head is the one it was noted for; after a swap
        // of the head the search starts from the new head. The loop below also covers a tail that
        // has gained followers since.
        a_ref_entry* tail = tail_list_head == pending_reference_list && pending_reference_tail
                                ? pending_reference_tail
                                : pending_reference_list;
        while (tail->next_pending != nullptr)
            tail = tail->next_pending;
        tail->next_pending = entry;
    }
    pending_reference_tail = entry;
    tail_list_head = pending_reference_list;
}

// The link field of the pending list serves the free list too, so an entry must be off the pending
// list before it comes here.
void free_ref_entry(a_ref_entry* entry) {
    entry->next_pending = free_ref_entries;
    free_ref_entries = entry;
}

} // namespace

// Detaches the whole list so that a nested scan starts with an empty one. The caller holds the
// chain until it gives it back through restore_pending_references; nothing is recorded or freed
// here.
a_ref_entry* take_pending_references() {
    a_ref_entry* saved = pending_reference_list;
    pending_reference_list = nullptr;
    pending_reference_tail = tail_list_head = nullptr;
    return saved;
}

// Puts the saved entries in front of those made since, which keeps the order of creation: saved A,
// B and current C give A, B, C. An empty saved list leaves the current one as it is.
void restore_pending_references(a_ref_entry* saved) {
    if (saved == nullptr)
        return;
    a_ref_entry* current = pending_reference_list;
    // Whether the remembered tail is valid can be told only against the old head, so this is
    // settled before the head changes.
    a_ref_entry* tail =
        current != nullptr && tail_list_head == current ? pending_reference_tail : nullptr;
    a_ref_entry* last = saved;
    while (last->next_pending != nullptr)
        last = last->next_pending;
    last->next_pending = current;
    pending_reference_list = saved;
    pending_reference_tail = current == nullptr ? last : tail;
    // If the tail of the current part was not known, the head mark is cleared too, and the next
    // append walks the list to find the end.
    tail_list_head = pending_reference_tail != nullptr ? saved : nullptr;
}

// Forgets free and pending entries alike without recording anything, so references that still
// matter must be flushed first.
void reset_ref_entry_free_lists() {
    free_ref_entries = nullptr;
    free_destructor_refs = nullptr;
    pending_reference_list = nullptr;
    pending_reference_tail = tail_list_head = nullptr;
}

// An entry from the free list still carries its old contents, so each field is set anew;
// append_pending sets the remaining link. The entry is pending from here on and belongs to the
// list, not to the caller.
a_ref_entry* alloc_ref_entry(a_source_position position, a_symbol* symbol) {
    a_ref_entry* entry = free_ref_entries;
    if (entry != nullptr)
        free_ref_entries = entry->next_pending;
    else
        entry = static_cast<a_ref_entry*>(alloc_in_region(0, sizeof(a_ref_entry)));
    entry->ref_kind =
        in_default_argument_context() ? rfk_reference | rfk_in_default_argument : rfk_reference;
    entry->recorded = FALSE;
    entry->ref_symbol = symbol;
    entry->ref_position = position;
    entry->next_in_operand = nullptr;
    append_pending(entry);
    return entry;
}

// Returns a pending entry when the use can still change its kind, and null when the reference was
// recorded at once. Null is a valid empty list for the functions below, so callers need not tell
// the cases apart.
a_ref_entry* ref_entry(a_symbol* symbol, a_source_position position) {
    a_symbol* target = symbol;
    // The entry must name the symbol behind a projection, as both the switch and the later address
    // check go by the symbol's kind.
    if (target->kind == sk_projection || target->kind == sk_namespace_projection)
        target = fundamental_symbol(target);
    switch (target->kind) {
    case sk_constant:
    case sk_variable:
    case sk_field:
    case sk_static_data_member:
    case sk_member_function:
    case sk_routine:
        if (potentially_evaluated_context())
            return alloc_ref_entry(position, target);
        // In an unevaluated context no later kind is awaited; the reference is recorded right
        // below.
        break;
    case sk_overloaded_function:
        internal_error("ref_entry: overloaded function");
    default:
        break;
    }
    record_symbol_reference(rfk_reference, target, position, potentially_evaluated_context());
    return nullptr;
}

// Replaces the kind bits of each entry of an operand and leaves its other bits alone. A cancelled
// entry stays cancelled, whatever kind comes later.
void set_reference_kind(a_ref_entry* list, uint32_t kind) {
    for (a_ref_entry* entry = list; entry != nullptr; entry = entry->next_in_operand) {
        if (entry->ref_kind & rfk_cancelled)
            continue;
        // A modified object that is then read or has its address taken stands for two uses. The
        // modification is recorded before its bits are replaced, unless record_modifications has
        // already done so; the flush reports the new kind later.
        if ((entry->ref_kind & rfk_modified) && (kind & (rfk_read | rfk_address_taken)) &&
            !entry->recorded)
            record_entry(entry);
        entry->ref_kind = kind | (entry->ref_kind & ~rfk_kind_changing);
        entry->recorded = FALSE;
        if (kind & rfk_address_taken)
            note_address_taken(entry);
    }
}

// The entries stay on the pending list with the cancelled kind and are freed by the next flush
// that does not keep them.
void cancel_references(a_ref_entry* list) {
    set_reference_kind(list, rfk_cancelled);
}

// The operand must let go of the entries, since a later flush frees them and alloc_ref_entry may
// hand them out for another symbol.
void cancel_operand_references(an_operand* operand) {
    cancel_references(operand->references);
    operand->references = nullptr;
}

// With rfk_reference as match, just the entries without a kind so far receive one. With another
// match, the entries having one of its bits change over to the new kind, and the rest keep both
// kind and recorded mark.
void add_reference_kind(a_ref_entry* list, uint32_t match, uint32_t kind) {
    for (a_ref_entry* entry = list; entry != nullptr; entry = entry->next_in_operand) {
        if (match == rfk_reference) {
            if (entry->ref_kind & rfk_kind_changing)
                continue;
        } else {
            if (!(entry->ref_kind & match))
                continue;
            entry->ref_kind &= ~rfk_kind_changing;
        }
        entry->ref_kind |= kind;
        entry->recorded = FALSE;
        if (entry->ref_kind & rfk_address_taken)
            note_address_taken(entry);
    }
}

// A variable or static data member is marked as referenced as soon as its address is taken, not at
// the flush. The register warning is left out for C++, where taking such an address is allowed.
// Other symbol kinds pass without effect.
void note_address_taken(a_ref_entry* entry) {
    a_symbol* symbol = entry->ref_symbol;
    if (symbol->kind == sk_variable) {
        a_variable* variable = symbol->variant.variable.ptr;
        if (language_dialect != ld_cplusplus && variable->storage_kind == register_storage)
            warning_at(138, &entry->ref_position);
        set_variable_referenced_flags(variable);
    } else if (symbol->kind == sk_static_data_member) {
        set_variable_referenced_flags(symbol->variant.static_data_member.ptr);
    }
}

// Reports modifications ahead of the flush. The entries stay pending, but the recorded mark makes
// the flush free them silently unless their kind changes in between.
void record_modifications(an_operand* operand) {
    for (a_ref_entry* entry = operand->references; entry != nullptr;
         entry = entry->next_in_operand) {
        if ((entry->ref_kind & rfk_modified) && !entry->recorded)
            record_entry(entry);
    }
}

// The copies are pending entries in their own right, in the same order, so each is recorded
// separately from its model. An empty list gives null.
a_ref_entry* copy_reference_list(a_ref_entry* list) {
    a_ref_entry* head = nullptr;
    a_ref_entry** tail = &head;
    for (a_ref_entry* entry = list; entry != nullptr; entry = entry->next_in_operand) {
        a_ref_entry* copy = alloc_ref_entry(entry->ref_position, entry->ref_symbol);
        copy->ref_kind = entry->ref_kind;
        copy->recorded = entry->recorded;
        *tail = copy;
        tail = &copy->next_in_operand;
    }
    return head;
}

// Records and frees the pending entries except those of the two operand lists. After the call,
// pointers to entries outside these lists are no longer valid.
void flush_pending_references(a_ref_entry* keep1, a_ref_entry* keep2) {
    if (pending_reference_list == nullptr)
        return;
    // Marking first spares a search of both lists for each pending entry. An entry found in both
    // does no harm, as the bit is set twice and cleared once in the walk below.
    for (a_ref_entry* e = keep1; e != nullptr; e = e->next_in_operand)
        e->ref_kind |= rfk_keep_pending;
    for (a_ref_entry* e = keep2; e != nullptr; e = e->next_in_operand)
        e->ref_kind |= rfk_keep_pending;
    a_ref_entry* entry = pending_reference_list;
    pending_reference_list = nullptr;
    pending_reference_tail = tail_list_head = nullptr;
    // The kept entries are relinked in place and in order: from A, B, C with B kept, the list
    // becomes B alone.
    a_ref_entry** link = &pending_reference_list;
    a_ref_entry* last = nullptr;
    while (entry != nullptr) {
        // Read before the entry is freed, because free_ref_entry overwrites next_pending.
        a_ref_entry* next = entry->next_pending;
        if (entry->ref_kind & rfk_keep_pending) {
            entry->ref_kind &= ~rfk_keep_pending;
            *link = entry;
            link = &entry->next_pending;
            last = entry;
        } else {
            if (!entry->recorded)
                record_entry(entry);
            free_ref_entry(entry);
        }
        entry = next;
    }
    *link = nullptr;
    pending_reference_tail = last;
    tail_list_head = last != nullptr ? pending_reference_list : nullptr;
}

void flush_all_pending_references() {
    flush_pending_references(nullptr, nullptr);
}

void mark_routine_referenced_in_context(a_routine* routine) {
    // A use in an unevaluated operand, such as that of sizeof, needs no body, so nothing is
    // marked.
    if (!potentially_evaluated_context())
        return;
    // An implicitly declared member gets its body once used (before the
    // defined mark below, which would make it look generated already).
    define_implicit_member_function(routine);
    // A use makes the routine needed, but the defined mark keeps saying
    // whether its body was seen: redeclarations and the end-of-unit checks
    // read it.
    const uint8_t had_body = routine->source_corresp.flags3 & scf3_defined;
    f_mark_routine_defined(routine, !in_default_argument_context());
    // The bit is taken back only if it was clear before the call; a routine whose body was seen
    // keeps it.
    if (!had_body)
        routine->source_corresp.flags3 &= uint8_t(~scf3_defined);
}

void record_checked_reference_in_context(a_symbol* symbol, a_source_position* position,
                                         a_type* class_type, a_boolean flag) {
    record_checked_symbol_reference(symbol, *position, class_type, flag,
                                    potentially_evaluated_context(),
                                    !in_default_argument_context());
}

an_expr_node* copy_default_args_in_context(a_routine* routine, a_param_type* arguments) {
    a_boolean conditionally = expr_stack_top != nullptr && expr_stack_top->conditionally_evaluated;
    return copy_default_arg_expr_list(routine, arguments, conditionally,
                                      potentially_evaluated_context());
}

// Needs an expression on the stack, which is not tested here. The new reference goes in front, so
// the list runs from the latest to the earliest.
void add_pending_destructor_ref(a_source_position position, a_dynamic_init* dynamic_init) {
    a_pending_destructor_ref* ref = free_destructor_refs;
    if (ref != nullptr)
        free_destructor_refs = ref->next;
    else
        ref = static_cast<a_pending_destructor_ref*>(
            alloc_in_region(0, sizeof(a_pending_destructor_ref)));
    ref->dynamic_init = dynamic_init;
    ref->position = position;
    ref->next = expr_stack_top->pending_destructor_references;
    expr_stack_top->pending_destructor_references = ref;
}

// The link is reused for the free list, so the caller must have read next and unlinked the
// reference beforehand.
void free_pending_destructor_ref(a_pending_destructor_ref* ref) {
    ref->next = free_destructor_refs;
    free_destructor_refs = ref;
}
