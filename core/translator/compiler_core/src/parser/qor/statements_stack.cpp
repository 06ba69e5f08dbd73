// The structured-statement stack: one entry per open block, if, switch, loop
// and try statement, where the next statement goes, and the reachability of
// the current point as the control flow passes through the statements.
#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/pragma.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/statements_internal.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <cstring>

// Keeps the stack of open structured statements and uses its top entry to decide where each new
// statement is linked and whether the current point can be reached. A push records the
// reachability at entry, statements then go through add_statement_list into the slot or list of
// the entry, and a pop joins the paths that leave the statement into the state after it. Blocks
// add a scope level, a pair of control-flow descriptors and, in C++, an object lifetime, which
// must open and close in step with their entry. A nested routine body stacks its entries above
// those of the outer one in the same container, between a save and its matching restore.
a_struct_stmt_stack_entry* struct_stmt_container = nullptr;
int struct_stmt_capacity = 0;
int container_pos = 0;
int depth_stmt_stack = -1;

// The state of the point being parsed, changed together through set_reachability. A goto or return
// clears the first two, a label sets them again, and pops combine the states of several paths. In
// this file normally_reachable decides whether a return in a noreturn routine is warned about,
// while reachable drives the unreachable-statement check and the end-reachable flag of blocks.
a_boolean reachable = TRUE;
a_boolean normally_reachable = TRUE;
a_boolean unreachable_reported = FALSE;

namespace {

// The first allocation, and also the smallest step by which the container grows.
constexpr int stmt_stack_growth = 30;
constexpr int msg_noreturn_returns = 1305;
constexpr int msg_jump_out_of_stmt_expr = 1228;

// Makes needed_index valid. Callers ask for at most one entry past the present capacity, so a
// single step is enough. From an empty container the capacities run 0, 30, 60, 120, 240: at 30 the
// size is not yet above the fixed step, so 30 is added once more before doubling starts.
void grow_container_if_full(int needed_index) {
    if (needed_index < struct_stmt_capacity)
        return;
    // Growing by a fixed step would copy the stack quadratically often under
    // deep nesting: the step doubles with the size.
    int capacity = struct_stmt_capacity +
                   (struct_stmt_capacity > stmt_stack_growth ? struct_stmt_capacity
                                                             : stmt_stack_growth);
    // The container may move here, so a pointer to an entry must not be kept across a push or a
    // save. Code that needs an entry for longer keeps its depth and asks stmt_stack_entry again.
    struct_stmt_container = static_cast<a_struct_stmt_stack_entry*>(checked_realloc(
        struct_stmt_container, size_t(capacity) * sizeof(a_struct_stmt_stack_entry)));
    struct_stmt_capacity = capacity;
}

// Joins two paths that meet at one point: the point is reachable if either path reaches it. An
// all-zero value is neutral, so an exit state can start at zero and collect paths in any order.
// The reported mark is joined too, so dead code already reported on one path is not reported again
// after the join.
void or_reachability(a_reachability* into, const a_reachability& value) {
    into->reachable |= value.reachable;
    into->normally_reachable |= value.normally_reachable;
    into->unreachable_reported |= value.unreachable_reported;
}

a_boolean is_loop_entry(const a_struct_stmt_stack_entry* entry) {
    return entry->kind == sse_while || entry->kind == sse_do || entry->kind == sse_for;
}

// The entry whose slot receives statements: the switch below the block that
// forms its body takes the block's statements into its clauses.
a_struct_stmt_stack_entry* statement_target_entry() {
    // An empty stack is an internal error, so nothing can be added before the first push of a
    // routine body.
    if (depth_stmt_stack < 0)
        internal_error("add_statement_list: struct_stmt_stack is empty");
    a_struct_stmt_stack_entry* top = top_stmt_entry();
    if (top->kind == sse_block && depth_stmt_stack > 0) {
        a_struct_stmt_stack_entry* below = stmt_stack_entry(depth_stmt_stack - 1);
        // The body comparison matters: it holds just for the block that is the switch's own body.
        // A block nested deeper has that body block below it instead, and so keeps its own
        // statements.
        if (below->kind == sse_switch && below->statement != nullptr &&
            below->statement->variant.switch_stmt.body == top->statement)
            return below;
    }
    return top;
}

// Walks to the end of a chain. The argument must not be null.
a_statement* last_of_list(a_statement* statement) {
    while (statement->next != nullptr)
        statement = statement->next;
    return statement;
}

// Appends to a statement list whose head is *head; the entry caches its last
// statement.
void append_to_list(a_statement** head, a_statement* statement, a_struct_stmt_stack_entry* entry) {
    if (*head == nullptr) {
        *head = statement;
    } else {
        // The cached end must belong to the list at *head, or the statement would be linked into
        // another list. Whoever moves the entry to a different slot therefore clears
        // last_statement, as merge_exit_reachability does; a null cache costs one walk from the
        // head.
        a_statement* last = entry->last_statement;
        if (last == nullptr)
            last = last_of_list(*head);
        last->next = statement;
    }
    // The statement added may itself head a chain, so the new end is searched from it rather than
    // taken to be the statement.
    entry->last_statement = last_of_list(statement);
}

} // namespace

// A missing condition, as in for (;;), counts as infinite here, although expr_is_nonzero_constant
// answers FALSE for a null expression. The null test has to come first.
a_boolean statement_is_infinite_loop(a_statement* statement) {
    return statement->expr == nullptr || expr_is_nonzero_constant(statement->expr);
}

// Recognises nothing but an integer constant node. A condition of any other form gives FALSE,
// meaning not known to be true, and callers then assume that the false path can be taken.
a_boolean expr_is_nonzero_constant(an_expr_node* expr) {
    if (expr == nullptr || expr->kind != enk_constant)
        return FALSE;
    a_constant* constant = expr->variant.constant;
    return constant != nullptr && constant->kind == ck_integer &&
           constant->variant.integer_value != 0;
}

void set_reachability(a_boolean is_reachable, a_boolean is_normally_reachable,
                      a_boolean is_reported) {
    reachable = is_reachable;
    normally_reachable = is_normally_reachable;
    unreachable_reported = is_reported;
}

a_reachability curr_reachability() {
    return a_reachability{reachable, normally_reachable, unreachable_reported};
}

void restore_reachability(const a_reachability& value) {
    set_reachability(value.reachable, value.normally_reachable, value.unreachable_reported);
}

// ---------------------------------------------------------------------------
// Push and pop

void push_stmt_stack(a_statement* statement, a_struct_stmt_kind kind, an_object_lifetime* lifetime,
                     a_boolean statement_expression) {
    // Must come before the entry's address is taken, since growing can move the container. With an
    // empty stack the depth is -1, so the index asked for is container_pos itself.
    grow_container_if_full(container_pos + depth_stmt_stack + 1);
    ++depth_stmt_stack;
    a_struct_stmt_stack_entry* entry = top_stmt_entry();
    // Clears what an earlier entry left in this place. The zero exit_reachability means that no
    // path has left the statement yet; fields whose empty value is not zero are set below.
    std::memset(entry, 0, sizeof *entry);
    a_struct_stmt_stack_entry* below =
        depth_stmt_stack > 0 ? stmt_stack_entry(depth_stmt_stack - 1) : nullptr;
    entry->kind = kind;
    if (statement_expression) {
        // The two flags differ in reach: ssef_statement_expr marks the statement expression's own
        // block, while the flags2 bit is inherited by the entries pushed above it, so the top
        // entry alone tells whether the point is inside one.
        entry->flags = ssef_statement_expr;
        entry->flags2 = ssef2_in_statement_expr;
    }
    if (below != nullptr)
        entry->flags2 |= below->flags2 & ssef2_in_statement_expr;
    entry->statement = statement;
    entry->lifetime = lifetime;
    entry->scope_depth = -1;
    entry->first_exit_position = null_source_position;
    entry->case_set = -1;
    // A block starts with no statement seen, whereas an if, loop, switch or try takes over the
    // mark from below. statement_seen_in_block reads just the top entry and so still answers for
    // the enclosing block. The block's scope must already be pushed, because its level is recorded
    // here.
    if (kind == sse_block)
        entry->scope_depth = curr_scope_depth;
    else if (below != nullptr)
        entry->flags |= below->flags & ssef_statement_seen;
    // Has to be saved before the loop case below overwrites the state: the pop uses it for the
    // path that skips the statement.
    entry->reachability_at_push = curr_reachability();
    switch (kind) {
    case sse_block: {
        uint8_t descr_flags = 0;
        if (statement_expression)
            descr_flags |= cfdf_stmt_expr_block;
        // The body block of a switch hands its lifetime to the switch entry, which receives the
        // statements in its place.
        if (below != nullptr && below->kind == sse_switch) {
            if (in_cplusplus())
                below->lifetime = lifetime;
        } else {
            a_scope* scope =
                curr_scope_depth >= 0 ? scope_stack[curr_scope_depth].assoc_scope : nullptr;
            // A handler body is recognised by its scope rather than by the entry below, so this
            // test also depends on the scope having been pushed first.
            if (scope != nullptr && scope_stack[curr_scope_depth].kind == ssk_block &&
                scope->assoc.handler != nullptr) {
                descr_flags |= cfdf_handler_block;
                entry->flags |= ssef_handler_body;
            } else if (below != nullptr && below->kind == sse_try) {
                descr_flags |= cfdf_try_block;
            }
        }
        // Each pushed block adds a begin descriptor here, and its pop adds the end descriptor,
        // which keeps the two balanced.
        add_block_begin_descr(descr_flags, in_cplusplus() ? lifetime : nullptr);
        break;
    }
    case sse_while:
    case sse_do:
    case sse_for:
        // The body of a loop is taken as reachable even when the loop itself is not. The state
        // before the loop survives in reachability_at_push.
        set_reachability(TRUE, TRUE, FALSE);
        break;
    default:
        break;
    }
}

// Computes the state after the statement from the paths gathered in the entry, closes the
// descriptors of a block, and finally places the break label. The top entry must be the one being
// closed.
void pop_stmt_stack() {
    a_struct_stmt_stack_entry* entry = top_stmt_entry();
    if (entry == nullptr)
        internal_error("pop_stmt_stack: struct_stmt_stack is empty");
    // The end of the body is one of the paths leaving the statement. A switch that never got a
    // clause is left out, since no label leads into its body.
    if (!(entry->kind == sse_switch && entry->curr_clause == nullptr)) {
        or_reachability(&entry->exit_reachability, curr_reachability());
        entry->implicit_block = nullptr;
        entry->last_statement = nullptr;
    }
    switch (entry->kind) {
    case sse_block:
    case sse_try:
        restore_reachability(entry->exit_reachability);
        break;
    case sse_if:
        // Without an else part the condition can be false, and control then passes from before the
        // if. After "if (x) return;" the then part ends with 0 and the state at push is 1, so the
        // next statement is reachable; after "if (1) return;" the result stays 0.
        if (entry->statement->variant.if_stmt.else_statement == nullptr &&
            !expr_is_nonzero_constant(entry->statement->expr))
            or_reachability(&entry->exit_reachability, entry->reachability_at_push);
        restore_reachability(entry->exit_reachability);
        break;
    case sse_switch:
        // Without a default label, a value that matches no case passes over the whole body, so the
        // state before the switch is one of the exits.
        if (!(entry->flags & ssef_has_default))
            or_reachability(&entry->exit_reachability, entry->reachability_at_push);
        else
            or_reachability(&entry->exit_reachability, curr_reachability());
        restore_reachability(entry->exit_reachability);
        break;
    case sse_while:
    case sse_do:
    case sse_for:
        // Control does not leave an infinite loop by its condition, so the point after it starts
        // as unreachable; a break is dealt with by the label placed at the end of this method.
        if (statement_is_infinite_loop(entry->statement)) {
            set_reachability(FALSE, FALSE, FALSE);
        } else if (entry->kind != sse_do) {
            // The body of a while or for may run zero times, so the state before the loop is
            // joined in: after "while (x) return;" the next statement is reachable. The body of a
            // do runs at least once, so its end state is left as it is.
            a_reachability value = curr_reachability();
            or_reachability(&value, entry->reachability_at_push);
            restore_reachability(value);
        }
        break;
    default:
        internal_error("pop_stmt_stack: bad entry kind");
    }
    // The counterpart of the inheritance in push_stmt_stack: a statement seen inside an if or loop
    // also counts for the entry around it, while one inside a nested block does not pass this way.
    if (depth_stmt_stack > 0 && entry->kind != sse_block)
        stmt_stack_entry(depth_stmt_stack - 1)->flags |= entry->flags & ssef_statement_seen;
    if (entry->kind == sse_switch)
        free_switch_case_set(entry);
    if (entry->kind == sse_block) {
        add_block_end_descr();
        entry = top_stmt_entry();
        // The entry may differ from the current lifetime only if its own is of the kind begun
        // after a label. It is then brought back in step before being checked below; any other
        // kind means the lifetimes and the statement stack have diverged.
        if (in_cplusplus() && entry->lifetime != nullptr &&
            entry->lifetime != curr_object_lifetime) {
            if (entry->lifetime->kind != olk_block_after_label)
                assertion_failed(__FILE__, __LINE__, "pop_stmt_stack:",
                                 "bad kind for curr_block_object_lifetime");
            entry->lifetime = curr_object_lifetime;
        }
        terminate_curr_block_object_lifetime(entry);
    }
    // The label is placed after the depth has dropped, so that its statement lands behind the
    // closed statement in the enclosing one and not inside it. Both values are read while the
    // entry is still on the stack.
    a_label* break_label = entry->break_label;
    a_control_flow_descr* break_jumps = entry->break_jumps;
    --depth_stmt_stack;
    if (break_label != nullptr)
        place_label_and_resolve_jumps(break_jumps, break_label);
}

// Ends one part of a statement while its entry stays open. The state at the end of the part
// becomes one of the exits, and forgetting the implicit block and the cached end makes the next
// statement go to the slot then selected.
void merge_exit_reachability(a_struct_stmt_stack_entry* entry) {
    or_reachability(&entry->exit_reachability, curr_reachability());
    entry->implicit_block = nullptr;
    entry->last_statement = nullptr;
}

// ---------------------------------------------------------------------------
// Statement placement

void add_statement_list(a_statement* statement, a_boolean reachable_flag) {
    a_struct_stmt_stack_entry* entry = statement_target_entry();
    // Once a block has been made for the slot, later statements go straight into it until the
    // field is cleared.
    if (entry->implicit_block != nullptr) {
        append_to_list(&entry->implicit_block->variant.block.statements, statement, entry);
        return;
    }
    a_statement** slot = nullptr;
    a_boolean list_slot = FALSE;
    a_statement* owner = entry->statement;
    switch (entry->kind) {
    case sse_block:
        slot = &owner->variant.block.statements;
        list_slot = TRUE;
        break;
    case sse_if:
        slot = (entry->flags & ssef_else_part) ? &owner->variant.if_stmt.else_statement
                                               : &owner->variant.if_stmt.then_statement;
        break;
    case sse_while:
    case sse_do:
        slot = &owner->variant.loop.body;
        break;
    case sse_for:
        if (entry->flags & ssef_for_init) {
            slot = &owner->variant.for_loop.extra_info->init_statement;
            list_slot = TRUE;
        } else {
            slot = &owner->variant.for_loop.body;
        }
        break;
    case sse_switch:
        // Before the first case label there is no clause, so the switch body is the slot. If the
        // body is an open block, it is found there by the code below, and the statements ahead of
        // the first label go into that block's own list.
        if (entry->curr_clause != nullptr) {
            slot = &clause_statements(entry->curr_clause);
            list_slot = TRUE;
        } else {
            slot = &owner->variant.switch_stmt.body;
        }
        break;
    case sse_try:
        slot = &owner->variant.try_block->statement;
        break;
    default:
        internal_error("add_statement_list: bad stmt kind in struct stmt stack");
    }
    if (list_slot) {
        append_to_list(slot, statement, entry);
        return;
    }
    // A lone statement fills the slot directly. In "if (x) a;" the then part is a itself; if a
    // second statement arrives, a block is made that holds both.
    if (*slot == nullptr && statement->next == nullptr) {
        *slot = statement;
        entry->last_statement = statement;
        return;
    }
    // The single-statement slot needs a block to hold several statements.
    a_statement* block = nullptr;
    // A block without a scope can take further statements. One with a scope is a finished block of
    // its own, so it is wrapped in a new block instead of being extended.
    if (*slot != nullptr && (*slot)->kind == stmk_block && (*slot)->next == nullptr &&
        (*slot)->variant.block.extra_info->assoc_scope == nullptr) {
        block = *slot;
        // The cache may still name the block, since it was the last statement put in the slot. It
        // must now be the end of the list inside, or the statement would be linked after the
        // block.
        entry->last_statement = block->variant.block.statements != nullptr
                                    ? last_of_list(block->variant.block.statements)
                                    : nullptr;
        if (reachable_flag)
            block->variant.block.extra_info->flags |= bsf_end_reachable;
    } else {
        block = alloc_statement(stmk_block);
        if (*slot != nullptr) {
            // The new block takes the position of the first statement it holds.
            block->position = (*slot)->position;
            block->variant.block.statements = *slot;
            entry->last_statement = last_of_list(*slot);
        } else {
            entry->last_statement = nullptr;
        }
        *slot = block;
    }
    entry->implicit_block = block;
    append_to_list(&block->variant.block.statements, statement, entry);
}

// Updates reachability around the statement in a fixed order: a label makes the point reachable
// before it is added, while a goto or return is added with the state before it and makes the point
// behind it unreachable.
a_statement* add_statement_of_kind(a_statement_kind kind, a_source_position position) {
    if (kind == stmk_label)
        set_reachability(TRUE, TRUE, FALSE);
    if (kind == stmk_return) {
        a_routine* routine = curr_routine();
        a_type* type = routine != nullptr ? skip_typerefs(routine->type) : nullptr;
        if (type != nullptr && type->kind == tk_routine &&
            (type->variant.routine.extra_info->byte_2 & rtf2_noreturn) && normally_reachable) {
            a_source_position where = position.seq != 0 ? position : curr_token_pos;
            warning_at(msg_noreturn_returns, &where);
            // Clearing the flag makes the routine an ordinary one from here on, so a second return
            // does not warn again.
            type->variant.routine.extra_info->byte_2 &= uint8_t(~rtf2_noreturn);
        }
    }
    a_statement* statement = alloc_statement(kind);
    statement->position = position;
    add_statement_list(statement, reachable);
    if (kind == stmk_goto || kind == stmk_return || kind == stmk_computed_goto)
        set_reachability(FALSE, FALSE, FALSE);
    if (kind != stmk_init) {
        // The mark goes to the top entry, not to the one that received the statement: inside a
        // switch body it is the block that has seen a statement. A stmk_init statement does not
        // count.
        if (a_struct_stmt_stack_entry* top = top_stmt_entry())
            top->flags |= ssef_statement_seen;
    }
    return statement;
}

// Reports the first statement of an unreachable stretch. In "return; a; b;" the return clears the
// state, a is reported and sets the mark, and b stays silent; a label starts afresh with the mark
// cleared.
void report_unreachable_statement(int message, a_source_position* position) {
    if (reachable || unreachable_reported)
        return;
    if (misra_rule_enabled(52))
        diag_at(es_discretionary_error, pm_message(48), position);
    else
        warning_at(message, position);
    unreachable_reported = TRUE;
}

// ---------------------------------------------------------------------------
// Blocks

a_statement* push_block(a_boolean statement_expression, a_boolean dependent,
                        an_object_lifetime* lifetime) {
    a_statement* block = alloc_statement(stmk_block);
    // The block of a statement expression is not added to the enclosing statement list; the caller
    // gets it as the result.
    if (statement_expression) {
        block->variant.block.extra_info->flags |= bsf_statement_expr;
        block->position = curr_token_pos;
    } else {
        if (!dependent)
            block->position = curr_token_pos;
        // The block must be linked into the enclosing statement before its own entry is pushed, or
        // it would be added to itself.
        add_statement_list(block, reachable);
        if (a_struct_stmt_stack_entry* top = top_stmt_entry())
            top->flags |= ssef_statement_seen;
    }
    if (!dependent && !statement_expression)
        process_bound_pragmas(nullptr, block);
    // Taken before the push, so this is the statement around the block; its kind decides the flags
    // of the new scope.
    a_struct_stmt_stack_entry* top = top_stmt_entry();
    push_block_scope_with_lifetime(lifetime);
    if (top != nullptr) {
        if (is_loop_entry(top))
            scope_stack[curr_scope_depth].flags5 |= ssf5_for_body;
        else if (top->kind == sse_try)
            scope_stack[curr_scope_depth].flags5 |= ssf5_try_block;
    }
    // Comes after the scope push because the new entry records the current scope level, reads that
    // scope to recognise a handler, and takes the lifetime current at this point.
    push_stmt_stack(block, sse_block, curr_object_lifetime, statement_expression);
    return block;
}

void pop_block(a_statement* block) {
    if (reachable)
        block->variant.block.extra_info->flags |= bsf_end_reachable;
    else
        block->variant.block.extra_info->flags &= uint8_t(~bsf_end_reachable);
    // Read before the pop, which removes the entry. The check that follows catches a scope that
    // was opened or closed without its block.
    int scope_depth = top_stmt_entry()->scope_depth;
    pop_stmt_stack();
    if (scope_depth != curr_scope_depth)
        assertion_failed(__FILE__, __LINE__, "pop_block:", "scope stack out of sync");
    a_scope* scope = scope_stack[curr_scope_depth].assoc_scope;
    if (scope != nullptr) {
        block->variant.block.extra_info->assoc_scope = scope;
        scope->assoc_statement = block;
    }
    // The scope is linked to the block first, since it is reached through the scope stack. With
    // both stacks popped, the next call works on the enclosing block.
    pop_scope();
    start_lifetime_after_label(block);
}

// ---------------------------------------------------------------------------
// Object lifetimes of blocks (C++)

void start_lifetime_after_label(a_statement* statement) {
    // Applies when the enclosing block has seen a label: the objects that follow the statement get
    // a lifetime of their own, starting behind it. Clearing the flag limits this to once until
    // another label is seen.
    a_struct_stmt_stack_entry* top = top_stmt_entry();
    if (top == nullptr || top->kind != sse_block || !(top->flags & ssef_label_seen))
        return;
    terminate_curr_block_object_lifetime(top);
    push_object_lifetime(iek_statement, statement, olk_block_after_label);
    top->lifetime = curr_object_lifetime;
    top->flags &= uint8_t(~ssef_label_seen);
    if (depth_stmt_stack > 0) {
        a_struct_stmt_stack_entry* below = stmt_stack_entry(depth_stmt_stack - 1);
        // The switch entry holds a copy of its body block's lifetime, which has to follow the
        // change.
        if (below->kind == sse_switch)
            below->lifetime = curr_object_lifetime;
    }
}

// Acts on a plain block lifetime that is in use but has no entry attached yet. It does not pop the
// lifetime: it makes sure the scope exists in the IL and then checks that this attached the entry.
void terminate_curr_block_object_lifetime(a_struct_stmt_stack_entry* entry) {
    an_object_lifetime* lifetime = entry->lifetime;
    if (lifetime == nullptr || lifetime->kind != olk_block || lifetime->assoc_entry != nullptr ||
        is_useless_object_lifetime(lifetime))
        return;
    if (lifetime != curr_object_lifetime)
        assertion_failed(__FILE__, __LINE__, "terminate_curr_block_object_lifetime:",
                         "not at top of lifetime stack");
    if (entry->statement == nullptr || entry->statement->kind != stmk_block)
        assertion_failed(__FILE__, __LINE__, "terminate_curr_block_object_lifetime:",
                         "expected a block statement");
    ensure_il_scope_exists(curr_scope_depth);
    if (lifetime->assoc_entry == nullptr)
        assertion_failed(__FILE__, __LINE__, "terminate_curr_block_object_lifetime:",
                         "scope stack out of sync with struct stmt stack");
}

// ---------------------------------------------------------------------------
// Jumps out of statement expressions

void check_jump_out_of_stmt_expr(a_struct_stmt_stack_entry* target) {
    // Walks from the innermost entry towards the target and reports the first statement-expression
    // block it would leave, so one jump gives one error. A null target matches no entry, so the
    // walk goes on down the stack, as for a return. A break from a loop inside the same statement
    // expression meets its target first and is accepted.
    if (!gnu_cplusplus_mode || !in_cplusplus())
        return;
    a_struct_stmt_stack_entry* top = top_stmt_entry();
    if (top == nullptr || !(top->flags2 & ssef2_in_statement_expr))
        return;
    for (int depth = depth_stmt_stack; depth > 0; --depth) {
        a_struct_stmt_stack_entry* entry = stmt_stack_entry(depth);
        if (entry == target)
            break;
        if (entry->kind == sse_block && (entry->flags & ssef_statement_expr)) {
            error_at(msg_jump_out_of_stmt_expr, &curr_token_pos);
            return;
        }
    }
}

// Tells whether the current point lies inside a statement expression, at any depth.
a_boolean curr_control_flow_descr_flag() {
    a_struct_stmt_stack_entry* top = top_stmt_entry();
    return top != nullptr && (top->flags2 & ssef2_in_statement_expr) != 0;
}

// FALSE also between save_struct_stmt_stack and the first push of the nested body, because the
// depth counts from the new base.
a_boolean in_routine_body() {
    return depth_stmt_stack != -1;
}

a_boolean in_for_init_clause() {
    a_struct_stmt_stack_entry* top = top_stmt_entry();
    return top != nullptr && top->kind == sse_for && (top->flags & ssef_for_init) != 0;
}

a_boolean statement_seen_in_block() {
    a_struct_stmt_stack_entry* top = top_stmt_entry();
    return top != nullptr && (top->flags & ssef_statement_seen) != 0;
}

// ---------------------------------------------------------------------------
// Nested routine bodies

void save_struct_stmt_stack(a_struct_stmt_stack_save* save) {
    // Sets the outer stack aside without copying: the base moves past its entries. With base 0 and
    // depth 2 the nested body starts at base 3 with depth -1, and its first push uses index 3.
    // Indexes are saved rather than pointers, as the container may move while the nested body
    // grows it.
    grow_container_if_full(container_pos + depth_stmt_stack + 1);
    save->container_pos = container_pos;
    save->depth_stmt_stack = depth_stmt_stack;
    container_pos += depth_stmt_stack + 1;
    depth_stmt_stack = -1;
    save->reachability = a_reachability_state{reachable, normally_reachable, unreachable_reported};
    save->first_descr = first_control_flow_descr;
    save->last_descr = last_control_flow_descr;
    save->deferred_descrs = deferred_control_flow_descrs;
    // The nested body gets descriptor lists of its own, so its gotos and labels do not mix with
    // those of the outer routine.
    first_control_flow_descr = last_control_flow_descr = nullptr;
    deferred_control_flow_descrs = nullptr;
}

void restore_struct_stmt_stack(a_struct_stmt_stack_save* save) {
    if (save->container_pos < 0 || save->container_pos > struct_stmt_capacity)
        internal_error("restore_struct_stmt_stack: saved container_pos out of range");
    if (save->container_pos + save->depth_stmt_stack > struct_stmt_capacity)
        internal_error("restore_struct_stmt_stack: saved depth_stmt_stack out of range");
    // Must run before the saved heads are put back: it empties the current list, which at this
    // point is still that of the nested body.
    clear_control_flow_descrs();
    container_pos = save->container_pos;
    depth_stmt_stack = save->depth_stmt_stack;
    set_reachability(save->reachability.reachable, save->reachability.normally_reachable,
                     save->reachability.unreachable_reported);
    first_control_flow_descr = save->first_descr;
    last_control_flow_descr = save->last_descr;
    deferred_control_flow_descrs = save->deferred_descrs;
}

// ---------------------------------------------------------------------------
// Initialisation

void free_statement_stacks(trans_unit_record* live_unit) {
    free_saved_unit_heap_blocks(&struct_stmt_container, live_unit);
    free_memory(struct_stmt_container);
    struct_stmt_container = nullptr;
    // With the capacity at zero, a later push would allocate anew instead of writing through the
    // null pointer.
    struct_stmt_capacity = 0;
}

void stmt_stack_reset_for_unit() {
    // The container still held here is the previous unit's, kept in its saved
    // values: the new unit starts one of its own.
    struct_stmt_container = nullptr;
    // Has to be reset together with the pointer, so that the first push of the new unit sees a
    // full container and allocates one.
    struct_stmt_capacity = 0;
    container_pos = 0;
    depth_stmt_stack = -1;
    set_reachability(TRUE, TRUE, FALSE);
}
