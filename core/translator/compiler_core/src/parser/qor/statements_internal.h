#pragma once

// What the statement files share: the structured-statement stack, the
// control-flow descriptors and the routines the statement parsers call across
// files.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/statements.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// The structured-statement stack

enum a_struct_stmt_kind : uint32_t {
    sse_block = 0,
    sse_if = 1,
    sse_switch = 2,
    sse_while = 3,
    sse_do = 4,
    sse_for = 5,
    sse_try = 6,
};

struct a_reachability {
    int32_t reachable;
    int32_t normally_reachable;
    int32_t unreachable_reported;
};

struct a_struct_stmt_stack_entry {
    uint32_t kind; // a_struct_stmt_kind
    uint8_t flags;
    uint8_t flags2;
    a_statement* statement;
    // Switch: the clause receiving statements. Other entries: the clause
    // made by a case label directly inside them.
    a_switch_clause* curr_clause;
    // Switch: case values moved out of the clause that got the default label.
    a_constant* default_clause_values;
    // The block made to hold several statements in a single-statement slot.
    a_statement* implicit_block;
    a_statement* last_statement;
    a_label* break_label;
    a_control_flow_descr* break_jumps;
    a_label* continue_label;
    a_control_flow_descr* continue_jumps;
    a_type* switch_type;
    a_reachability reachability_at_push;
    a_reachability exit_reachability;
    an_object_lifetime* lifetime;
    int32_t scope_depth; // scope-stack level of a block, -1 otherwise
    a_switch_clause* last_clause;
    // Switch: the ends of the last clause's case values and label records
    // and of the default clause's moved values, so that each label is
    // appended in constant time.
    a_constant* last_case_value;
    struct a_case_label_info* last_label_info;
    a_constant* last_default_clause_value;
    a_constant* largest_case_value;
    a_source_position first_exit_position;
    // Switch: index of its set of case values seen (duplicate check).
    int32_t case_set;
};

// a_struct_stmt_stack_entry::flags
inline constexpr uint8_t ssef_else_part = 0x01;
inline constexpr uint8_t ssef_for_init = 0x02;
inline constexpr uint8_t ssef_handler_body = 0x04;
inline constexpr uint8_t ssef_has_default = 0x08;
inline constexpr uint8_t ssef_explicit_return = 0x10;
inline constexpr uint8_t ssef_statement_seen = 0x20;
inline constexpr uint8_t ssef_label_seen = 0x40;
inline constexpr uint8_t ssef_statement_expr = 0x80;
// a_struct_stmt_stack_entry::flags2
inline constexpr uint8_t ssef2_in_statement_expr = 0x01;

// The container (grown by 30 entries), the base of the current stack in it
// and the index of its top from that base (-1 when empty).
extern a_struct_stmt_stack_entry* struct_stmt_container;
extern int struct_stmt_capacity;
extern int container_pos;
extern int depth_stmt_stack;

inline a_struct_stmt_stack_entry* stmt_stack_entry(int depth) {
    return &struct_stmt_container[container_pos + depth];
}
inline a_struct_stmt_stack_entry* top_stmt_entry() {
    return depth_stmt_stack >= 0 ? stmt_stack_entry(depth_stmt_stack) : nullptr;
}

void push_stmt_stack(a_statement* statement, a_struct_stmt_kind kind, an_object_lifetime* lifetime,
                     a_boolean statement_expression);
void pop_stmt_stack();
void merge_exit_reachability(a_struct_stmt_stack_entry* entry);
void set_reachability(a_boolean is_reachable, a_boolean is_normally_reachable,
                      a_boolean is_reported);
a_reachability curr_reachability();
void restore_reachability(const a_reachability& value);
// Blocks: a block statement with its scope level and stack entry.
a_statement* push_block(a_boolean statement_expression, a_boolean dependent,
                        an_object_lifetime* lifetime);
void pop_block(a_statement* block);
void start_lifetime_after_label(a_statement* statement);
void terminate_curr_block_object_lifetime(a_struct_stmt_stack_entry* entry);
// Pz1228 when a jump to the target entry (none: out of the routine) leaves a
// statement expression (GNU C++).
void check_jump_out_of_stmt_expr(a_struct_stmt_stack_entry* target);
// TRUE for a loop without condition or with a known nonzero one.
a_boolean statement_is_infinite_loop(a_statement* statement);
a_boolean expr_is_nonzero_constant(an_expr_node* expr);
void stmt_stack_reset_for_unit();

// ---------------------------------------------------------------------------
// Control-flow descriptors

enum a_control_flow_descr_kind : uint8_t {
    cfdk_block_begin = 0,
    cfdk_decl = 1,
    cfdk_goto = 2,
    cfdk_label = 3,
    cfdk_case_label = 4,
    cfdk_block_end = 5,
};

struct a_control_flow_descr {
    a_control_flow_descr* next;
    a_control_flow_descr* previous;
    a_control_flow_descr* parent; // block begin of the innermost enclosing block
    a_source_position position;
    uint8_t kind;
    uint8_t flags;
    uint8_t flags2;
    // Block begin: its end; block end: its begin.
    a_control_flow_descr* block_link;
    // Declaration point, goto, label: the statement.
    a_statement* statement;
    // Block begin: the case label waiting for its bypass check.
    a_control_flow_descr* waiting_case_label;
    // Declaration point: the variable initialized.
    a_variable* variable;
    // Goto: the next goto waiting for the same label (or the next jump of a
    // break or continue list).
    a_control_flow_descr* next_goto;
    // Block begin: the block's object lifetime (C++).
    an_object_lifetime* lifetime;
    // Block begin: gotos inside it still waiting for their labels.
    uint32_t pending_gotos;
    // Declaration points linked to the list before this descriptor: two
    // descriptors with the same count have none between them.
    uint32_t decls_before;
};

// a_control_flow_descr::flags (block begins)
inline constexpr uint8_t cfdf_has_label = 0x01;
inline constexpr uint8_t cfdf_switch_block = 0x04;
inline constexpr uint8_t cfdf_in_switch = 0x08;
inline constexpr uint8_t cfdf_decl_since_case = 0x10;
inline constexpr uint8_t cfdf_handler_block = 0x20;
inline constexpr uint8_t cfdf_try_block = 0x40;
inline constexpr uint8_t cfdf_stmt_expr_block = 0x80;
// a_control_flow_descr::flags2
inline constexpr uint8_t cfdf2_protected = 0x01;
inline constexpr uint8_t cfdf2_on_path = 0x02; // transient mark of a jump check

extern a_control_flow_descr* first_control_flow_descr;
extern a_control_flow_descr* last_control_flow_descr;
extern a_control_flow_descr* deferred_control_flow_descrs;

a_control_flow_descr* alloc_control_flow_descr(uint8_t kind);
void add_control_flow_descr(a_control_flow_descr* descr);
// A block begin with the kind flags given, and a block end.
a_control_flow_descr* add_block_begin_descr(uint8_t flags, an_object_lifetime* lifetime);
void add_block_end_descr();
// Empties the list (a new routine body).
void clear_control_flow_descrs();
// The descriptor of a user label or goto statement.
void record_goto_or_label(a_statement* statement, a_source_position position);
// A goto made for a break or continue (C++): its descriptor, linked onto the
// jump list.
void add_loop_jump_descr(a_statement* statement, a_control_flow_descr** jumps);
// Places a label made by the statement parser (break, continue, nested case
// label): its statement is appended at the current point.
a_statement* define_label(a_label* label);
void place_label_and_resolve_jumps(a_control_flow_descr* jumps, a_label* label);
// The descriptor of a case or default label at the position.
void add_case_label_descr(a_source_position position);
void control_flow_reset_for_unit();

// ---------------------------------------------------------------------------
// Shared by the statement parsers

// The common start of a statement: the unreachable check, the statement made
// at the position, appended, marked seen and given the pending pragmas.
a_statement* make_statement(a_statement_kind kind, a_source_position position,
                            int unreachable_message);
a_label* make_internal_label(uint8_t flags);
a_boolean in_gnu_mode();
a_boolean in_cplusplus();
// The routine whose body is parsed.
a_routine* curr_routine();

// The controlling expression of if, switch, while and for, or a condition
// declaration (C++) whose scope the caller closes after the statement.
an_expr_node* scan_statement_condition(a_statement* statement, a_boolean is_switch,
                                       a_boolean is_for, a_boolean* condition_scope);
void close_condition_scope();

// Switch statements and their labels (statements_switch.cpp): the first half
// up to the body, and the second half after it.
a_statement* switch_statement_begin(a_boolean* condition_scope);
void switch_statement_end(a_statement* statement, a_boolean condition_scope);
void case_label();
void default_label();
void switch_state_reset_for_unit();
void free_switch_case_set(a_struct_stmt_stack_entry* entry);
