// Switch statements: the controlling expression, the clauses that case and
// default labels open (with the fall-through gotos between them and the
// gotos into clauses whose label stands in a nested statement), duplicate
// case values and GNU case ranges.
#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/statements_internal.h"
#include "parser/qor/types.h"

#include <unordered_set>
#include <vector>

namespace {

constexpr int msg_expected_lparen = 125;
constexpr int msg_expected_rparen = 18;
constexpr int msg_expected_colon = 53;
constexpr int msg_statement_unreachable = 111;
constexpr int msg_case_outside_switch = 121;
constexpr int msg_default_outside_switch = 122;
constexpr int msg_duplicate_case = 123;
constexpr int msg_duplicate_default = 124;
constexpr int msg_program_too_complicated = 143;
constexpr int msg_selector_constant = 237;
constexpr int msg_bad_case_range = 1115;

// A GNU case range adds each of its values; a range wider than this stops
// the compilation instead of exhausting memory.
constexpr uint64_t max_case_range_values = 65536;

// The integer case values seen by each open switch (duplicate check), and
// the sets free for reuse.
std::vector<std::unordered_set<uint64_t>> case_sets;
// Each index here names a set in case_sets that is empty and that no open switch is using.
std::vector<int32_t> free_case_sets;

// Returns an index, not a pointer, because growing case_sets can move the sets it holds. A nested
// switch gets a set of its own while the outer one keeps its index. A recycled set is expected to
// be empty already: free_switch_case_set clears it before listing it as free.
int32_t acquire_case_set() {
    if (!free_case_sets.empty()) {
        int32_t index = free_case_sets.back();
        free_case_sets.pop_back();
        return index;
    }
    case_sets.emplace_back();
    return int32_t(case_sets.size() - 1);
}

// Searches from the top of the statement stack downwards, so a label inside an if or a block still
// finds the switch around it, and the nearer of two nested switches wins. Returns null when no
// switch is open, which both label functions report as an error.
a_struct_stmt_stack_entry* innermost_switch() {
    for (int depth = depth_stmt_stack; depth > 0; --depth) {
        a_struct_stmt_stack_entry* entry = stmt_stack_entry(depth);
        if (entry->kind == sse_switch)
            return entry;
    }
    return nullptr;
}

// True when top is the block that forms the switch's own body, not a block further in: its entry
// must lie directly above the switch's entry and its statement must be the recorded body. The
// depth test keeps the index from going below zero.
a_boolean is_switch_body_block(a_struct_stmt_stack_entry* top, a_struct_stmt_stack_entry* entry) {
    return top->kind == sse_block && depth_stmt_stack > 0 &&
           stmt_stack_entry(depth_stmt_stack - 1) == entry &&
           entry->statement->variant.switch_stmt.body == top->statement;
}

// A clause that so far holds nothing but labels (for a clause opened inside
// a nested statement: nothing but labels from the label its goto jumps to).
a_boolean clause_holds_only_labels(a_switch_clause* clause) {
    a_statement* statement = clause_statements(clause);
    // A clause opened in a nested statement starts with a goto, which would otherwise count as a
    // real statement. The scan therefore moves to the goto's target, so that in "if (a) { case 2:
    // case 3: f(); }" the label for 3 can join the clause of 2.
    if (statement != nullptr && statement->kind == stmk_goto &&
        (statement->flags & stf_switch_fall_through) &&
        statement->variant.label_ref.label != nullptr)
        statement = statement->variant.label_ref.label->statement;
    for (; statement != nullptr; statement = statement->next) {
        if (statement->kind != stmk_label)
            return FALSE;
    }
    return TRUE;
}

a_constant* new_error_constant(a_source_position position) {
    a_constant* constant = alloc_constant(ck_error);
    make_error_constant(constant);
    constant->source_corresp.position = position;
    return constant;
}

// Appends value to a list whose last element is *tail (null: the list is
// empty).
void append_constant(a_constant** list, a_constant** tail, a_constant* value) {
    // The value may be coming off another list or be a copy of a linked constant, so its old link
    // is cut before it becomes the last element.
    value->next = nullptr;
    if (*tail == nullptr)
        *list = value;
    else
        (*tail)->next = value;
    *tail = value;
}

// Inserts a value into a clause's ascending list of case values; *tail is
// the list's last value (null when not known).
void insert_case_value(a_constant** list, a_constant* value, a_boolean new_largest,
                       a_constant** tail) {
    value->next = nullptr;
    if (*list == nullptr) {
        *list = value;
        *tail = value;
        return;
    }
    // A value above all earlier integer values of the switch belongs at the end, so no comparison
    // is needed; error constants have no order and go there too. The tail is used only if it
    // really ends the list, otherwise a walk finds the end.
    if (new_largest || value->kind == ck_error) {
        a_constant* last = *tail;
        if (last == nullptr || last->next != nullptr) {
            last = *list;
            while (last->next != nullptr)
                last = last->next;
        }
        last->next = value;
        *tail = value;
        return;
    }
    // Template parameter values have no known number to sort by, so they are kept together at the
    // front. The tail stays valid because the new element has a successor.
    if (value->kind == ck_template_param) {
        value->next = *list;
        *list = value;
        return;
    }
    // Steps over the leading template parameters, then over integers not greater than the value.
    // With T, 1, 5 in the list, inserting 3 passes T and 1, stops at 5 and gives T, 1, 3, 5.
    // Working on the link itself means the head needs no special case.
    a_constant** link = list;
    while (*link != nullptr && (*link)->kind == ck_template_param)
        link = &(*link)->next;
    while (*link != nullptr && (*link)->kind == ck_integer &&
           compare_integer_constants(*link, value) <= 0)
        link = &(*link)->next;
    value->next = *link;
    *link = value;
    if (value->next == nullptr)
        *tail = value;
}

// The last label record of a clause: kept for the switch's last clause,
// found by a walk for any other.
a_case_label_info* last_label_info(a_struct_stmt_stack_entry* entry, a_switch_clause* clause) {
    // The shortcut holds only while entry->last_label_info is reset whenever a new clause becomes
    // the last one, as add_switch_clause does.
    if (clause == entry->last_clause)
        return entry->last_label_info;
    a_case_label_info* last = clause_label_infos(clause);
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    return last;
}

a_switch_clause* find_default_clause(a_statement* switch_statement) {
    for (a_switch_clause* clause = switch_statement->variant.switch_stmt.cases; clause != nullptr;
         clause = clause->next) {
        if (clause_has_default(clause))
            return clause;
    }
    return nullptr;
}

// Enters a case value (null: a default label) into the switch. *reported
// keeps the duplicate diagnostics to one per label.
void add_switch_clause(int switch_depth, a_constant* value, a_constant* range_end,
                       a_source_position label_position, a_source_position after_value_position,
                       a_source_position value_position, a_boolean* reported) {
    // Taken before anything changes the flow state: it tells whether the preceding code runs into
    // this label, which decides on a fall-through goto and is merged into the state after the
    // label.
    a_reachability before = curr_reachability();
    a_struct_stmt_stack_entry* top = top_stmt_entry();
    a_struct_stmt_stack_entry* entry = stmt_stack_entry(switch_depth);
    a_statement* switch_statement = entry->statement;
    top->flags |= ssef_statement_seen;
    if (value != nullptr && value->kind != ck_error && value->kind != ck_integer &&
        value->kind != ck_template_param)
        assertion_failed(__FILE__, __LINE__, "add_switch_clause:", "bad case value kind");
    // Duplicates.
    a_boolean new_largest = FALSE;
    a_boolean is_default = value == nullptr;
    if (value != nullptr && value->kind == ck_integer) {
        // The set compares bare integer_value contents without a type, so values must already be
        // converted to the switch's type, as scan_case_value does.
        std::unordered_set<uint64_t>& seen = case_sets[size_t(entry->case_set)];
        // Labels in rising order need no lookup to be known as new, but they are still inserted
        // for later checks. For the labels 1, 5, 3, 5, the first two each become the largest, 3 is
        // below 5 and enters the set as new, and the second 5 fails to insert and is a duplicate.
        if (entry->largest_case_value == nullptr ||
            compare_integer_constants(value, entry->largest_case_value) > 0) {
            entry->largest_case_value = value;
            new_largest = TRUE;
            seen.insert(value->variant.integer_value);
        } else if (!seen.insert(value->variant.integer_value).second) {
            if (!*reported) {
                error_at(msg_duplicate_case, &value_position);
                *reported = TRUE;
            }
            // The label still needs a clause for the statements after it, so an error constant
            // takes the place of the repeated value. Only the local pointer changes; the caller's
            // constant keeps its number, which case_label relies on when it counts through a
            // range.
            value = new_error_constant(value_position);
        }
    } else if (is_default && find_default_clause(switch_statement) != nullptr) {
        if (!*reported) {
            error_at(msg_duplicate_default, &label_position);
            *reported = TRUE;
        }
        value = new_error_constant(label_position);
        // A repeated default is handled from here on as a case label with an error value, so the
        // switch keeps a single default clause.
        is_default = FALSE;
    }
    // The clause: joined, or a new one.
    a_boolean top_level = top == entry || is_switch_body_block(top, entry);
    a_switch_clause* clause = top->curr_clause;
    a_boolean reused = clause != nullptr && clause_holds_only_labels(clause);
    // Adjacent labels such as "case 1: case 2:" share one clause. Once the clause holds a real
    // statement, the next label opens a new clause at the end of the switch's list.
    if (!reused) {
        clause = alloc_switch_case();
        if (entry->last_clause != nullptr)
            entry->last_clause->next = clause;
        else
            switch_statement->variant.switch_stmt.cases = clause;
        entry->last_clause = clause;
        // Both tails describe the last clause only. Left unchanged, they would link the new
        // clause's values and label records onto the preceding clause.
        entry->last_case_value = nullptr;
        entry->last_label_info = nullptr;
    }
    a_constant* unknown_tail = nullptr;
    a_constant** value_tail = clause == entry->last_clause ? &entry->last_case_value : &unknown_tail;
    // The value.
    if (is_default) {
        // Case values that share a clause with default are kept on the switch's entry and not on
        // the clause. For "case 1: case 2: default: case 3:", 1 and 2 are moved here when default
        // is met and 3 is appended directly afterwards, which leaves the clause's own list empty.
        if (clause_case_values(clause) != nullptr) {
            a_constant* moved = clause_case_values(clause);
            clause_case_values(clause) = nullptr;
            *value_tail = nullptr;
            for (a_constant* next; moved != nullptr; moved = next) {
                // The successor must be read first, because append_constant clears the link of the
                // element it moves.
                next = moved->next;
                append_constant(&entry->default_clause_values, &entry->last_default_clause_value,
                                moved);
            }
        }
        clause_default_position(clause) = label_position;
    } else if (reused && clause_has_default(clause)) {
        append_constant(&entry->default_clause_values, &entry->last_default_clause_value, value);
    } else {
        insert_case_value(&clause_case_values(clause), value, new_largest, value_tail);
    }
    // The label record.
    if (label_position.seq != 0) {
        // Only a label written in the source gets a record. The further values of a case range
        // arrive with a null label position and are covered by the range_end in the first value's
        // record.
        auto* info = static_cast<a_case_label_info*>(
            alloc_in_region(curr_il_region, sizeof(a_case_label_info)));
        info->next = nullptr;
        // A null value marks an accepted default label; a repeated default points to its error
        // constant instead.
        info->value = is_default ? nullptr : value;
        info->range_end = range_end;
        info->label_position = label_position;
        info->after_value_position = after_value_position;
        a_case_label_info* last = last_label_info(entry, clause);
        if (last == nullptr)
            clause_label_infos(clause) = info;
        else
            last->next = info;
        if (clause == entry->last_clause)
            entry->last_label_info = info;
    }
    // A joined clause already had its jump, reachability and lifetime set up by its first label.
    if (reused)
        return;
    // A jump into the new clause.
    a_label* label = nullptr;
    a_control_flow_descr* jumps = nullptr;
    // A label directly in the switch body needs a goto only if the code before it can run on into
    // it. A label in a nested statement always needs one, because the clause's own statement list
    // lies outside the place where the label stands.
    if (!top_level || before.reachable) {
        label = make_internal_label(0);
        a_statement* jump = alloc_statement(stmk_goto);
        jump->flags |= stf_switch_fall_through;
        jump->variant.label_ref.label = label;
        if (top_level) {
            jump->position = curr_token_pos;
            // Added while the entry still names the preceding clause as current, so this must stay
            // ahead of the switch to the new clause below.
            add_statement_list(jump, reachable);
            set_reachability(FALSE, FALSE, FALSE);
            label->flags |= lf_case_label;
        } else {
            jump->position = value_position;
            // For "case 1: if (a) { case 2: f(); }" the clause of 2 consists of this goto alone;
            // its target label and f() stay inside the if.
            clause_statements(clause) = jump;
        }
        if (in_cplusplus()) {
            // entry->lifetime is the one left by the latest label directly in the body, so it
            // describes the scope the goto leaves from.
            jump->variant.label_ref.lifetime = entry->lifetime;
            add_loop_jump_descr(jump, &jumps);
        }
    }
    // MISRA C rule 61: the clause before fell through into this one.
    a_switch_clause* previous = entry->curr_clause;
    if (misra_rule_enabled(61) && previous != nullptr && previous != clause &&
        !(previous->flags & scf_terminated)) {
        a_case_label_info* last = last_label_info(entry, previous);
        if (last != nullptr)
            diag_at(es_discretionary_error, pm_message(57), &last->label_position);
    }
    top->curr_clause = clause;
    // Only a label directly in the body moves the switch on to the new clause. After a nested
    // label the switch's current clause stays as it was, while last_clause already names the
    // nested one, so the two can differ.
    if (top_level) {
        entry->curr_clause = clause;
        entry->implicit_block = nullptr;
        entry->last_statement = nullptr;
    }
    add_case_label_descr(label_position.seq != 0 ? label_position : value_position);
    // Control can always arrive here from the switch head, so the state saved when the switch was
    // pushed replaces whatever held before the label.
    a_reachability at_switch = entry->reachability_at_push;
    restore_reachability(at_switch);
    a_statement* label_statement = nullptr;
    if (label != nullptr) {
        place_label_and_resolve_jumps(jumps, label);
        label_statement = label->statement;
        // Two ways lead to a placed label, from the head and from the code before it, so the label
        // is reachable if either one is.
        set_reachability(before.reachable | at_switch.reachable,
                         before.normally_reachable | at_switch.normally_reachable,
                         before.unreachable_reported | at_switch.unreachable_reported);
    }
    if (in_cplusplus()) {
        if (top_level)
            push_object_lifetime(iek_switch_case, clause, olk_block_after_label);
        else if (label_statement != nullptr)
            push_object_lifetime(iek_statement, label_statement, olk_block_after_label);
        else
            return;
        top = top_stmt_entry();
        if (top->kind == sse_block)
            top->lifetime = curr_object_lifetime;
        // The next fall-through goto reads its lifetime from the switch's entry, so the entry has
        // to follow each clause opened directly in the body.
        if (top_level)
            stmt_stack_entry(switch_depth)->lifetime = curr_object_lifetime;
    }
}

// A case value converted to the switch's type, in a constant of its own
// whose position is the value's start; null after an error.
a_constant* scan_case_value(a_struct_stmt_stack_entry* entry) {
    a_source_position position = curr_token_pos;
    a_constant value;
    scan_integral_constant_expression(&value);
    if (value.kind == ck_error)
        return nullptr;
    if (value.kind != ck_integer && value.kind != ck_template_param)
        internal_error("case_label: case value not int");
    // Skipped for a label outside any switch and for a condition of error type; the expression is
    // still scanned so that its tokens are consumed.
    if (entry != nullptr && entry->switch_type != nullptr && !is_error_type(entry->switch_type))
        type_change_constant(&value, entry->switch_type, TRUE, TRUE, TRUE, FALSE, FALSE, nullptr,
                             &position);
    if (value.kind == ck_error)
        return nullptr;
    // The scanned constant is a local, whereas the result is linked into clause lists and label
    // records that outlive this call.
    a_constant* copy = alloc_constant(ck_error);
    copy_constant(&value, copy);
    copy->source_corresp.position = position;
    return copy;
}

// Works only for an entry that lies in the statement stack itself, since it subtracts the address
// of the stack's first element.
int depth_of(a_struct_stmt_stack_entry* entry) {
    return int(entry - stmt_stack_entry(0));
}

} // namespace

// ---------------------------------------------------------------------------
// The switch statement

a_statement* switch_statement_begin(a_boolean* condition_scope) {
    if (curr_token != tok_switch)
        internal_error("switch_statement: expected switch");
    a_source_position position = curr_token_pos;
    a_statement* statement = make_statement(stmk_switch, position, msg_statement_unreachable);
    // The push has to come before the reachability is cleared at the end of this function: the
    // entry saves the state at the switch head, and each case or default label restores it.
    push_stmt_stack(statement, sse_switch, curr_object_lifetime, FALSE);
    top_stmt_entry()->case_set = acquire_case_set();
    add_block_begin_descr(cfdf_switch_block, in_cplusplus() ? curr_object_lifetime : nullptr);
    get_token();
    expect_token(tok_lparen, msg_expected_lparen);
    add_stop_token(tok_rparen);
    an_expr_node* condition = scan_statement_condition(statement, TRUE, FALSE, condition_scope);
    remove_stop_token(tok_rparen);
    statement->expr = condition;
    if (condition != nullptr && condition->kind == enk_constant)
        remark_at(msg_selector_constant,
                  condition->position.seq != 0 ? &condition->position : &position);
    if (condition != nullptr && condition->kind != enk_error && misra_rule_enabled(63)) {
        a_source_position where = condition->position;
        if (operand_is_effectively_boolean(condition, &where))
            diag_at(es_discretionary_error, pm_message(59), &where);
    }
    top_stmt_entry()->switch_type = condition != nullptr ? condition->type : get_error_type();
    statement->header_end_position = prev_token_end_pos;
    expect_token(tok_rparen, msg_expected_rparen);
    // Nothing runs from the head straight into the body, so statements ahead of the first label
    // count as unreachable.
    set_reachability(FALSE, FALSE, FALSE);
    return statement;
}

// Needs the switch's own entry on top of the stack, and the condition_scope result that
// switch_statement_begin handed out. The entry is popped only after the checks below have read its
// clauses and values.
void switch_statement_end(a_statement* statement, a_boolean condition_scope) {
    a_struct_stmt_stack_entry* entry = top_stmt_entry();
    // Control can run off the end of the final clause. No later label will examine that clause, so
    // the fall-through rule is applied to it here.
    if (entry->curr_clause != nullptr && reachable) {
        if (misra_rule_enabled(61)) {
            a_case_label_info* first = clause_label_infos(entry->curr_clause);
            if (first != nullptr)
                diag_at(es_discretionary_error, pm_message(57), &first->label_position);
        }
        entry->curr_clause->flags |= scf_terminated;
    }
    a_statement* body = statement->variant.switch_stmt.body;
    if (body != nullptr && body->kind == stmk_block)
        body->variant.block.extra_info->flags &= uint8_t(~bsf_end_reachable);
    // Counts case values, not labels or clauses, and leaves out default itself. "case 1: case 2:
    // default:" counts 2, both from the entry's list, and the GNU range "1 ... 4" counts 4.
    int values = 0;
    for (a_constant* c = entry->default_clause_values; c != nullptr; c = c->next)
        ++values;
    for (a_switch_clause* clause = statement->variant.switch_stmt.cases; clause != nullptr;
         clause = clause->next) {
        for (a_constant* c = clause_case_values(clause); c != nullptr; c = c->next)
            ++values;
    }
    if (misra_rule_enabled(64) && values == 0)
        diag_at(es_discretionary_error, pm_message(61), &statement->position);
    // Satisfied only if the last clause opened is the default clause. Labels sharing it do no
    // harm, as their values are held on the entry and its own list is empty.
    if (misra_rule_enabled(62) &&
        (entry->last_clause == nullptr || clause_case_values(entry->last_clause) != nullptr ||
         !clause_has_default(entry->last_clause)))
        diag_at(es_discretionary_error, pm_message(58), &statement->position);
    if (misra_rule_enabled(63) && values == 1)
        diag_at(es_discretionary_error, pm_message(60), &statement->position);
    add_block_end_descr();
    if (condition_scope)
        close_condition_scope();
    pop_stmt_stack();
    statement->end_position = prev_token_end_pos;
}

// A negative index means the entry holds no set, so a repeated call does nothing. The set is
// cleared before its index is offered for reuse; stale values would show up as duplicates in the
// next switch.
void free_switch_case_set(a_struct_stmt_stack_entry* entry) {
    if (entry->case_set < 0)
        return;
    case_sets[size_t(entry->case_set)].clear();
    free_case_sets.push_back(entry->case_set);
    entry->case_set = -1;
}

// Both lists must be emptied together, or acquire_case_set could hand out an index past the end of
// case_sets. No switch may be open, since its entry would keep such an index.
void switch_state_reset_for_unit() {
    case_sets.clear();
    free_case_sets.clear();
}

// ---------------------------------------------------------------------------
// Case and default labels

void case_label() {
    if (curr_token != tok_case)
        internal_error("case_label: expected case");
    add_stop_token(tok_colon);
    a_source_position position = curr_token_pos;
    a_struct_stmt_stack_entry* entry = innermost_switch();
    if (entry == nullptr)
        error_at(msg_case_outside_switch, &position);
    get_token();
    a_source_position value_position = curr_token_pos;
    a_constant* value = scan_case_value(entry);
    a_source_position after_value = curr_token_pos;
    a_constant* range_end = nullptr;
    a_source_position ellipsis_position = null_source_position;
    if (in_gnu_mode() && curr_token == tok_ellipsis) {
        ellipsis_position = curr_token_pos;
        get_token();
        a_source_position end_position = curr_token_pos;
        range_end = scan_case_value(entry);
        after_value = curr_token_pos;
        // A descending range such as "5 ... 2" is reported and then treated as plain "case 5". If
        // either end failed or is a template parameter, the range cannot be counted out and only
        // the first value, if there is one, is entered.
        if (value != nullptr && range_end != nullptr && value->kind == ck_integer &&
            range_end->kind == ck_integer && compare_integer_constants(range_end, value) < 0) {
            error_at(msg_bad_case_range, &end_position);
            range_end = nullptr;
        } else if (value == nullptr || range_end == nullptr || value->kind != ck_integer ||
                   range_end->kind != ck_integer) {
            range_end = nullptr;
        }
    }
    if (entry == nullptr) {
        // With no switch to supply a state, the code after the stray label is taken as reachable.
        set_reachability(TRUE, TRUE, FALSE);
    } else if (value != nullptr) {
        int switch_depth = depth_of(entry);
        a_boolean reported = FALSE;
        add_switch_clause(switch_depth, value, range_end, position, after_value, value_position,
                          &reported);
        // The first value has already been entered together with the label record. Equal ends, as
        // in "5 ... 5", add nothing more and so raise no duplicate against themselves.
        if (range_end != nullptr && compare_integer_constants(range_end, value) > 0) {
            uint64_t first = value->variant.integer_value;
            uint64_t last = range_end->variant.integer_value;
            // The distance between the ends, one less than the number of values. For "3 ... 6" it
            // is 3: the loop runs for i = 1 and 2 and enters 4 and 5, then range_end itself enters
            // 6.
            uint64_t count = last - first;
            if (count > max_case_range_values)
                catastrophe(msg_program_too_complicated);
            a_constant* previous = value;
            for (uint64_t i = 1; i < count; ++i) {
                a_constant* next = alloc_constant(ck_error);
                copy_constant(previous, next);
                next->variant.integer_value = previous->variant.integer_value + 1;
                next->source_corresp.position = ellipsis_position;
                // All values of the range share one reported flag, so a range that overlaps
                // several earlier cases yields a single message.
                add_switch_clause(switch_depth, next, nullptr, null_source_position,
                                  null_source_position, ellipsis_position, &reported);
                previous = next;
            }
            range_end->source_corresp.position = null_source_position;
            add_switch_clause(switch_depth, range_end, nullptr, null_source_position,
                              null_source_position, ellipsis_position, &reported);
        }
    } else {
        // No clause is opened for a value that failed, but the statements after the label are
        // still treated as reachable from the switch head.
        restore_reachability(entry->reachability_at_push);
    }
    remove_stop_token(tok_colon);
    expect_token(tok_colon, msg_expected_colon);
}

void default_label() {
    if (curr_token != tok_default)
        internal_error("default_label: expected default");
    a_source_position position = curr_token_pos;
    get_token();
    a_struct_stmt_stack_entry* entry = innermost_switch();
    if (entry == nullptr) {
        error_at(msg_default_outside_switch, &position);
        set_reachability(TRUE, TRUE, FALSE);
    } else {
        entry->flags |= ssef_has_default;
        a_boolean reported = FALSE;
        // The null value is what marks this as default. The current token is already the one after
        // the keyword, so its position serves as the position after the value.
        add_switch_clause(depth_of(entry), nullptr, nullptr, position, curr_token_pos, position,
                          &reported);
    }
    expect_token(tok_colon, msg_expected_colon);
}
