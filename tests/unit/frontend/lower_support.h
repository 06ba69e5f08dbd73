/*
 * Walks statements, expressions and constants with one explicit work stack and collects a text for
 * each refused construct it meets. The public entry points push a root and drain the stack;
 * visiting an item only pushes its children, so nesting depth costs heap and not call stack. The
 * free function at the end feeds one walker with the routine bodies first, then with the constants
 * held in the scopes, and returns the accumulated set. An empty set means that nothing refused was
 * met.
 */
#pragma once

// A walker over the lowered IL of a unit for what the bridge refuses: the
// operators 10, 12, 38, 39, 51, 52, 83, 84 and 128, temporary-object nodes
// (kind 6), designators and run-time elements left in constants. It keeps
// its own stack: the programs it walks nest deeply.

#include "parser/qor/il_def.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/trans_unit.h"

#include <set>
#include <string>
#include <vector>

// Operators and node kinds the bridge refuses, looked for after lowering.
class BridgeRefusals {
public:
    void Statement(a_statement* s) {
        if (s != nullptr)
            work_.push_back({s, nullptr, nullptr});
        Run();
    }
    void Constant(a_constant* c) {
        if (c != nullptr)
            work_.push_back({nullptr, nullptr, c});
        Run();
    }
    // Findings add up over successive calls on the same walker, and repeats collapse: two uses of
    // operator 38 leave a single "operator 38".
    std::set<std::string> found;

private:
    // Exactly one pointer is set in each queued item. The push helpers drop null, which lets Run
    // treat an item with neither statement nor expression as a constant.
    struct Item {
        a_statement* statement;
        an_expr_node* expr;
        a_constant* constant;
    };
    void Stmt(a_statement* s) {
        if (s != nullptr)
            work_.push_back({s, nullptr, nullptr});
    }
    void Expr(an_expr_node* e) {
        if (e != nullptr)
            work_.push_back({nullptr, e, nullptr});
    }
    void Const(a_constant* c) {
        if (c != nullptr)
            work_.push_back({nullptr, nullptr, c});
    }
    // Queues the operand that the kind selects; other kinds add nothing.
    void Init(a_dynamic_init* init) {
        if (init == nullptr)
            return;
        if (init->kind == dik_constant || init->kind == dik_nonconstant_constant)
            Const(init->operand.constant);
        else if (init->kind == dik_expression)
            Expr(init->operand.expr);
    }
    void Run() {
        while (!work_.empty()) {
            // Copied before the pop, because the visit pushes onto the same vector and may
            // reallocate it. Items come off last in, first out, which does not matter for a set of
            // findings.
            Item item = work_.back();
            work_.pop_back();
            if (item.statement != nullptr)
                VisitStatement(item.statement);
            else if (item.expr != nullptr)
                VisitExpr(item.expr);
            else
                VisitConstant(item.constant);
        }
    }
    // Does not follow s->next: whoever owns a statement list must queue each element, as the block
    // and switch cases do.
    void VisitStatement(a_statement* s) {
        Expr(s->expr);
        auto& v = s->variant;
        switch (s->kind) {
        case stmk_if:
            Stmt(v.if_stmt.then_statement);
            Stmt(v.if_stmt.else_statement);
            break;
        case stmk_while:
        case stmk_do_while:
            Stmt(v.loop.body);
            break;
        case stmk_block:
            for (a_statement* t = v.block.statements; t != nullptr; t = t->next)
                Stmt(t);
            break;
        case stmk_for:
            Stmt(v.for_loop.extra_info->init_statement);
            Expr(v.for_loop.extra_info->increment);
            Stmt(v.for_loop.body);
            break;
        case stmk_switch:
            Stmt(v.switch_stmt.body);
            // Statements attached to a case are queued from here in addition to the switch body.
            for (a_switch_case* c = v.switch_stmt.cases; c != nullptr; c = c->next) {
                for (a_statement* t = c->assoc_statement; t != nullptr; t = t->next)
                    Stmt(t);
            }
            break;
        case stmk_init:
            Init(v.init);
            break;
        default:
            break;
        }
    }
    void VisitExpr(an_expr_node* e) {
        switch (e->kind) {
        case enk_operation: {
            int op = e->variant.operation.op;
            for (int refused : {10, 12, 38, 39, 51, 52, 83, 84, 128}) {
                if (op == refused)
                    found.insert("operator " + std::to_string(op));
            }
            // Operands are queued even under a refused operator, so one expression can yield
            // several findings.
            for (an_expr_node* o = e->variant.operation.operands; o != nullptr; o = o->next)
                Expr(o);
            break;
        }
        case enk_constant:
            Const(e->variant.constant);
            break;
        // Recorded without descending: what lies below such a node is not examined.
        case enk_dynamic_init:
            found.insert("node kind 6");
            break;
        case enk_statement_expr:
            Stmt(e->variant.statement);
            break;
        // Only the expression form has an operand to walk; is_type must be tested before expr is
        // read.
        case enk_sizeof:
            if (!e->variant.sizeof_expr.is_type)
                Expr(e->variant.sizeof_expr.expr);
            break;
        default:
            break;
        }
    }
    void VisitConstant(a_constant* c) {
        switch (c->kind) {
        case ck_designator:
            found.insert("designator");
            break;
        case ck_dynamic_init:
            found.insert("run-time element in a constant");
            break;
        case ck_aggregate:
            for (a_constant* e = c->variant.aggregate.first; e != nullptr; e = e->next)
                Const(e);
            break;
        case ck_init_repeat:
            Const(c->variant.init_repeat.constant);
            break;
        // Only the address of another constant is followed. A variable's or routine's address ends
        // the walk here, so a reference to a variable does not pull in its initializer.
        case ck_address:
            if (c->variant.address.kind == abk_constant)
                Const(c->variant.address.constant);
            break;
        default:
            break;
        }
    }
    std::vector<Item> work_;
};

// What the walker finds in the primary unit: in every routine still in the
// IL and in every variable's constant.
inline std::set<std::string> BridgeRefusalsOfUnit() {
    BridgeRefusals walker;
    std::vector<a_scope*> scopes{primary_trans_unit->file_scope};
    for (a_routine* r = primary_trans_unit->file_scope->routines; r != nullptr; r = r->next) {
        // The flag and the region's block list are both tested before region_scopes is indexed; a
        // routine failing either has no body to walk and is skipped.
        a_scope* scope = (r->flags2 & rf2_has_own_region) &&
                                 region_block_lists[r->memory_region] != nullptr
                             ? region_scopes[r->memory_region]
                             : nullptr;
        if (scope == nullptr)
            continue;
        walker.Statement(scope->assoc_statement);
        scopes.push_back(scope);
    }
    // The bodies are already walked; this loop covers constants that hang on scopes, starting from
    // the file scope and the routine scopes gathered above.
    while (!scopes.empty()) {
        a_scope* scope = scopes.back();
        scopes.pop_back();
        for (a_variable* list : {scope->variables, scope->block_variables}) {
            for (a_variable* v = list; v != nullptr; v = v->next) {
                // init_kind says what initializer holds, so the constant is read only when it is
                // 1.
                if (v->init_kind == 1)
                    walker.Constant(v->initializer.constant);
            }
        }
        for (a_local_static_init* r = scope->local_static_inits; r != nullptr; r = r->next) {
            if (r->kind == 1)
                walker.Constant(r->constant);
        }
        // Nested scopes are followed below routine scopes only. The file scope's children are left
        // out; routine scopes enter through the loop above, after their region was checked.
        if (scope->kind != sck_file) {
            for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next)
                scopes.push_back(child);
        }
    }
    return walker.found;
}
