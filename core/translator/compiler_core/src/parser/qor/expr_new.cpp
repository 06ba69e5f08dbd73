// The C++ allocation operators: new-expressions (placement, arrays, class
// allocation functions, initializers) and delete-expressions, each in the
// memory of the allocated type, whose size type the size argument takes;
// and throw, which is always refused since exception handling is never
// enabled, its operand still checked.

#include "parser/PaFrontEndHooks.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/decls.h"
#include "parser/qor/disambig.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_conv.h"
#include "parser/qor/expr_init.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lookup.h"
#include "parser/qor/overload.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

constexpr int msg_expected_expression = 29;
constexpr int msg_expected_rbracket = 17;
constexpr int msg_expected_rparen = 18;
constexpr int msg_pointer_expected = 44;
constexpr int msg_not_in_constant_expression = 57;
constexpr int msg_incomplete_type = 70;
constexpr int msg_bad_initializer_type = 144;
constexpr int msg_ambiguous = 266;
constexpr int msg_abstract_class_object = 322;
constexpr int msg_not_object_type = 356;
constexpr int msg_delete_array_size = 387;
constexpr int msg_new_array_initializer = 391;
constexpr int msg_delete_incomplete_class = 414;
constexpr int msg_delete_function_pointer = 435;
constexpr int msg_exceptions_disabled = 540;
constexpr int msg_throw_void = 601;
constexpr int msg_const_new_needs_initializer = 812;
constexpr int msg_no_operator_delete = 832;
constexpr int msg_throw_incomplete_pointer = 1272;
constexpr int msg_no_dynamic_memory = pa_message(69);

// Operator kinds for the lookup functions. The two array kinds are used only while
// array_new_delete_enabled is set; otherwise arrays are served by the plain new and delete kinds.
constexpr int opname_new = 1;
constexpr int opname_delete = 2;
constexpr int opname_new_array = 3;
constexpr int opname_delete_array = 4;

// The operator of the size product that scan_new_operator builds for a run-time array dimension.
constexpr an_expr_operator_kind eok_multiply = 30;

// Relies on the order of the stack kinds, those up to esk_constant being constant contexts. An
// empty expression stack counts as not constant.
a_boolean constant_context() {
    return expr_stack_top != nullptr && expr_stack_top->kind <= esk_constant;
}

// Used for a new-expression without an initializer, where a const object could not be given a
// value later.
a_boolean is_const_type(a_type* type) {
    return qualifiers_include_any(accumulated_type_qualifiers(type, FALSE), tq_const);
}

// Null outside a function body. The callers pass the result on to vyr_class_uses_default_new as it
// is.
a_routine* innermost_function_routine() {
    return innermost_function_scope != nullptr ? innermost_function_scope->assoc.assoc_routine
                                               : nullptr;
}

a_type* size_t_type() {
    return get_integer_type(an_integer_kind(targ_size_t_int_kind));
}

// Accepts null and yields null for a symbol that is not a routine, so a lookup or selection result
// can be passed straight in without a test.
a_routine* routine_of(a_symbol* symbol) {
    if (symbol == nullptr)
        return nullptr;
    a_symbol* f = fundamental_symbol(symbol);
    if ((f->kind == sk_routine || f->kind == sk_member_function))
        return f->variant.routine.ptr;
    return nullptr;
}

// The memory of a type's storage: its own qualifiers, else its class's, else
// the default one.
int memory_of_allocated_type(a_type* type) {
    uint8_t memory = 0;
    if (vyr_new_delete_memory_attribute(type, &memory))
        return memory;
    // The class is found beneath every array dimension, so C[3][4] takes the memory of C. This is
    // tried only when the type as a whole names no memory.
    a_type* object = skip_typerefs(type);
    while (object->kind == tk_array)
        object = skip_typerefs(array_element_type(object));
    if (is_class_kind_type(object) && vyr_class_memory_attribute(object, &memory))
        return memory;
    return vyr_default_pointer_memory_attribute();
}

} // namespace

// The heap memory that serves objects of the memory: the memory itself, or
// the memory whose word variant it is (its name with a suffix, such as
// "__data16_int" of "__data16").
int heap_memory_of(int memory) {
    const char* name = vyr_memory_attribute_name(memory);
    // The hook lists the heap memories by index and ends the list with 255, so the loop depends on
    // that value turning up. The first entry that matches wins, whether by equality or by name.
    for (int i = 0;; ++i) {
        int heap = vyr_heap_memory_attribute(i);
        if (heap == 255)
            break;
        if (heap == memory)
            return heap;
        const char* heap_name = vyr_memory_attribute_name(heap);
        size_t length = heap_name != nullptr ? std::strlen(heap_name) : 0;
        // The character after the common prefix must be an underscore: "__data16_int" belongs to
        // "__data16", but "__data160" does not. A heap without a name, or with an empty one, is
        // passed over, since an empty prefix would match any name starting with an underscore.
        if (name != nullptr && length != 0 && std::strncmp(name, heap_name, length) == 0 &&
            name[length] == '_')
            return heap;
    }
    // No heap serves this memory. For new this is an error; delete keeps the memory it had.
    return -1;
}

namespace {

a_type* element_class_of(a_type* type) {
    // Strips all array dimensions, so a pointer to C[3] still leads to C. Null means the innermost
    // element is not a class.
    a_type* object = skip_typerefs(type);
    while (object->kind == tk_array)
        object = skip_typerefs(array_element_type(object));
    return is_class_kind_type(object) ? object : nullptr;
}

// The set of allocation functions a new-expression chooses among.
a_symbol* allocation_candidates(a_boolean global, a_boolean is_array, a_type* class_type,
                                int memory, int* kind_out) {
    // With the array forms disabled, new T[n] asks for the plain operator new, and the kind handed
    // back says so. The caller needs it for its own lookup of the global default.
    int kind = is_array && array_new_delete_enabled ? opname_new_array : opname_new;
    *kind_out = kind;
    a_symbol* set = nullptr;
    // The class's functions are looked up only without "::", and not for an array while the array
    // forms are disabled. If the class has a set, the global one is not consulted, so a class's
    // own operator new hides the global functions.
    if (!global && class_type != nullptr && !(is_array && !array_new_delete_enabled))
        set = lookup_member_allocation_function(kind, class_type, memory);
    if (set == nullptr)
        set = lookup_global_allocation_function(kind, memory);
    return set;
}

// Wraps a computed size as a one-element argument list. The size has no text in the source, so the
// position given, that of the keyword, serves as both start and end.
an_operand_list_entry* operand_entry_for_node(an_expr_node* node, a_source_position* position) {
    an_operand_list_entry* entry = alloc_operand_list_entry();
    entry->next = nullptr;
    make_expression_operand(node, node->type, &entry->operand);
    entry->operand.position = *position;
    entry->operand.end_position = *position;
    return entry;
}

an_operand_list_entry* operand_entry_for_size(uint64_t size, an_integer_kind kind,
                                              a_source_position* position) {
    an_operand_list_entry* entry = alloc_operand_list_entry();
    entry->next = nullptr;
    a_constant constant;
    // The 64-bit size is passed as its low and high halves: 0x100000008 becomes 8 and 1.
    set_integer_constant(&constant, uint32_t(size), uint32_t(size >> 32), kind);
    make_constant_operand(&constant, &entry->operand);
    entry->operand.position = *position;
    entry->operand.end_position = *position;
    return entry;
}

// Chooses the allocation function among the set for the arguments (size
// first); the routine, with the converted arguments in *args, or null after
// a diagnostic.
a_routine* choose_allocation_function(a_symbol* set, an_operand_list_entry* arguments,
                                      a_source_position* position, an_expr_node** args) {
    // The choice runs through ordinary overload resolution, as if the program had called the
    // allocation function by name with the size first. No call expression is kept, only the
    // routine and its converted arguments.
    an_operand callee;
    make_overloaded_function_operand(set, FALSE, &callee);
    callee.position = callee.name_position = callee.end_position = *position;
    a_source_position end = *position;
    a_type* routine_type =
        process_overloaded_call(&callee, nullptr, arguments, position, &end, args);
    if (routine_type == nullptr)
        return nullptr;
    // After resolution the callee operand designates the chosen function. Its recorded reference
    // is cancelled because the caller marks the routine itself, and only when the new-expression
    // really uses it.
    a_routine* routine = operand_designated_routine(&callee);
    cancel_operand_references(&callee);
    return routine;
}

// Takes the end from the last token consumed, so it has to be called once the expression has been
// scanned completely.
void finish_error(an_operand* result, a_source_position* start) {
    make_error_operand(result);
    result->position = *start;
    result->end_position = prev_token_end_pos;
    expr_end_position = prev_token_end_pos;
}

// The start of a new or delete expression, through the keyword: "::"
// (global), and Pz057 in a constant expression (failed). Returns the
// keyword's position.
a_source_position scan_new_delete_start(a_token_kind keyword, const char* message,
                                        a_boolean* global, a_boolean* failed) {
    // Points at "::" if there is one, while the position returned is that of the keyword. The
    // callers keep their own start for the span of the result.
    a_source_position start = curr_token_pos;
    *failed = FALSE;
    // Failure is only flagged, so the caller goes on to scan the operand or type and parsing
    // resumes behind it.
    if (constant_context()) {
        error_at(msg_not_in_constant_expression, &start);
        *failed = TRUE;
    }
    *global = FALSE;
    if (curr_token == tok_colon_colon) {
        *global = TRUE;
        get_token();
    }
    if (curr_token != keyword)
        internal_error(message);
    a_source_position position = curr_token_pos;
    get_token();
    return position;
}

} // namespace

// For an operator delete, a second parameter means that more than the pointer is passed, such as
// the size. An empty parameter list gives FALSE.
a_boolean routine_has_more_than_one_param(a_routine* routine) {
    a_type* type = skip_typerefs(routine->type);
    a_param_type* params = type->variant.routine.extra_info->param_type_list;
    return params != nullptr && params->next != nullptr;
}

// Finds the operator delete for a class, or the global one when class_type is null, not a class,
// or has no operator delete of its own. Null is returned only after a diagnostic or when the
// selected symbol is not a routine.
a_routine* select_operator_delete(a_type* class_type, a_boolean is_global, a_boolean is_array,
                                  int memory, a_source_position* position) {
    int kind = is_array && array_new_delete_enabled ? opname_delete_array : opname_delete;
    a_symbol* set = nullptr;
    a_type* skipped = class_type != nullptr ? skip_typerefs(class_type) : nullptr;
    // With the array forms disabled, an array is deleted by the global function even if the class
    // declares its own operator delete, in line with allocation_candidates for new.
    if (!is_global && !(is_array && !array_new_delete_enabled) && skipped != nullptr &&
        is_class_kind_type(skipped))
        set = lookup_member_operator_function(kind, skipped);
    if (set == nullptr)
        set = lookup_global_operator_function(kind);
    if (set == nullptr) {
        error_at(msg_no_operator_delete, position);
        return nullptr;
    }
    a_boolean ambiguous = FALSE;
    // The overloads are told apart by the memory they free. Ambiguity is tested before null so
    // that it gets its own message.
    a_symbol* selected = select_deallocation_function(set, memory, &ambiguous);
    if (ambiguous) {
        error_at_sym(msg_ambiguous, position, set);
        return nullptr;
    }
    if (selected == nullptr) {
        error_at(msg_no_operator_delete, position);
        return nullptr;
    }
    // A member function can only have come from the class lookup above, so skipped is not null
    // here.
    if (fundamental_symbol(selected)->kind == sk_member_function)
        record_checked_symbol_reference(selected, *position, skipped, FALSE, TRUE, TRUE);
    return routine_of(selected);
}

// Tells whether the array form must keep its element count with the block. Destructors need the
// count to run, and so does a member operator delete[] that takes the size. scan_new_operator and
// scan_delete_operator both pass TRUE for with_constructors; they have to agree, or one would
// expect a count the other did not store.
a_boolean array_new_needs_cookie(a_type* class_type, a_boolean with_constructors) {
    a_type* skipped = class_type != nullptr ? skip_typerefs(class_type) : nullptr;
    if (skipped == nullptr || !is_class_kind_type(skipped))
        return FALSE;
    if (with_constructors && class_has_constructors(skipped))
        return TRUE;
    if (class_destructor(skipped) != nullptr)
        return TRUE;
    // With the array forms disabled a member operator delete[] is never selected, so it cannot ask
    // for the size.
    if (!array_new_delete_enabled)
        return FALSE;
    a_symbol* set = lookup_member_operator_function(opname_delete_array, skipped);
    if (set == nullptr)
        return FALSE;
    a_boolean ambiguous = FALSE;
    a_symbol* selected =
        select_deallocation_function(set, vyr_memory_for_new_expression(skipped), &ambiguous);
    a_routine* routine = routine_of(selected);
    // A member operator delete[](void*) alone gives FALSE, while one with an added size parameter
    // gives TRUE. An ambiguous choice gives FALSE too.
    return !ambiguous && routine != nullptr && routine_has_more_than_one_param(routine);
}

// Scans the single expression of an initializer such as the 5 in new int(5). The "(" has been
// consumed already. Null means an error, and the closing parenthesis has been dealt with by then.
a_dynamic_init* scan_new_initializer_expression(a_type* type, int message) {
    an_operand operand;
    add_stop_token(tok_rparen);
    scan_expr_full(&operand, nullptr, prec_assignment, 0);
    remove_stop_token(tok_rparen);
    // A second expression is skipped up to the closing parenthesis, not
    // taken as the end of the declarator.
    expect_rparen_ignoring_stop();
    if (is_error_operand(&operand))
        return nullptr;
    // The operand is converted in place to the type without its qualifiers, so new const int(3)
    // converts 3 to int.
    initialize_from_operand(&operand, unqualified_type(type), message, &operand.position);
    if (is_error_operand(&operand))
        return nullptr;
    a_dynamic_init* init = alloc_dynamic_init(dik_expression);
    init->operand.expr = make_node_from_operand(&operand);
    return init;
}

// Extends the constructor call of one element over the whole array. The count is that of the
// innermost elements, so C[2][3] stands for 6 objects and not for 2 rows.
a_dynamic_init* make_array_ctor_initializer(a_dynamic_init* ctor_init, a_type* array_type) {
    a_type* element = skip_typerefs(innermost_array_element_type(array_type));
    a_dynamic_init* init = alloc_dynamic_init(dik_nonconstant_constant);
    make_ctor_call_initializer(ctor_init, array_type, element, init,
                               innermost_element_count(array_type, element));
    return init;
}

// Scans placement arguments, type and initializer in that order, and in between chooses the
// allocation function. An error sets failed instead of returning, so the remaining tokens are
// still consumed; the single error exit comes after the initializer. Steps that need valid types
// test the flag first.
void scan_new_operator(an_operand* result) {
    a_source_position start = curr_token_pos;
    a_boolean failed = FALSE;
    a_boolean global = FALSE;
    a_source_position new_position =
        scan_new_delete_start(tok_new, "scan_new_operator: expected new", &global, &failed);
    // Placement arguments: "(" that does not open a type-id.
    an_operand_list_entry* placement = nullptr;
    a_boolean has_placement = FALSE;
    a_type* type = nullptr;
    a_boolean type_scanned = FALSE;
    if (curr_token == tok_lparen) {
        get_token();
        // The parenthesis is ambiguous: new (int*) gives the type itself, while new (buf) T gives
        // placement arguments. The token lookahead settles it, and an empty pair is never taken as
        // a type.
        a_boolean type_id = curr_token != tok_rparen && token_starts_declaration(FALSE, FALSE) &&
                            token_sequence_is_type_id(tsm_type_operand);
        if (type_id) {
            scan_new_type_id(TRUE, &type);
            type_scanned = TRUE;
        } else {
            has_placement = TRUE;
            // An empty pair of parentheses is reported and skipped, and the type behind it is
            // still scanned.
            if (curr_token == tok_rparen) {
                error_at(msg_expected_expression, &curr_token_pos);
                get_token();
                failed = TRUE;
            } else {
                a_source_position placement_end = curr_token_pos;
                scan_call_arguments(nullptr, nullptr, &placement, TRUE, nullptr, TRUE, FALSE,
                                    &placement_end);
            }
        }
    }
    if (!type_scanned)
        scan_new_type_id(FALSE, &type);
    // An error type replaces a missing one, so the code below needs no null tests.
    if (type == nullptr)
        type = get_error_type();
    // The size, constructors and allocation functions of a template class are all needed below, so
    // it is instantiated at this point.
    instantiate_template_class_if_needed(type);
    a_type* skipped = skip_typerefs(type);
    if (is_error_type(skipped))
        failed = TRUE;
    // Arrays: a first dimension given at run time is taken out of the type.
    a_boolean is_array = skipped->kind == tk_array;
    an_expr_node* dimension = nullptr;
    a_type* element = type;
    if (is_array && !failed) {
        // For new int[n][4], n moves to dimension and the type is left as an array of zero
        // elements and size 0. The bound is cleared in the type because from here on the
        // expression belongs to the size computation.
        if (skipped->variant.array.array_flags & atf_expr_bound) {
            dimension = skipped->variant.array.bound_expr;
            skipped->variant.array.bound_expr = nullptr;
            skipped->variant.array.array_flags &= uint8_t(~atf_expr_bound);
            skipped->variant.array.number_of_elements = 0;
            skipped->size = 0;
        } else if (is_incomplete_type(skipped)) {
            error_at(msg_incomplete_type, &new_position);
            failed = TRUE;
        }
        // The result points to the first element, so new int[n][4] yields a pointer to int[4].
        // Only the outermost dimension is removed here.
        element = array_element_type(skipped);
    }
    // Removes the other dimensions as well: for int[n][4] innermost is int, while element is
    // int[4]. Class properties are asked of innermost, and the pointer type is built from element.
    a_type* innermost = skip_typerefs(type);
    while (innermost->kind == tk_array)
        innermost = skip_typerefs(array_element_type(innermost));
    // The memory the object is allocated in.
    int own_memory = memory_of_allocated_type(type);
    // Two memories are kept: the type's own, which the message names, and the heap that serves it,
    // which selects the functions and goes into the node.
    int memory = heap_memory_of(own_memory);
    // The negative value for a missing heap is tested first, so the hook is not asked about it.
    if (!failed && (memory < 0 || !vyr_dynamic_memory_allowed(memory))) {
        const char* name = vyr_memory_attribute_name(own_memory);
        error_at_str(msg_no_dynamic_memory, &new_position, name != nullptr ? name : "");
        failed = TRUE;
    }
    a_type* result_type = make_pointer_type(element);
    if (!failed) {
        if (is_incomplete_type(innermost)) {
            error_at(msg_incomplete_type, &new_position);
            failed = TRUE;
        } else if (is_routine_type(innermost) || is_void_type(innermost) ||
                   is_reference_type(element)) {
            error_at(msg_not_object_type, &new_position);
            failed = TRUE;
        } else if (is_class_kind_type(innermost) && is_abstract_class_type(innermost)) {
            report_abstract_class_error(msg_abstract_class_object, innermost, &new_position);
            failed = TRUE;
        }
    }
    // Taken from the innermost element, so new C[3][2] looks at the allocation functions and
    // constructors of C.
    a_type* class_type = is_class_kind_type(innermost) ? innermost : nullptr;
    // The size argument, in front of the placement arguments.
    an_operand_list_entry* arguments = nullptr;
    if (!failed) {
        a_boolean default_memory = memory == vyr_default_pointer_memory_attribute();
        // In the default memory the size has type size_t; elsewhere it has the size type of a
        // pointer into that memory. Constants and products below use the same type, so the size
        // argument matches the parameter of that memory's allocation function.
        a_type* size_type = default_memory ? size_t_type() : vyr_size_type_of(result_type);
        an_integer_kind size_kind = skip_typerefs(size_type)->variant.integer.int_kind;
        // With a run-time dimension the size is a product computed when the program runs. For new
        // int[n][4] and a 2-byte int the element size is 8, giving n * 8.
        if (dimension != nullptr) {
            a_type* element_skipped = skip_typerefs(element);
            // The size is read a few lines further on, so a type other than a class has it set
            // first.
            if (!is_class_kind_type(element_skipped))
                set_type_size(element_skipped);
            an_expr_node* count = convert_node_to_type(dimension, size_type);
            uint64_t element_size = element_skipped->size;
            an_expr_node* size = count;
            // An element size of 1 needs no multiplication, and the converted count is the size.
            if (element_size != 1) {
                // Operands are chained through next: the count is the first factor and the element
                // size the second.
                count->next = make_integer_constant_node(int64_t(element_size), size_kind);
                size = make_operator_node(eok_multiply, size_type, count);
            }
            arguments = operand_entry_for_node(size, &new_position);
        } else {
            if (!is_class_kind_type(skipped))
                set_type_size(skipped);
            arguments = operand_entry_for_size(skipped->size, size_kind, &new_position);
        }
        // The size comes first and the placement arguments follow. The chain now belongs to
        // arguments, and placement is cleared so that the cleanup below does not free the entries
        // twice.
        arguments->next = placement;
        placement = nullptr;
    }
    // The allocation function.
    a_routine* routine = nullptr;
    an_expr_node* args = nullptr;
    // FALSE means that something other than this node allocates: the constructor call for a single
    // object, or the runtime array routine. The node then records no routine.
    a_boolean record_routine = TRUE;
    // A type that depends on a template parameter leaves the choice to each
    // instance: the allocation functions it sees (a placement form declared
    // after the template among them) and its class's own.
    a_boolean dependent = in_template_definition_context() && type_tree_is_dependent(element);
    if (!failed && !dependent) {
        int kind = 0;
        // The kind comes back from the lookup because the test for the default global function
        // below must search under the same one.
        a_symbol* set = allocation_candidates(global, is_array, class_type, memory, &kind);
        if (set == nullptr) {
            error_at(msg_no_operator_delete, &new_position);
            failed = TRUE;
        } else {
            routine = choose_allocation_function(set, arguments, &new_position, &args);
            // Resolution has left the converted arguments in args, so the operand list is no
            // longer needed. Clearing the pointer keeps the cleanup below from touching it again.
            free_operand_list(arguments);
            arguments = nullptr;
            if (routine == nullptr)
                failed = TRUE;
        }
        if (!failed) {
            a_symbol* default_global = lookup_global_allocation_function(kind, memory);
            a_boolean ambiguous = FALSE;
            // Recognized by comparing routines: the one chosen must be the one selected from the
            // global set for this memory. A placement form never counts as the default.
            a_boolean is_default_global =
                !has_placement && default_global != nullptr &&
                routine_of(select_allocation_function(default_global, &ambiguous)) == routine;
            if (is_array) {
                // An array that stores its count and uses the default global function is allocated
                // by the runtime array routine, so the function is not recorded. With any other
                // function the routine stays in the node.
                if (array_new_needs_cookie(class_type, TRUE) && is_default_global)
                    record_routine = FALSE;
            } else if (class_type != nullptr && class_has_constructors(class_type) &&
                       !(curr_token == tok_lparen && peek_next_token() == tok_rparen)) {
                // Called before the supplement is read, because the comparison below uses the
                // allocation function stored there.
                check_class_allocation_function(class_type);
                a_class_symbol_supplement* info = class_symbol_supplement(class_type);
                a_routine* own = info != nullptr ? routine_of(info->allocation_function) : nullptr;
                if (own == routine && !has_placement &&
                    vyr_class_uses_default_new(innermost_function_routine()))
                    record_routine = FALSE;
            }
            if (record_routine)
                mark_routine_referenced_in_context(routine);
        }
    }
    // Arguments are left over only when the choice was put off for a dependent type, since an
    // attempted choice has already freed them. Their references are cancelled before the list is
    // freed.
    if (arguments != nullptr) {
        cancel_operand_list_references(arguments);
        free_operand_list(arguments);
    }
    // Still set only if an earlier error kept the size argument from being put in front.
    if (placement != nullptr) {
        cancel_operand_list_references(placement);
        free_operand_list(placement);
    }
    // The initializer.
    a_dynamic_init* init = nullptr;
    // Without an initializer the expression ends with the type. The branches below that read
    // parentheses move this position on.
    a_source_position end = prev_token_end_pos;
    if (curr_token == tok_lparen) {
        a_source_position lparen = curr_token_pos;
        get_token();
        // An array takes at most an empty pair of parentheses. The arguments are still scanned and
        // then dropped, which brings the scan past the closing parenthesis.
        if (is_array && curr_token != tok_rparen) {
            error_at(msg_new_array_initializer, &lparen);
            failed = TRUE;
            an_operand_list_entry* ignored = nullptr;
            scan_call_arguments(nullptr, nullptr, &ignored, TRUE, nullptr, TRUE, FALSE, &end);
            cancel_operand_list_references(ignored);
            free_operand_list(ignored);
        } else if (!failed && dependent) {
            // Each instance chooses its own constructor or conversion.
            init = alloc_dynamic_init_in_context(dik_constructor);
            // The null routine shows that no constructor has been chosen; the arguments are kept
            // in deferred form beside it.
            init->operand.routine = nullptr;
            init->operand_2.args = scan_deferred_ctor_arguments(&end);
        } else if (class_type != nullptr && class_has_constructors(class_type) && !failed) {
            // Has to be noted now, because scanning the arguments consumes the closing
            // parenthesis. It distinguishes new C() from new C(x) for the value-initialization
            // flag.
            a_boolean empty = curr_token == tok_rparen;
            a_routine* constructor =
                scan_ctor_arguments(class_type, &new_position, &init, nullptr, &end);
            if (constructor == nullptr || init == nullptr) {
                failed = TRUE;
            } else {
                if (empty && init->kind == dik_constructor)
                    init->flags3 |= dif3_value_initialization;
                // The constructor was chosen for one element, and the array form repeats the call
                // for all of them.
                if (is_array)
                    init = make_array_ctor_initializer(init, skipped);
            }
        } else if (curr_token == tok_rparen) {
            // Empty parentheses on a type without constructors ask for zeroing, so new int() holds
            // 0 while new int gets no initializer.
            get_token();
            end = prev_token_end_pos;
            init = alloc_dynamic_init(dik_zero);
        } else if (failed) {
            // After an earlier error the arguments are only consumed, since there may be no valid
            // type to convert them to.
            an_operand_list_entry* ignored = nullptr;
            scan_call_arguments(nullptr, nullptr, &ignored, TRUE, nullptr, TRUE, FALSE, &end);
            cancel_operand_list_references(ignored);
            free_operand_list(ignored);
        } else {
            // Only a non-array reaches this branch, so element is the allocated type itself.
            init = scan_new_initializer_expression(element, msg_bad_initializer_type);
            end = prev_token_end_pos;
            if (init == nullptr)
                failed = TRUE;
        }
    } else if (!failed && class_type != nullptr) {
        // No initializer was written, so the class needs a default constructor. A class without
        // any constructor goes to the other branch and gets no call.
        if (class_has_constructors(class_type)) {
            a_routine* constructor =
                select_default_constructor(class_type, &new_position, class_type, TRUE);
            if (constructor == nullptr) {
                failed = TRUE;
            } else {
                // A constructor that the program did not declare leaves a const object without a
                // chosen value, so new const C is reported. One that the program declared is
                // accepted.
                if ((constructor->flags1 & rf1_implicitly_declared) && is_const_type(element))
                    error_at_type(msg_const_new_needs_initializer, &new_position, class_type);
                // A constructor that runs no code produces no call, and init stays null. The
                // allocation function may then have to be recorded after all, which is done below.
                if (constructor_runs_code(constructor)) {
                    init = default_constructor_call(constructor);
                    if (is_array)
                        init = make_array_ctor_initializer(init, skipped);
                }
            }
        } else {
            record_reference_to_class_member_routine(class_type, new_position);
            if (is_const_type(element))
                error_at_type(msg_const_new_needs_initializer, &new_position, class_type);
        }
    } else if (!failed) {
        check_new_initializer(nullptr, element);
    }
    // The single error exit. It stands behind the initializer so that the end position covers
    // everything scanned.
    if (failed) {
        finish_error(result, &start);
        return;
    }
    if (!record_routine && !is_array && (init == nullptr || init->kind != dik_constructor)) {
        // No constructor call allocates the object (a trivial copy or a
        // constructor that runs no code): the allocation function does.
        record_routine = TRUE;
        mark_routine_referenced_in_context(routine);
    }
    // With exception handling an initialization that throws frees the
    // memory through the operator delete that goes with the operator new.
    a_dynamic_init* failure = nullptr;
    // Cleanup is needed only if there is an initialization that can throw and this node does the
    // allocation itself. The symbol is required because the matching operator delete is looked up
    // from it.
    if (exception_handling_enabled && record_routine && routine != nullptr && init != nullptr &&
        routine->source_corresp.symbol != nullptr) {
        a_boolean ambiguous = FALSE;
        a_symbol* candidates = nullptr;
        a_routine* deallocation = routine_of(select_operator_delete_for_class(
            routine->source_corresp.symbol, class_type, FALSE, &ambiguous, &candidates));
        // If no operator delete matches, or several do, the node gets no cleanup and no message is
        // given.
        if (deallocation != nullptr && !ambiguous) {
            // The dynamic init serves only as a carrier here: its kind is dik_none, and the
            // routine to call is in its destructor field.
            failure = alloc_dynamic_init(dik_none);
            failure->destructor = deallocation;
            mark_routine_referenced_in_context(deallocation);
        }
    }
    // The node has the pointer type as its own type, while the record keeps the allocated type,
    // arrays included. For new int[3] these are int* and int[3].
    an_expr_node* node = alloc_expr_node(enk_new_delete);
    node->type = result_type;
    a_new_delete_supplement* record = node->variant.new_delete;
    record->flags = ndf_new;
    if (has_placement)
        record->flags |= ndf_placement;
    if (global)
        record->flags |= ndf_global;
    if (is_array)
        record->flags |= ndf_array;
    // Holds the heap memory, not the type's own. A negative value cannot arrive here, as it has
    // led to the error exit.
    record->bytes_1[0] = uint8_t(memory);
    record->type = type;
    // Null either because the constructor or the runtime array routine allocates, or because the
    // type is dependent and the choice is left to the instance.
    record->routine = record_routine ? routine : nullptr;
    record->args = args;
    record->dynamic_init = init;
    record->dynamic_init_2 = failure;
    make_expression_operand(node, result_type, result);
    // The result spans from a leading "::" to the end of the initializer, while the node positions
    // are set from the new keyword.
    result->position = start;
    result->end_position = end;
    expr_end_position = end;
    set_node_positions_from_operand(result, &new_position);
}

// Scans the operand first and then works out memory, destructor and operator delete from the type
// it points to. The error exit comes before any of these are looked up. Whether the node names the
// operator delete follows the same tests as in scan_new_operator.
void scan_delete_operator(an_operand* result) {
    a_source_position start = curr_token_pos;
    a_boolean failed = FALSE;
    a_boolean global = FALSE;
    a_source_position delete_position = scan_new_delete_start(
        tok_delete, "scan_delete_operator: expected delete", &global, &failed);
    a_boolean is_array = FALSE;
    if (curr_token == tok_lbracket) {
        is_array = TRUE;
        get_token();
        // The stop token and the depth cover only the text between the brackets and are both
        // undone before the "]" is expected.
        add_stop_token(tok_rbracket);
        ++expr_stack_top->paren_depth;
        // A bound between the brackets is reported, scanned and dropped. The expression is still
        // handled as an array delete.
        if (curr_token != tok_rbracket) {
            error_at(msg_delete_array_size, &curr_token_pos);
            a_boolean is_constant = FALSE;
            an_expr_node* ignored = nullptr;
            a_constant bound;
            scan_nonconstant_dimension_expression(FALSE, &is_constant, &ignored, &bound);
        }
        remove_stop_token(tok_rbracket);
        --expr_stack_top->paren_depth;
        expect_token(tok_rbracket, msg_expected_rbracket);
    }
    an_operand operand;
    // The operand is a unary expression, so delete p + 1 groups as (delete p) + 1.
    scan_expr_full(&operand, nullptr, prec_unary, 0);
    a_source_position end = operand.end_position;
    a_type* pointed = nullptr;
    if (!failed && !is_error_operand(&operand)) {
        // An object of a class is deleted through its conversion to a
        // pointer.
        a_boolean converted = FALSE;
        convert_class_operand_to_builtin_category(&operand, 4, &converted);
    }
    if (!failed && !is_error_operand(&operand)) {
        apply_standard_operand_conversions(&operand, 0);
        // If the operand is not a pointer, pointed stays null, and that alone leads to the error
        // exit below.
        if (check_pointer_operand(&operand, msg_pointer_expected)) {
            pointed = type_pointed_to(skip_typerefs(operand.type));
            if (is_routine_type(pointed)) {
                error_at(msg_delete_function_pointer, &operand.position);
                set_operand_to_error(&operand);
                pointed = nullptr;
            }
        }
    }
    // An operand that is itself valid but belongs to a failed expression is dropped, so its
    // references are cancelled first.
    if (failed || pointed == nullptr || is_error_operand(&operand)) {
        if (!is_error_operand(&operand))
            cancel_operand_references(&operand);
        make_error_operand(result);
        result->position = start;
        result->end_position = end;
        expr_end_position = end;
        return;
    }
    // The default memory stays in force for a template parameter or an error type, which have no
    // memory to ask for yet.
    int memory = vyr_default_pointer_memory_attribute();
    if (!is_template_param_type(pointed) && !is_error_type(pointed)) {
        uint8_t own = 0;
        if (vyr_new_delete_memory_attribute(pointed, &own))
            memory = own;
        else
            memory = memory_of_allocated_type(pointed);
        int heap = heap_memory_of(memory);
        // If no heap serves the memory, it is kept unchanged and no error is given, unlike in
        // scan_new_operator.
        if (heap >= 0)
            memory = heap;
    }
    // For a pointer to an array the class beneath the dimensions counts, since its destructor and
    // operator delete are the ones needed.
    a_type* class_type = element_class_of(pointed);
    a_routine* destructor = nullptr;
    if (class_type != nullptr) {
        instantiate_template_class_if_needed(class_type);
        // The destructor of an incomplete class is unknown. After the warning the class is
        // forgotten, so the object is deleted by the global operator delete without a destructor
        // call.
        if (is_incomplete_type(class_type)) {
            warning_at(msg_delete_incomplete_class, &delete_position);
            class_type = nullptr;
        } else {
            destructor = destructor_for_class_type(class_type, class_type, &delete_position, FALSE,
                                                   expr_stack_top->potentially_evaluated);
        }
    }
    // class_type may be null, in which case the global function is selected. A null routine means
    // that the error was reported there; the node is still built, without a routine.
    a_routine* routine =
        select_operator_delete(class_type, global, is_array, memory, &delete_position);
    a_boolean record_routine = routine != nullptr;
    // A single object with a destructor may leave freeing the memory to the destructor call. This
    // holds when the routine is the class's recorded deallocation function and the hook allows it
    // for the current function; the node then names no routine.
    if (!is_array && destructor != nullptr) {
        check_class_operator_delete(class_type, destructor);
        a_class_symbol_supplement* info = class_symbol_supplement(class_type);
        a_routine* own = info != nullptr ? routine_of(info->deallocation_function) : nullptr;
        if (own == routine && vyr_class_uses_default_new(innermost_function_routine()))
            record_routine = FALSE;
    } else if (is_array && array_new_needs_cookie(class_type, TRUE)) {
        // The runtime array routine calls the global deallocation function.
        a_symbol* set = lookup_global_operator_function(
            array_new_delete_enabled ? opname_delete_array : opname_delete);
        a_boolean ambiguous = FALSE;
        a_routine* global_routine =
            set != nullptr ? routine_of(select_deallocation_function(set, memory, &ambiguous))
                           : nullptr;
        // Only the function that the runtime routine would call anyway is left out. If the class
        // has its own operator delete[], the routines differ and it stays in the node.
        if (global_routine == routine)
            record_routine = FALSE;
    }
    // References are marked only for a routine that the node names itself.
    if (record_routine) {
        mark_routine_referenced_in_context(routine);
        routine->flags2 |= rf2_used;
    }
    an_expr_node* node = alloc_expr_node(enk_new_delete);
    node->type = get_void_type();
    a_new_delete_supplement* record = node->variant.new_delete;
    // The absence of ndf_new is what marks this node as a delete, since both expressions share the
    // node kind.
    record->flags = 0;
    if (global)
        record->flags |= ndf_global;
    if (is_array)
        record->flags |= ndf_array;
    record->bytes_1[0] = uint8_t(memory);
    // The type pointed to is kept beside the operand, because the node's own type is void.
    record->type = pointed;
    record->routine = record_routine ? routine : nullptr;
    record->args = make_node_from_operand(&operand);
    // The destructor travels in a dynamic init of kind dik_none. Without a destructor no init is
    // attached.
    if (destructor != nullptr) {
        a_dynamic_init* init = alloc_dynamic_init(dik_none);
        init->destructor = destructor;
        record->dynamic_init = init;
    }
    make_expression_operand(node, node->type, result);
    result->position = start;
    result->end_position = end;
    expr_end_position = end;
    set_node_positions_from_operand(result, &delete_position);
}

namespace {

// The initialization of the thrown object from the operand: a class object
// is copy-initialized, any other value converted to its own unqualified
// type (arrays and functions decay to pointers).
a_boolean make_thrown_object_init(an_operand* operand, a_throw_supplement* thrown) {
    // Arrays and functions must have decayed before the type is read, so that throwing a string
    // literal records a pointer type.
    apply_standard_operand_conversions(operand, 0);
    if (is_error_operand(operand))
        return FALSE;
    // Qualifiers are removed because the thrown object is a new copy: throwing a const int lvalue
    // gives an object of type int.
    a_type* type = unqualified_type(operand->type);
    thrown->type = type;
    if (is_class_kind_type(skip_typerefs(type))) {
        // The copy goes through the class's copy initialization, and a null result tells the
        // caller that the throw has failed.
        thrown->dynamic_init =
            copy_initialize_class_object(operand, type, msg_bad_initializer_type);
        finish_full_expression_init(thrown->dynamic_init);
        return thrown->dynamic_init != nullptr;
    }
    a_dynamic_init* init = alloc_dynamic_init(dik_expression);
    // The operand is closed off as a full expression of its own, and its value is marked as used
    // because it becomes the thrown object.
    init->operand.expr = finish_full_expression(make_node_from_operand(operand));
    mark_node_value_used(init->operand.expr);
    thrown->dynamic_init = init;
    return TRUE;
}

} // namespace

// Scans and checks the operand whether or not exception handling is on. Only with it on is a throw
// node built; otherwise the result is an error operand that still has its positions.
void scan_throw_operator(an_operand* result) {
    a_source_position start = curr_token_pos;
    if (!exception_handling_enabled)
        error_at(msg_exceptions_disabled, &start);
    if (curr_token != tok_throw)
        internal_error("scan_throw_operator: expected throw");
    get_token();
    a_source_position end = prev_token_end_pos;
    // With exception handling on, the throw expression is built: the thrown
    // type, without a value for "throw;".
    an_expr_node* node = exception_handling_enabled ? alloc_expr_node(enk_throw) : nullptr;
    a_throw_supplement* thrown = node != nullptr ? node->variant.throw_expr : nullptr;
    a_boolean failed = FALSE;
    // A throw without an operand skips this block, so its record gets no type and no
    // initialization from here.
    if (token_starts_expression(curr_token)) {
        an_expr_stack_entry entry;
        // The operand gets a stack entry of its own with the surrounding kind, so the flag set on
        // it does not reach the enclosing expression. It is popped at the end of the block,
        // including after a bad operand.
        push_expr_stack(expr_stack_top->kind, &entry, FALSE);
        entry.initializes_result_object = 1;
        an_operand operand;
        // The operand is an assignment expression, so a comma ends it: throw a, b groups as (throw
        // a), b.
        scan_expr_full(&operand, nullptr, prec_assignment, 0);
        end = operand.end_position;
        failed = is_error_operand(&operand);
        if (!failed) {
            a_type* type = operand.type;
            // A template class is instantiated first; otherwise the completeness test below could
            // refuse a class that merely had not been needed yet.
            instantiate_template_class_if_needed(type);
            a_type* skipped = skip_typerefs(type);
            // void is tested ahead of incompleteness because it is an incomplete type itself and
            // would otherwise get the general message.
            if (is_void_type(skipped)) {
                error_at(msg_throw_void, &operand.position);
            } else if (is_incomplete_type(skipped)) {
                error_at(msg_incomplete_type, &operand.position);
            } else if (skipped->kind == tk_pointer) {
                a_type* pointed = skip_typerefs(type_pointed_to(skipped));
                // Throwing a void* is allowed, although void is incomplete; a pointer to a class
                // that is declared but not defined is reported.
                if (!is_void_type(pointed) && is_incomplete_type(pointed))
                    error_at(msg_throw_incomplete_pointer, &operand.position);
            } else if (is_class_kind_type(skipped) && is_abstract_class_type(skipped)) {
                report_abstract_class_error(msg_abstract_class_object, skipped, &operand.position);
            }
            // Without a node there is nothing to hold the operand, so after the checks its
            // references are cancelled.
            if (thrown != nullptr)
                failed = !make_thrown_object_init(&operand, thrown);
            else
                cancel_operand_references(&operand);
        }
        pop_expr_stack();
    }
    // The node exists only with exception handling on, so a disabled throw falls through to the
    // error operand below, as does a failed operand.
    if (thrown != nullptr && !failed) {
        node->type = get_void_type();
        make_expression_operand(node, node->type, result);
        result->position = start;
        result->end_position = end;
        expr_end_position = end;
        return;
    }
    make_error_operand(result);
    result->position = start;
    result->end_position = end;
    expr_end_position = end;
}
