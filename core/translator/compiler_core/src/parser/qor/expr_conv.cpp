// Applying conversions to operands: the general conversion predicate, the
// preparation of initializations, assignments and parameters, and the
// binding of references. The class and overload paths of C++ stand in until
// the C++ conversions exist.

#include "parser/qor/expr_conv.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_inits.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lookup.h"
#include "parser/qor/overload.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"

#include <string>
#include <vector>

namespace {

constexpr int msg_no_overload_match = 386;
constexpr int msg_ambiguous_overload_match = 449;

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// The test relies on the order of the stack kinds: each kind up to and including esk_constant
// counts as a constant context. An empty expression stack is not one. conversion_possible uses the
// answer to keep user-defined conversions out of constants.
a_boolean in_constant_context() {
    return expr_stack_top != nullptr && expr_stack_top->kind <= esk_constant;
}

constexpr int msg_ambiguous_copy = 290;
constexpr int msg_no_copy = 334;

[[noreturn]] void class_path_missing(const char* what) {
    std::string text = std::string(what) + ": class conversions are not available yet";
    internal_error(text.c_str());
}

// The same class, qualifiers aside.
a_boolean same_class_type(a_type* a, a_type* b) {
    // Typeref layers come off first, so a typedef name compares as the class beneath it. Pointer
    // identity is the cheap test, and identical_types decides for two separate entries of one
    // class.
    a = f_skip_typerefs(a);
    b = f_skip_typerefs(b);
    return a == b || identical_types(a, b);
}

// One class side is enough, the source or the destination: a class source may have a conversion
// function, and a class destination a converting constructor.
a_boolean involves_class(an_operand* operand, a_type* dest_type) {
    return is_class_kind_type(f_skip_typerefs(operand->type)) ||
           is_class_kind_type(f_skip_typerefs(dest_type));
}

// GNU C: a union with the transparent-union attribute (or a caller that asks
// for it) accepts an operand that one of its members accepts; the operand is
// converted to that member and wrapped into a union value.
a_boolean transparent_union_conversion(an_operand* operand, a_type* dest_type, unsigned options,
                                       a_source_position* position, a_user_conversion* conversion) {
    a_type* target = f_skip_typerefs(dest_type);
    if (target->kind != tk_union)
        return FALSE;
    if (!(target->variant.class_struct_union.class_flags3 & ctf3_transparent_union) &&
        !(options & cpo_transparent_union))
        return FALSE;
    // Whether the operand is a null pointer constant does not depend on the member, so it is
    // worked out once, before the loop. Such a constant fits whichever pointer member comes first.
    a_boolean null_pointer =
        operand->kind == ok_constant && is_null_pointer_constant(&operand->variant.constant);
    // The first member that fits wins, in field list order, and later members are not compared for
    // a better match. With members int *ip and char *cp, a void * operand takes ip: the pointer
    // types differ, but one side points to void.
    for (a_field* member = target->variant.class_struct_union.field_list; member != nullptr;
         member = member->next) {
        a_type* member_type = member->type;
        a_boolean fits = f_types_are_compatible(operand->type, member_type, 1);
        if (!fits && is_pointer_type(member_type)) {
            fits = null_pointer;
            if (!fits && is_pointer_type(operand->type)) {
                a_type* pointed = type_pointed_to(f_skip_typerefs(operand->type));
                a_type* member_pointed = type_pointed_to(f_skip_typerefs(member_type));
                fits = is_void_type(pointed) || is_void_type(member_pointed) ||
                       f_types_are_compatible(pointed, member_pointed, 3);
            }
        }
        if (fits) {
            // The operand is rewritten here, while the conversion is still being checked. The
            // description is therefore emptied and marked as needing no conversion, so that a
            // later convert_operand finds no routine or bitwise copy left to apply.
            make_union_value_operand(operand, dest_type, member, position);
            clear_user_conversion(conversion);
            conversion->std_conversion.needs_conversion = 0;
            return TRUE;
        }
    }
    return FALSE;
}

// An unresolved overload set converts when the destination selects one of
// its functions; the conversion itself resolves it again (cast_operand).
a_boolean overload_set_conversion_possible(an_operand* operand, a_type* dest_type, unsigned options,
                                           a_source_position* position,
                                           a_user_conversion* conversion) {
    a_match_level level;
    a_boolean dependent = FALSE;
    a_boolean ambiguous = FALSE;
    // The match writes its standard conversion straight into the caller's description. The chosen
    // symbol is used here just as a yes or no and is not stored.
    a_symbol* chosen = find_addr_of_overloaded_function_match(
        operand->variant.symbol, operand->has_template_args, operand->template_args, dest_type,
        FALSE, &level, &conversion->std_conversion, &dependent, &ambiguous);
    // The match depends on template parameters, so the answer is yes for now. The is_dependent
    // mark later sends convert_operand to user_convert_operand, which builds a generic cast
    // instead of picking a function.
    if (dependent) {
        conversion->is_dependent = TRUE;
        return TRUE;
    }
    if (chosen != nullptr)
        return TRUE;
    // An ambiguous set is reported even for an erroneous destination, but a plain mismatch is not,
    // as that destination has already had its message. With or without a message the operand
    // becomes an error operand, so a caller that asked for silence must still expect it to change.
    if (!(options & cpo_no_diagnostics)) {
        if (ambiguous)
            error_at_sym(msg_ambiguous_overload_match, position, operand->variant.symbol);
        else if (!is_error_type(dest_type))
            error_at_sym(msg_no_overload_match, position, operand->variant.symbol);
    }
    set_operand_to_error(operand);
    return FALSE;
}

} // namespace

// A class whose copies and assignments are bitwise (no user copy constructor
// or assignment anywhere in it, no virtual functions or bases): its values
// are copied as a C structure's are.
namespace {

// The special members in `trivial` are bitwise, and no hidden pointer of the
// object (virtual functions or bases) must be kept.
a_boolean class_is_bitwise(a_type* type, uint8_t trivial) {
    // Checks run from cheap to costly, and their order matters: a class with no supplement or no
    // constructor answers TRUE before the polymorphic flag or the bases are looked at.
    a_type* class_type = f_skip_typerefs(type);
    if (!is_class_kind_type(class_type))
        return FALSE;
    a_class_symbol_supplement* supplement = class_symbol_supplement(class_type);
    if (supplement == nullptr)
        return TRUE;
    // All the requested bits must be present, not just one. If both copy bits are asked for and
    // the class has the construction bit alone, the masked value is nonzero but differs from the
    // mask, so the answer is FALSE, while a request for construction alone passes this test.
    if ((supplement->special_flags & trivial) != trivial)
        return FALSE;
    if (supplement->constructor == nullptr)
        return TRUE;
    // A class with constructors: the object's hidden pointers are its own.
    if (class_type->variant.class_struct_union.class_flags1 & ctf1_polymorphic)
        return FALSE;
    // The supplement that holds the base list may be absent, which counts as having no bases. A
    // virtual base fails at once, and any other base is checked recursively with the same mask, so
    // one unsuitable base deep in the hierarchy is enough to say FALSE.
    a_class_type_supplement* extra = class_type->variant.class_struct_union.extra_info;
    for (a_base_class* base = extra != nullptr ? extra->base_classes : nullptr; base != nullptr;
         base = base->next)
        if ((base->flags & bcf_virtual) || !class_is_bitwise(base->type, trivial))
            return FALSE;
    return TRUE;
}

} // namespace

// The strictest of the three queries, asking for bitwise assignment and bitwise construction
// together. A class can fail here and still pass one of the two narrower queries, which is the
// case prep_assignment_operand tests for.
a_boolean class_copies_bitwise(a_type* type) {
    return class_is_bitwise(type, csb1_trivial_copy_assignment | csb1_trivial_copy_construction);
}

// Assignments alone may be bitwise in a class whose copy constructor is not.
a_boolean class_assigns_bitwise(a_type* type) {
    return class_is_bitwise(type, csb1_trivial_copy_assignment);
}

// Copy construction alone, the other way round.
a_boolean class_constructs_bitwise(a_type* type) {
    return class_is_bitwise(type, csb1_trivial_copy_construction);
}

// Resets the description before a check fills it in. The embedded standard conversion has a
// cleared state of its own, so it is set after the whole structure has been value-initialized, not
// before.
void clear_user_conversion(a_user_conversion* conversion) {
    *conversion = a_user_conversion{};
    clear_conversion_info(&conversion->std_conversion);
}

// More than a predicate: on the way to its answer it may apply the standard operand conversions,
// wrap the operand into a union value or turn it into an error operand. On TRUE the description is
// ready for convert_operand, which must get the same operand. References are refused with an
// internal error, since bind_reference handles them.
a_boolean conversion_possible(an_operand* operand, a_type* dest_type, unsigned options,
                              int diagnostic, a_source_position* position,
                              a_user_conversion* conversion) {
    clear_user_conversion(conversion);
    if (is_reference_type(dest_type))
        internal_error("conversion_possible: dest_type is reference");
    // In C the conversions of types named by vyr_names_target_type also go through the
    // user-defined path below, even when neither side is a class.
    a_boolean target_types =
        only_c_mode && (vyr_names_target_type(operand->type) || vyr_names_target_type(dest_type));
    // A value of a class copied bitwise converts to its own class (or to a
    // base) by a copy.
    a_boolean bitwise_copy = FALSE;
    if (in_cplusplus() && class_copies_bitwise(dest_type) &&
        is_class_kind_type(f_skip_typerefs(operand->type))) {
        // The trial writes into a separate description, so whatever it finds leaves the caller's
        // one cleared. Success alone is not enough: the class may also be reachable through a
        // constructor or conversion function, and then is_bitwise_copy is not set and the
        // user-defined path has to run.
        a_user_conversion found;
        a_boolean ambiguous = FALSE;
        bitwise_copy =
            conversion_to_class_possible(operand, dest_type, options | cpo_allow_bitwise_copy,
                                         &found, &ambiguous) &&
            found.is_bitwise_copy;
    }
    // A bitwise copy needs no user-defined conversion, and a constant expression may not call one,
    // so both skip this step. It must come before the standard operand conversions, because a
    // conversion function or constructor is chosen for the operand as written.
    if ((in_cplusplus() || target_types) && !in_constant_context() && !bitwise_copy &&
        (involves_class(operand, dest_type) || target_types)) {
        a_boolean diagnosed = FALSE;
        if (user_defined_conversion_possible(operand, dest_type, options, conversion, &diagnosed))
            return TRUE;
        // The failed search has already given its message. Going on would add a second one from
        // the standard conversions below; without a message, the ordinary rules still get their
        // turn.
        if (diagnosed)
            return FALSE;
    }
    if (operand->kind == ok_overloaded_function && in_cplusplus()) {
        // Template resolution and the decay to a pointer are held back, so that the destination
        // type can choose the function. If the operand is no longer an overload set after this
        // step, it goes on as an ordinary operand.
        apply_standard_operand_conversions(operand, asoc_no_template_resolution |
                                                        asoc_no_function_to_pointer);
        if (operand->kind == ok_overloaded_function)
            return overload_set_conversion_possible(operand, dest_type, options, position,
                                                    conversion);
    }
    apply_standard_operand_conversions(operand, 0);
    // An error on either side counts as convertible, so that one mistake is not reported twice.
    // TRUE therefore does not promise a usable operand, and callers that build nodes from it check
    // for the error kind afterwards.
    if (operand->kind == ok_error || is_error_type(dest_type))
        return TRUE;
    a_type* source_type = operand->type;
    // The destination's own qualifiers (const, volatile, a memory attribute)
    // do not take part: an initialized object may be qualified.
    if (bitwise_copy || (!in_cplusplus() && is_class_kind_type(f_skip_typerefs(dest_type)) &&
                         f_types_are_compatible(source_type, unqualified_type(dest_type), 1))) {
        // The mark is read differently by language: convert_operand just fetches a C lvalue, while
        // in C++ it hands over to user_convert_operand, which may first have to step from a
        // derived class to its base.
        conversion->is_bitwise_copy = 1;
        return TRUE;
    }
    a_boolean is_constant = operand->kind == ok_constant;
    // The constant goes in besides its type because some conversions depend on the value: an
    // integer 0 converts to a pointer where another integer does not.
    a_constant* constant = is_constant ? &operand->variant.constant : nullptr;
    a_conversion_description* info = &conversion->std_conversion;
    if (standard_conversion_sequence(source_type, is_constant, operand->is_string_literal, constant,
                                     dest_type, FALSE, strict_mode, diagnostic, info)) {
        // A sequence can be accepted and still carry a message. The code is zeroed once reported
        // so that it is not given again from the same description. Under cpo_no_diagnostics it
        // stays in place, where the caller can read it.
        if (info->diag_code != 0 && !(options & cpo_no_diagnostics)) {
            // Some of these messages name no types (Pz188 for mixed
            // enumerations): the types go in only where the text uses them.
            diag_at_type2_if_used(info->diag_severity, info->diag_code, position, source_type,
                                  dest_type);
            info->diag_code = 0;
        }
        return TRUE;
    }
    // A transparent union is tried after the standard sequence has refused, so an operand that
    // already has the union's type is never wrapped into one of its members.
    if (gnu_c_mode && !in_cplusplus() &&
        transparent_union_conversion(operand, dest_type, options, position, conversion))
        return TRUE;
    // A silent failure still destroys the operand. A caller that wants to try another conversion
    // afterwards has to work on a copy.
    if (options & cpo_no_diagnostics) {
        set_operand_to_error(operand);
        return FALSE;
    }
    // The caller's message may name no types (Pz1101 of "goto *expr").
    if (is_pointer_type(source_type) && is_pointer_type(dest_type)) {
        // A mismatch between two pointer types is reported at discretionary severity and then
        // allowed, so the caller goes on to cast the pointer. Any other mismatch that gets this
        // far is a full error and turns the operand into an error operand.
        diag_at_type2_if_used(es_discretionary_error, diagnostic, position, source_type, dest_type);
        return TRUE;
    }
    error_at_type2_if_used(diagnostic, position, source_type, dest_type);
    set_operand_to_error(operand);
    return FALSE;
}

// The second half of the pair with conversion_possible: it carries out what the description says
// and decides nothing itself. A description that is still marked unusable is an internal error, so
// the check must have run or the caller must have brought a finished conversion.
void convert_operand(an_operand* operand, a_type* dest_type, a_user_conversion* conversion) {
    if (conversion->is_unusable)
        internal_error("convert_operand: unusable conversion");
    // Routines, dependent conversions and C++ bitwise copies share one path. This test comes
    // before the C bitwise case below, which would fetch the value without the step to a base
    // class.
    if (conversion->routine != nullptr || conversion->is_dependent ||
        (conversion->is_bitwise_copy && in_cplusplus())) {
        user_convert_operand(operand, dest_type, conversion);
        return;
    }
    if (operand->kind == ok_error)
        return;
    if (conversion->is_bitwise_copy) {
        // A C structure or union value of a compatible type.
        if (operand->value_kind == vk_lvalue)
            conv_lvalue_to_rvalue(operand);
        return;
    }
    // Pointer equality is just a shortcut that avoids a needless cast node. Equivalent types held
    // in different entries go on to cast_operand.
    if (operand->type == dest_type)
        return;
    cast_operand(dest_type, operand, TRUE, TRUE, FALSE, FALSE);
}

// A known conversion is accepted without touching the operand. The standard operand conversions
// that conversion_possible would have applied have then not happened, and the caller has to apply
// them.
a_boolean conversion_possible_unless_known(an_operand* operand, a_type* dest_type,
                                           unsigned options, int diagnostic,
                                           a_source_position* position,
                                           a_user_conversion* conversion) {
    if (!conversion->is_unusable && !conversion->needs_recheck)
        return TRUE;
    return conversion_possible(operand, dest_type, options, diagnostic, position, conversion);
}

void prep_conversion_operand(an_operand* operand, a_type* dest_type,
                             a_user_conversion* known_conversion, unsigned options, int diagnostic,
                             a_source_position* position) {
    if (is_reference_type(dest_type))
        internal_error("prep_conversion_operand: dest_type is reference");
    a_user_conversion conversion;
    if (known_conversion != nullptr) {
        conversion = *known_conversion;
    } else {
        // Nothing is known yet: the conversion is worked out here.
        clear_user_conversion(&conversion);
        // The recheck mark makes conversion_possible_unless_known do the real check instead of
        // taking the cleared description as a finished answer.
        conversion.needs_recheck = 1;
    }
    // Read before the call below, because conversion_possible overwrites the description and the
    // marks would then no longer tell whether the caller supplied the conversion.
    const a_boolean known = !conversion.is_unusable && !conversion.needs_recheck;
    if (!conversion_possible_unless_known(operand, dest_type, options, diagnostic, position,
                                          &conversion))
        return;
    // A conversion supplied by the caller skipped conversion_possible, so the operand is still
    // unprepared, for instance an lvalue not yet fetched. With a routine it is left alone, since a
    // conversion function or constructor works on the original object.
    if (known && conversion.routine == nullptr)
        apply_standard_operand_conversions(operand, 0);
    // With cpo_no_step even a valid conversion is reported when it changes the value's type in
    // more than a trivial way. The conversion is still carried out after the message.
    if ((options & cpo_no_step) && !conversion_is_trivial(&conversion.std_conversion))
        diag_at_type2_if_used(es_discretionary_error, diagnostic, position, operand->type,
                              dest_type);
    convert_operand(operand, dest_type, &conversion);
}

// For a C++ class the path depends on which copies are bitwise. If assignment alone is, a value of
// the same class is fetched whole and another value goes through a bound temporary. If both are,
// the general pair conversion_possible and convert_operand runs with conversion functions allowed.
// Other destinations go straight to that pair.
void prep_assignment_operand(an_operand* operand, a_type* dest_type, int diagnostic,
                             a_source_position* position) {
    unsigned options = cpo_implicit;
    if (in_cplusplus() && is_class_kind_type(f_skip_typerefs(dest_type))) {
        // A value of the class itself is assigned bitwise when the class's
        // assignments are, whatever its copy constructor does.
        if (!class_copies_bitwise(dest_type) && class_assigns_bitwise(dest_type) &&
            operand->kind != ok_error &&
            same_type_entry(f_skip_typerefs(operand->type), f_skip_typerefs(dest_type))) {
            prep_class_bitwise_copy_operand(operand);
            return;
        }
        if (!class_copies_bitwise(dest_type) && class_assigns_bitwise(dest_type)) {
            // A value of another type: a temporary of the class (made by its
            // converting constructor) bound to a const reference, whose
            // object the bitwise assignment copies.
            a_type* referred = make_qualified_type(unqualified_type(dest_type), tq_const);
            bind_reference(operand, make_reference_type(referred), nullptr, ifo_object_binding,
                           diagnostic);
            if (is_error_operand(operand))
                return;
            // bind_reference leaves the address of the object in the operand. It is turned back
            // into an lvalue and given the const class type, because the pointer may carry the
            // source's qualifiers, and then the whole object is fetched.
            operand_to_pointed_to_lvalue(operand);
            operand->type = referred;
            conv_lvalue_to_rvalue(operand);
            return;
        }
        if (!class_copies_bitwise(dest_type))
            class_path_missing("prep_assignment_operand");
        // A value of another type is converted to the class first.
        options |= cpo_conversion_functions;
    }
    a_user_conversion conversion;
    if (!conversion_possible(operand, dest_type, options, diagnostic, position, &conversion))
        return;
    convert_operand(operand, dest_type, &conversion);
}

// The options are flags for bind_reference and affect references alone; any other destination is
// prepared with cpo_implicit whatever was passed. The position likewise goes to the value path, as
// reference binding takes the operand's own.
void initialize_from_operand(an_operand* operand, a_type* dest_type, int diagnostic,
                             a_source_position* position, unsigned options) {
    if (operand->kind == ok_error)
        return;
    if (is_reference_type(dest_type)) {
        bind_reference(operand, dest_type, nullptr, options, diagnostic);
        return;
    }
    prep_conversion_operand(operand, dest_type, nullptr, cpo_implicit, diagnostic, position);
}

// A C++ class argument ends up as an initialized temporary, built by
// copy_initialize_class_operand. Scalars, references and C structures take the ordinary
// initialization, with the default options.
void initialize_parameter(an_operand* operand, a_param_type* parameter, int diagnostic,
                          a_source_position* position) {
    a_type* type = parameter->type;
    // A class parameter is copy-initialized from the argument.
    if (in_cplusplus() && is_class_kind_type(f_skip_typerefs(type))) {
        copy_initialize_class_operand(operand, type, diagnostic);
        return;
    }
    initialize_from_operand(operand, type, diagnostic, position);
}

// The value of a class object copied bitwise: an lvalue is fetched whole.
void prep_class_bitwise_copy_operand(an_operand* operand) {
    if (operand->kind == ok_error)
        return;
    if (operand->value_kind == vk_lvalue)
        conv_lvalue_to_rvalue(operand);
}

namespace {

// A class temporary (an argument, a converted value, a copy): it is
// destroyed at the end of the full expression, like any other.
an_expr_node* make_destroyed_temporary(a_type* class_type, a_dynamic_init* init,
                                       a_source_position* position) {
    a_type* bare = f_skip_typerefs(class_type);
    // An init that already names its destructor keeps it; otherwise the class is asked for one.
    // The lookup comes before the node is made, so that the temporary node is created from an init
    // with its destructor in place.
    if (init->destructor == nullptr)
        init->destructor = destructor_for_class_type(bare, bare, position, FALSE, TRUE);
    return make_temporary_object_node(unqualified_type(class_type), init, FALSE, FALSE);
}

// The call of a conversion function for the class operand, in its place.
void call_conversion_function(an_operand* operand, a_user_conversion* conversion) {
    // Two copies are needed because the call overwrites the operand. One is turned into the object
    // pointer for the call, and the other keeps the original state for
    // finish_operand_transformation.
    an_operand saved = *operand;
    an_operand object = *operand;
    a_source_position position = operand->position;
    a_source_position end = operand->end_position;
    set_up_for_conversion_function_call(conversion->routine, conversion->symbol, &object);
    if (is_error_operand(&object)) {
        *operand = object;
        return;
    }
    an_operand function;
    make_function_designator_operand(conversion->symbol, FALSE, position, nullptr, &function);
    function.is_bound_member_function = TRUE;
    make_call_from_function_operand(&function, &object, nullptr, TRUE, FALSE, FALSE, &position,
                                    &end, operand);
    // The call result replaced the whole operand, including its list of references, so the list
    // gathered while the object was prepared is put back.
    operand->references = object.references;
    finish_operand_transformation(operand, &saved);
}

} // namespace

// Turns a class operand into the pointer passed as this. The routine must be a member function
// with a this class. A null symbol skips the recording of a checked reference, but the pointer is
// prepared all the same.
void set_up_for_conversion_function_call(a_routine* routine, a_symbol* symbol,
                                         an_operand* operand) {
    if (symbol != nullptr)
        record_checked_symbol_reference(symbol, operand->position, nullptr, FALSE, TRUE, TRUE);
    a_type* routine_type = skip_typerefs(routine->type);
    a_routine_type_supplement* extra = routine_type->variant.routine.extra_info;
    if (extra->this_class == nullptr)
        internal_error("set_up_for_conversion_function_call: no this parameter");
    conv_class_operand_to_object_pointer(operand);
    if (is_error_operand(operand))
        return;
    a_type* this_type = this_param_type_for_routine_type(routine_type);
    // Through a using-declaration the access checked on the projection
    // covers the step to the function's class.
    a_boolean through_projection = symbol != nullptr && symbol->kind == sk_projection;
    // A cast is needed only for an inherited conversion function. If D derives from B and B
    // declares the function, the operand points to D while this_class is B, so the pointer is cast
    // to B's this type. When the classes agree, the pointer is left as it is.
    if (!identical_types(skip_typerefs(type_pointed_to(operand->type)),
                         skip_typerefs(extra->this_class)))
        cast_operand(this_type, operand, !through_projection, TRUE, FALSE, FALSE);
}

// Applies a bitwise copy, a dependent conversion, a conversion function or a constructor, tested
// in that order. A null dest_type means that the result keeps the type the conversion gives it;
// bind_reference relies on this to receive an lvalue whose address it can take.
void user_convert_operand(an_operand* operand, a_type* dest_type, a_user_conversion* conversion,
                          a_boolean make_temporary) {
    if (conversion->is_unusable)
        internal_error("user_convert_operand: unusable conversion");
    if (is_error_operand(operand))
        return;
    if (conversion->is_bitwise_copy && conversion->routine == nullptr) {
        // A class object taken as its base: the base step on its address.
        if (dest_type != nullptr && is_class_kind_type(skip_typerefs(operand->type)) &&
            is_class_kind_type(skip_typerefs(dest_type)) &&
            !same_class_type(operand->type, dest_type)) {
            // There is no direct cast from a class value to its base, so the step goes through the
            // address: take it, cast it to a pointer to the base, and dereference. The pointer
            // takes over the operand's qualifiers, so a const derived object gives a const base
            // lvalue.
            an_operand saved = *operand;
            a_type* pointer =
                pointer_to_type_qualified_like(unqualified_type(dest_type), operand->type);
            conv_class_operand_to_object_pointer(operand);
            if (is_error_operand(operand))
                return;
            cast_operand(pointer, operand, TRUE, TRUE, FALSE, FALSE);
            operand_to_pointed_to_lvalue(operand);
            finish_operand_transformation(operand, &saved);
        }
        // With binds_lvalue the object itself is wanted, so it is neither fetched nor copied.
        // Fetching it here would lose the address that a reference needs.
        if (!conversion->binds_lvalue)
            prep_class_bitwise_copy_operand(operand);
        // A temporary that elidable_temporary_init recognizes is already a fresh object, so
        // another copy around it would be wasted. Any other value is wrapped in a bitwise-copy
        // init, which gives the caller an object distinct from the one read.
        if (make_temporary && !conversion->binds_lvalue && !is_error_operand(operand) &&
            elidable_temporary_init(operand) == nullptr) {
            // A new object with the value's bits, not the object the value
            // was read from.
            an_operand saved = *operand;
            a_type* type = dest_type != nullptr ? dest_type : operand->type;
            a_dynamic_init* init = alloc_dynamic_init_in_context(dik_bitwise_copy);
            init->operand.expr = make_node_from_operand(operand);
            an_expr_node* node = make_destroyed_temporary(type, init, &saved.position);
            make_expression_operand(node, node->type, operand);
            finish_operand_transformation(operand, &saved);
        }
        return;
    }
    if (conversion->is_dependent) {
        // Each instance converts with its own argument's conversion.
        a_type* type =
            dest_type != nullptr ? unqualified_type(dest_type) : placeholder_template_param_type;
        generic_cast_operand(operand, type, eok_cast, TRUE, FALSE);
        return;
    }
    a_routine* routine = conversion->routine;
    if (routine == nullptr)
        internal_error("user_convert_operand: not conversion or constructor");
    // Both the conversion function and the constructor replace the operand in place, so its
    // earlier state is kept for the final step of the transformation.
    an_operand saved = *operand;
    if (routine->special_kind == sfk_conversion) {
        call_conversion_function(operand, conversion);
        if (is_error_operand(operand))
            return;
        a_boolean class_result = is_class_kind_type(skip_typerefs(operand->type));
        // With no destination an lvalue result stays an lvalue, ready for its address to be taken.
        // Other results get the standard operand conversions.
        if (dest_type == nullptr) {
            if (operand->value_kind != vk_lvalue)
                apply_standard_operand_conversions(operand, 0);
        } else if (class_result || is_class_kind_type(skip_typerefs(dest_type))) {
            // Class results are fetched as a whole unless the lvalue itself is to be bound. They
            // get no cast here, unlike the scalar results in the next branch.
            if (!conversion->binds_lvalue && operand->value_kind == vk_lvalue)
                conv_lvalue_to_rvalue(operand);
        } else {
            // A scalar result is first made into an rvalue and then cast if its type still differs
            // from the destination without qualifiers. A function returning short, used for a
            // const int destination, has its result cast to int; one returning int for the same
            // destination needs no cast.
            if (operand->value_kind != vk_rvalue ||
                !conversion_is_trivial(&conversion->std_conversion))
                apply_standard_operand_conversions(operand, 0);
            if (operand->value_kind == vk_rvalue &&
                !identical_types(operand->type, unqualified_type(dest_type)))
                cast_operand(unqualified_type(dest_type), operand, TRUE, TRUE, FALSE, FALSE);
        }
        finish_operand_transformation(operand, &saved);
        return;
    }
    if (routine->special_kind != sfk_constructor)
        internal_error("user_convert_operand: not conversion or constructor");
    an_expr_node* args = nullptr;
    // The constructor's arguments are built from the operand before the operand is replaced by the
    // new object. An error in an argument ends the work before an init is made.
    set_up_for_constructor_call(operand, routine, nullptr, &args);
    if (is_error_operand(operand))
        return;
    a_type* type = dest_type != nullptr ? unqualified_type(dest_type) : nullptr;
    make_constructor_dynamic_init(routine, args, type, FALSE, &saved.position, operand);
    finish_operand_transformation(operand, &saved);
}

// Gives the init that builds the object in init_out and, if expr_out is not null, an expression
// for a temporary holding it. Both are nulled first and set on success, so after an error they
// stay null. Passing a null expr_out also avoids creating a temporary, which suits an object that
// already has its own storage.
void determine_dynamic_init_for_class_init(an_operand* operand, a_type* class_type,
                                           a_user_conversion* conversion,
                                           a_boolean for_declared_object, a_dynamic_init** init_out,
                                           an_expr_node** expr_out) {
    *init_out = nullptr;
    if (expr_out != nullptr)
        *expr_out = nullptr;
    if (operand->kind == ok_error)
        return;
    (void)for_declared_object;
    a_routine* routine = conversion->routine;
    if (routine == nullptr && !conversion->is_bitwise_copy && !conversion->is_dependent)
        internal_error("determine_dynamic_init_for_class_init: not bitwise copy, no routine");
    if (conversion->is_dependent) {
        // A constructor the instance chooses, from the dependent value.
        template_value_conversion(operand, FALSE, FALSE);
        if (operand->kind == ok_error)
            return;
        // The argument list has exactly one element, so its next link is cut explicitly. The init
        // names no constructor routine, since the choice is left to the instance.
        an_expr_node* arg = make_node_from_operand(operand);
        arg->next = nullptr;
        a_dynamic_init* init = alloc_dynamic_init_in_context(dik_constructor);
        init->operand_2.args = arg;
        *init_out = init;
        if (expr_out != nullptr)
            *expr_out = make_destroyed_temporary(class_type, init, &operand->position);
        return;
    }
    if (routine != nullptr && routine->special_kind != sfk_constructor &&
        routine->special_kind != sfk_conversion)
        internal_error("determine_dynamic_init_for_class_init: bad special kind");
    a_dynamic_init* init = nullptr;
    an_expr_node* elided = nullptr;
    if (routine != nullptr && routine->special_kind == sfk_constructor) {
        // Elision is considered only when the chosen constructor is the class's copy constructor
        // and the operand already has that class. With a class S, initializing from S(1) can reuse
        // the temporary's init, whereas initializing from 1 picks a converting constructor, makes
        // copy FALSE and builds a new init with 1 as argument.
        a_boolean copy = same_class_type(operand->type, class_type) &&
                         is_copy_constructor_of(routine, f_skip_typerefs(class_type));
        if (copy)
            init = elidable_temporary_init(operand);
        if (init != nullptr) {
            // The temporary is the object: its copy is elided.
            if (!conversion->copy_checked)
                check_elided_copy_constructor(class_type, &operand->position);
            elided = operand->variant.expr;
            // The existing node is reused and retyped to the plain class, so qualifiers of the
            // source temporary do not carry over to the new object.
            elided->type = unqualified_type(class_type);
        } else {
            // The object is built by the constructor from the operand; the
            // copy of a converted temporary is not made.
            an_expr_node* args = nullptr;
            set_up_for_constructor_call(operand, routine, nullptr, &args);
            if (operand->kind == ok_error)
                return;
            init = alloc_dynamic_init_in_context(dik_constructor);
            init->operand.routine = routine;
            init->operand_2.args = args;
        }
        *init_out = init;
        if (expr_out != nullptr)
            *expr_out = elided != nullptr
                            ? elided
                            : make_destroyed_temporary(class_type, init, &operand->position);
        return;
    }
    if (routine != nullptr) {
        // The conversion function's result: a temporary of the class is
        // taken over, any other value is copied.
        user_convert_operand(operand, class_type, conversion);
        if (operand->kind == ok_error)
            return;
        if (!class_copies_bitwise(class_type) && elidable_temporary_init(operand) == nullptr) {
            // Any other value of the class is copied by its copy constructor.
            a_type* bare = f_skip_typerefs(class_type);
            a_boolean ambiguous = FALSE;
            a_boolean no_copy_needed = FALSE;
            a_routine* non_const_only = nullptr;
            // The choice depends on the qualifiers of the result and on whether it is an lvalue. A
            // candidate handed back through non_const_only is used if no other was chosen, and an
            // error follows only when both are null.
            a_routine* copy = select_overloaded_copy_constructor(
                bare, accumulated_type_qualifiers(operand->type, FALSE),
                operand->value_kind != vk_lvalue, &operand->position, &ambiguous, &non_const_only,
                &no_copy_needed);
            if (copy == nullptr)
                copy = non_const_only;
            if (copy == nullptr) {
                error_at_type(ambiguous ? msg_ambiguous_copy : msg_no_copy, &operand->position,
                              bare);
                set_operand_to_error(operand);
                return;
            }
            an_expr_node* args = nullptr;
            set_up_for_constructor_call(operand, copy, nullptr, &args);
            if (operand->kind == ok_error)
                return;
            init = alloc_dynamic_init_in_context(dik_constructor);
            init->operand.routine = copy;
            init->operand_2.args = args;
            *init_out = init;
            if (expr_out != nullptr)
                *expr_out = make_destroyed_temporary(class_type, init, &operand->position);
            return;
        }
    }
    // Reached by bitwise copies, and by conversion function results that are elidable or belong to
    // a bitwise class. An elidable temporary of the same class is taken over; otherwise the value
    // is fetched and its bits become the init.
    if (in_cplusplus() && same_class_type(operand->type, class_type))
        init = elidable_temporary_init(operand);
    if (init != nullptr) {
        elided = operand->variant.expr;
        elided->type = unqualified_type(class_type);
    } else {
        // The object gets the bits of the operand's value.
        prep_class_bitwise_copy_operand(operand);
        if (operand->kind == ok_error)
            return;
        init = alloc_dynamic_init_in_context(dik_bitwise_copy);
        init->operand.expr = make_node_from_operand(operand);
    }
    *init_out = init;
    if (expr_out == nullptr)
        return;
    *expr_out =
        elided != nullptr ? elided : make_destroyed_temporary(class_type, init, &operand->position);
}

// A class object initialized from an operand: a value of its own class (a
// result built in place is taken over), or a value a converting constructor
// or conversion function makes into one.
a_dynamic_init* copy_initialize_class_object(an_operand* operand, a_type* type, int diagnostic) {
    // A null result means that no init could be made, and the operand then holds the error. Types
    // other than classes are accepted too: they go through the ordinary initialization and come
    // back as a dik_expression init around a finished full expression.
    if (operand->kind == ok_error)
        return nullptr;
    if (!is_class_kind_type(f_skip_typerefs(type))) {
        initialize_from_operand(operand, type, diagnostic, &operand->position);
        if (operand->kind == ok_error)
            return nullptr;
        a_dynamic_init* init = alloc_dynamic_init(dik_expression);
        init->operand.expr = finish_full_expression(make_node_from_operand(operand));
        return init;
    }
    // A class template instance must be complete before its constructors can be considered, so it
    // is instantiated ahead of the conversion check.
    instantiate_template_class_if_needed(type);
    a_user_conversion conversion;
    if (!conversion_possible(operand, type, cpo_implicit | cpo_conversion_functions, diagnostic,
                             &operand->position, &conversion))
        return nullptr;
    a_dynamic_init* init = nullptr;
    // No expression is requested, because the init belongs to an object the caller already has. If
    // conversion_possible said TRUE for an error operand, this call returns early and init stays
    // null.
    determine_dynamic_init_for_class_init(operand, type, &conversion, TRUE, &init, nullptr);
    return init;
}

void copy_initialize_class_operand(an_operand* operand, a_type* type, int diagnostic) {
    if (operand->kind == ok_error)
        return;
    instantiate_template_class_if_needed(type);
    a_user_conversion conversion;
    if (!conversion_possible(operand, type, cpo_implicit | cpo_conversion_functions, diagnostic,
                             &operand->position, &conversion))
        return;
    // C values need no constructed temporary. In C++ this also catches a dependent conversion,
    // which has no routine and no bitwise copy: convert_operand passes it on to become a generic
    // cast.
    if (!in_cplusplus() || (conversion.routine == nullptr && !conversion.is_bitwise_copy)) {
        convert_operand(operand, type, &conversion);
        return;
    }
    // A class object made by a constructor or conversion function, or a
    // copy: the operand becomes the initialized temporary, destroyed at the
    // end of the full expression.
    an_operand saved = *operand;
    a_dynamic_init* init = nullptr;
    an_expr_node* node = nullptr;
    determine_dynamic_init_for_class_init(operand, type, &conversion, FALSE, &init, &node);
    if (operand->kind == ok_error)
        return;
    // Without a node there is no object to put in the operand, so it becomes an error operand
    // rather than an expression around a null pointer.
    if (node == nullptr) {
        set_operand_to_error(operand);
        return;
    }
    make_expression_operand(node, node->type, operand);
    finish_operand_transformation(operand, &saved);
}

// ===========================================================================
// References
// ===========================================================================

namespace {

constexpr int msg_null_reference = 284;
constexpr int msg_ambiguous_conversion_function = 417;
constexpr int msg_reference_to_temporary = 340;
constexpr int msg_no_assignment_operator = 372;
constexpr int msg_returning_local_temporary = 430;
constexpr int msg_qualifiers_dropped = 433;
constexpr int msg_reference_not_const = 434;
constexpr int msg_temporary_not_allowed = 459;
constexpr int msg_non_const_needs_lvalue = 461;
constexpr int msg_reference_cannot_init = 673;
constexpr int msg_const_volatile_needs_lvalue = 674;
constexpr int msg_returning_local_variable = 836;

constexpr unsigned cv_qualifiers = tq_const | tq_volatile;

// A dereferenced null address: an lvalue whose address is the constant 0.
a_boolean is_null_lvalue(an_operand* operand) {
    return operand->kind == ok_constant && operand->variant.constant.kind == ck_integer &&
           operand->variant.constant.variant.integer_value == 0;
}

// Looks through the casts that keep an address an address.
an_expr_node* skip_lvalue_casts(an_expr_node* node) {
    // The walk can end in null if a cast has no operand, and a null argument comes back unchanged,
    // so callers test the result before reading its kind.
    while (node != nullptr && node->kind == enk_operation &&
           (node->variant.operation.op == eok_cast ||
            node->variant.operation.op == eok_lvalue_cast ||
            node->variant.operation.op == eok_reference_cast))
        node = node->variant.operation.operands;
    return node;
}

a_boolean operand_is_temporary_object(an_operand* operand) {
    if (operand->kind != ok_expression)
        return FALSE;
    an_expr_node* node = skip_lvalue_casts(operand->variant.expr);
    return node != nullptr && node->kind == enk_dynamic_init;
}

a_boolean is_local_variable(a_variable* variable) {
    // The test is by exclusion: a variable is local when its storage kind is none of these three.
    // A null variable is not local.
    return variable != nullptr && variable->storage_kind != 0 && variable->storage_kind != 1 &&
           variable->storage_kind != 3;
}

} // namespace

// Nameless typeref layers are removed until a named one or another kind of type is reached. A
// typedef name on the outside therefore stays, even if nameless layers lie beneath it.
a_type* vyr_maybe_strip_typerefs(a_type* type) {
    while (type->kind == tk_typeref && type->source_corresp.name == nullptr) {
        if (type->variant.typeref.type == nullptr)
            internal_error("vyr_maybe_strip_typerefs: NULL referenced type");
        type = type->variant.typeref.type;
    }
    return type;
}

a_type* type_qualified_like(a_type* type, a_type* like) {
    // Of the type's own qualifiers just const, volatile and restrict are kept; any others in the
    // result come from like. For const int made like volatile int, own is const and the merge
    // gives const volatile int. If nothing is left, the bare type is returned without a new
    // qualified entry.
    a_type_qualifier_set own =
        accumulated_type_qualifiers(type, FALSE) & (tq_const | tq_volatile | tq_restrict);
    a_type_qualifier_set wanted =
        merge_type_qualifiers(own, accumulated_type_qualifiers(like, FALSE));
    a_type* base = unqualified_type(type);
    if (qualifiers_are_empty(wanted))
        return base;
    return make_qualified_type(base, wanted);
}

a_type* reference_to_type_qualified_like(a_type* reference_type, a_type* like) {
    fe_assert(is_reference_type(reference_type));
    return make_reference_type(type_qualified_like(type_pointed_to(reference_type), like));
}

a_type* pointer_to_type_qualified_like(a_type* type, a_type* like) {
    return make_pointer_type(type_qualified_like(type, like));
}

// Reports whether the reference can bind to the operand itself, and fills result in either case,
// since bind_reference picks its branch or its message from those fields after a FALSE. The source
// is the operand's type, or operand_type when no operand is given.
a_boolean reference_binding_is_direct(an_operand* operand, a_type* operand_type,
                                      a_type* reference_type, a_reference_binding* result) {
    *result = a_reference_binding{};
    a_type* referred = type_pointed_to(vyr_maybe_strip_typerefs(reference_type));
    a_type* source = operand != nullptr ? operand->type : operand_type;
    a_type_qualifier_set referred_cv = cv_of(referred);
    // These three facts are set before any early return, so they hold for failures as well. A
    // temporary needs exactly const: const volatile sets referred_is_const but not
    // temporary_allowed.
    result->referred_is_const = (referred_cv & tq_const) != 0;
    result->referred_is_const_volatile = referred_cv == cv_qualifiers;
    result->temporary_allowed = referred_cv == tq_const;
    if (operand != nullptr && operand->kind == ok_overloaded_function && !is_error_type(referred)) {
        a_match_level level;
        a_conversion_description conversion;
        a_boolean dependent = FALSE;
        a_boolean ambiguous = FALSE;
        a_symbol* chosen = find_addr_of_overloaded_function_match(
            operand->variant.symbol, operand->has_template_args, operand->template_args,
            reference_type, FALSE, &level, &conversion, &dependent, &ambiguous);
        // Ambiguity is reported here and ruins the operand. A set in which nothing matches simply
        // gives FALSE, and the caller chooses the message.
        if (ambiguous) {
            error_at_sym(msg_ambiguous_overload_match, &operand->position, operand->variant.symbol);
            set_operand_to_error(operand);
            return FALSE;
        }
        result->compatible = chosen != nullptr || dependent;
        result->dependent = dependent;
        result->overloaded_function = chosen;
        return result->compatible;
    }
    if (is_error_type(source) || is_error_type(referred))
        return FALSE;
    a_type* source_class = skip_typerefs(source);
    a_type* referred_class = skip_typerefs(referred);
    // Qualifiers are ignored at this point, so a source that loses const still counts as
    // compatible. That difference lets the caller complain about dropped qualifiers instead of
    // unrelated types.
    if (f_types_are_compatible(source, referred, tco_error_matches_all | tco_ignore_qualifiers)) {
        result->compatible = TRUE;
    } else if (in_template_definition_context() &&
               (type_tree_is_dependent(source) || type_tree_is_dependent(referred))) {
        result->compatible = TRUE;
        result->dependent = TRUE;
        // A derived object fits a reference to its base. The search runs from the source class to
        // the referred one, so a base object does not bind to a reference to a derived class.
        return TRUE;
    } else if (is_class_kind_type(source_class) && is_class_kind_type(referred_class) &&
               find_base_class(source_class, referred_class) != nullptr) {
        result->compatible = TRUE;
    }
    if (!result->compatible)
        return FALSE;
    // Memory attributes aside: an object in another memory still binds.
    result->drops_qualifiers = (cv_of(source) & ~referred_cv) != 0;
    a_boolean rvalue = operand != nullptr && operand->value_kind == vk_rvalue;
    // Class rvalues pass this test although a non-const reference may not take them: they already
    // have an object, and bind_reference rejects that case itself with a fitting message.
    if (!result->temporary_allowed && rvalue && !is_class_kind_type(source_class))
        return FALSE;
    a_conversion_description info;
    clear_conversion_info(&info);
    // Binding is tested as an implicit conversion between pointers to the two types, which brings
    // in the pointer rules for qualifiers and base classes.
    if (!impl_pointer_conversion(make_pointer_type(source), FALSE, FALSE, nullptr,
                                 make_pointer_type(referred), FALSE, FALSE, 0, &info))
        return FALSE;
    if (result->drops_qualifiers)
        return FALSE;
    // A bit-field has no address: a const reference binds a copy of it.
    if (result->referred_is_const && operand != nullptr && operand_is_bit_field(operand))
        return FALSE;
    return TRUE;
}

// Converts the operand, gives it an object and leaves a pointer of pointer_type to that object.
// For const double & and the operand 5, the value is converted to double, stored in a temporary,
// and its address cast to const double *. FALSE means that the operand is an error and the caller
// should stop.
a_boolean convert_operand_into_temp(an_operand* operand, a_type* dest_type, a_type* pointer_type,
                                    a_user_conversion* known_conversion, int diagnostic,
                                    a_source_position* position) {
    if (is_reference_type(dest_type))
        internal_error("convert_operand_into_temp: dest_type is reference");
    a_user_conversion conversion;
    if (known_conversion != nullptr && !known_conversion->is_unusable) {
        conversion = *known_conversion;
        // A conversion known beforehand did not pass through conversion_possible, so the operand
        // is prepared here. With a routine the original object must stay in place for the call.
        if (conversion.routine == nullptr)
            apply_standard_operand_conversions(operand, 0);
    } else {
        // A class temporary is copy-initialized: the source's conversion
        // functions compete with the converting constructors, whose argument
        // takes no second user conversion.
        unsigned options = cpo_implicit;
        if (in_cplusplus() && is_class_kind_type(f_skip_typerefs(dest_type)))
            options |= cpo_conversion_functions;
        if (!conversion_possible(operand, dest_type, options, diagnostic, position, &conversion))
            return FALSE;
    }
    // A value has no qualifiers: the temporary is of the plain type.
    a_type* value_type =
        is_class_kind_type(skip_typerefs(dest_type)) ? dest_type : unqualified_type(dest_type);
    // A class adjustment has to reach user_convert_operand even when the description names no
    // routine, so the dispatch in convert_operand is bypassed.
    if (conversion.needs_class_adjustment)
        user_convert_operand(operand, value_type, &conversion);
    else
        convert_operand(operand, value_type, &conversion);
    if (is_error_operand(operand))
        return FALSE;
    // A constructor or class copy may already have produced a temporary, and a second one around
    // it would be an extra object.
    if (!operand_is_temporary_object(operand))
        make_temporary_object(operand);
    if (is_error_operand(operand))
        return FALSE;
    // Class values, including rvalues, get their address through the object-pointer conversion.
    // Other types have an address only as an lvalue.
    if (is_class_kind_type(skip_typerefs(operand->type)))
        conv_class_operand_to_object_pointer(operand);
    else if (operand->value_kind == vk_lvalue)
        take_address_of_lvalue(operand, FALSE);
    a_conversion_description info;
    clear_conversion_info(&info);
    if (!impl_pointer_conversion(operand->type, FALSE, FALSE, nullptr, pointer_type, FALSE, FALSE,
                                 0, &info)) {
        error_types_and_set_operand_to_error(diagnostic, operand, operand->type, pointer_type);
        return FALSE;
    }
    cast_operand(pointer_type, operand, TRUE, TRUE, FALSE, FALSE);
    return TRUE;
}

// On success the operand holds a pointer to the bound object or function; on failure it becomes an
// error operand after a message. The branches run from conversion function and direct binding to
// compatible class objects, then temporaries, with errors in between, and their order decides both
// the result and the message.
void bind_reference(an_operand* operand, a_type* reference_type,
                    a_user_conversion* known_conversion, unsigned options, int diagnostic) {
    if (is_error_operand(operand))
        return;
    a_source_position position = operand->position;
    a_boolean check_access = !(options & ifo_ignore_access);
    if (operand->is_unaligned_member) {
        warning_at(pa_message(39), &position);
        operand->is_unaligned_member = 0;
    }
    a_type* reference = vyr_maybe_strip_typerefs(reference_type);
    a_type* referred = type_pointed_to(reference);
    a_type* source_type = operand->type;
    // A conversion function whose reference result the reference binds.
    a_user_conversion through_function;
    clear_user_conversion(&through_function);
    a_boolean use_function = FALSE;
    // A conversion function found earlier is reused only if its result is itself a reference. A
    // known conversion by value is left for convert_operand_into_temp.
    if (known_conversion != nullptr && !known_conversion->is_unusable &&
        known_conversion->routine != nullptr && known_conversion->via_reference_result) {
        through_function = *known_conversion;
        use_function = TRUE;
    }
    if (!use_function && in_template_definition_context() &&
        (type_tree_is_dependent(reference) || type_tree_is_dependent(source_type))) {
        // Each instance binds with its own types.
        if (!constant_expression_context()) {
            template_value_conversion(operand, FALSE, TRUE);
        } else if (operand->value_kind == vk_lvalue) {
            take_address_of_lvalue(operand, FALSE);
        } else if (operand->value_kind == vk_function) {
            conv_function_designator_to_ptr_to_function(operand, FALSE);
        } else {
            error_at(158, &position);
            set_operand_to_error(operand);
        }
        return;
    }
    a_boolean object_binding = (options & ifo_object_binding) != 0;
    // For an object binding the reference is tested with the source's qualifiers added, so an
    // object is not refused for being const. A const S lvalue and an S & are tested as const S &,
    // which drops nothing.
    a_type* test_reference =
        object_binding ? reference_to_type_qualified_like(reference, source_type) : reference;
    a_reference_binding binding;
    // TRUE does not mean the operand is an lvalue. The rvalue 5 passes for const int &, as types
    // and qualifiers agree, but it matches neither direct branch below and ends up in the one that
    // makes a temporary.
    a_boolean direct = reference_binding_is_direct(operand, nullptr, test_reference, &binding);
    a_boolean is_class = is_class_kind_type(skip_typerefs(source_type));
    a_boolean in_constant = constant_expression_context();
    if (!use_function && !direct && !in_constant && is_class) {
        a_boolean ambiguous = FALSE;
        an_overload_candidate* shown = nullptr;
        use_function = reference_conversion_function_possible(reference, &through_function, operand,
                                                              &ambiguous, &shown);
        // Ambiguity always ruins the operand, but there is a message only when candidates were
        // returned. The list belongs to this function once returned, so it is freed after being
        // shown.
        if (ambiguous) {
            if (shown != nullptr) {
                plain_error_at_type2(msg_ambiguous_conversion_function, &position,
                                     unqualified_type(source_type), reference);
                list_overload_candidates(0, shown, nullptr, nullptr, FALSE);
                free_overload_candidates(shown);
            }
            set_operand_to_error(operand);
            return;
        }
    }
    if (use_function) {
        // The null destination keeps the function's reference result as an lvalue, whose address
        // is taken next. Naming the referred type here would fetch a non-class value and leave
        // nothing to bind.
        user_convert_operand(operand, nullptr, &through_function);
        if (is_error_operand(operand))
            return;
        take_address_of_lvalue(operand, FALSE);
        cast_operand(make_pointer_type(referred), operand, check_access, TRUE, FALSE, FALSE);
        mark_reference_conversion(operand);
    } else if (direct && operand->value_kind == vk_lvalue) {
        // Dereferencing a null address gives an lvalue that looks bindable. Strict mode refuses
        // it; otherwise a warning is given and the null address is bound.
        if (is_null_lvalue(operand)) {
            if (strict_mode) {
                error_at(msg_null_reference, &position);
                set_operand_to_error(operand);
                return;
            }
            warning_at(msg_null_reference, &position);
        }
        take_address_of_lvalue(operand, FALSE);
        a_type* pointer = object_binding
                              ? pointer_to_type_qualified_like(unqualified_type(source_type),
                                                               type_pointed_to(test_reference))
                              : make_pointer_type(referred);
        cast_operand(pointer, operand, check_access, TRUE, FALSE, FALSE);
        mark_reference_conversion(operand);
    } else if (direct &&
               (operand->value_kind == vk_function || operand->kind == ok_overloaded_function)) {
        // The overload set is replaced by the function the earlier match chose. This must come
        // before the decay to a pointer, which needs a single function.
        if (operand->kind == ok_overloaded_function && binding.overloaded_function != nullptr)
            make_chosen_function_operand(operand, binding.overloaded_function);
        conv_function_designator_to_ptr_to_function(operand, FALSE);
        cast_operand(make_pointer_type(referred), operand, check_access, TRUE, FALSE, FALSE);
        mark_reference_conversion(operand);
    } else if (binding.compatible && is_class) {
        conv_class_operand_to_object_pointer(operand);
        if (is_error_operand(operand))
            return;
        cast_operand(make_pointer_type(referred), operand, check_access, TRUE, FALSE, FALSE);
        mark_reference_conversion(operand);
        if (binding.drops_qualifiers) {
            if (object_binding)
                error_at_type(msg_no_assignment_operator, &position, skip_typerefs(referred));
            else
                error_at_type2(msg_qualifiers_dropped, &position, reference_type, source_type);
            set_operand_to_error(operand);
            return;
        }
        if (!binding.temporary_allowed) {
            error_at(binding.referred_is_const_volatile ? msg_const_volatile_needs_lvalue
                                                        : msg_non_const_needs_lvalue,
                     &position);
            set_operand_to_error(operand);
            return;
        }
    } else if (binding.drops_qualifiers) {
        // Tested before temporaries, so a volatile int lvalue and const int & give an error about
        // qualifiers instead of silently binding a copy. The flag is set for compatible types
        // alone, so an unrelated source type can still go on to a temporary.
        error_at_type2(msg_qualifiers_dropped, &position, reference_type, source_type);
        set_operand_to_error(operand);
        return;
    } else if (binding.temporary_allowed) {
        if (in_constant) {
            error_at(msg_temporary_not_allowed, &position);
            set_operand_to_error(operand);
            return;
        }
        // The helper has already reported a failure, so there is nothing more to say. On success
        // the remark tells the user that the reference names a temporary, not the original
        // operand.
        if (!convert_operand_into_temp(operand, referred, make_pointer_type(referred),
                                       known_conversion, diagnostic, &position))
            return;
        remark_at(msg_reference_to_temporary, &position);
    } else if (operand->value_kind != vk_lvalue) {
        error_at(binding.referred_is_const_volatile ? msg_const_volatile_needs_lvalue
                                                    : msg_non_const_needs_lvalue,
                 &position);
        set_operand_to_error(operand);
        return;
    } else {
        // What remains is an lvalue of an unrelated type and a reference that may not take a
        // temporary, so the message names both types.
        error_at_type2(binding.referred_is_const_volatile ? msg_reference_cannot_init
                                                          : msg_reference_not_const,
                       &position, reference_type, source_type);
        set_operand_to_error(operand);
        return;
    }
    if (options & ifo_lifetime) {
        // A temporary bound to a declared reference lives as long as the
        // reference; one that needs destruction is a class temporary.
        if (operand->kind == ok_expression) {
            an_expr_node* node = skip_lvalue_casts(operand->variant.expr);
            a_dynamic_init* init = node != nullptr && node->kind == enk_dynamic_init
                                       ? node->variant.dynamic_init.dynamic_init
                                       : nullptr;
            // Outside any function there is no block to hold the temporary, so it is treated as
            // static even when the caller did not ask for it.
            a_boolean is_static =
                (options & ifo_static_lifetime) != 0 || innermost_function_scope == nullptr;
            if (init != nullptr && is_static &&
                (init->destructor == nullptr || init->lifetime == nullptr)) {
                // Nothing to destroy: a static reference's temporary still
                // lives in static storage.
                node->variant.dynamic_init.flags |= dinf_static_destruction;
            } else if (init != nullptr && init->destructor != nullptr &&
                       init->lifetime != nullptr) {
                uint8_t kind = init->lifetime->kind;
                a_boolean block = (options & ifo_block_lifetime) != 0;
                // With a block lifetime requested, a temporary moves from whatever non-static
                // lifetime it has. Without that request it moves only if it still belongs to the
                // full expression, so one already placed elsewhere is left there.
                a_boolean move = block ? kind != olk_global_static && kind != olk_function_static
                                       : kind == olk_expr_temporary;
                if (kind == olk_expr_temporary && is_static) {
                    // A static reference's temporary lives to the program's
                    // end, in static storage.
                    take_temporary_off_its_lifetime(init);
                    register_destruction(init, TRUE, FALSE);
                    node->variant.dynamic_init.flags |= dinf_static_destruction;
                } else if (move && innermost_function_scope != nullptr) {
                    // Off the full expression's lifetime, onto the block's.
                    take_temporary_off_its_lifetime(init);
                    register_destruction(init, FALSE, TRUE);
                    init->flags |= dif_destruction_registered;
                }
            }
        }
    } else if (options & ifo_check_returned_local) {
        warn_if_returning_reference_to_local(operand);
    }
}

void warn_if_returning_reference_to_local(an_operand* operand) {
    if (operand->kind != ok_expression)
        return;
    // The addresses a result may come from: both branches of a conditional,
    // the last operand of a comma.
    std::vector<an_expr_node*> pending{operand->variant.expr};
    // A worklist takes the place of recursion, so nested commas and conditionals need no deep call
    // chain. The first local or temporary found gives its warning and ends the search, so an
    // expression is reported at most once.
    while (!pending.empty()) {
        an_expr_node* node = skip_lvalue_casts(pending.back());
        pending.pop_back();
        if (node == nullptr)
            continue;
        if (node->kind == enk_operation && node->variant.operation.op == eok_comma) {
            an_expr_node* last = node->variant.operation.operands;
            while (last != nullptr && last->next != nullptr)
                last = last->next;
            // A comma without operands pushes a null, which the test at the top of the loop
            // discards.
            pending.push_back(last);
        } else if (node->kind == enk_operation && node->variant.operation.op == eok_conditional) {
            an_expr_node* condition = node->variant.operation.operands;
            // The first operand is the condition, whose value is not returned, so just the two
            // after it are followed. In c ? a : b with a static and b a local variable, b is found
            // and the warning given; c is not examined.
            if (condition != nullptr && condition->next != nullptr) {
                pending.push_back(condition->next);
                pending.push_back(condition->next->next);
            }
        } else if (node->kind == enk_variable_address &&
                   is_local_variable(node->variant.variable)) {
            warning_at(msg_returning_local_variable, &operand->position);
            return;
        } else if (node->kind == enk_dynamic_init) {
            warning_at(msg_returning_local_temporary, &operand->position);
            return;
        }
    }
}
