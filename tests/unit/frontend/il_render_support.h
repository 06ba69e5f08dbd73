/*
 * Turns IL trees into strings by recursive descent: the renderers for expressions, constants,
 * statements and initializations call one another wherever one kind of node holds another, and
 * each returns its finished text to its caller. Nodes are only read, not changed. Expression,
 * constant and statement kinds without a case of their own come out as a short prefix and their
 * number, so a mismatch still shows what was met. The numbering of unnamed variables is carried
 * from call to call, so texts that should agree on their temporaries must come from the same
 * IlRender object.
 */
#pragma once

// Expression and statement trees of the IL as compact text, for tests that
// check the shape of what the front end (and its lowering) built:
// operations in prefix form "(op a b)", variables by name (unnamed ones as
// t1, t2, ... in order of first appearance), "&v" for a variable's address,
// constants by value, statements in C-like outline.

#include "parser/qor/il_def.h"
#include "parser/qor/types.h"

#include <cinttypes>
#include <map>
#include <string>

class IlRender {
public:
    // Accepts a null node, so callers can pass optional parts (a missing loop condition, say)
    // without a check and get "null" in the text.
    std::string Expr(const an_expr_node* node) {
        if (node == nullptr)
            return "null";
        switch (node->kind) {
        case enk_error:
            return "error";
        case enk_operation: {
            std::string text = "(" + OperatorName(node->variant.operation.op);
            // The suffixes follow the operator directly: with both flag bits set, an int "+" on a
            // and b gives "(+:int!^ a b)". Without show_types the flags leave no trace, and the
            // same node gives "(+ a b)".
            if (show_types)
                text += ":" + TypeName(node->type) + ((node->flags & 0x01) ? "!" : "") +
                        ((node->flags & 0x02) ? "^" : "");
            // Operands are a list chained through next, so their number is not checked against the
            // operator; an operation without operands is just "(call)".
            for (const an_expr_node* o = node->variant.operation.operands; o != nullptr;
                 o = o->next)
                text += " " + Expr(o);
            return text + ")";
        }
        case enk_constant:
            return Constant(node->variant.constant);
        case enk_variable:
            return Variable(node->variant.variable);
        case enk_variable_address:
            return "&" + Variable(node->variant.variable);
        case enk_field:
            return std::string(".") + Name(node->variant.field->source_corresp.name);
        case enk_dynamic_init: {
            // Brackets are closed on each path, so a null entry or another kind still gives
            // "dyn[]". Both constant kinds look alike here; Init tells them apart.
            const a_dynamic_init* init = node->variant.dynamic_init.dynamic_init;
            std::string text = (node->variant.dynamic_init.flags & 0x01) ? "&dyn[" : "dyn[";
            if (init != nullptr && init->kind == dik_expression)
                return text + Expr(init->operand.expr) + "]";
            if (init != nullptr &&
                (init->kind == dik_constant || init->kind == dik_nonconstant_constant))
                return text + Constant(init->operand.constant) + "]";
            return text + "]";
        }
        // The operand is left out, so two sizeof nodes with different operands give equal texts.
        case enk_sizeof:
            return "sizeof";
        case enk_statement_expr:
            return "({ " + Statements(node->variant.statement) + "})";
        case enk_routine_address:
            return "@" + Name(node->variant.routine->source_corresp.name);
        case enk_lowered_value:
            // The forwarding call of a thunk: its target, given the thunk's
            // own parameters.
            return "(forward @" +
                   Name(node->variant.routine != nullptr
                            ? node->variant.routine->source_corresp.name
                            : nullptr) +
                   ")";
        default:
            return "kind" + std::to_string(int(node->kind));
        }
    }

    std::string Constant(const a_constant* c) {
        if (c == nullptr)
            return "null";
        switch (c->kind) {
        // The stored bits are read as a signed 64-bit number only if the type says so: a stored -1
        // prints as "-1" for a signed type. A constant without a type takes the other path.
        case ck_integer:
            if (c->type != nullptr && is_signed_integer_type(c->type))
                return std::to_string(int64_t(c->variant.integer_value));
            return std::to_string(c->variant.integer_value);
        // The text is taken by length, not up to the first NUL, so embedded NULs survive, and a
        // terminator that the length counts becomes part of the result. Nothing is escaped.
        case ck_string:
            return "\"" + std::string(c->variant.string.value, size_t(c->variant.string.length)) +
                   "\"";
        case ck_float:
            return "float";
        case ck_address:
            return "&c";
        case ck_aggregate: {
            // The text holds only "{" until the first element is in, so the size test puts commas
            // between elements but not before the first: "{1,2}", or "{}" for an empty list.
            std::string text = "{";
            for (const a_constant* e = c->variant.aggregate.first; e != nullptr; e = e->next)
                text += (text.size() > 1 ? "," : "") + Constant(e);
            return text + "}";
        }
        case ck_init_repeat:
            return std::to_string(c->variant.init_repeat.count) + "*" +
                   Constant(c->variant.init_repeat.constant);
        // A designator is a constant entry in its own right, so within an aggregate it prints as
        // an element before the value it is followed by: "{[2],7}". The index is used only when
        // there is no field.
        case ck_designator:
            if (c->variant.designator.field != nullptr)
                return std::string(".") + Name(c->variant.designator.field->source_corresp.name);
            return "[" + std::to_string(c->variant.designator.index) + "]";
        case ck_dynamic_init: {
            const a_dynamic_init* init = c->variant.dynamic_init;
            if (init != nullptr && init->kind == dik_expression)
                return "<" + Expr(init->operand.expr) + ">";
            return "dyn";
        }
        default:
            return "ck" + std::to_string(int(c->kind));
        }
    }

    // A statement list, each statement followed by a blank.
    std::string Statements(const a_statement* first) {
        // The blank after each statement goes with the opening "{ " of the callers: one empty
        // statement gives "{ ; }" and an empty list "{ }".
        std::string text;
        for (const a_statement* s = first; s != nullptr; s = s->next)
            text += Statement(s) + " ";
        return text;
    }

    std::string Statement(const a_statement* s) {
        if (s == nullptr)
            return "null";
        // Only the member of the variant that belongs to the statement's kind may be read, so each
        // case below picks its own.
        const auto& v = s->variant;
        switch (s->kind) {
        case stmk_expression:
            return s->expr == nullptr ? ";" : Expr(s->expr) + ";";
        case stmk_if:
            return "if (" + Expr(s->expr) + ") " + Statement(v.if_stmt.then_statement) +
                   (v.if_stmt.else_statement != nullptr
                        ? " else " + Statement(v.if_stmt.else_statement)
                        : std::string());
        case stmk_while:
            return "while (" + Expr(s->expr) + ") " + Statement(v.loop.body);
        case stmk_do_while:
            return "do " + Statement(v.loop.body) + " while (" + Expr(s->expr) + ");";
        // The init statement brings its own semicolon, so only a blank follows it: "for ((= i 0);
        // (< i 3); (x++ i)) ;". Missing parts print as "null", but extra_info itself must be set.
        case stmk_for: {
            const a_for_loop_supplement* extra = v.for_loop.extra_info;
            return "for (" + Statement(extra->init_statement) + " " + Expr(s->expr) + "; " +
                   Expr(extra->increment) + ") " + Statement(v.for_loop.body);
        }
        case stmk_block:
            return "{ " + Statements(v.block.statements) + "}";
        case stmk_return:
            return s->expr == nullptr ? "return;" : "return " + Expr(s->expr) + ";";
        // Neither a goto nor a label shows which label is meant, so a test cannot tell from the
        // text where a jump leads.
        case stmk_goto:
            return "goto;";
        case stmk_label:
            return "label:";
        case stmk_switch:
            return "switch (" + Expr(s->expr) + ") " + Statement(v.switch_stmt.body);
        case stmk_init:
            return "init " + Init(v.init) + ";";
        case stmk_decl:
            return "decl;";
        default:
            return "stmk" + std::to_string(int(s->kind));
        }
    }

    // "v = value" of a dynamic initialization.
    std::string Init(const a_dynamic_init* init) {
        // Unlike in Expr, init must not be null here; only its variable may be missing. With kind
        // dik_none the target stands alone, and a nonconstant constant 5 reads "v = dyn5", against
        // "v = 5" for a plain one.
        std::string target = init->variable != nullptr ? Variable(init->variable) : "?";
        switch (init->kind) {
        case dik_none:
            return target;
        case dik_constant:
            return target + " = " + Constant(init->operand.constant);
        case dik_expression:
            return target + " = " + Expr(init->operand.expr);
        case dik_nonconstant_constant:
            return target + " = dyn" + Constant(init->operand.constant);
        default:
            return target + " = dik" + std::to_string(int(init->kind));
        }
    }

    std::string Variable(const a_variable* v) {
        // A name is used as it stands, so two different variables of the same name cannot be told
        // apart in the text.
        if (v->source_corresp.name != nullptr)
            return v->source_corresp.name;
        // Unnamed variables are told apart by address. The new number is built before the entry
        // goes in, so the first is size 0 + 1, "t1"; later calls find the entry and repeat that
        // name.
        auto found = temps_.find(v);
        if (found == temps_.end())
            found = temps_.emplace(v, "t" + std::to_string(temps_.size() + 1)).first;
        return found->second;
    }

    // The numbers are written out as literals, so a change in the operator numbering must be
    // carried over by hand. An unlisted one shows its number, as in "op30".
    static std::string OperatorName(int op) {
        switch (op) {
        case 0:
            return "*";
        case 4:
            return "!";
        case 5:
            return "cast";
        case 10:
            return "lvcast";
        case 12:
            return "bool";
        case 14:
            return "x++";
        case 15:
            return "x--";
        case 16:
            return "++x";
        case 17:
            return "--x";
        case 28:
            return "+";
        case 29:
            return "-";
        case 32:
            return "==";
        case 33:
            return "!=";
        case 34:
            return ">";
        case 35:
            return "<";
        case 40:
            return "=";
        case 87:
            return "=s";
        case 90:
            return "+=";
        case 107:
            return "sel";
        case 121:
            return ",";
        case 125:
            return "&&";
        case 126:
            return "||";
        case 127:
            return "?:";
        case 128:
            return "?:gnu";
        case 129:
            return "call";
        default:
            return "op" + std::to_string(op);
        }
    }

    // Operations also show their type (":int", ":bool", ":ptr", ...).
    bool show_types = false;

    static std::string TypeName(a_type* type) {
        if (type == nullptr)
            return "none";
        // Type references are skipped first, so a typedef of int prints as "int".
        a_type* t = skip_typerefs(type);
        switch (t->kind) {
        case tk_integer:
            // The flag has to be tested before int_kind: a bool is an integer type too and would
            // otherwise print by its integer kind.
            if (t->variant.integer.int_flags & itf_bool)
                return "bool";
            return t->variant.integer.int_kind == ik_int
                       ? "int"
                       : "int" + std::to_string(int(t->variant.integer.int_kind));
        case tk_float:
            return "float";
        case tk_pointer:
            return "ptr";
        case tk_void:
            return "void";
        case tk_struct:
        case tk_union:
        case tk_array:
            return "aggr";
        default:
            return "tk" + std::to_string(int(t->kind));
        }
    }

private:
    static std::string Name(const char* name) { return name != nullptr ? name : "?"; }

    // Never cleared, and the keys are plain addresses: the variables must outlive the renderer's
    // use, or a new one at a reused address would take over an old name.
    std::map<const a_variable*, std::string> temps_;
};
