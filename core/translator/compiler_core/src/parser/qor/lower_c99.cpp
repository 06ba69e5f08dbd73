// The C lowering walk over one memory region: its scopes, variables,
// statements and expressions, each visited once. Statements and expressions
// are walked with an explicit work stack (blocks nest tens of thousands
// deep, expressions twenty thousand), children before the node that holds
// them, so that every rewrite sees lowered operands.

#include "parser/qor/lower_c99.h"

#include "parser/qor/class_decl.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/layout.h"
#include "parser/qor/lower_eh.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_il_class.h"
#include "parser/qor/lower_il_expr.h"
#include "parser/qor/lower_il_ptrmem.h"
#include "parser/qor/lower_il_vtbl.h"
#include "parser/qor/lower_init.h"
#include "parser/qor/lower_lifetime.h"
#include "parser/qor/statements.h"
#include "parser/qor/types.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

[[noreturn]] void c99_assertion(const char* routine, const char* detail) {
    assertion_failed(__FILE__, __LINE__, routine, detail);
}

// The construction-table pointer of the destructor being lowered, kept
// from its start, where it is read, to its end, where the bases destroyed
// are handed their parts of it.
a_scope* destructor_table_pointer_scope = nullptr;
a_variable* destructor_table_pointer = nullptr;
// With exception handling: the region current before each item of a
// destructor's list, made at its start and used at its destruction.
std::unordered_map<a_ctor_init*, unsigned long> destruction_enclosing_regions;

// ---------------------------------------------------------------------------
// Operations

// x ?: y becomes (x != 0 ? x : y) with x evaluated once.
void lower_gnu_conditional(an_expr_node* node) {
    an_expr_node* condition = node->variant.operation.operands;
    an_expr_node* otherwise = condition->next;
    condition->next = nullptr;
    // The parser made the condition a test of the value against zero; the
    // value itself is what the operation yields.
    an_expr_node* value = condition;
    if (condition->kind == enk_operation &&
        (condition->variant.operation.operation_flags & eof_implicit)) {
        an_expr_operator_kind op = condition->variant.operation.op;
        an_expr_node* left = condition->variant.operation.operands;
        an_expr_node* right = left != nullptr ? left->next : nullptr;
        a_boolean tests_zero = op == 33 || op == 46 || op == 62 || op == 78 || op == 86;
        if (tests_zero && right != nullptr && right->kind == enk_constant && right->next == nullptr)
            value = left;
    }
    value->next = nullptr;
    an_expr_node* again = temp_copy_of_expr(value);
    an_expr_node* test = promote_integral_node(value);
    an_expr_node* chosen = convert_node_to_type(again, node->type);
    test->next = chosen;
    chosen->next = otherwise;
    otherwise->next = nullptr;
    an_expr_node* conditional = make_operator_node(eok_conditional, node->type, test);
    conditional->flags |= node->flags & enf_yields_address;
    overwrite_node(node, conditional);
}

// The parser selects a field of an anonymous member straight from the
// enclosing object; the field's offset is within the anonymous member, so
// the selections of the anonymous members are put in between, outermost
// first.
void insert_anonymous_member_selections(an_expr_node* node) {
    an_expr_operator_kind op = node->variant.operation.op;
    a_boolean through_pointer =
        op == eok_field_select || op == eok_bit_field_select || op == eok_lvalue_bit_field_select;
    an_expr_node* object = node->variant.operation.operands;
    an_expr_node* field_node = object != nullptr ? object->next : nullptr;
    if (field_node == nullptr || field_node->kind != enk_field)
        return;
    a_field* field = field_node->variant.field;
    a_type* class_type =
        skip_typerefs(through_pointer ? type_pointed_to(object->type) : object->type);
    if (!is_class_kind_type(class_type) || !(field->source_corresp.flags2 & scf2_class_member) ||
        skip_typerefs(field->source_corresp.parent.class_type) == class_type)
        return;
    std::vector<a_field*> path;
    if (!anonymous_member_path(class_type, field, &path) || path.empty())
        return;
    object->next = nullptr;
    for (a_field* member : path) {
        if (through_pointer) {
            object = make_field_selection_node(object, member);
        } else {
            an_expr_node* member_node = alloc_expr_node(enk_field);
            member_node->type = member->type;
            member_node->variant.field = member;
            object->next = member_node;
            object = make_operator_node(eok_rvalue_field_select, member->type, object);
        }
    }
    object->next = field_node;
    node->variant.operation.operands = object;
}

// A C++ assignment yields its object: its type is that of the lvalue.
a_boolean assigns_to_bool_lvalue(an_expr_node* node) {
    an_expr_node* address = node->variant.operation.operands;
    return language_dialect == ld_cplusplus && address != nullptr && address->type != nullptr &&
           is_pointer_type(address->type) && is_bool_type(type_pointed_to(address->type));
}

// ---------------------------------------------------------------------------
// Complex and imaginary values

// The structures complex values become, per floating kind, and the runtime
// routines of their operations and conversions.
a_type* lowered_complex_structs[number_of_float_kinds];
constexpr int complex_operation_count = 7;
a_routine* complex_operation_routines[complex_operation_count][number_of_float_kinds];
a_routine* complex_to_real_routines[number_of_float_kinds];
a_routine* complex_to_imaginary_routines[number_of_float_kinds];
a_routine* real_to_complex_routines[number_of_float_kinds];
a_routine* imaginary_to_complex_routines[number_of_float_kinds];
a_routine* complex_to_complex_routines[number_of_float_kinds][number_of_float_kinds];
// The file-scope temporary that holds each complex constant met in an
// expression.
std::unordered_map<const a_constant*, a_variable*> complex_constant_temps;

const char* float_kind_word(a_float_kind kind) {
    switch (kind) {
    case fk_float:
        return "float";
    case fk_double:
        return "double";
    case fk_long_double:
        return "long_double";
    default:
        c99_assertion("float_kind_word:", "invalid floating-point kind");
    }
}

a_float_kind float_kind_of(a_type* type) {
    return skip_typerefs(type)->variant.floating.float_kind;
}

a_type* lowered_complex_type(a_float_kind kind) {
    if (kind > fk_long_double)
        c99_assertion("lowered_complex_type:", "invalid float kind");
    if (lowered_complex_structs[kind] != nullptr)
        return lowered_complex_structs[kind];
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* values = alloc_type(tk_array);
    values->variant.array.element_type = get_float_type(kind);
    values->variant.array.number_of_elements = 2;
    set_type_size(values);
    a_type* record = alloc_type(tk_struct);
    record->source_corresp.name = lowered_text(std::string("_Complex_") + float_kind_word(kind));
    complete_record_type(record, {{"_Vals", values}});
    switch_back_to_region(saved);
    lowered_complex_structs[kind] = record;
    return record;
}

// The call of a runtime routine of the complex family, declared on first
// use with the arguments' types as its parameters.
an_expr_node* call_complex_routine(const std::string& name, a_routine** cell, a_type* result,
                                   an_expr_node* arguments) {
    return call_runtime_routine(name.c_str(), cell, result, arguments);
}

void lower_c99_operation(an_expr_node* node);

// A conversion the lowering inserts itself, lowered at once.
an_expr_node* lower_c99_convert(a_type* type, an_expr_node* node) {
    node->next = nullptr;
    if (skip_typerefs(type) == skip_typerefs(node->type))
        return node;
    if (is_bool_type(type)) {
        an_expr_node* test = make_operator_node(eok_bool_conversion, type, node);
        lower_to_bool(test);
        return test;
    }
    an_expr_node* cast = make_implicit_cast_node(node, type);
    if (cast->kind == enk_operation)
        lower_c99_operation(cast);
    return cast;
}

an_expr_node* float_zero_node(a_type* type) {
    a_constant* zero = zero_constant_for_type(get_float_type(float_kind_of(type)));
    zero->type = type;
    return make_constant_node(zero);
}

// Operators 27 and 57 to 62 on complex values: calls of the routine for
// the complex operand's kind.
void lower_complex_operation(an_expr_node* node) {
    static const char* const words[complex_operation_count] = {
        "negate", "add", "subtract", "multiply", "divide", "eq", "ne"};
    an_expr_operator_kind op = node->variant.operation.op;
    int which = op == 27 ? 0 : int(op) - 56;
    an_expr_node* operands = node->variant.operation.operands;
    a_float_kind kind = float_kind_of(operands->type);
    std::string name = std::string("__c99_complex_") + float_kind_word(kind) + "_" + words[which];
    an_expr_node* call =
        call_complex_routine(name, &complex_operation_routines[which][kind], node->type, operands);
    overwrite_node(node, call);
}

// Operators 64 to 67: the left operand's value, read through its address,
// converted to the right operand's type, combined by the routine, and
// stored back, the address evaluated once.
void lower_complex_compound_assignment(an_expr_node* node) {
    static const char* const words[] = {"add", "subtract", "multiply", "divide"};
    int which = int(node->variant.operation.op) - 64;
    an_expr_node* address = node->variant.operation.operands;
    an_expr_node* right = address->next;
    address->next = nullptr;
    right->next = nullptr;
    a_type* type = right->type;
    a_float_kind kind = float_kind_of(type);
    an_expr_node* first = nullptr;
    an_expr_node* target = address;
    if (address->kind != enk_variable_address) {
        first = address;
        target = temp_copy_of_lvalue(address);
    }
    an_expr_node* value =
        lower_c99_convert(type, dereference_address_node(temp_copy_of_expr(target)));
    value->next = right;
    std::string name = std::string("__c99_complex_") + float_kind_word(kind) + "_" + words[which];
    an_expr_node* result = lower_c99_convert(
        node->type,
        call_complex_routine(name, &complex_operation_routines[which + 1][kind], type, value));
    target->next = result;
    an_expr_node* assignment =
        make_operator_node(which_binary_operator("=", node->type), node->type, target);
    lower_c99_operation(assignment);
    // The address's own evaluation comes first when it went to a temporary.
    if (first != nullptr && assignment_to_unnamed_temp(first) != nullptr)
        assignment = make_comma_node(first, assignment);
    overwrite_node(node, assignment);
}

// Operators 70 to 73: a temporary of the complex type whose two elements
// get the real and the imaginary operand, no call.
void lower_real_imag_add_subtract(an_expr_node* node) {
    an_expr_operator_kind op = node->variant.operation.op;
    if (op < 70 || op > 73)
        c99_assertion("lower_real_imag_add_subtract:", "bad operator");
    an_expr_node* first = node->variant.operation.operands;
    an_expr_node* second = first->next;
    first->next = nullptr;
    second->next = nullptr;
    an_expr_node* real = (op == 70 || op == 72) ? first : second;
    an_expr_node* imaginary = (op == 70 || op == 72) ? second : first;
    // Subtraction negates the second operand.
    if (op == 72)
        imaginary = make_operator_node(2, imaginary->type, imaginary);
    if (op == 73)
        real = make_operator_node(2, real->type, real);
    a_float_kind kind = float_kind_of(node->type);
    a_type* element = get_float_type(kind);
    a_field* values = lowered_complex_type(kind)->variant.class_struct_union.field_list;
    a_variable* temp = make_context_temp(node->type);
    auto element_address = [&](int index) {
        an_expr_node* array =
            make_field_selection_node(make_address_of_variable_node(temp), values);
        array->next = nullptr;
        an_expr_node* base = make_cast_node(array, make_pointer_type(element));
        base->next = make_integer_constant_node(index, ik_int);
        return make_operator_node(eok_address_select, base->type, base);
    };
    // Both operands have the kind of the result (the parser converted
    // them); an imaginary value is stored as it is, its representation
    // being that of the real type.
    an_expr_node* real_address = element_address(0);
    real_address->next = real;
    an_expr_node* imaginary_address = element_address(1);
    imaginary_address->next = imaginary;
    an_expr_node* real_store = make_operator_node(53, element, real_address);
    an_expr_node* imaginary_store = make_operator_node(53, element, imaginary_address);
    an_expr_node* stores = (op == 71 || op == 73) ? make_comma_node(imaginary_store, real_store)
                                                  : make_comma_node(real_store, imaginary_store);
    overwrite_node(node, make_comma_node(stores, make_variable_node(temp)));
}

// A cast with a complex or imaginary operand or result.
void lower_complex_cast(an_expr_node* node) {
    an_expr_node* operand = node->variant.operation.operands;
    a_type* from = operand->type;
    a_type* to = node->type;
    if (skip_typerefs(from) == skip_typerefs(to) || is_void_type(to))
        return;
    operand->next = nullptr;
    an_expr_node* result = nullptr;
    if (is_imaginary_type(to)) {
        if (is_floating_type(from) && !is_complex_or_imaginary_type(from)) {
            result = make_comma_node(operand, float_zero_node(to));
        } else if (is_complex_type(from)) {
            a_float_kind f = float_kind_of(from);
            std::string w = float_kind_word(f);
            result = lower_c99_convert(to, call_complex_routine("__c99_c" + w + "_to_i" + w,
                                                                &complex_to_imaginary_routines[f],
                                                                get_imaginary_type(f), operand));
        }
    } else if (is_complex_type(to)) {
        a_float_kind t = float_kind_of(to);
        std::string tw = float_kind_word(t);
        if (is_complex_type(from)) {
            a_float_kind f = float_kind_of(from);
            result =
                call_complex_routine(std::string("__c99_c") + float_kind_word(f) + "_to_c" + tw,
                                     &complex_to_complex_routines[f][t], to, operand);
        } else if (is_imaginary_type(from)) {
            result = call_complex_routine("__c99_i" + tw + "_to_c" + tw,
                                          &imaginary_to_complex_routines[t], to,
                                          lower_c99_convert(get_imaginary_type(t), operand));
        } else {
            result =
                call_complex_routine("__c99_" + tw + "_to_c" + tw, &real_to_complex_routines[t], to,
                                     lower_c99_convert(get_float_type(t), operand));
        }
    } else if (is_imaginary_type(from)) {
        a_constant* zero = zero_constant_for_type(to);
        result = make_comma_node(operand, make_constant_node(zero));
    } else if (is_complex_type(from)) {
        a_float_kind f = float_kind_of(from);
        std::string w = float_kind_word(f);
        // The routine's imaginary result holds the real part: it is read
        // as the real type it has the representation of.
        an_expr_node* call =
            call_complex_routine("__c99_c" + w + "_to_" + w, &complex_to_real_routines[f],
                                 get_imaginary_type(f), operand);
        call->type = get_float_type(f);
        result = lower_c99_convert(to, call);
    }
    if (result == nullptr) {
        node->variant.operation.operands = operand;
        return;
    }
    overwrite_node(node, result);
}

void lower_c99_operation(an_expr_node* node) {
    if (node->kind != enk_operation)
        c99_assertion("lower_c99_operation:", "not an operation");
    an_expr_operator_kind op = node->variant.operation.op;
    switch (op) {
    case eok_cast: {
        an_expr_node* operand = node->variant.operation.operands;
        if (is_complex_or_imaginary_type(node->type) ||
            (operand != nullptr && is_complex_or_imaginary_type(operand->type)))
            lower_complex_cast(node);
        break;
    }
    case eok_lvalue_cast:
        // The operand is the object's address: converting it gives the
        // address of the object seen as the new type.
        node->variant.operation.op = eok_cast;
        node->variant.operation.operation_flags &= uint8_t(~eof_lvalue_cast);
        break;
    case eok_bool_conversion:
        lower_to_bool(node);
        break;
    case eok_field_select:
    case eok_rvalue_field_select:
    case eok_bit_field_select:
    case eok_bit_field_value_select:
    case eok_lvalue_bit_field_select:
        insert_anonymous_member_selections(node);
        break;
    case 14:
    case 15:
    case 16:
    case 17:
        if (is_bool_type(node->type) || assigns_to_bool_lvalue(node))
            lower_bool_increment(node);
        break;
    case 90:
    case 91:
    case 92:
    case 93:
    case 94:
    case 95:
    case 96:
    case 97:
    case 98:
    case 101:
    case 102:
    case 103:
    case 104:
    case 105:
        if (is_bool_type(node->type) || assigns_to_bool_lvalue(node))
            lower_bool_compound_assignment(node);
        break;
    case eok_void_sequence:
        lower_gnu_conditional(node);
        break;
    case 38:
    case 39:
    case 51:
    case 52:
    case 83:
    case 84:
        lower_gnu_min_max(node);
        break;
    case 132:
    case 133:
    case 134:
    case 135:
    case 136:
        lower_va_operation(node);
        break;
    case 27:
    case 57:
    case 58:
    case 59:
    case 60:
    case 61:
    case 62:
        lower_complex_operation(node);
        break;
    case 63:
        node->variant.operation.op = 87;
        break;
    case 64:
    case 65:
    case 66:
    case 67:
        lower_complex_compound_assignment(node);
        break;
    case 68:
    case 69: {
        // (a i)(b i) is -ab; a / (b i) is -(a / b) i.
        an_expr_node* inner =
            make_operator_node(op == 68 ? 43 : 44, node->type, node->variant.operation.operands);
        overwrite_node(node, make_operator_node(2, node->type, inner));
        break;
    }
    case 70:
    case 71:
    case 72:
    case 73:
        lower_real_imag_add_subtract(node);
        break;
    default:
        break;
    }
}

void lower_c99_constant_node(an_expr_node* node) {
    a_constant* constant = node->variant.constant;
    if (constant == nullptr)
        return;
    // A pointer to member function is a structure: its constants are
    // static variables.
    if (constant->kind == ck_ptr_to_member &&
        (constant->variant.ptr_to_member.member_flags & 0x02)) {
        a_variable* variable = variable_for_constant(constant);
        set_expr_node_kind(node, enk_variable);
        node->variant.variable = variable;
        return;
    }
    if (constant->kind == ck_ptr_to_member)
        node->type = ptr_to_member_representation(node->type);
    if (is_complex_type(node->type)) {
        // Complex values are structures: each constant lives in one
        // file-scope temporary, which every use refers to.
        auto found = complex_constant_temps.find(constant);
        a_variable* temp = found != complex_constant_temps.end() ? found->second : nullptr;
        if (temp == nullptr) {
            a_memory_region saved = no_region;
            switch_to_file_scope_region(&saved);
            a_constant* value = constant;
            if (!(il_entry_flags(constant) & ilf_file_scope))
                value = duplicate_constant(constant);
            temp = make_temp_in_scope(node->type, curr_file_scope(), TRUE);
            temp->init_kind = 1;
            temp->initializer.constant = value;
            lower_c99_constant(value);
            switch_back_to_region(saved);
            complex_constant_temps[constant] = temp;
        }
        set_expr_node_kind(node, enk_variable);
        node->variant.variable = temp;
        return;
    }
    lower_c99_constant(constant);
}

// A temporary object (a compound literal, a union value made from a
// variable) becomes a temporary variable of the current context, initialized
// before the expression that uses it: the constant part by an initialization
// statement before the statement, the rest by assignments in front of the
// expression. In the controlling expression or the increment of a loop,
// which run again and again while that statement runs once, the constant
// part is assigned in front of the expression too (an array has no
// assignment and keeps its statement).
void lower_c99_temporary(an_expr_node* node, a_boolean in_loop_control) {
    a_dynamic_init* init = node->variant.dynamic_init.dynamic_init;
    a_boolean address = (node->variant.dynamic_init.flags & dinf_address) != 0;
    a_type* node_type = node->type;
    a_type* type = unqualified_type(address ? type_pointed_to(node_type) : node_type);
    // One destroyed at the program's end (bound to a static reference)
    // lives in static storage.
    a_boolean is_static = (node->variant.dynamic_init.flags & dinf_static_destruction) != 0;
    a_variable* temp =
        is_static ? make_temp_in_scope(type, nullptr, TRUE) : make_context_temp(type);
    set_expr_node_kind(node, address ? enk_variable_address : enk_variable);
    node->type = node_type;
    node->variant.variable = temp;
    if (address && language_dialect == ld_cplusplus) {
        // The address of an automatic object may be of another kind than
        // the pointer the expression wants (a byte address where a word
        // pointer is wanted): the address is converted.
        an_expr_node* address_node = make_address_of_variable_node(temp);
        if (skip_typerefs(address_node->type) != skip_typerefs(node_type))
            overwrite_node(node, make_implicit_cast_node(address_node, node_type));
    }
    if (init == nullptr)
        return;
    init->variable = temp;
    an_insert_location location;
    set_before_expr_insert_location(node, &location);
    an_init_object_descr descr;
    make_variable_object_descr(temp, &descr);
    a_boolean keep = FALSE;
    lower_dynamic_init(init, &descr, &location, &keep);
    if (!keep)
        return;
    if (in_loop_control && !is_array_type(type)) {
        // Before the element assignments made above: the node now heads
        // them.
        set_before_expr_insert_location(node, &location);
        insert_expr(make_assignment_to_variable(temp, make_constant_node(init->operand.constant)),
                    &location);
        set_dynamic_init_kind(init, dik_none);
        return;
    }
    defer_dynamic_init_statement(temp, init);
}

// The object descriptor of the routine's class result, reached through the
// hidden result pointer.
void make_result_object_descr(a_type* class_type, an_init_object_descr* descr) {
    descr->variable = return_value_pointer_param;
    descr->through_pointer = TRUE;
    descr->type = class_type;
    descr->path.clear();
}

// The statement becomes an empty block: nothing is left to initialize there.
void empty_init_statement(a_statement* statement) {
    a_statement* next = statement->next;
    set_statement_kind(statement, stmk_block);
    statement->next = next;
}

void lower_c99_init_statement(a_statement* statement) {
    a_dynamic_init* init = statement->variant.init;
    if (init->variable != nullptr && init->variable == named_return_value_variable &&
        return_value_pointer_param != nullptr) {
        // The named return value is the caller's object itself.
        a_variable* variable = init->variable;
        init->variable = nullptr;
        an_insert_location location;
        set_insert_location(statement, &location);
        an_init_object_descr descr;
        make_result_object_descr(variable->type, &descr);
        lower_dynamic_init(init, &descr, &location, nullptr);
        empty_init_statement(statement);
        return;
    }
    switch (init->kind) {
    case dik_none:
        // An object without initialization only matters when it still needs
        // destruction.
        if (init->destructor == nullptr || init->variable == nullptr)
            return;
        [[fallthrough]];
    case dik_zero:
        // A zeroed temporary whose copy was elided into the object.
    case dik_constructor:
    case dik_call_returning_class:
    case dik_bitwise_copy: {
        an_insert_location location;
        set_insert_location(statement, &location);
        an_init_object_descr descr;
        make_variable_object_descr(init->variable, &descr);
        lower_dynamic_init(init, &descr, &location, nullptr);
        empty_init_statement(statement);
        return;
    }
    case dik_constant:
        if (!constant_has_dynamic_elements(init->operand.constant)) {
            lower_c99_constant(init->operand.constant);
            return;
        }
        [[fallthrough]];
    case dik_nonconstant_constant: {
        if (init->variable == nullptr)
            c99_assertion("lower_c99_stmk_init:", "no variable");
        an_insert_location location;
        set_insert_location(statement, &location);
        an_init_object_descr descr;
        make_variable_object_descr(init->variable, &descr);
        a_boolean keep = FALSE;
        lower_dynamic_init(init, &descr, &location, &keep);
        if (!keep) {
            // Nothing left to initialize here: an empty block stands in.
            a_statement* next = statement->next;
            set_statement_kind(statement, stmk_block);
            statement->next = next;
        }
        return;
    }
    case dik_expression:
        // An automatic object keeps its initialization statement; a local
        // static is initialized once, under its guard.
        if (init->variable != nullptr && init->variable->init_kind == vik_local_static) {
            an_insert_location location;
            set_insert_location(statement, &location);
            an_init_object_descr descr;
            make_variable_object_descr(init->variable, &descr);
            lower_dynamic_init(init, &descr, &location, nullptr);
            a_statement* next = statement->next;
            set_statement_kind(statement, stmk_block);
            statement->next = next;
        }
        return;
    default:
        c99_assertion("lower_c99_stmk_init:", "bad kind");
    }
}

// A return of a class result: the caller's object is built before the
// return, which returns nothing; with a named return value the object was
// built in place already.
void lower_class_return(a_statement* statement, an_object_lifetime* temporaries) {
    a_dynamic_init* init = statement->variant.return_dynamic_init;
    statement->variant.return_dynamic_init = nullptr;
    if (init == nullptr || return_value_pointer_param == nullptr ||
        named_return_value_variable != nullptr)
        return;
    wrap_statement_in_block_keeping_position(statement);
    an_insert_location location;
    set_block_start_insert_location(statement, &location);
    an_init_object_descr descr;
    make_result_object_descr(type_pointed_to(return_value_pointer_param->type), &descr);
    init->variable = nullptr;
    lower_dynamic_init(init, &descr, &location, nullptr);
    // The temporaries of the returned expression die once the result is
    // built.
    if (temporaries != nullptr)
        gen_cleanup_actions_at(&location, temporaries);
}

// ---------------------------------------------------------------------------
// Condition declarations (C++)

// The variable a condition declares.
a_variable* condition_variable(a_condition_supplement* condition) {
    if (condition->dynamic_init != nullptr && condition->dynamic_init->variable != nullptr)
        return condition->dynamic_init->variable;
    an_expr_node* node = condition->expr;
    while (node != nullptr && node->kind == enk_operation)
        node = node->variant.operation.operands;
    if (node != nullptr && (node->kind == enk_variable || node->kind == enk_variable_address))
        return node->variant.variable;
    return nullptr;
}

// The statement that gives the declared variable its value.
a_statement* condition_init_statement(a_condition_supplement* condition) {
    a_variable* variable = condition_variable(condition);
    a_statement* statement = nullptr;
    if (condition->dynamic_init != nullptr) {
        statement = alloc_statement(stmk_init);
        statement->variant.init = condition->dynamic_init;
    } else if (variable != nullptr && variable->init_kind == 1) {
        an_expr_node* value = make_constant_node(variable->initializer.constant);
        variable->init_kind = 0;
        statement = make_expr_statement(make_assignment_to_variable(variable, value));
    }
    if (statement != nullptr && variable != nullptr) {
        statement->position = variable->source_corresp.position;
        statement->end_position = variable->source_corresp.position;
    }
    return statement;
}

a_statement* make_jump_statement(a_statement_kind kind, a_label* label) {
    a_statement* statement = alloc_statement(kind);
    statement->variant.label_ref.label = label;
    return statement;
}

// A statement whose condition declares a variable becomes a block that
// declares it (the condition's scope becomes the block's): an if or a
// switch initializes the variable first and tests it; a loop tests at the
// start of each pass of its body and leaves through a label after it.
void lower_condition_declaration(a_statement* s) {
    a_condition_supplement* condition = s->expr->variant.condition;
    a_scope* scope = condition->scope;
    a_source_position position = s->position;
    a_source_position end_position = s->end_position;
    a_statement* inner = wrap_statement_in_block_keeping_position(s);
    a_boolean loop = inner->kind != stmk_if && inner->kind != stmk_switch;
    if (scope != nullptr) {
        scope->kind = sck_block;
        scope->assoc.handler = nullptr;
    }
    if (scope != nullptr && !loop) {
        scope->assoc_statement = s;
        s->variant.block.extra_info->assoc_scope = scope;
    }
    a_statement* init = condition_init_statement(condition);
    if (s->kind == stmk_block && !loop) {
        inner->expr = condition->expr;
        if (init != nullptr) {
            init->next = inner;
            s->variant.block.statements = init;
        }
        return;
    }
    // A loop: while (1) { init; if (!cond) goto after; body } after:
    a_label* after = alloc_label();
    after->flags |= lf_reachable;
    if (curr_lowered_routine_scope != nullptr) {
        after->next = curr_lowered_routine_scope->labels;
        curr_lowered_routine_scope->labels = after;
    }
    a_statement* label = make_jump_statement(stmk_label, after);
    after->statement = label;
    label->position = end_position;
    label->end_position = end_position;
    inner->next = label;
    a_statement* leave = alloc_statement(stmk_if);
    leave->expr = make_operator_node(4, get_integer_type(ik_int), condition->expr);
    a_statement* exit_jump = make_jump_statement(stmk_goto, after);
    leave->variant.if_stmt.then_statement = exit_jump;
    leave->position = position;
    leave->end_position = position;
    a_statement* body = alloc_statement(stmk_block);
    // The declared object lives for one pass of the body: the body block
    // owns its scope, and the exit leaves it.
    if (scope != nullptr) {
        scope->assoc_statement = body;
        body->variant.block.extra_info->assoc_scope = scope;
        if (scope->lifetime != nullptr)
            exit_jump->variant.label_ref.lifetime = scope->lifetime->parent_lifetime;
    }
    body->position = position;
    body->end_position = end_position;
    a_statement* old_body =
        inner->kind == stmk_for ? inner->variant.for_loop.body : inner->variant.loop.body;
    leave->next = old_body;
    if (init != nullptr) {
        init->next = leave;
        body->variant.block.statements = init;
    } else {
        body->variant.block.statements = leave;
    }
    if (inner->kind == stmk_for)
        inner->variant.for_loop.body = body;
    else
        inner->variant.loop.body = body;
    inner->expr = make_integer_constant_node(1, ik_int);
}

a_boolean has_condition_declaration(a_statement* s) {
    return language_dialect == ld_cplusplus && s->expr != nullptr &&
           s->expr->kind == enk_condition &&
           (s->kind == stmk_if || s->kind == stmk_switch || s->kind == stmk_while ||
            s->kind == stmk_for);
}

// ---------------------------------------------------------------------------
// The walk over statements and expressions

enum a_work_kind : uint8_t {
    wk_expr,
    wk_expr_done,
    wk_statement,
    wk_statement_done,
    wk_statement_list,
    wk_release,
    wk_push_context,
    wk_pop_context,
    wk_for_init_done,
    wk_init_statement_done,
    wk_statement_expr_done,
    wk_loop_control_begin,
    wk_loop_control_end,
    wk_return_lifetime_begin,
    wk_return_done,
    wk_return_cleanup,
    wk_block_begin,
    wk_block_end,
    wk_full_expr_begin,
    wk_full_expr_end,
    wk_init_lifetime_begin,
    wk_element_lifetime_begin,
    wk_element_lifetime_end,
    wk_for_scope_begin,
    wk_for_scope_end,
    wk_clause_begin,
    wk_last_clause_end,
};

struct a_work_item {
    a_work_kind kind;
    a_boolean lvalue;
    an_expr_node* node;
    a_statement* statement;
    a_scope* scope;
    a_deferred_statement_queue saved_queue;
    a_source_range saved_position;
    a_source_position saved_error_position;
    a_boolean saved_in_loop_control;
    a_switch_case* clause;
    an_object_lifetime* lifetime;
};

a_work_item work(a_work_kind kind) {
    a_work_item item{};
    item.kind = kind;
    return item;
}
a_work_item expr_work(an_expr_node* node, a_boolean lvalue = FALSE) {
    a_work_item item = work(wk_expr);
    item.node = node;
    item.lvalue = lvalue;
    return item;
}
a_work_item statement_work(a_work_kind kind, a_statement* statement) {
    a_work_item item = work(kind);
    item.statement = statement;
    return item;
}

// The statement whose value a statement expression yields: its last
// expression statement, through nested blocks.
a_statement* value_statement_of(a_statement* statement) {
    while (statement != nullptr && statement->kind == stmk_block) {
        a_statement* last = nullptr;
        for (a_statement* s = statement->variant.block.statements; s != nullptr; s = s->next) {
            if (s->kind != stmk_variable_end)
                last = s;
        }
        statement = last;
    }
    return statement != nullptr && statement->kind == stmk_expression ? statement : nullptr;
}

class a_c99_walk {
public:
    void add(const a_work_item& item) { stack_.push_back(item); }
    void run() {
        while (!stack_.empty()) {
            a_work_item item = stack_.back();
            stack_.pop_back();
            step(item);
        }
    }

private:
    // Pushes items so that they run in the order given.
    void schedule(std::vector<a_work_item>& items) {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            stack_.push_back(*it);
        items.clear();
    }

    void step(const a_work_item& item) {
        switch (item.kind) {
        case wk_expr:
            visit_expr(item.node, item.lvalue);
            break;
        case wk_expr_done:
            finish_expr(item.node, item.lvalue);
            break;
        case wk_statement:
            visit_statement(item.statement);
            break;
        case wk_statement_done: {
            a_statement* s = item.statement;
            if (s->kind == stmk_try)
                lower_try_block(s, s->variant.try_block->is_function_try_block, nullptr);
            a_boolean in_list = std::find(value_statements_.begin(), value_statements_.end(), s) !=
                                value_statements_.end();
            insert_deferred_statements(s, in_list);
            if (language_dialect == ld_cplusplus)
                begin_lifetime_after(s);
            restore_deferred_statements(item.saved_queue);
            in_loop_control_ = item.saved_in_loop_control;
            lowering_position = item.saved_position;
            error_position = item.saved_error_position;
            break;
        }
        case wk_statement_list:
            if (item.statement != nullptr) {
                // Statements lowering inserts after this one are not walked.
                add(statement_work(wk_statement_list, item.statement->next));
                add(statement_work(wk_statement, item.statement));
            }
            break;
        case wk_release:
            if (statement_expr_depth_ == 0)
                release_temporaries();
            break;
        case wk_push_context:
            push_context(item.scope, nullptr);
            break;
        case wk_pop_context:
            pop_context();
            break;
        case wk_for_init_done:
            finish_for_init(item.statement);
            break;
        case wk_init_statement_done: {
            a_statement* statement = item.statement;
            a_statement* following = statement->next;
            an_object_lifetime* temporaries = language_dialect == ld_cplusplus
                                                  ? statement->variant.init->init_expr_lifetime
                                                  : nullptr;
            lower_c99_init_statement(statement);
            if (temporaries != nullptr) {
                // The initializer's temporaries die once the object is built.
                a_statement* last = statement;
                while (last->next != following)
                    last = last->next;
                an_insert_location location;
                set_insert_location(last, &location);
                gen_cleanup_actions_at(&location, temporaries);
                pop_context();
            }
            if (statement_expr_depth_ == 0)
                release_temporaries();
            break;
        }
        case wk_statement_expr_done:
            --statement_expr_depth_;
            value_statements_.pop_back();
            break;
        case wk_loop_control_begin:
            in_loop_control_ = TRUE;
            break;
        case wk_loop_control_end:
            in_loop_control_ = FALSE;
            break;
        case wk_return_lifetime_begin:
            enter_lifetime_context(nullptr,
                                   item.statement->variant.return_dynamic_init->init_expr_lifetime);
            break;
        case wk_return_done:
            lower_class_return(item.statement, item.lvalue ? curr_context->lifetime : nullptr);
            if (item.lvalue)
                pop_context();
            if (statement_expr_depth_ == 0)
                release_temporaries();
            break;
        case wk_return_cleanup:
            lower_return_cleanup(item.statement);
            break;
        case wk_block_begin:
            begin_block(item.statement, item.scope);
            break;
        case wk_block_end:
            end_block(item.statement, item.lvalue);
            break;
        case wk_clause_begin:
            begin_clause_lifetime(item.clause);
            break;
        case wk_last_clause_end:
            end_last_clause(item.clause);
            break;
        case wk_full_expr_begin: {
            // The constructed flags of the expression's temporaries are
            // cleared each time it is evaluated, in front of it.
            push_context(nullptr, item.node->variant.object_lifetime.lifetime);
            full_expr_flags_.emplace_back();
            set_empty_expr_insert_location(&full_expr_flags_.back());
            register_lifetime_inits(item.node->variant.object_lifetime.lifetime,
                                    &full_expr_flags_.back());
            break;
        }
        case wk_full_expr_end:
            end_full_expr(item.node, &full_expr_flags_.back());
            full_expr_flags_.pop_back();
            pop_context();
            break;
        case wk_for_scope_begin:
            enter_lifetime_context(item.scope, item.scope->lifetime);
            break;
        case wk_for_scope_end: {
            // What the for statement's own scope built dies after the loop.
            if (curr_context->owns_lifetime) {
                an_insert_location location;
                set_insert_location(item.statement, &location);
                gen_cleanup_actions_at(&location, curr_context->lifetime);
            }
            pop_context();
            break;
        }
        case wk_init_lifetime_begin:
            enter_lifetime_context(nullptr, item.statement->variant.init->init_expr_lifetime);
            break;
        case wk_element_lifetime_begin:
            enter_lifetime_context(nullptr, item.lifetime);
            break;
        case wk_element_lifetime_end:
            pop_context();
            break;
        }
    }

    // ---------------------------------------------------------------------
    // Object lifetimes (C++)

    // A block with a lifetime gets a context that owns it; a constructor's
    // body first builds the members its initializer list names.
    void begin_block(a_statement* block, a_scope* scope) {
        a_block_supplement* extra = block->variant.block.extra_info;
        an_object_lifetime* lifetime = extra != nullptr ? extra->lifetime : nullptr;
        if (lifetime == nullptr && scope != nullptr)
            lifetime = scope->lifetime;
        push_context(scope, lifetime);
        if (lifetime != nullptr) {
            an_insert_location location;
            set_block_start_insert_location(block, &location);
            register_lifetime_inits(lifetime, &location);
            set_current_lifetime(lifetime);
        }
        if (is_routine_body(block) && routine_kind() == sfk_constructor)
            lower_member_initializations(block);
        else if (is_routine_body(block) && routine_kind() == sfk_destructor)
            set_destructor_vtbl_pointers(block);
    }

    // A clause's own lifetime (declarations directly in a switch body)
    // begins at the clause.
    static void begin_clause_lifetime(a_switch_case* clause) {
        an_object_lifetime* current = curr_context != nullptr ? curr_context->lifetime : nullptr;
        for (an_object_lifetime* l = current; l != nullptr; l = l->parent_lifetime) {
            for (an_object_lifetime* c = l->first_child; c != nullptr; c = c->next_sibling) {
                if (c->kind == olk_block_after_label && c->assoc_entry_kind == iek_switch_case &&
                    c->assoc_entry == clause) {
                    an_insert_location location;
                    set_switch_clause_start_insert_location(&location, clause);
                    begin_label_lifetime(c, &location);
                    return;
                }
            }
            if (l->kind != olk_block_after_label)
                return;
        }
    }

    // Leaving the switch at the end of its last clause destroys what the
    // body built.
    static void end_last_clause(a_switch_case* clause) {
        if (curr_context == nullptr || !curr_context->owns_lifetime)
            return;
        an_object_lifetime* target = curr_context->lifetime;
        while (target != nullptr && target->kind == olk_block_after_label)
            target = target->parent_lifetime;
        a_statement* last = clause_statements(clause);
        while (last != nullptr && last->next != nullptr)
            last = last->next;
        if (last == nullptr || last->kind == stmk_goto || last->kind == stmk_return)
            return;
        an_insert_location location;
        set_insert_location(last, &location);
        gen_cleanup_actions_at(&location, target);
    }

    void end_block(a_statement* block, a_boolean switch_body = FALSE) {
        a_block_supplement* extra = block->variant.block.extra_info;
        an_object_lifetime* lifetime =
            curr_context->owns_lifetime ? curr_context->lifetime : nullptr;
        a_boolean body = is_routine_body(block);
        if (lifetime != nullptr && extra != nullptr && (extra->flags & bsf_end_reachable) &&
            !switch_body) {
            an_object_lifetime* target = lifetime;
            while (target != nullptr && target->kind == olk_block_after_label)
                target = target->parent_lifetime;
            an_insert_location location;
            a_statement* last = last_statement_in_block(block);
            if (last != nullptr)
                set_insert_location(last, &location);
            else
                set_block_start_insert_location(block, &location);
            a_source_range saved = lowering_position;
            if (extra->end_position.seq != 0)
                lowering_position = vyr_find_cleanup_range(block);
            gen_cleanup_actions_at(&location, target);
            lowering_position = saved;
        }
        if (body && routine_kind() == sfk_destructor)
            lower_member_destructions(block);
        pop_context();
    }

    // What a constructor returns: this, as the reference its lowered type
    // returns.
    static an_expr_node* constructed_object() {
        a_variable* this_param = curr_lowered_routine_scope->function.variable_1;
        a_type* result = lower_routine_type(routine_of_scope()->type);
        an_expr_node* node = make_variable_node(this_param);
        a_type* type = skip_typerefs(result)->variant.routine.return_type;
        if (!identical_types(node->type, type))
            node = make_implicit_cast_node(node, type);
        return node;
    }
    static a_routine* routine_of_scope() { return curr_lowered_routine_scope->assoc.assoc_routine; }

    // The routine's body block; with a function try block, the try block's
    // body, which holds the work of a constructor's initializer list and a
    // destructor's epilogue.
    static a_boolean is_routine_body(a_statement* block) {
        if (curr_lowered_routine_scope == nullptr)
            return FALSE;
        a_statement* body = curr_lowered_routine_scope->assoc_statement;
        if (body != nullptr && body->kind == stmk_try &&
            body->variant.try_block->is_function_try_block)
            body = body->variant.try_block->statement;
        return body == block;
    }
    static a_special_function_kind routine_kind() {
        a_routine* routine = curr_lowered_routine_scope->assoc.assoc_routine;
        return routine != nullptr ? routine->special_kind : sfk_none;
    }

    // The object an entry of a constructor initializer list or of a
    // destructor's destruction list designates: a member or a non-virtual
    // base subobject of *this.
    static a_boolean member_object_descr(a_ctor_init* item, an_init_object_descr* descr) {
        a_variable* this_param = curr_lowered_routine_scope->function.variable_1;
        if (this_param == nullptr)
            return FALSE;
        descr->variable = this_param;
        descr->through_pointer = TRUE;
        descr->path.clear();
        if ((item->kind == cik_direct_base || item->kind == cik_virtual_base) &&
            item->variant.base_class != nullptr) {
            // A virtual base is reached at its place in the complete object.
            a_base_class* base = item->variant.base_class;
            descr->type = base->type;
            descr->path.push_back(an_init_path_step{
                base->type, item->kind == cik_virtual_base ? 1u : 0u, nullptr, base});
            return TRUE;
        }
        if (item->kind != cik_member || item->variant.field == nullptr)
            return FALSE;
        descr->type = item->variant.field->type;
        descr->path.push_back(an_init_path_step{item->variant.field->type, 0, item->variant.field});
        return TRUE;
    }

    // Members are built at the start of the constructor's body, in the
    // order of the list (declaration order).
    static void lower_member_initializations(a_statement* body) {
        an_insert_location location;
        set_block_start_insert_location(body, &location);
        location.position_flags |= ilpf_block_first_position;
        a_source_range saved = lowering_position;
        a_variable* this_param = curr_lowered_routine_scope->function.variable_1;
        a_type* class_type = this_param != nullptr
                                 ? class_of_subobject_type(type_pointed_to(this_param->type))
                                 : nullptr;
        // The construction tables: this class's own for a complete object,
        // else the part the derived class handed over.
        a_variable* table_pointer = nullptr;
        if (class_type != nullptr && class_has_construction_tables(class_type))
            table_pointer = make_context_temp(construction_table_pointer_type());
        if (class_type != nullptr && virtual_base_count(class_type) != 0)
            construct_virtual_bases(class_type, this_param, &location, table_pointer);
        // The table pointers are set once the bases are built, before the
        // members: a virtual call from here on reaches this class's
        // overriders.
        a_boolean tables_set = FALSE;
        for (a_ctor_init* item = curr_lowered_routine_scope->function.ctor_inits; item != nullptr;
             item = item->next) {
            if (item->kind == cik_member && !tables_set && class_type != nullptr) {
                insert_vtbl_pointer_settings(this_param, class_type, &location, table_pointer);
                tables_set = TRUE;
            }
            if (item->kind != cik_virtual_base)
                lower_ctor_init_item(item, class_type, &location, table_pointer);
        }
        if (!tables_set && class_type != nullptr)
            insert_vtbl_pointer_settings(this_param, class_type, &location, table_pointer);
        lowering_position = saved;
    }

    // A destructor's virtual calls reach this class's overriders: the table
    // pointers a derived class's destructor left are set back first.
    static void set_destructor_vtbl_pointers(a_statement* body) {
        a_variable* this_param = curr_lowered_routine_scope->function.variable_1;
        if (this_param == nullptr)
            return;
        a_type* class_type = class_of_subobject_type(type_pointed_to(this_param->type));
        an_insert_location location;
        set_block_start_insert_location(body, &location);
        location.position_flags |= ilpf_block_first_position;
        // The construction tables: this class's own when the whole object
        // goes (flags not 0), else the part the derived class handed over.
        a_variable* table_pointer = nullptr;
        if (class_has_construction_tables(class_type)) {
            table_pointer = make_context_temp(construction_table_pointer_type());
            a_statement* then_block = nullptr;
            a_statement* else_block = nullptr;
            insert_test_on_parameter(this_param->next, "!=", &then_block, &else_block, &location);
            an_insert_location in_then;
            an_insert_location in_else;
            set_block_start_insert_location(then_block, &in_then);
            set_block_start_insert_location(else_block, &in_else);
            insert_construction_table_choice(table_pointer, class_type, this_param, &in_then,
                                             &in_else);
        }
        destructor_table_pointer_scope = curr_lowered_routine_scope;
        destructor_table_pointer = table_pointer;
        insert_vtbl_pointer_settings(this_param, class_type, &location, table_pointer);
        if (exception_handling_enabled)
            make_destruction_regions(class_type, table_pointer, &location);
    }

    // With exception handling the members and bases a destructor destroys
    // have regions, made in construction order (the list's reverse) at the
    // body's start; the virtual bases' are conditional on the flags. Each
    // item's enclosing region is kept for its destruction.
    static void make_destruction_regions(a_type* class_type, a_variable* table_pointer,
                                         an_insert_location* location) {
        std::vector<a_ctor_init*> items;
        for (a_ctor_init* item = curr_lowered_routine_scope->function.ctor_inits; item != nullptr;
             item = item->next) {
            if (item->dynamic_init != nullptr)
                items.push_back(item);
        }
        long flags_slot = -1;
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            a_ctor_init* item = *it;
            an_init_object_descr descr;
            if (!member_object_descr(item, &descr))
                continue;
            if (item->kind == cik_virtual_base && flags_slot < 0)
                flags_slot = constructed_flag_slot(
                    curr_lowered_routine_scope->function.variable_1->next, location);
            a_routine* destructor = item_destructor(item->dynamic_init, &descr);
            an_expr_node* table = item->kind != cik_member && destructor != nullptr
                                      ? handed_over_table(item, class_type, table_pointer)
                                      : nullptr;
            destruction_enclosing_regions[item] = make_subobject_region(
                destructor, &descr, location, item->kind == cik_virtual_base ? flags_slot : -1,
                table);
        }
    }

    // if (parameter op 0) {} else {}, inserted at the location.
    static void insert_test_on_parameter(a_variable* parameter, const char* op,
                                         a_statement** then_block, a_statement** else_block,
                                         an_insert_location* location) {
        *then_block = generated_block();
        *else_block = generated_block();
        a_statement* test = alloc_statement(stmk_if);
        an_expr_node* value = make_variable_node(parameter);
        a_constant zero;
        make_zero_constant_of_type(parameter->type, &zero);
        value->next = make_constant_node(&zero);
        test->expr = make_operator_node(which_binary_operator(op, skip_typerefs(parameter->type)),
                                        get_integer_type(ik_int), value);
        test->position = test->end_position = lowering_position.start;
        test->flags |= stf_generated;
        test->variant.if_stmt.then_statement = *then_block;
        test->variant.if_stmt.else_statement = *else_block;
        insert_statement(test, location);
    }

    // The part of the construction tables a base's constructor or
    // destructor takes when it runs as part of this object, or null.
    static an_expr_node* handed_over_table(a_ctor_init* item, a_type* class_type,
                                           a_variable* table_pointer) {
        if (class_type == nullptr || item->variant.base_class == nullptr)
            return nullptr;
        a_base_class* base = item->variant.base_class;
        if (item->kind == cik_direct_base) {
            int first = table_pointer != nullptr ? construction_table_first(class_type, base) : 0;
            return first != 0 ? construction_table_entry(table_pointer, first) : nullptr;
        }
        if (item->kind == cik_virtual_base) {
            // Only a complete object builds or destroys its virtual bases:
            // they are at their fixed places (a pointer inherited from a
            // base that is not built yet would not be set).
            a_variable* table = construction_table_of(class_type, base);
            return table != nullptr ? construction_table_start(table) : nullptr;
        }
        return nullptr;
    }

    // Before a base's constructor or destructor runs as part of this
    // object, its transfer slot gets its part of the construction tables.
    static void hand_over_construction_tables(a_ctor_init* item, a_type* class_type,
                                              a_variable* table_pointer,
                                              an_insert_location* location) {
        an_expr_node* table = handed_over_table(item, class_type, table_pointer);
        if (table == nullptr)
            return;
        a_variable* this_param = curr_lowered_routine_scope->function.variable_1;
        insert_construction_table_transfer(
            make_base_class_lvalue(this_param, item->variant.base_class,
                                   item->kind == cik_virtual_base),
            table, location);
    }

    // The destructor of the object a constructor or destructor list item
    // designates (an array's element destructor), or null.
    static a_routine* item_destructor(a_dynamic_init* init, const an_init_object_descr* descr) {
        if (init->destructor != nullptr)
            return init->destructor;
        a_type* type = skip_typerefs(descr->type);
        if (type->kind == tk_array)
            type = skip_typerefs(innermost_array_element_type(type));
        return is_class_kind_type(type) ? class_destructor(type) : nullptr;
    }

    static void lower_ctor_init_item(a_ctor_init* item, a_type* class_type,
                                     an_insert_location* location, a_variable* table_pointer,
                                     long constructed_slot = -1) {
        an_init_object_descr descr;
        if (item->dynamic_init == nullptr || !member_object_descr(item, &descr))
            return;
        if (item->range.start.seq != 0)
            lowering_position = item->range;
        // The initializer's temporaries die once the member or base is
        // built.
        an_object_lifetime* temporaries = item->dynamic_init->init_expr_lifetime;
        a_lowering_context context;
        if (temporaries != nullptr) {
            push_lowering_context(&context, nullptr, temporaries);
            register_lifetime_inits(temporaries, nullptr);
        }
        std::vector<an_expr_node*> exprs;
        collect_dynamic_init_exprs(item->dynamic_init, &exprs);
        for (an_expr_node* e : exprs)
            lower_c99_expression(e);
        // A base's constructor is given this constructor's pointers to the
        // virtual bases.
        a_type* saved_class = base_construction_class;
        a_variable* saved_param = base_construction_first_param;
        a_variable* this_param = curr_lowered_routine_scope->function.variable_1;
        if (item->kind != cik_member && class_type != nullptr &&
            virtual_base_count(class_type) != 0) {
            base_construction_class = class_type;
            base_construction_first_param = this_param->next;
        } else {
            base_construction_class = nullptr;
            base_construction_first_param = nullptr;
        }
        // The constructor does not destroy what it built: that is the
        // destructor's work.
        a_routine* destructor = item->dynamic_init->destructor;
        item->dynamic_init->destructor = nullptr;
        hand_over_construction_tables(item, class_type, table_pointer, location);
        lower_dynamic_init(item->dynamic_init, &descr, location, nullptr);
        item->dynamic_init->destructor = destructor;
        // With exception handling a throw from the rest of the constructor
        // destroys it; a virtual base only when this is the complete
        // object, which the constructed flag tells.
        if (exception_handling_enabled &&
            (item->kind != cik_virtual_base || constructed_slot >= 0)) {
            a_routine* subobject_destructor = item_destructor(item->dynamic_init, &descr);
            an_expr_node* table = subobject_destructor != nullptr
                                      ? handed_over_table(item, class_type, table_pointer)
                                      : nullptr;
            make_subobject_region(subobject_destructor, &descr, location, constructed_slot,
                                  table);
        }
        base_construction_class = saved_class;
        base_construction_first_param = saved_param;
        if (temporaries != nullptr) {
            gen_cleanup_actions_at(location, temporaries);
            pop_lowering_context();
        }
    }

    // A constructor given null for its first virtual base builds a complete
    // object: it points its virtual-base parameters and pointers at the
    // virtual bases in this object and builds them; otherwise a derived
    // class did that, and the pointers are set from the parameters.
    static void construct_virtual_bases(a_type* class_type, a_variable* this_param,
                                        an_insert_location* location, a_variable* table_pointer) {
        a_variable* first = this_param->next;
        a_statement* then_block = generated_block();
        a_statement* else_block = generated_block();
        a_statement* test = alloc_statement(stmk_if);
        an_expr_node* value = make_variable_node(first);
        a_constant zero;
        make_zero_constant_of_type(first->type, &zero);
        value->next = make_constant_node(&zero);
        test->expr = make_operator_node(which_binary_operator("==", skip_typerefs(first->type)),
                                        get_integer_type(ik_int), value);
        // With exception handling the test is kept in most_derived, the
        // constructed flag of the virtual bases' regions.
        long constructed_slot = -1;
        if (exception_handling_enabled) {
            a_variable* most_derived = make_context_temp(get_integer_type(ik_int));
            insert_positioned_expr_statement(make_assignment_to_variable(most_derived, test->expr),
                                             location);
            constructed_slot = constructed_flag_slot(most_derived, location);
            an_expr_node* flag = make_variable_node(most_derived);
            flag->next = make_integer_constant_node(0, ik_int);
            test->expr =
                make_operator_node(which_binary_operator("!=", get_integer_type(ik_int)),
                                   get_integer_type(ik_int), flag);
        }
        test->position = test->end_position = lowering_position.start;
        test->flags |= stf_generated;
        test->variant.if_stmt.then_statement = then_block;
        test->variant.if_stmt.else_statement = else_block;
        insert_statement(test, location);
        an_insert_location in_then;
        an_insert_location in_else;
        set_block_start_insert_location(then_block, &in_then);
        set_block_start_insert_location(else_block, &in_else);
        // The table pointer is read before the virtual-base pointers that
        // may serve as its transfer slot are set.
        if (table_pointer != nullptr)
            insert_construction_table_choice(table_pointer, class_type, this_param, &in_then,
                                             &in_else);
        a_variable* parameter = first;
        for (a_base_class* b = class_type->variant.class_struct_union.extra_info->base_classes;
             b != nullptr; b = b->next) {
            if (!(b->flags & bcf_virtual))
                continue;
            an_expr_node* address = make_vbase_class_lvalue(this_param, b, TRUE);
            if (!identical_types(address->type, parameter->type))
                address = make_implicit_cast_node(address, parameter->type);
            insert_positioned_expr_statement(make_assignment_to_variable(parameter, address),
                                             &in_then);
            if (base_class_vbptr_inherited_from(b) == nullptr) {
                for (an_insert_location* where : {&in_then, &in_else}) {
                    an_expr_node* field = make_vbptr_field_lvalue(this_param, b);
                    insert_positioned_expr_statement(
                        make_assignment_through(field, make_variable_node(parameter)), where);
                }
            }
            parameter = parameter->next;
        }
        for (a_ctor_init* item = curr_lowered_routine_scope->function.ctor_inits; item != nullptr;
             item = item->next) {
            if (item->kind == cik_virtual_base)
                lower_ctor_init_item(item, class_type, &in_then, table_pointer, constructed_slot);
        }
    }

    static a_statement* generated_block() {
        a_statement* block = alloc_statement(stmk_block);
        block->position = block->end_position = lowering_position.start;
        block->flags |= stf_generated;
        return block;
    }

    // After the destructor's body, on every path out of it, its members are
    // destroyed in the order of the destruction list: each return becomes a
    // jump to a label in front of the destructions.
    void lower_member_destructions(a_statement* body) {
        a_ctor_init* items = curr_lowered_routine_scope->function.ctor_inits;
        a_boolean any = FALSE;
        for (a_ctor_init* item = items; item != nullptr; item = item->next)
            any = any || item->dynamic_init != nullptr;
        if (!any)
            return;
        // A return that a try block or a handler wrapped (to pop its entry
        // first) is the last statement of the block it became.
        for (a_statement*& ret : returns_)
            while (ret->kind == stmk_block && ret->variant.block.statements != nullptr)
                ret = last_statement_in_block(ret);
        an_insert_location location;
        a_statement* last = last_statement_in_block(body);
        // A final return stays: the destructions go in front of it.
        a_statement* final_return = nullptr;
        if (last != nullptr && last->kind == stmk_return &&
            std::find(returns_.begin(), returns_.end(), last) != returns_.end()) {
            final_return = last;
            returns_.erase(std::find(returns_.begin(), returns_.end(), last));
            last = nullptr;
            for (a_statement* p = body->variant.block.statements; p != final_return; p = p->next)
                last = p;
        }
        if (last != nullptr)
            set_insert_location(last, &location);
        else
            set_block_start_insert_location(body, &location);
        if (!returns_.empty()) {
            a_label* epilogue = alloc_label();
            epilogue->flags |= lf_reachable;
            epilogue->next = curr_lowered_routine_scope->labels;
            curr_lowered_routine_scope->labels = epilogue;
            a_statement* label = make_jump_statement(stmk_label, epilogue);
            epilogue->statement = label;
            label->position = label->end_position = lowering_position.end;
            label->flags |= stf_generated;
            insert_statement(label, &location);
            for (a_statement* ret : returns_) {
                a_statement* next = ret->next;
                a_source_position position = ret->position;
                set_statement_kind(ret, stmk_goto);
                ret->next = next;
                ret->position = position;
                ret->variant.label_ref.label = epilogue;
                ret->variant.label_ref.lifetime = nullptr;
            }
        }
        a_source_range saved = lowering_position;
        if (body->variant.block.extra_info != nullptr &&
            body->variant.block.extra_info->end_position.seq != 0)
            lowering_position = vyr_find_cleanup_range(body);
        // The virtual bases go only with a complete object (flags not 0).
        an_insert_location in_complete;
        a_boolean complete_test = FALSE;
        for (a_ctor_init* item = items; item != nullptr; item = item->next) {
            an_init_object_descr descr;
            a_dynamic_init* init = item->dynamic_init;
            if (init == nullptr || !member_object_descr(item, &descr))
                continue;
            an_insert_location* where = &location;
            if (item->kind == cik_virtual_base) {
                if (!complete_test) {
                    complete_test = TRUE;
                    a_variable* flags = curr_lowered_routine_scope->function.variable_1->next;
                    a_statement* block = generated_block();
                    a_statement* test = alloc_statement(stmk_if);
                    an_expr_node* value = make_variable_node(flags);
                    value->next = make_integer_constant_node(0, ik_int);
                    test->expr = make_operator_node(which_binary_operator("!=", flags->type),
                                                    get_integer_type(ik_int), value);
                    test->position = test->end_position = lowering_position.start;
                    test->flags |= stf_generated;
                    test->variant.if_stmt.then_statement = block;
                    insert_statement(test, &location);
                    set_block_start_insert_location(block, &in_complete);
                }
                where = &in_complete;
            }
            a_routine* destructor = item_destructor(init, &descr);
            // From here a throw destroys the items after this one.
            if (auto enclosing = destruction_enclosing_regions.find(item);
                enclosing != destruction_enclosing_regions.end()) {
                set_cleanup_region(enclosing->second, where);
                destruction_enclosing_regions.erase(enclosing);
            }
            // A base is destroyed as a subobject: its own virtual bases stay.
            if (item->kind != cik_member) {
                a_variable* table_pointer =
                    destructor_table_pointer_scope == curr_lowered_routine_scope
                        ? destructor_table_pointer
                        : nullptr;
                a_type* class_type = class_of_subobject_type(
                    type_pointed_to(curr_lowered_routine_scope->function.variable_1->type));
                hand_over_construction_tables(item, class_type, table_pointer, where);
            }
            make_destructor_call(&descr, destructor, item->kind == cik_member, where);
        }
        lowering_position = saved;
    }

    // A return that leaves objects to destroy: the value is kept in a
    // temporary first, then the objects are destroyed, then it returns.
    void lower_return_cleanup(a_statement* s) {
        a_scope* routine_scope = curr_lowered_routine_scope;
        an_object_lifetime* target = routine_scope != nullptr ? routine_scope->lifetime : nullptr;
        a_statement* ret = s;
        if (target != nullptr && gen_cleanup_actions_up_to_lifetime(nullptr, target, TRUE)) {
            if (s->kind == stmk_return)
                ret = wrap_statement_in_block_keeping_position(s);
            else
                ret = last_statement_in_block(s);
            if (ret == nullptr || ret->kind != stmk_return)
                c99_assertion("lower_return_statement:", "return not found");
            a_statement* prev = nullptr;
            for (a_statement* p = s->variant.block.statements; p != ret; p = p->next)
                prev = p;
            an_insert_location location;
            if (prev != nullptr)
                set_insert_location(prev, &location);
            else
                set_block_start_insert_location(s, &location);
            if (ret->expr != nullptr && !is_trivially_duplicable(ret->expr) &&
                routine_kind() != sfk_constructor) {
                a_variable* temp =
                    make_context_temp(unqualified_type_except_class(ret->expr->type));
                insert_positioned_expr_statement(make_assignment_to_variable(temp, ret->expr),
                                                 &location);
                ret->expr = make_variable_node(temp);
                ret->flags |= stf_position_taken;
            }
            gen_cleanup_actions_at(&location, target);
        } else if (s->kind == stmk_block) {
            ret = last_statement_in_block(s);
        }
        if (ret != nullptr && ret->kind == stmk_return)
            returns_.push_back(ret);
    }

    // The end of a full expression that made temporaries to destroy: the
    // value is kept in a temporary while they are destroyed.
    static void end_full_expr(an_expr_node* node, an_insert_location* flags) {
        an_expr_node* inner = node->variant.object_lifetime.expr;
        an_object_lifetime* lifetime = node->variant.object_lifetime.lifetime;
        if (gen_cleanup_actions_up_to_lifetime(nullptr, lifetime, TRUE)) {
            a_boolean value_used =
                !value_discarded(node) && inner->type != nullptr && !is_void_type(inner->type);
            a_variable* temp = value_used ? assign_expr_to_temp(inner) : nullptr;
            an_insert_location location;
            set_before_expr_insert_location(inner, &location);
            location.kind = ilk_after_expr;
            a_source_range saved = lowering_position;
            lowering_position.start = lowering_position.end;
            gen_cleanup_actions_at(&location, lifetime);
            lowering_position = saved;
            if (temp != nullptr)
                insert_expr(make_variable_node(temp), &location);
        }
        if (flags->kind == ilk_after_expr && flags->expr != nullptr) {
            an_insert_location before;
            set_before_expr_insert_location(inner, &before);
            insert_expr(flags->expr, &before);
        }
        // The lowered expression takes the node's place; the lifetime is
        // bound to nothing from now on.
        clear_lifetime_binding(lifetime);
        overwrite_node(node, inner);
    }

    void visit_expr(an_expr_node* node, a_boolean lvalue) {
        if (node == nullptr)
            return;
        switch (node->kind) {
        case enk_operation: {
            // A C++ lvalue whose value is used is used as its address (a
            // reference bound to it, an address taken of it): the front end
            // clears the mark where it reads the object instead.
            if (language_dialect == ld_cplusplus && (node->flags & enf_yields_address) &&
                !(node->flags & enf_value_used) && !is_related_class_cast(node))
                lvalue = TRUE;
            if (is_related_class_cast(node)) {
                // A chain of such casts is lowered as one: the operand below
                // it first.
                an_expr_node* operand = node->variant.operation.operands;
                while (operand->kind == enk_operation &&
                       operand->variant.operation.op == node->variant.operation.op)
                    operand = operand->variant.operation.operands;
                items_.push_back(expr_work(operand, lvalue));
                a_work_item done = work(wk_expr_done);
                done.node = node;
                done.lvalue = lvalue;
                items_.push_back(done);
                schedule(items_);
                break;
            }
            uint32_t lvalues = 0;
            uint32_t conditions = 0;
            operand_roles(node, lvalue, &lvalues, &conditions);
            uint32_t position = 0;
            for (an_expr_node* o = node->variant.operation.operands; o != nullptr;
                 o = o->next, ++position)
                items_.push_back(expr_work(o, position < 32 && (lvalues >> position) & 1));
            a_work_item done = work(wk_expr_done);
            done.node = node;
            done.lvalue = lvalue;
            items_.push_back(done);
            schedule(items_);
            break;
        }
        case enk_constant:
            lower_c99_constant_node(node);
            break;
        case enk_dynamic_init: {
            initialization_exprs(node->variant.dynamic_init.dynamic_init);
            a_work_item done = work(wk_expr_done);
            done.node = node;
            items_.push_back(done);
            schedule(items_);
            break;
        }
        case enk_object_lifetime:
            lifetime_expr(node);
            schedule(items_);
            break;
        case enk_new_delete: {
            // The allocation's arguments (or the deleted pointer) and the
            // initializer's expressions first; an array's element
            // constructor gets its default arguments in its default version.
            a_new_delete_supplement* record = node->variant.new_delete;
            for (an_expr_node* a = record->args; a != nullptr; a = a->next)
                items_.push_back(expr_work(a));
            if ((record->flags & ndf_new) && record->dynamic_init != nullptr &&
                record->dynamic_init->kind != dik_nonconstant_constant)
                initialization_exprs(record->dynamic_init);
            a_work_item done = work(wk_expr_done);
            done.node = node;
            items_.push_back(done);
            schedule(items_);
            break;
        }
        case enk_sizeof:
            if (!node->variant.sizeof_expr.is_type && node->variant.sizeof_expr.expr != nullptr)
                add(expr_work(node->variant.sizeof_expr.expr));
            break;
        case enk_statement_expr:
            ++statement_expr_depth_;
            value_statements_.push_back(value_statement_of(node->variant.statement));
            add(work(wk_statement_expr_done));
            add(statement_work(wk_statement, node->variant.statement));
            break;
        case enk_variable:
        case enk_variable_address:
            if (named_return_value_variable != nullptr &&
                node->variant.variable == named_return_value_variable &&
                return_value_pointer_param != nullptr)
                use_object_through(node, return_value_pointer_param);
            else if (!by_address_params.empty() && is_by_address_param(node->variant.variable))
                use_object_through(node, node->variant.variable);
            break;
        case enk_field:
        case enk_address_of_ellipsis:
        case enk_routine_address:
        case enk_lowered_value:
            break;
        case enk_throw: {
            // The thrown object's initializer first.
            initialization_exprs(node->variant.throw_expr->dynamic_init);
            a_work_item done = work(wk_expr_done);
            done.node = node;
            items_.push_back(done);
            schedule(items_);
            break;
        }
        case enk_typeid: {
            // An object's address is lowered before the typeid is.
            if (node->variant.typeid_expr.expr != nullptr)
                items_.push_back(expr_work(node->variant.typeid_expr.expr));
            a_work_item done = work(wk_expr_done);
            done.node = node;
            items_.push_back(done);
            schedule(items_);
            break;
        }
        default:
            c99_assertion("visit_c99_expression:", "Invalid C99 IL expression kind");
        }
    }

    // A use of the named return value, or of a parameter passed by address,
    // is a use of the caller's object: its address is the pointer parameter.
    static void use_object_through(an_expr_node* node, a_variable* result) {
        if (node->kind == enk_variable_address) {
            a_type* type = node->type;
            an_expr_node* pointer = make_variable_node(result);
            if (!identical_types(type, result->type))
                pointer = make_implicit_cast_node(pointer, type);
            overwrite_node(node, pointer);
            return;
        }
        a_type* type = node->type;
        an_expr_node* pointer = make_variable_node(result);
        an_expr_node* object = dereference_address_node(pointer);
        object->type = type;
        overwrite_node(node, object);
    }

    static a_boolean is_related_class_cast(an_expr_node* node) {
        an_expr_operator_kind op = node->variant.operation.op;
        return language_dialect == ld_cplusplus &&
               (op == eok_derived_to_base || op == eok_base_to_derived);
    }

    void finish_expr(an_expr_node* node, a_boolean lvalue) {
        if (node->kind == enk_typeid) {
            lower_typeid(node);
        } else if (node->kind == enk_throw) {
            lower_throw(node);
        } else if (node->kind == enk_operation && node->variant.operation.op == eok_dynamic_cast &&
                   language_dialect == ld_cplusplus) {
            lower_dynamic_cast(node);
        } else if (node->kind == enk_operation && is_related_class_cast(node)) {
            lower_related_class_cast(node, lvalue);
        } else if (node->kind == enk_operation) {
            pass_class_arguments_by_address(node);
            add_destructor_flags_argument(node);
            if (node->variant.operation.op == eok_struct_assign && language_dialect == ld_cplusplus)
                lower_class_assignment(node);
            if (language_dialect == ld_cplusplus)
                lower_virtual_call(node);
            if (lower_ptr_to_member_operation(node))
                return;
            if (node->kind == enk_operation)
                lower_c99_operation(node);
            distribute_over_lvalue_operand(node, lvalue);
        } else if (node->kind == enk_dynamic_init) {
            lower_c99_temporary(node, in_loop_control_);
        } else if (node->kind == enk_new_delete) {
            lower_new_or_delete(node);
        }
    }

    // The expressions an initialization computes, walked before it is
    // lowered; its designators are resolved first, since that moves the
    // effects of replaced elements.
    void initialization_exprs(a_dynamic_init* init) {
        if (init != nullptr &&
            (init->kind == dik_constant || init->kind == dik_nonconstant_constant))
            lower_dynamic_init_if_enabled(init->operand.constant);
        std::vector<an_expr_node*> exprs;
        std::vector<an_object_lifetime*> lifetimes;
        collect_dynamic_init_exprs(init, &exprs, &lifetimes);
        // The expressions of an element with temporaries of its own are
        // walked in a context that owns them; they die once the element is
        // built (lower_dynamic_init).
        an_object_lifetime* open = nullptr;
        for (std::size_t i = 0; i < exprs.size(); ++i) {
            if (lifetimes[i] != open) {
                if (open != nullptr)
                    items_.push_back(work(wk_element_lifetime_end));
                open = lifetimes[i];
                if (open != nullptr) {
                    a_work_item begin = work(wk_element_lifetime_begin);
                    begin.lifetime = open;
                    items_.push_back(begin);
                }
            }
            items_.push_back(expr_work(exprs[i]));
        }
        if (open != nullptr)
            items_.push_back(work(wk_element_lifetime_end));
    }

    void full_expr(an_expr_node* expr) {
        if (expr == nullptr)
            return;
        if (expr->kind == enk_object_lifetime) {
            lifetime_expr(expr);
        } else {
            items_.push_back(expr_work(expr));
        }
        items_.push_back(work(wk_release));
    }

    // An expression with the lifetime of its temporaries.
    void lifetime_expr(an_expr_node* expr) {
        a_work_item begin = work(wk_full_expr_begin);
        begin.node = expr;
        items_.push_back(begin);
        items_.push_back(expr_work(expr->variant.object_lifetime.expr));
        a_work_item end = work(wk_full_expr_end);
        end.node = expr;
        items_.push_back(end);
    }

    // A lifetime that begins after a statement of a block that holds a
    // label (the declarations after it belong to it) becomes the current
    // one there.
    static void begin_lifetime_after(a_statement* statement) {
        an_object_lifetime* current = curr_context != nullptr ? curr_context->lifetime : nullptr;
        if (current == nullptr || !(current->flags & olf_has_block_after_label_child))
            return;
        for (an_object_lifetime* c = current->first_child; c != nullptr; c = c->next_sibling) {
            if (c->kind == olk_block_after_label && c->assoc_entry_kind == iek_statement &&
                c->assoc_entry == statement) {
                an_insert_location location;
                set_insert_location(statement, &location);
                begin_label_lifetime(c, &location);
                return;
            }
        }
    }

    void visit_statement(a_statement* s) {
        if (s == nullptr)
            return;
        if (has_condition_declaration(s))
            lower_condition_declaration(s);
        a_work_item done = statement_work(wk_statement_done, s);
        // The statements of a statement expression in a loop's condition
        // have their own place to put initializations.
        done.saved_in_loop_control = in_loop_control_;
        in_loop_control_ = FALSE;
        done.saved_queue = take_deferred_statements();
        done.saved_position = lowering_position;
        done.saved_error_position = error_position;
        lowering_position.start = s->position;
        lowering_position.end = s->end_position;
        error_position = s->position;
        if (s->kind == stmk_return && s->expr == nullptr && language_dialect == ld_cplusplus &&
            curr_lowered_routine_scope != nullptr && routine_kind() == sfk_constructor)
            s->expr = constructed_object();
        a_boolean loop = s->kind == stmk_while || s->kind == stmk_do_while || s->kind == stmk_for;
        a_scope* for_scope = language_dialect == ld_cplusplus && s->kind == stmk_for &&
                                     s->variant.for_loop.extra_info != nullptr
                                 ? s->variant.for_loop.extra_info->assoc_scope
                                 : nullptr;
        if (for_scope != nullptr && for_scope->lifetime != nullptr) {
            a_work_item begin = statement_work(wk_for_scope_begin, s);
            begin.scope = for_scope;
            items_.push_back(begin);
        } else {
            for_scope = nullptr;
        }
        if (loop)
            items_.push_back(work(wk_loop_control_begin));
        if (s->kind != stmk_expression)
            full_expr(s->expr);
        if (loop)
            items_.push_back(work(wk_loop_control_end));
        auto& v = s->variant;
        switch (s->kind) {
        case stmk_expression:
            full_expr(s->expr);
            break;
        case stmk_if:
            items_.push_back(statement_work(wk_statement, v.if_stmt.then_statement));
            items_.push_back(statement_work(wk_statement, v.if_stmt.else_statement));
            break;
        case stmk_while:
        case stmk_do_while:
            items_.push_back(statement_work(wk_statement, v.loop.body));
            break;
        case stmk_block: {
            a_scope* scope =
                v.block.extra_info != nullptr ? v.block.extra_info->assoc_scope : nullptr;
            a_boolean lifetimes = language_dialect == ld_cplusplus;
            if (lifetimes) {
                a_work_item begin = statement_work(wk_block_begin, s);
                begin.scope = scope;
                items_.push_back(begin);
            } else if (scope != nullptr) {
                a_work_item push = work(wk_push_context);
                push.scope = scope;
                items_.push_back(push);
            }
            items_.push_back(statement_work(wk_statement_list, v.block.statements));
            if (lifetimes)
                items_.push_back(statement_work(wk_block_end, s));
            else if (scope != nullptr)
                items_.push_back(work(wk_pop_context));
            break;
        }
        case stmk_for: {
            a_for_loop_supplement* extra = v.for_loop.extra_info;
            if (extra != nullptr) {
                items_.push_back(statement_work(wk_statement, extra->init_statement));
                items_.push_back(statement_work(wk_for_init_done, s));
                items_.push_back(work(wk_loop_control_begin));
                full_expr(extra->increment);
                items_.push_back(work(wk_loop_control_end));
            }
            items_.push_back(statement_work(wk_statement, v.for_loop.body));
            break;
        }
        case stmk_switch: {
            // In C++ the clauses are lowered inside the body block's
            // context: a clause may begin a lifetime of its own.
            a_statement* body = v.switch_stmt.body;
            a_boolean in_body =
                language_dialect == ld_cplusplus && body != nullptr && body->kind == stmk_block;
            if (in_body) {
                a_work_item begin = statement_work(wk_block_begin, body);
                begin.scope = body->variant.block.extra_info != nullptr
                                  ? body->variant.block.extra_info->assoc_scope
                                  : nullptr;
                items_.push_back(begin);
                items_.push_back(statement_work(wk_statement_list, body->variant.block.statements));
            }
            for (a_switch_case* clause = v.switch_stmt.cases; clause != nullptr;
                 clause = clause->next) {
                for (a_constant* c = clause_case_values(clause); c != nullptr; c = c->next)
                    lower_c99_constant(c);
                if (in_body) {
                    a_work_item begin = work(wk_clause_begin);
                    begin.clause = clause;
                    items_.push_back(begin);
                }
                items_.push_back(statement_work(wk_statement_list, clause_statements(clause)));
                if (in_body && clause->next == nullptr) {
                    a_work_item end = work(wk_last_clause_end);
                    end.clause = clause;
                    items_.push_back(end);
                }
            }
            if (in_body) {
                a_work_item end = statement_work(wk_block_end, body);
                end.lvalue = TRUE;
                items_.push_back(end);
            } else {
                items_.push_back(statement_work(wk_statement, body));
            }
            break;
        }
        case stmk_init:
            if (v.init != nullptr && v.init->init_expr_lifetime != nullptr &&
                language_dialect == ld_cplusplus)
                items_.push_back(statement_work(wk_init_lifetime_begin, s));
            initialization_exprs(v.init);
            if (v.init != nullptr)
                items_.push_back(statement_work(wk_init_statement_done, s));
            break;
        case stmk_decl:
            lower_declaration_statement_exprs(s);
            break;
        case stmk_return:
            if (language_dialect == ld_cplusplus && v.return_dynamic_init != nullptr) {
                a_boolean temporaries = v.return_dynamic_init->init_expr_lifetime != nullptr;
                if (temporaries)
                    items_.push_back(statement_work(wk_return_lifetime_begin, s));
                initialization_exprs(v.return_dynamic_init);
                a_work_item done = statement_work(wk_return_done, s);
                done.lvalue = temporaries;
                items_.push_back(done);
            }
            if (language_dialect == ld_cplusplus && statement_expr_depth_ == 0)
                items_.push_back(statement_work(wk_return_cleanup, s));
            break;
        case stmk_goto:
            if (language_dialect == ld_cplusplus)
                gen_goto_cleanup_actions(s);
            break;
        case stmk_try:
            // The body and the handlers, then the statement itself.
            items_.push_back(statement_work(wk_statement, v.try_block->statement));
            for (a_handler* h = v.try_block->handlers; h != nullptr; h = h->next)
                items_.push_back(statement_work(wk_statement, h->statement));
            break;
        case stmk_label:
        case stmk_asm:
        case stmk_vla_decl:
        case stmk_variable_end:
        case stmk_computed_goto:
            break;
        default:
            c99_assertion("lower_c99_statement:", "bad statement kind");
        }
        if (for_scope != nullptr)
            items_.push_back(statement_work(wk_for_scope_end, s));
        items_.push_back(done);
        schedule(items_);
    }

    // An initialization statement of a for that lowering followed by more
    // statements is wrapped, with them, into one block.
    static void finish_for_init(a_statement* s) {
        a_statement* init = s->variant.for_loop.extra_info->init_statement;
        if (init == nullptr || init->next == nullptr)
            return;
        a_statement* following = init->next;
        init->next = nullptr;
        a_statement* inner = wrap_statement_in_block_keeping_position(init);
        inner->next = following;
        init->next = nullptr;
    }

    // The walk's lowering contexts live in contexts_, innermost last.
    void push_context(a_scope* scope, an_object_lifetime* lifetime) {
        contexts_.emplace_back();
        push_lowering_context(&contexts_.back(), scope, lifetime);
    }
    void pop_context() {
        pop_lowering_context();
        contexts_.pop_back();
    }
    // A context that owns the lifetime, whose entries are registered.
    void enter_lifetime_context(a_scope* scope, an_object_lifetime* lifetime) {
        push_context(scope, lifetime);
        register_lifetime_inits(lifetime, nullptr);
    }

    std::vector<a_work_item> stack_;
    std::vector<a_work_item> items_;
    std::deque<a_lowering_context> contexts_;
    // For each full expression being walked, what clears the constructed
    // flags of its temporaries.
    std::vector<an_insert_location> full_expr_flags_;
    // The value statements of the statement expressions being walked.
    std::vector<a_statement*> value_statements_;
    int statement_expr_depth_ = 0;
    // Walking the controlling expression or the increment of a loop.
    a_boolean in_loop_control_ = FALSE;
    // The returns of the routine, as lowered.
    std::vector<a_statement*> returns_;
};

// ---------------------------------------------------------------------------
// Scopes and variables

// A static C++ object initialized by a constant keeps it as its static
// initialization; one computed at run time waits for the unit's
// static-initialization routine.
void lower_static_dynamic_init(a_variable* variable) {
    a_dynamic_init* init = variable->initializer.dynamic_init;
    if (init == nullptr || init->destructor != nullptr)
        return;
    if (init->kind == dik_constant && init->operand.constant != nullptr &&
        !constant_has_dynamic_elements(init->operand.constant)) {
        variable->init_kind = 1;
        variable->initializer.constant = init->operand.constant;
    }
}

void lower_c99_variable(a_variable* variable) {
    a_source_range saved = lowering_position;
    lowering_position.start = variable->source_corresp.position;
    lowering_position.end = variable->source_corresp.position;
    clean_ucn_name(&variable->source_corresp);
    if (variable->init_kind == 2 && language_dialect == ld_cplusplus &&
        (variable->storage_kind == 0 || variable->storage_kind == 1 || variable->storage_kind == 3))
        lower_static_dynamic_init(variable);
    switch (variable->init_kind) {
    case 0:
    case 2:
    case vik_local_static:
        break;
    case 1:
        lower_c99_constant(variable->initializer.constant);
        break;
    default:
        c99_assertion("lower_c99_initializer:", "bad init kind");
    }
    lowering_position = saved;
}

void lower_c99_variables(a_variable* list) {
    for (a_variable* v = list; v != nullptr; v = v->next)
        lower_c99_variable(v);
}

// The entities of the scope and of the scopes nested in it (not those of
// other routines): variables, names, initializations of local statics; the
// expressions of variable-length arrays are collected for the walk.
// The constant initializers of the static data members of the classes (and
// of the classes nested in them): their class scopes are no scopes of the
// walk.
void lower_static_member_constants(a_type* types) {
    std::vector<a_type*> pending;
    for (a_type* type = types; type != nullptr; type = type->next)
        pending.push_back(type);
    while (!pending.empty()) {
        a_type* type = pending.back();
        pending.pop_back();
        if (!is_class_kind_type(type) || type->variant.class_struct_union.extra_info == nullptr)
            continue;
        a_scope* members = type->variant.class_struct_union.extra_info->assoc_scope;
        if (members == nullptr || members->kind != sck_class)
            continue;
        for (a_variable* v = members->variables; v != nullptr; v = v->next) {
            if (v->init_kind == 1)
                lower_c99_constant(v->initializer.constant);
        }
        for (a_type* nested = members->types; nested != nullptr; nested = nested->next)
            pending.push_back(nested);
    }
}

void lower_c99_scope_entities(a_scope* root, std::vector<an_expr_node*>* vla_exprs) {
    std::vector<a_scope*> pending{root};
    while (!pending.empty()) {
        a_scope* scope = pending.back();
        pending.pop_back();
        if (scope != root && scope->kind == sck_function)
            continue;
        switch (scope->kind) {
        case sck_file:
        case sck_block:
        case sck_function:
            break;
        case sck_namespace:
        case sck_class:
        case sck_condition:
        case sck_func_prototype:
            // The scopes C++ adds; a C unit has none.
            if (language_dialect == ld_cplusplus)
                break;
            [[fallthrough]];
        default:
            c99_assertion("lower_c99_scope:", "bad scope kind");
        }
        scope->flags |= scope_f_lowered;
        if (scope->kind == sck_function)
            lower_c99_variables(scope->function.parameters);
        lower_c99_variables(scope->variables);
        lower_c99_variables(scope->block_variables);
        if (identifier_ucn_seen) {
            for (a_type* type = scope->types; type != nullptr; type = type->next) {
                clean_ucn_name(&type->source_corresp);
                if (type->kind == tk_struct || type->kind == tk_union) {
                    for (a_field* f = type->variant.class_struct_union.field_list; f != nullptr;
                         f = f->next)
                        clean_ucn_name(&f->source_corresp);
                }
            }
            for (a_routine* r = scope->routines; r != nullptr; r = r->next)
                clean_ucn_name(&r->source_corresp);
        }
        for (a_vla_dimension* d = scope->vla_dimensions; d != nullptr; d = d->next) {
            if (d->size_expr != nullptr)
                vla_exprs->push_back(d->size_expr);
        }
        for (a_local_static_init* r = scope->local_static_inits; r != nullptr; r = r->next) {
            if (r->kind == 2 && language_dialect == ld_cplusplus) {
                a_dynamic_init* init = r->dynamic_init;
                // One computed at run time is lowered at its initialization
                // statement, under a guard.
                if (init != nullptr && init->kind == dik_constant && init->destructor == nullptr &&
                    init->operand.constant != nullptr &&
                    !constant_has_dynamic_elements(init->operand.constant)) {
                    r->kind = 1;
                    r->constant = init->operand.constant;
                }
            }
            if (r->kind == 1)
                lower_c99_constant(r->constant);
            else if (r->kind == 3 || r->kind >= 5)
                c99_assertion("lower_c99_initializer:", "bad init kind");
        }
        std::vector<a_scope*> children;
        for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next)
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
        if (language_dialect == ld_cplusplus && scope->kind != sck_function &&
            scope->kind != sck_block)
            lower_static_member_constants(scope->types);
    }
}

// A constructor returns this also when its body ends without a return: the
// body gets one at its end, which the walk gives its value.
void return_at_constructor_end(a_scope* scope) {
    a_routine* routine = scope->assoc.assoc_routine;
    a_statement* body = scope->assoc_statement;
    if (routine == nullptr || routine->special_kind != sfk_constructor || body == nullptr ||
        body->kind != stmk_block)
        return;
    a_block_supplement* extra = body->variant.block.extra_info;
    if (extra == nullptr || !(extra->flags & bsf_end_reachable))
        return;
    a_statement* ret = alloc_statement(stmk_return);
    ret->position = ret->end_position = ret->header_end_position = extra->end_position;
    ret->flags |= stf_generated;
    a_statement* last = last_statement_in_block(body);
    if (last != nullptr)
        last->next = ret;
    else
        body->variant.block.statements = ret;
    extra->flags &= uint8_t(~bsf_end_reachable);
}

void lower_c99_scope(a_scope* scope) {
    a_scope* saved_routine_scope = curr_lowered_routine_scope;
    a_lowering_context context;
    push_lowering_context(&context, scope, nullptr);
    if (scope->kind == sck_function)
        curr_lowered_routine_scope = scope;
    std::vector<an_expr_node*> vla_exprs;
    lower_c99_scope_entities(scope, &vla_exprs);
    a_variable* saved_result_param = return_value_pointer_param;
    a_variable* saved_named_result = named_return_value_variable;
    std::vector<a_variable*> saved_by_address = std::move(by_address_params);
    by_address_params.clear();
    return_value_pointer_param = nullptr;
    named_return_value_variable = nullptr;
    if (scope->kind == sck_function && language_dialect == ld_cplusplus) {
        retype_by_address_params(scope);
        add_ctor_vbase_params(scope);
        add_return_value_pointer_param(scope);
        add_dtor_flag_param(scope);
        return_at_constructor_end(scope);
    }
    a_boolean eh_routine = scope->kind == sck_function && language_dialect == ld_cplusplus &&
                           exception_handling_enabled;
    if (eh_routine)
        begin_routine_eh_regions(scope);
    a_c99_walk walk;
    if (scope->kind == sck_function)
        walk.add(statement_work(wk_statement, scope->assoc_statement));
    for (auto it = vla_exprs.rbegin(); it != vla_exprs.rend(); ++it) {
        walk.add(work(wk_release));
        walk.add(expr_work(*it));
    }
    walk.run();
    if (eh_routine)
        lower_function_eh_setup(scope);
    release_temporaries();
    pop_lowering_context();
    return_value_pointer_param = saved_result_param;
    named_return_value_variable = saved_named_result;
    by_address_params = std::move(saved_by_address);
    curr_lowered_routine_scope = saved_routine_scope;
}

// The complex and imaginary types of the unit become typedefs, in place, so
// that every reference to one names the typedef: an imaginary type of its
// real floating type, a complex type of its structure.
void lower_complex_and_imaginary_types(a_scope* file_scope) {
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    auto make_typedef = [&](a_type* type, const std::string& name, a_type* target) {
        set_type_kind(type, tk_typeref);
        type->variant.typeref.type = target;
        type->source_corresp.name = lowered_text(name);
        type->size = target->size;
        type->alignment = target->alignment;
        type->next = file_scope->types;
        file_scope->types = type;
    };
    for (int k = 0; k < number_of_float_kinds; ++k) {
        a_float_kind kind = a_float_kind(k);
        a_type* imaginary = imaginary_type_cache[k];
        if (imaginary != nullptr && imaginary->kind == tk_imaginary)
            make_typedef(imaginary, std::string("_Imaginary_") + float_kind_word(kind),
                         get_float_type(kind));
        a_type* complex = complex_type_cache[k];
        if (complex != nullptr && complex->kind == tk_complex)
            make_typedef(complex, std::string("_Complex_") + float_kind_word(kind),
                         lowered_complex_type(kind));
    }
    switch_back_to_region(saved);
}

} // namespace

// ---------------------------------------------------------------------------
// Entry points

void lower_c99_one_time_init() {
    for (auto& row : complex_operation_routines)
        for (a_routine*& cell : row)
            register_runtime_routine_cell(&cell);
    for (auto* cells : {complex_to_real_routines, complex_to_imaginary_routines,
                        real_to_complex_routines, imaginary_to_complex_routines}) {
        for (int k = 0; k < number_of_float_kinds; ++k)
            register_runtime_routine_cell(&cells[k]);
    }
    for (auto& row : complex_to_complex_routines)
        for (a_routine*& cell : row)
            register_runtime_routine_cell(&cell);
}

void lower_c99_init_for_trans_unit() {
    restore_deferred_statements({nullptr, nullptr});
    lowering_in_progress = FALSE;
    for (a_type*& record : lowered_complex_structs)
        record = nullptr;
    complex_constant_temps.clear();
}

void lower_c99_region(a_memory_region region, a_scope* scope) {
    a_boolean saved_in_progress = lowering_in_progress;
    a_scope* saved_routine_scope = curr_lowered_routine_scope;
    a_boolean saved_at_file_scope = lowering_at_file_scope;
    an_object_lifetime* saved_lifetime = curr_object_lifetime;
    a_lowering_context* saved_context = curr_context;
    a_source_range saved_position = lowering_position;
    a_source_position saved_error_position = error_position;
    a_memory_region saved_region = curr_il_region;
    a_deferred_statement_queue saved_queue = take_deferred_statements();
    lowering_in_progress = TRUE;
    curr_lowered_routine_scope = nullptr;
    curr_object_lifetime = nullptr;
    curr_context = nullptr;
    lowering_at_file_scope = scope->kind == sck_file;
    set_current_region(region);
    lower_c99_scope(scope);
    if (scope->kind == sck_file)
        lower_complex_and_imaginary_types(scope);
    set_current_region(saved_region);
    restore_deferred_statements(saved_queue);
    error_position = saved_error_position;
    lowering_position = saved_position;
    curr_context = saved_context;
    curr_object_lifetime = saved_lifetime;
    lowering_at_file_scope = saved_at_file_scope;
    curr_lowered_routine_scope = saved_routine_scope;
    lowering_in_progress = saved_in_progress;
}

void lower_c99_constant(a_constant* constant) {
    std::vector<a_constant*> pending{constant};
    while (!pending.empty()) {
        a_constant* c = pending.back();
        pending.pop_back();
        if (c == nullptr)
            continue;
        switch (c->kind) {
        case ck_error:
        case ck_integer:
        case ck_string:
        case ck_float:
        case ck_designator:
            break;
        case ck_complex: {
            // An aggregate of the structure: the _Vals array of the real
            // and the imaginary part.
            a_float_kind kind = float_kind_of(c->type);
            a_type* record = lowered_complex_type(kind);
            a_type* values = record->variant.class_struct_union.field_list->type;
            if (!is_array_type(values))
                c99_assertion("lower_c99_constant:", "complex values not an array");
            a_complex_value* value = c->variant.complex_value;
            a_memory_region saved = no_region;
            switch_to_file_scope_region(&saved);
            a_constant* parts[2] = {alloc_constant(ck_float), alloc_constant(ck_float)};
            parts[0]->variant.float_value = value->real;
            parts[1]->variant.float_value = value->imaginary;
            for (a_constant* part : parts)
                part->type = get_float_type(kind);
            a_constant* array = linked_aggregate(values, {parts[0], parts[1]});
            switch_back_to_region(saved);
            a_type* type = c->type;
            set_constant_kind(c, ck_aggregate);
            c->type = type;
            c->variant.aggregate.first = array;
            c->variant.aggregate.last = array;
            break;
        }
        case ck_imaginary:
            c->kind = ck_float;
            break;
        case ck_address: {
            an_address_base_kind base = c->variant.address.kind;
            if (base == abk_type || base > abk_label)
                c99_assertion("lower_c99_constant:", "Bad c99 address const kind");
            // The object a constant address designates is emitted from its
            // own initializer: its designators must go too.
            if (base == abk_constant)
                pending.push_back(c->variant.address.constant);
            break;
        }
        case ck_aggregate: {
            a_boolean designated = FALSE;
            for (a_constant* e = c->variant.aggregate.first; e != nullptr; e = e->next)
                designated = designated || e->kind == ck_designator;
            if (designated)
                normalize_aggregate_constant(c, nullptr);
            drop_union_designator(c);
            for (a_constant* e = c->variant.aggregate.first; e != nullptr; e = e->next)
                pending.push_back(e);
            break;
        }
        case ck_init_repeat:
            pending.push_back(c->variant.init_repeat.constant);
            break;
        case ck_ptr_to_member:
            lower_ptr_to_member_constant(c);
            break;
        default:
            c99_assertion("lower_c99_constant:", "Invalid C99 constant");
        }
    }
}

void lower_c99_expression(an_expr_node* expr) {
    if (expr == nullptr)
        return;
    a_c99_walk walk;
    walk.add(work(wk_release));
    walk.add(expr_work(expr));
    walk.run();
}
