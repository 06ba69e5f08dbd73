// The initializer walk: one level per aggregate, recursing for every
// element. It builds the constant tree of a brace-enclosed list with brace
// elision (an inner aggregate that takes its elements from the enclosing
// list), designators, strings for character arrays, the sizing of arrays of
// unknown bound, excess and missing elements, and the MISRA C checks of
// braces in aggregate initializers.

#include "parser/qor/decl_inits.h"

#include "parser/PaFrontEndHooks.h"
#include "parser/PaMisra.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_init.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lookup.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

// One aggregate level of the walk (it lives on the recursion).
struct a_current_object {
    // Null at the outermost level. Through this link a level takes over a pending initializer and
    // reports dynamic elements upwards.
    a_current_object* enclosing;
    // The type being initialized (the completed array type or the error type
    // may replace it).
    a_type* type;
    // Null once the named members run out. At a flexible array member it stays set while
    // elements_remain is FALSE, and aims_at_flexible_member relies on that difference.
    a_field* current_member; // structures, classes and unions
    a_type* element_type;    // arrays
    // The constants read so far, linked through next. Designators stand in the same list, directly
    // in front of the element they place.
    a_constant* first_element;
    a_constant* last_element;
    // An initializer an enclosing level has already read (brace elision),
    // to be used this many levels further down.
    a_constant* pending_initializer;
    // Drops by one for each level entered. At 0 the pending initializer belongs to the level that
    // holds it.
    int pending_depth;
    // The repeat a GNU range designator made for the next element.
    a_constant* range_count;
    // Set when an element needs initialization at run time. It is handed on to the enclosing
    // level, so the outermost level learns of it too.
    a_boolean dynamic;
    // The current array index and, for an array of unknown bound, the
    // highest index reached; whether elements remain.
    uint64_t index;
    // Updated after index has moved on, so it holds the number of elements needed rather than the
    // last index: "{[5] = 1, [0] = 2}" leaves 6 here, which becomes the bound.
    uint64_t highest_index;
    // A designator sets this again even after the list has filled the aggregate, because it may go
    // back to an earlier element.
    a_boolean elements_remain;
};

namespace {

constexpr int msg_expected_expression = 29;
constexpr int msg_expected_rbracket = 17;
constexpr int msg_expected_identifier = 40;
constexpr int msg_expected_rbrace = 67;
constexpr int msg_array_too_large = 95;
constexpr int msg_no_field = 136;
constexpr int msg_bad_initializer_type = 144;
constexpr int msg_too_many_initializers = 146;
constexpr int msg_subscript_out_of_range = 175;
constexpr int msg_expected_comma = 253;
constexpr int msg_brace_not_allowed = 285;
constexpr int msg_braces_expected = 520;
constexpr int msg_expected_assign = 702;
constexpr int msg_mixed_designators = 955;
constexpr int msg_bad_range = 956;
constexpr int msg_extra_braces = 991;
constexpr int msg_bad_designator_kind = 1045;
constexpr int msg_flexible_member_initializer = 1049;
constexpr int msg_excess_initializers = 1162;
constexpr int msg_misra_missing_brace = pm_message(22);
constexpr int msg_misra_missing_elements = pm_message(23);
constexpr int msg_misra_extra_brace = pm_message(24);

a_boolean in_cplusplus() {
    return language_dialect == ld_cplusplus;
}

// Plain ".member" and "[index]" designators; the GNU forms "member:" and
// "[first ... last]".
a_boolean designators_enabled() {
    return initializer_extensions_a;
}
a_boolean gnu_designators_enabled() {
    return initializer_designators_enabled;
}

// A count of zero is not enough to tell "int a[]" from "int a[0]", so the flags are tested too.
// complete_array_type sets atf_explicit_zero_bound on an empty GNU array so that it no longer
// counts as unknown here.
a_boolean is_unknown_bound_array(a_type* type) {
    type = skip_typerefs(type);
    return type->kind == tk_array &&
           !(type->variant.array.array_flags &
             (atf_constant_bound | atf_expr_bound | atf_explicit_zero_bound | atf_vla)) &&
           type->variant.array.number_of_elements == 0;
}

// An array whose size the walk cannot know (its bound is an expression).
a_boolean is_array_of_unknown_size(a_type* type) {
    // Reads the array variant without looking at the kind, so the argument must be an array type,
    // possibly behind typedefs.
    type = skip_typerefs(type);
    return (type->variant.array.array_flags & (atf_expr_bound | atf_constant_bound | atf_vla)) != 0;
}

a_constant* error_constant() {
    return alloc_error_constant();
}

// Members a list initializes: named fields and anonymous structure or union
// members; unnamed bit-fields are skipped.
a_boolean is_initialized_member(a_field* field) {
    return field->source_corresp.name != nullptr || is_class_kind_type(skip_typerefs(field->type));
}

a_field* named_member_from(a_field* field) {
    while (field != nullptr && !is_initialized_member(field))
        field = field->next;
    return field;
}

// The element's own next link is overwritten, so it must not be part of another list at this
// point.
void append_element(a_current_object* level, a_constant* element) {
    element->next = nullptr;
    if (level->last_element == nullptr)
        level->first_element = element;
    else
        level->last_element->next = element;
    level->last_element = element;
}

// Looks at the current token without consuming it; callers combine it with a peek for "}" to
// recognize the list "{0}".
a_boolean token_is_zero_constant() {
    return (curr_token == tok_int_constant || curr_token == tok_float_constant) &&
           is_zero_constant(&curr_constant);
}

// Sets up a level and moves a pending initializer down into it, one step closer to its target. An
// initializer read with depth 2 arrives in the child with 1 and in the grandchild with 0, where it
// is used. Clearing it in the enclosing level keeps it from being used twice.
void init_current_object(a_current_object* level, a_type* type, a_current_object* enclosing) {
    *level = a_current_object{};
    level->enclosing = enclosing;
    level->type = type;
    if (enclosing != nullptr && enclosing->pending_initializer != nullptr) {
        // Depth 0 means the enclosing level should have consumed the initializer itself; going
        // further down would hand it to the wrong object.
        if (enclosing->pending_depth <= 0)
            assertion_failed(__FILE__, __LINE__,
                             "init_current_object:", "pending initializer without depth");
        level->pending_initializer = enclosing->pending_initializer;
        level->pending_depth = enclosing->pending_depth - 1;
        enclosing->pending_initializer = nullptr;
        enclosing->pending_depth = 0;
    }
}

// ---------------------------------------------------------------------------
// Whole objects from one expression

// A structure (in the GNU modes also an array) element initialized from one
// expression of its own type. FALSE when the walk has to descend.
a_boolean process_whole_object_init(a_current_object* level, an_init_state* state,
                                    a_constant** result) {
    // The outermost object is left to get_initializer, which deals with its braces.
    if (level->enclosing == nullptr)
        return FALSE;
    a_type* type = skip_typerefs(level->type);
    a_boolean mode = in_cplusplus() || gnu_c_mode || expression_extensions;
    if (!mode || !(is_class_kind_type(type) || (gnu_mode && type->kind == tk_array)))
        return FALSE;
    // A designator still to be read selects something inside this object, so the walk must descend
    // to resolve it.
    if (designator_follows())
        return FALSE;
    // A brace opens a list for this element. With a pending initializer the current token already
    // lies behind that initializer, so a brace there says nothing about this element.
    if (curr_token == tok_lbrace && level->pending_initializer == nullptr)
        return FALSE;
    a_constant* element = nullptr;
    if (level->pending_initializer != nullptr) {
        // The initializer is meant for a deeper level, or it is a string, which
        // scan_string_initializer takes at the array it belongs to.
        if (level->pending_depth > 0 || level->pending_initializer->kind == ck_string)
            return FALSE;
        element = level->pending_initializer;
        level->pending_initializer = nullptr;
    } else {
        // Receives how many levels further down the expression fits; 0 means that it initializes
        // this whole object.
        int levels = 0;
        int kind = iik_expression;
        a_dynamic_init* init = nullptr;
        a_constant value;
        make_error_constant(&value);
        if (!scan_aggregate_initializer_expression(level->type, state->constant_required, FALSE,
                                                   &levels, &kind, &init, &value)) {
            // The failed expression still counts as this element, so the walk goes on behind it
            // with an error constant in its place.
            state->designator_state = 0;
            *result = error_constant();
            return TRUE;
        }
        if (kind == iik_constant) {
            // The scanned value lives in a local variable, so it is copied into an allocated
            // constant that can outlast this call.
            element = alloc_constant(ck_error);
            copy_constant(&value, element);
        } else {
            element = alloc_constant(ck_dynamic_init);
            element->variant.dynamic_init = init;
        }
        if (element->kind == ck_string) {
            if (!gnu_mode && levels == 0)
                assertion_failed(__FILE__, __LINE__,
                                 "process_whole_object_init:", "string for the whole object");
            // The string's tokens are consumed already, so it is kept for the character array that
            // takes it. At depth 0, possible in the GNU modes, that is this very array, and
            // get_initializer picks it up there.
            level->pending_initializer = element;
            level->pending_depth = levels;
            return FALSE;
        }
        // Brace elision: the expression has been read but fits a sub-object. With a depth of 1 it
        // is stored here and reaches the level of the next element with depth 0. FALSE makes
        // get_initializer walk down to it.
        if (levels > 0) {
            level->pending_initializer = element;
            level->pending_depth = levels;
            return FALSE;
        }
    }
    if (!in_cplusplus() && is_class_kind_type(type) && element->kind != ck_error &&
        element->kind != ck_dynamic_init && !is_class_kind_type(skip_typerefs(element->type))) {
        // A value that is no structure, for a structure without named
        // members: no member takes it, so it is an excess initializer.
        state->designator_state = 0;
        if (!gnu_mode) {
            error_at(msg_too_many_initializers, &curr_diag_pos);
            *result = error_constant();
            return TRUE;
        }
        warning_at(msg_excess_initializers, &curr_diag_pos);
        // An empty aggregate stands in for the element, so that the constants after it still line
        // up with their members.
        element = alloc_constant(ck_aggregate);
        element->type = level->type;
        element->variant.aggregate.first = element->variant.aggregate.last = nullptr;
        *result = element;
        return TRUE;
    }
    if (element->kind != ck_error)
        element->type = unqualified_type_except_class(level->type);
    // This level ends here, so the mark goes straight to the enclosing level.
    if (element->kind == ck_dynamic_init)
        level->enclosing->dynamic = TRUE;
    // The designation has reached its object; the next element of the list starts without one.
    state->designator_state = 0;
    *result = element;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Scalars

a_constant* scan_scalar_element_initializer(a_current_object* level, an_init_state* state) {
    a_boolean brace = FALSE;
    // With a pending initializer the brace belongs to a later element and must stay unread.
    if (curr_token == tok_lbrace && level->pending_initializer == nullptr) {
        accept_initializer_lbrace();
        brace = TRUE;
    }
    state->designator_state = 0;
    a_type* type = level->type;
    a_constant* result = nullptr;
    if (level->pending_initializer != nullptr) {
        result = level->pending_initializer;
        level->pending_initializer = nullptr;
        // A constant read further up was not typed for this scalar, so it takes the scalar's type
        // now. Dynamic and error constants keep what they have.
        if (result->kind != ck_dynamic_init && result->kind != ck_error)
            result->type = unqualified_type(type);
    } else {
        // C++ accepts run-time values here, constant_required or not. C does so only in the
        // extension modes and only where no constant is required.
        a_boolean dynamic_allowed =
            in_cplusplus() || (!state->constant_required && (gnu_c_mode || expression_extensions));
        a_dynamic_init* init = nullptr;
        result = scan_scalar_initializer(dynamic_allowed, state->constant_required,
                                         state->in_expression, type, &init);
        // Null means that scan_scalar_initializer put the value into init instead; it is wrapped
        // in a constant so that it can stand in the element list.
        if (result == nullptr) {
            result = alloc_constant(ck_dynamic_init);
            result->type = unqualified_type(type);
            result->variant.dynamic_init = init;
        }
    }
    // Reached by pending and freshly read initializers alike, so both get their destruction
    // registered.
    if (result->kind == ck_dynamic_init) {
        register_destruction(result->variant.dynamic_init, state->constant_required, TRUE);
        if (level->enclosing != nullptr)
            level->enclosing->dynamic = TRUE;
    }
    if (brace) {
        // Allows the trailing comma of "{1,}". A second value before the brace is left for
        // expect_initializer_rbrace to complain about.
        accept_token(tok_comma);
        expect_initializer_rbrace(state);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Designators

// The index of an array designator; FALSE after an error.
a_boolean scan_array_element_subscript(a_type* array_type, uint64_t* index) {
    // Taken before the scan, so that a range error points at the subscript and not at the token
    // behind it.
    a_source_position position = curr_token_pos;
    a_constant value;
    scan_integral_constant_expression(&value);
    if (value.kind == ck_error)
        return FALSE;
    // The value depends on a template parameter and is not known yet. No message is given, but the
    // caller turns the level into an error type, which lets the rest of the list pass unchecked.
    if (value.kind == ck_template_param)
        return FALSE;
    if (value.kind != ck_integer)
        internal_error("scan_array_element_subscript: bad constant kind");
    uint64_t v = value.variant.integer_value;
    // The value is held unsigned, so -1 appears as a huge index. An array of known size would
    // refuse that through the bound, but one of unknown bound has nothing to compare with and
    // needs this test. The sign of the type matters: a large unsigned value is not negative.
    a_boolean negative =
        value.type != nullptr && is_signed_integer_type(value.type) && int64_t(v) < 0;
    a_type* array = array_type != nullptr ? skip_typerefs(array_type) : nullptr;
    // Arrays of unknown bound or unknown size accept any index that is not negative; for the
    // others the index must be below the element count.
    a_boolean beyond = array != nullptr && !is_unknown_bound_array(array) &&
                       !is_array_of_unknown_size(array) &&
                       v >= array->variant.array.number_of_elements;
    if (negative || beyond) {
        error_at(msg_subscript_out_of_range, &position);
        return FALSE;
    }
    *index = v;
    return TRUE;
}

// Reads "[index]" or "[first ... last]" and moves the level to that element. Each path consumes
// the subscript up to the "]", even when the type is no array, so that parsing stays in step after
// an error.
void scan_array_designator(a_current_object* level) {
    a_type* type = skip_typerefs(level->type);
    a_boolean array = type->kind == tk_array;
    if (!array && !is_error_type(type) && type->kind != tk_template_param)
        error_at(msg_bad_designator_kind, &curr_token_pos);
    get_token();
    // Skipping after an error in the subscript halts at "]" or "...". Both are removed again
    // before the "]" is demanded.
    add_stop_token(tok_rbracket);
    add_stop_token(tok_ellipsis);
    uint64_t first = 0;
    uint64_t last = 0;
    // For anything but an array a null type is passed, which switches the bound check off; the
    // wrong kind was dealt with above.
    a_boolean valid = scan_array_element_subscript(array ? type : nullptr, &first);
    a_boolean range = FALSE;
    if (gnu_designators_enabled() && curr_token == tok_ellipsis) {
        get_token();
        range = TRUE;
        a_source_position position = curr_token_pos;
        if (scan_array_element_subscript(array ? type : nullptr, &last)) {
            // Compared only when the first index was valid, so one bad subscript does not lead to
            // a second message. "[3 ... 3]" is allowed and covers one element.
            if (valid && last < first) {
                error_at(msg_bad_range, &position);
                valid = FALSE;
            }
        } else {
            valid = FALSE;
        }
    }
    remove_stop_token(tok_ellipsis);
    remove_stop_token(tok_rbracket);
    expect_token(tok_rbracket, msg_expected_rbracket);
    if (!array || !valid) {
        // With an error type the level accepts any further elements, and no more messages about
        // counts or members follow.
        level->type = get_error_type();
        return;
    }
    a_constant* designator = alloc_constant(ck_designator);
    designator->variant.designator.index = first;
    append_element(level, designator);
    // The elements after the designated one continue from here: in "{[4] = 1, 2}" the value 2 goes
    // to index 4 + 1 = 5.
    level->index = first;
    if (range) {
        // "[2 ... 5]" gives a designator with index 2, a count of 5 - 2 + 1 = 4, and index 5, so
        // the walk goes on at 6. The value is not read yet; get_initializer puts it into the
        // repeat once it has the element.
        a_constant* repeat = alloc_constant(ck_init_repeat);
        repeat->variant.init_repeat.count = last - first + 1;
        level->range_count = repeat;
        level->index = last;
    }
    level->elements_remain = TRUE;
}

// Reads ".member" or "member:" and makes that member the current one. Members that follow without
// a designator continue behind it.
void get_field_designator(a_current_object* level, a_boolean gnu_form) {
    a_type* type = skip_typerefs(level->type);
    a_boolean is_class = is_class_kind_type(type);
    if (!is_class && !is_error_type(type) && type->kind != tk_template_param)
        error_at(msg_bad_designator_kind, &curr_token_pos);
    // The GNU form has no leading dot; the current token is already the name.
    if (!gnu_form)
        get_token();
    if (curr_token != tok_identifier) {
        syntax_error(msg_expected_identifier);
        level->type = get_error_type();
        return;
    }
    // Both are copied before get_token replaces them with those of the next token.
    identifier_locator locator = curr_identifier_locator;
    a_source_position position = curr_token_pos;
    get_token();
    // The wrong kind of type was dealt with above. The name is consumed by now, so the walk
    // resumes behind it.
    if (!is_class) {
        level->type = get_error_type();
        return;
    }
    a_symbol* member = lookup_member_in_class(&locator, type, 0, nullptr, nullptr);
    if (member != nullptr)
        member = fundamental_symbol(member);
    if (member == nullptr || member->kind != sk_field) {
        // Only data members can be designated; anything else is no field
        // of the class.
        diag_at_str_sym(es_error, msg_no_field, &position, locator.header->text,
                        type->source_corresp.symbol);
        level->type = get_error_type();
        return;
    }
    a_field* field = member->variant.field.ptr;
    a_constant* designator = alloc_constant(ck_designator);
    designator->variant.designator.field = field;
    append_element(level, designator);
    level->current_member = field;
    level->elements_remain = TRUE;
}

// What follows one designator: "=" ends the designation, "." or "[" goes on
// with the designated sub-object.
void scan_designator_end(an_init_state* state, a_boolean after_member) {
    // designator_state is 1 while a designation goes on in a sub-object and 2 once it is complete.
    // It returns to 0 when the designated object takes its value or a new brace opens.
    if (curr_token == tok_assign) {
        get_token();
        state->designator_state = 2;
    } else if (gnu_designators_enabled() && curr_token == tok_colon) {
        // ".member:" mixes the dotted form with the GNU colon. The error is given, but the colon
        // is accepted as the end of the designation.
        if (after_member)
            error_at(msg_mixed_designators, &curr_token_pos);
        get_token();
        state->designator_state = 2;
    } else if (curr_token == tok_dot || curr_token == tok_lbracket) {
        // The token stays unread. The level below finds it through designator_follows and scans it
        // against the type of the sub-object, so ".a.b = 1" is resolved one level at a time.
        state->designator_state = 1;
    } else {
        // With the GNU designators the "=" may be left out, as in "[2] 5".
        if (!gnu_designators_enabled())
            error_at(msg_expected_assign, &curr_token_pos);
        state->designator_state = 2;
    }
}

void scan_designation(a_current_object* level, an_init_state* state) {
    if (state->designator_state == 2)
        return;
    // An error within the designator then skips no further than the "=", and the value behind it
    // can still be read.
    add_stop_token(tok_assign);
    a_boolean after_member = FALSE;
    if (curr_token == tok_lbracket) {
        scan_array_designator(level);
    } else if (curr_token == tok_dot) {
        get_field_designator(level, FALSE);
        after_member = TRUE;
    } else {
        get_field_designator(level, TRUE);
    }
    remove_stop_token(tok_assign);
    scan_designator_end(state, after_member);
}

// ---------------------------------------------------------------------------
// Aggregates

void report_missing_initializer_braces(a_current_object* level) {
    // In C the missing outer braces are a warning, or the MISRA message when that rule is on, and
    // the walk continues. In C++ they are an error, and the error type set below makes
    // get_initializer return an error constant.
    int severity = in_cplusplus() ? es_error : es_warning;
    if (misra_rule_enabled(31) && severity < es_error)
        diag_at(es_discretionary_error, msg_misra_missing_brace, &curr_token_pos);
    else
        diag_at(severity, msg_braces_expected, &curr_token_pos);
    if (severity == es_error)
        level->type = get_error_type();
}

// The first element of an aggregate.
void begin_aggregate_elements(a_current_object* level) {
    // Sets the level to its first element. An array with a known count of zero and a class without
    // named members start with no elements remaining, so their first value counts as excess.
    a_type* type = skip_typerefs(level->type);
    level->index = 0;
    level->highest_index = 0;
    if (type->kind == tk_array) {
        level->element_type = type->variant.array.element_type;
        level->elements_remain = is_unknown_bound_array(type) || is_array_of_unknown_size(type) ||
                                 type->variant.array.number_of_elements != 0;
    } else if (is_class_kind_type(type)) {
        level->current_member = named_member_from(type->variant.class_struct_union.field_list);
        level->elements_remain = level->current_member != nullptr;
    } else {
        level->element_type = get_error_type();
        // An error or template parameter type takes any number of elements.
        // advance_to_next_element leaves this flag alone for both, so the list is read to its end.
        level->elements_remain = TRUE;
    }
}

// TRUE when the array's bound was refused as too large for its memory (its
// size was cut to the largest object): that was reported with the array.
a_boolean array_size_was_cut(a_type* type) {
    type = skip_typerefs(type);
    if (type->kind != tk_array ||
        (type->variant.array.array_flags & (atf_constant_bound | atf_expr_bound)))
        return FALSE;
    // Dividing the size avoids a product that could overflow. With elements of 4 bytes, a bound of
    // 1000 and a size cut to 400, 400 / 4 = 100 is below 1000 and the answer is TRUE.
    uint64_t element_size = skip_typerefs(type->variant.array.element_type)->size;
    return element_size != 0 && type->size / element_size < type->variant.array.number_of_elements;
}

void advance_to_next_element(a_current_object* level, a_boolean* too_large_reported) {
    a_type* type = skip_typerefs(level->type);
    switch (type->kind) {
    case tk_error:
    case tk_template_param:
        return;
    case tk_array: {
        uint64_t element_size = skip_typerefs(type->variant.array.element_type)->size;
        uint64_t limit = targ_largest_size_value;
        // The outermost array is measured against the largest object allowed for it, counted in
        // elements. Nested arrays get just the general limit. The test for zero guards the
        // division.
        if (level->enclosing == nullptr && element_size != 0)
            limit = vyr_max_object_size(level->type) / element_size;
        // The index stays where it is, so the walk goes on without counting further, and the flag
        // keeps the message to one per array.
        if (level->index >= limit) {
            if (!*too_large_reported)
                error_at(msg_array_too_large, &curr_diag_pos);
            *too_large_reported = TRUE;
            return;
        }
        ++level->index;
        if (is_unknown_bound_array(type)) {
            // Designators can move the index backwards, so the maximum is kept apart from the
            // current position.
            if (level->index > level->highest_index)
                level->highest_index = level->index;
            level->elements_remain = TRUE;
        } else {
            level->elements_remain = is_array_of_unknown_size(type) ||
                                     level->index < type->variant.array.number_of_elements;
        }
        return;
    }
    case tk_class:
    case tk_struct: {
        a_field* next = level->current_member != nullptr
                            ? named_member_from(level->current_member->next)
                            : nullptr;
        level->current_member = next;
        // A flexible array member (the last member, of incomplete type)
        // takes no element of the list.
        level->elements_remain =
            next != nullptr && !(next->next == nullptr && is_incomplete_type(next->type));
        return;
    }
    case tk_union:
        // A union takes one element from the list. A second one is excess unless a designator
        // selects a member again.
        level->elements_remain = FALSE;
        return;
    default:
        internal_error("get_initializer: bad aggregate type kind");
    }
}

// TRUE when the walk of a structure stopped at its flexible array member,
// so the next element of the list would initialize that member.
a_boolean aims_at_flexible_member(const a_current_object* level) {
    // When a structure is simply full, current_member is null. Here it still points at the last
    // member, which advance_to_next_element refused to offer.
    const a_field* member = level->current_member;
    a_type* type = skip_typerefs(level->type);
    return is_class_kind_type(type) && type->kind != tk_union && member != nullptr &&
           member->next == nullptr && is_array_type(member->type) &&
           is_incomplete_type(member->type);
}

// The type of the element the next round initializes.
a_type* current_element_type(a_current_object* level, a_boolean excess) {
    // Chooses what the recursive call is to parse. An error type means that the value is read but
    // matched against nothing, which is how excess elements and lists after an error get consumed.
    a_type* type = skip_typerefs(level->type);
    if (excess || is_error_type(type))
        return get_error_type();
    // The elements of a dependent type are unknown, so the dependent type itself stands for them.
    if (type->kind == tk_template_param)
        return level->type;
    if (type->kind == tk_array)
        return type->variant.array.element_type;
    a_field* member = level->current_member;
    if (member == nullptr)
        return get_error_type();
    if (is_incomplete_type(member->type)) {
        // An undesignated walk normally halts before a flexible member, but a designator such as
        // ".data" can still lead to it, as can a structure whose first named member it is. Any
        // other incomplete member type is an internal error.
        if (member->next == nullptr && is_array_type(member->type)) {
            error_at(msg_flexible_member_initializer, &curr_token_pos);
            return get_error_type();
        }
        assertion_failed(__FILE__, __LINE__, "get_initializer:", "can't init 0-size member");
    }
    return member->type;
}

// A class type whose default construction runs a constructor.
a_boolean needs_default_construction(a_type* type) {
    // The default construction of leftover elements turns on this test; where it is FALSE they can
    // stay zero-initialized.
    a_type* skipped = skip_typerefs(type);
    return is_class_kind_type(skipped) && class_has_constructors(skipped) &&
           !class_is_trivially_default_constructible(skipped);
}

// The default construction of one object of the class type: the default
// constructor with its default arguments, or a zero fill when the class
// has no constructor (or none could be selected). *constructed tells
// whether a constructor runs.
a_constant* default_element_initialization(a_type* type, a_boolean* constructed) {
    a_type* skipped = skip_typerefs(type);
    a_dynamic_init* init = nullptr;
    *constructed = FALSE;
    if (is_class_kind_type(skipped) && class_has_constructors(skipped)) {
        // The token at which the list ended serves as the position for selecting the constructor,
        // as the element has no source text of its own.
        a_source_position position = curr_token_pos;
        a_routine* constructor = select_default_constructor(skipped, &position, skipped, TRUE);
        if (constructor_runs_code(constructor)) {
            init = default_constructor_call(constructor);
            *constructed = TRUE;
        }
    }
    if (init == nullptr)
        init = alloc_dynamic_init(dik_zero);
    a_constant* element = alloc_constant(ck_dynamic_init);
    element->type = type;
    element->variant.dynamic_init = init;
    return element;
}

// One initializer standing for count equal elements in a row, so that a large array does not need
// a constant for each.
a_constant* repeated(a_constant* value, uint64_t count) {
    a_constant* repeat = alloc_constant(ck_init_repeat);
    repeat->type = value->type;
    repeat->variant.init_repeat.constant = value;
    repeat->variant.init_repeat.count = count;
    return repeat;
}

// C++: the elements of an array the list leaves out are default-constructed
// when their class has a constructor; any others stay zero-initialized.
a_boolean default_init_remaining_elements(a_current_object* level, an_init_state* state) {
    a_type* type = skip_typerefs(level->type);
    // Without a known element count there is no telling how many elements are left, and beyond the
    // last one there is nothing to do.
    if (is_unknown_bound_array(type) || is_array_of_unknown_size(type) ||
        level->index >= type->variant.array.number_of_elements)
        return FALSE;
    a_type* element = innermost_array_element_type(type);
    a_type* element_skipped = skip_typerefs(element);
    // Recorded before the test for constructors, so the state learns of left-out const or
    // reference parts even when nothing is appended.
    if (is_reference_type(element) ||
        (is_class_kind_type(element_skipped) && class_has_const_or_reference_mark(element_skipped)))
        state->uninitialized_const_member = TRUE;
    if (!needs_default_construction(element_skipped))
        return FALSE;
    // Counted in elements of this level first. For "T a[3][4]" with one row given, 3 - 1 = 2 rows
    // remain, each the size of 4 objects, which makes 2 * 4 = 8 constructions.
    uint64_t remaining = type->variant.array.number_of_elements - level->index;
    // Each element of a multi-dimensional array holds this many innermost
    // elements.
    a_type* row = skip_typerefs(type->variant.array.element_type);
    // The division gives the number of innermost objects in a row, however many dimensions the row
    // has; an element of size zero is kept out of it.
    if (row->kind == tk_array && element_skipped->size != 0)
        remaining *= row->size / element_skipped->size;
    a_boolean constructed = FALSE;
    a_constant* value = default_element_initialization(element, &constructed);
    append_element(level, remaining > 1 ? repeated(value, remaining) : value);
    level->dynamic = TRUE;
    // FALSE when no constructor was run, and the elements then still count as missing for the
    // caller, which marks the initializer incomplete.
    return constructed;
}

// C++: the members the list leaves out, default-constructed in order up to
// the last one whose class has a constructor; the rest stay
// zero-initialized.
a_boolean default_init_remaining_members(a_current_object* level, an_init_state* state) {
    // Two passes are needed. The first finds the last member that needs a constructor, the second
    // appends a constant for each member up to it. With left-out members int a, T t, int b, where
    // T has such a constructor, a gets a zero fill and t its constructor; b gets no constant.
    a_field* last_constructed = nullptr;
    for (a_field* member = level->current_member; member != nullptr;
         member = named_member_from(member->next)) {
        a_type* type = skip_typerefs(member->type);
        // Members that are arrays are judged by the class of their innermost elements.
        if (type->kind == tk_array)
            type = skip_typerefs(innermost_array_element_type(type));
        if (is_reference_type(member->type) ||
            (qualifiers_include_any(accumulated_type_qualifiers(member->type, FALSE), tq_const) &&
             !needs_default_construction(type)))
            state->uninitialized_const_member = TRUE;
        if (needs_default_construction(type))
            last_constructed = member;
    }
    // Nothing is appended, so the members stay missing from the list and count as
    // zero-initialized.
    if (last_constructed == nullptr)
        return FALSE;
    a_boolean all_constructed = TRUE;
    a_field* member = level->current_member;
    for (;;) {
        a_type* member_type = skip_typerefs(member->type);
        a_boolean array = member_type->kind == tk_array;
        a_type* element = array ? innermost_array_element_type(member_type) : member->type;
        a_boolean constructed = FALSE;
        // Members without a constructor in between get a zero fill here. Leaving them out would
        // attach the later constants to the wrong members.
        a_constant* value = default_element_initialization(element, &constructed);
        all_constructed = all_constructed && constructed;
        if (array) {
            // An array member is an object of its own, so its repeated value is wrapped in an
            // aggregate and takes up one place in the list. All its dimensions are flattened into
            // one count.
            a_constant* aggregate = alloc_constant(ck_aggregate);
            aggregate->type = member->type;
            a_constant* repeat = repeated(value, innermost_element_count(member_type, element));
            aggregate->variant.aggregate.first = repeat;
            aggregate->variant.aggregate.last = repeat;
            value = aggregate;
        }
        append_element(level, value);
        if (member == last_constructed)
            break;
        member = named_member_from(member->next);
    }
    // The walk now stands behind the last constructed member; anything from there on is still left
    // out.
    level->current_member = named_member_from(last_constructed->next);
    level->dynamic = TRUE;
    // TRUE requires that each appended member ran a constructor and that none is left. One
    // zero-filled member is enough for the object to count as incomplete.
    return all_constructed && level->current_member == nullptr;
}

} // namespace

void init_init_state(an_init_state* state, a_boolean constant_required, a_boolean in_expression) {
    *state = an_init_state{};
    state->constant_required = constant_required;
    state->in_expression = in_expression;
}

// A "{" of an initializer: the matching "}" becomes a stop token.
void accept_initializer_lbrace() {
    // Must be paired with expect_initializer_rbrace, which takes the stop token off again;
    // otherwise later error recovery would keep halting at "}".
    get_token();
    add_stop_token(tok_rbrace);
}

// The "}" of an initializer; while it is expected only ";" stops the
// skipping.
void expect_initializer_rbrace(an_init_state* state) {
    remove_stop_token(tok_rbrace);
    // The position of the "}" itself, taken before the token is consumed.
    state->end_position = curr_token_pos;
    // Read before the push, since afterwards stop_token_stack refers to the new entry. The value
    // is carried over so that a missing "}" does not skip past the end of the declaration.
    uint8_t semicolons = stop_token_stack->stop_token_array[tok_semicolon];
    push_stop_token_stack();
    stop_token_stack->stop_token_array[tok_semicolon] = semicolons;
    expect_token(tok_rbrace, msg_expected_rbrace);
    pop_stop_token_stack();
}

// Consumes nothing. An identifier alone may start an expression, so the GNU form is recognized by
// looking one token ahead for the colon.
a_boolean designator_follows() {
    if (!designators_enabled())
        return FALSE;
    if (curr_token == tok_dot || curr_token == tok_lbracket)
        return TRUE;
    return gnu_designators_enabled() && curr_token == tok_identifier &&
           peek_next_token() == tok_colon;
}

// Builds a new array type with the given bound and leaves the old one as it is. That matters for a
// shared typedef: with "typedef int T[];" the declarations "T a = {1}, b = {1, 2};" need two
// sizes, 1 and 2.
a_type* complete_array_type(a_type* type, uint64_t count) {
    a_type* skipped = skip_typerefs(type);
    if (!is_unknown_bound_array(skipped))
        assertion_failed(__FILE__, __LINE__, "complete_array_type:", "array already complete");
    // The type is allocated in the file scope region. The saved region has to be restored on the
    // way out, or later allocations would go to the wrong place.
    a_memory_region saved = no_region;
    switch_to_file_scope_region(&saved);
    a_type* array = alloc_type(tk_array);
    copy_type_into(skipped, array);
    array->variant.array.number_of_elements = count;
    // Without this flag an array completed with no elements would still look like one of unknown
    // bound.
    if (count == 0 && gnu_mode)
        array->variant.array.array_flags |= atf_explicit_zero_bound;
    // The copied size belongs to the incomplete type; it is cleared before the size is computed
    // from the new count.
    array->size = 0;
    set_type_size(array);
    // Qualifiers written above the array (through a typedef) stay.
    a_type_qualifier_set qualifiers = accumulated_type_qualifiers(type, TRUE);
    a_type* result =
        qualifiers_are_empty(qualifiers) ? array : make_qualified_type(array, qualifiers);
    switch_back_to_region(saved);
    return result;
}

// Besides testing, this adapts both sides on success: an array of unknown bound gets its size from
// the string, and the string gets the type of the array. On FALSE nothing is reported; that is
// left to the caller.
a_boolean check_string_initializer_fits(a_type** type, a_constant* string) {
    a_type* array = skip_typerefs(*type);
    if (array->kind != tk_array || string->kind != ck_string)
        return FALSE;
    // A wide string needs a wide array and a narrow string a narrow one; the mixed cases do not
    // fit.
    a_boolean wide_string = is_array_of_wide_char_type(string->type);
    a_boolean wide_array = is_array_of_wide_char_type(array);
    if (wide_string != wide_array)
        return FALSE;
    if (!wide_array && !is_array_of_character_type(array))
        return FALSE;
    uint64_t char_size = wide_string ? uint64_t(targ_sizeof_wchar_t) : 1;
    // The stored length is in bytes and includes the terminating null character. "abc" has length
    // 4 and gives "char s[]" a bound of 4; a wide "abc" with 4-byte characters has 16 bytes, again
    // 4 elements.
    uint64_t length = string->variant.string.length / char_size;
    if (is_unknown_bound_array(array)) {
        *type = complete_array_type(*type, length);
        array = skip_typerefs(*type);
    }
    uint64_t count = array->variant.array.number_of_elements;
    if (length > count) {
        // In C, "char s[3] = "abc";" is accepted: 4 characters against 3 + 1, with just the null
        // character dropped. For "char s[2]" 4 is not 2 + 1 and the string is refused. C++ refuses
        // both.
        if (in_cplusplus() || length != count + 1)
            return FALSE;
        // C: the terminating null character is left out.
        string->variant.string.length -= char_size;
    }
    // The type takes the element count of the array, not of the string: for "char s[10] = "abc";"
    // it has 10 elements while the length stays 4.
    string->type =
        wide_string ? get_wide_string_literal_type(count, 0) : get_string_literal_type(count, 0);
    return TRUE;
}

// TRUE means that a string was consumed for the array, even if it did not fit. FALSE leaves tokens
// and pending initializer untouched, so the caller can try something else. The level may be null,
// in which case just the current token counts.
a_boolean scan_string_initializer(a_current_object* level, a_type** type, a_constant** result) {
    a_type* array = skip_typerefs(*type);
    if (array->kind != tk_array || !is_character_array_type(array))
        return FALSE;
    a_constant* string = nullptr;
    a_source_position position = curr_token_pos;
    if (level != nullptr && level->pending_initializer != nullptr && level->pending_depth == 0 &&
        level->pending_initializer->kind == ck_string) {
        string = level->pending_initializer;
        level->pending_initializer = nullptr;
        // The current token is already behind the string, so a message has to use the string's own
        // position.
        position = string->source_corresp.position;
    } else if (level != nullptr && level->pending_initializer != nullptr) {
        // The pending initializer is no string or belongs further down. The current token must not
        // be taken in its place, as it comes later in the list.
        return FALSE;
    } else if (curr_token == tok_string_literal ||
               (is_function_name_token(curr_token) &&
                (innermost_function_scope != nullptr || gnu_mode))) {
        // The token that names the current function is turned into a string literal first, and is
        // then treated like one.
        if (curr_token != tok_string_literal)
            function_name_string_literal(TRUE);
        // The copy must be made before get_token, which replaces curr_constant.
        string = alloc_constant(ck_error);
        copy_constant(&curr_constant, string);
        get_token();
    } else {
        return FALSE;
    }
    if (!check_string_initializer_fits(type, string)) {
        if (!is_error_type(string->type))
            error_at_type2(msg_bad_initializer_type, &position, string->type, *type);
        // The string has been consumed, so an error constant takes its place, and an initializer
        // that is already in error gets no second message.
        string = error_constant();
    }
    *result = string;
    return TRUE;
}

// Returns the constant, or null when the value was stored in *dynamic_init. That happens for an
// expression to be evaluated at run time, and for any value when the caller passed in a dynamic
// initializer of its own.
a_constant* scan_scalar_initializer(a_boolean dynamic_allowed, a_boolean constant_required,
                                    a_boolean, a_type* type, a_dynamic_init** dynamic_init) {
    a_constant* constant = nullptr;
    // A local copy, because a string may complete the array type; that change is not passed on to
    // the caller.
    a_type* string_type = type;
    if (scan_string_initializer(nullptr, &string_type, &constant)) {
        // A string for a character array.
    } else if (dynamic_allowed) {
        int kind = iik_constant;
        an_expr_node* expr = nullptr;
        a_constant value;
        make_error_constant(&value);
        scan_initializer_expression(type, constant_required, FALSE, FALSE, &kind, &expr, &value);
        if (kind == iik_expression) {
            // A dynamic initializer supplied by the caller is reused, so pointers the caller holds
            // to it remain valid.
            if (*dynamic_init == nullptr)
                *dynamic_init = alloc_dynamic_init(dik_expression);
            else
                set_dynamic_init_kind(*dynamic_init, dik_expression);
            (*dynamic_init)->operand.expr = expr;
            return nullptr;
        }
        constant = alloc_constant(ck_error);
        copy_constant(&value, constant);
    } else {
        a_constant value;
        make_error_constant(&value);
        scan_initializer_for_array(type, &value);
        constant = alloc_constant(ck_error);
        copy_constant(&value, constant);
    }
    // The caller wants the result in its own dynamic initializer, so the constant is stored there
    // as well.
    if (*dynamic_init != nullptr) {
        set_dynamic_init_kind(*dynamic_init, dik_constant);
        (*dynamic_init)->operand.constant = constant;
        return nullptr;
    }
    return constant;
}

// One level of the walk. It tries a whole-object expression, then a scalar, then a string for a
// character array, and otherwise loops over the elements, calling itself for each. The result is
// not linked into a list; that is up to the caller. *type_ref changes when an array of unknown
// bound gets its size, and *consumed_nothing becomes TRUE when no token was read.
a_constant* get_initializer(a_type** type_ref, an_init_state* state, a_current_object* enclosing,
                            a_boolean* consumed_nothing, a_boolean nested_brace_mode) {
    // Each level of the walk counts as a level of nested expressions, so
    // that braces nested without end stop the compilation (Pz143).
    a_nested_expression_guard nesting;
    if (consumed_nothing != nullptr)
        *consumed_nothing = FALSE;
    a_boolean misra_31 = misra_rule_enabled(31);
    a_boolean top_level = enclosing == nullptr;
    a_current_object level;
    init_current_object(&level, *type_ref, enclosing);

    a_constant* result = nullptr;
    if (process_whole_object_init(&level, state, &result))
        return result;

    // Scalars.
    a_type* type = skip_typerefs(level.type);
    // Computed after process_whole_object_init, which may have used up a pending initializer or
    // stored a new one.
    a_boolean pending = level.pending_initializer != nullptr;
    // Besides arrays and classes, two other cases need the element loop: a brace where the type is
    // in error or dependent, so that the whole list is consumed, and an unresolved designator,
    // which scan_designation has to read even if the type turns out to be a scalar.
    a_boolean aggregate_way = (is_array_or_class_type(type) && !is_error_type(type)) ||
                              ((is_error_type(type) || type->kind == tk_template_param) &&
                               curr_token == tok_lbrace && !pending) ||
                              (!pending && state->designator_state != 2 && designator_follows());
    if (!aggregate_way) {
        // Braces around a scalar are unusual just inside an aggregate, as in "{{1}, 2}"; "int x =
        // {1}" at the outermost level passes without a message.
        if (curr_token == tok_lbrace && !top_level && !pending) {
            if (misra_31 && !nested_brace_mode)
                diag_at(es_discretionary_error, msg_misra_extra_brace, &curr_token_pos);
            else
                warning_at(msg_extra_braces, &curr_token_pos);
        }
        return scan_scalar_element_initializer(&level, state);
    }

    // The braces of an aggregate.
    a_boolean braces = FALSE;
    a_boolean zero_list = FALSE;
    if (curr_token == tok_lbrace && !pending) {
        // A class that is no aggregate cannot take a list. With the error type the elements are
        // still read up to the "}"; for a template-dependent class this happens without a message.
        if (is_class_kind_type(type) && !class_is_aggregate(type)) {
            if (!(type->variant.class_struct_union.class_flags2 & ctf2_template_dependent))
                error_at_type(msg_brace_not_allowed, &curr_token_pos, level.type);
            level.type = get_error_type();
            type = level.type;
        }
        accept_initializer_lbrace();
        braces = TRUE;
        // A designation that led to this brace is complete; the list inside starts with its own
        // designators.
        state->designator_state = 0;
        // The list "{0}".
        zero_list = token_is_zero_constant() && peek_next_token() == tok_rbrace;
    }

    // Character arrays.
    a_constant* string = nullptr;
    if (type->kind == tk_array && scan_string_initializer(&level, &level.type, &string)) {
        // The declaration takes over the bound that the string gave the array.
        if (is_unknown_bound_array(*type_ref))
            *type_ref = level.type;
        // Valid without braces; with them, expect_initializer_rbrace replaces it by the position
        // of the "}".
        state->end_position = prev_token_end_pos;
        state->designator_state = 0;
        if (braces) {
            accept_token(tok_comma);
            expect_initializer_rbrace(state);
        }
        return string;
    }

    // The elements.
    level.first_element = level.last_element = nullptr;
    if (!braces && top_level) {
        report_missing_initializer_braces(&level);
        type = skip_typerefs(level.type);
    }
    a_boolean nested_braces = nested_brace_mode;
    if (misra_31 && !braces && !top_level && !nested_brace_mode) {
        // "int a[2][2] = {0};" is accepted without inner braces. The exemption holds directly
        // below the outermost level and for a lone zero.
        a_boolean zero_list = enclosing->enclosing == nullptr && !pending &&
                              token_is_zero_constant() && peek_next_token() == tok_rbrace;
        if (!zero_list)
            diag_at(es_discretionary_error, msg_misra_missing_brace, &curr_token_pos);
        // One message covers an aggregate without braces; the levels below it inherit the mode and
        // stay quiet.
        nested_braces = TRUE;
    }
    begin_aggregate_elements(&level);
    a_boolean more = TRUE;
    if (braces && curr_token == tok_rbrace) {
        more = FALSE;
        // An empty list is an error in C outside the GNU mode. C++ accepts it and fills in the
        // elements after the loop.
        if (!in_cplusplus() && !gnu_mode)
            error_at(msg_expected_expression, &curr_token_pos);
    } else if (!braces && !top_level && in_cplusplus() && !level.elements_remain && !pending) {
        // In C++ an element without members takes nothing from the enclosing list when it has no
        // braces. The enclosing level is told, so that it offers the same token to its next
        // member.
        more = FALSE;
        if (consumed_nothing != nullptr)
            *consumed_nothing = TRUE;
    }

    a_boolean excess = FALSE;
    a_boolean excess_reported = FALSE;
    // Starts as TRUE when the bound itself was refused, because the walk would otherwise report
    // the same array again.
    a_boolean too_large_reported = top_level && array_size_was_cut(level.type);
    a_boolean error_aggregate = FALSE;
    a_boolean trailing_comma = FALSE;
    while (more) {
        // An error within the element skips no further than the next comma. It is removed after
        // the element so that the additions stay balanced.
        add_stop_token(tok_comma);
        // State 2 means that an enclosing level has just finished a designation leading here, so
        // the token is the start of the value even if it looks like a designator.
        if (state->designator_state != 2 && designator_follows()) {
            scan_designation(&level, state);
            // The designator leads back to a real element, so values are kept again after an
            // excess one.
            excess = FALSE;
        } else if (!level.elements_remain && !error_aggregate && !is_error_type(level.type)) {
            if (gnu_mode && aims_at_flexible_member(&level)) {
                // The object has no room for the member's elements: refused
                // rather than dropped.
                error_at(msg_flexible_member_initializer, &curr_token_pos);
                excess_reported = TRUE;
                excess = TRUE;
            } else if (gnu_mode) {
                if (!excess_reported)
                    warning_at(msg_excess_initializers, &curr_token_pos);
                // The excess elements of one list give a single warning, while each of them is
                // still read.
                excess_reported = TRUE;
                excess = TRUE;
            } else {
                error_at(msg_too_many_initializers, &curr_token_pos);
                // Outside the GNU mode one error is enough: with the error type the remaining
                // elements are read without further complaints, and the aggregate ends up as an
                // error.
                level.type = get_error_type();
                error_aggregate = TRUE;
            }
        }
        // A copy for the recursive call, so that a type completed there does not alter the type of
        // this aggregate.
        a_type* element_type = current_element_type(&level, excess);
        // Messages raised after the element has been read, such as the one for an array that grows
        // too large, point at its start.
        curr_diag_pos = curr_token_pos;
        a_boolean nothing = FALSE;
        a_constant* element =
            get_initializer(&element_type, state, &level, &nothing, nested_braces);
        // Completes the repeat that scan_array_designator prepared, now that its value is known.
        // The link is cleared so that the next element is not repeated as well.
        if (level.range_count != nullptr) {
            a_constant* repeat = level.range_count;
            level.range_count = nullptr;
            repeat->type = element->type;
            repeat->variant.init_repeat.constant = element;
            element = repeat;
        }
        // Excess values are parsed to stay in step with the tokens and then dropped.
        if (!excess)
            append_element(&level, element);
        remove_stop_token(tok_comma);
        // An array of unknown bound always has elements remaining, so elements that consume
        // nothing would keep this loop running forever.
        if (nothing && is_unknown_bound_array(level.type))
            assertion_failed(__FILE__, __LINE__,
                             "get_initializer:", "nothing consumed for an array of unknown bound");
        advance_to_next_element(&level, &too_large_reported);

        // Whether the list goes on.
        if (nothing) {
            // No token was read, so no comma is due; the current token is tried on the next
            // element.
            continue;
        } else if (braces || (!top_level && level.elements_remain)) {
            a_boolean comma = FALSE;
            // A level below has already consumed the comma on behalf of this one.
            if (state->pending_comma) {
                comma = TRUE;
                state->pending_comma = FALSE;
            } else {
                comma = accept_token(tok_comma);
            }
            if (curr_token == tok_rbrace) {
                more = FALSE;
                trailing_comma = comma;
            } else if (designator_follows()) {
                if (!comma) {
                    error_at(msg_expected_comma, &curr_token_pos);
                    // The comma is missing, but a level with braces continues as if it were there.
                    // One without braces returns to its enclosing level.
                    more = braces;
                } else if (!braces) {
                    // A level without braces has read the comma and then finds a designator, which
                    // belongs to the list with the braces. In "{1, .c = 3}" an inner structure
                    // with members left takes 1 and the comma, then stops here; the enclosing
                    // level sees pending_comma and goes on with ".c".
                    state->pending_comma = TRUE;
                    more = FALSE;
                } else {
                    more = TRUE;
                }
            } else {
                more = comma;
            }
        } else {
            // An aggregate without braces that is full leaves the comma to the enclosing level. At
            // the outermost level without braces the list ends after its one element.
            more = FALSE;
        }
    }

    // After the last element.
    if (is_error_type(level.type))
        level.elements_remain = FALSE;
    // Missing outer braces in C++ were reported before the loop; the elements are discarded.
    if (top_level && !braces && is_error_type(level.type))
        return error_constant();
    if (is_unknown_bound_array(level.type)) {
        // The bound is the highest position reached, not the number of values written: "{[5] = 1,
        // [0] = 2}" gives 6.
        level.type = complete_array_type(level.type, level.highest_index);
        *type_ref = level.type;
        level.elements_remain = FALSE;
    }
    type = skip_typerefs(level.type);
    // C leaves missing elements to zero initialization, whereas in C++ their constructors have to
    // run.
    if (in_cplusplus() && level.elements_remain) {
        a_boolean filled = FALSE;
        if (type->kind == tk_array)
            filled = default_init_remaining_elements(&level, state);
        else if (is_class_kind_type(type))
            filled = default_init_remaining_members(&level, state);
        // Cleared only if constructors cover all that was missing, so the incomplete mark and the
        // MISRA message below are skipped in that case.
        if (filled)
            level.elements_remain = FALSE;
    }
    result = alloc_constant(ck_aggregate);
    result->type = is_class_kind_type(type) ? level.type : unqualified_type(level.type);
    result->variant.aggregate.first = level.first_element;
    result->variant.aggregate.last = level.last_element;
    if (level.elements_remain)
        state->incomplete = TRUE;
    if (braces) {
        result->flags |= cf_braced;
        // A trailing comma seen by the loop is consumed already; a second one must not be
        // accepted.
        if (!trailing_comma)
            accept_token(tok_comma);
    }
    if (misra_31 && level.elements_remain && !is_error_type(level.type) && !nested_braces &&
        !(top_level && zero_list))
        diag_at(es_discretionary_error, msg_misra_missing_elements, &curr_token_pos);
    // The enclosing aggregate contains this one and so is dynamic as well.
    if (level.dynamic && enclosing != nullptr)
        enclosing->dynamic = TRUE;
    // The closing brace is consumed last, so that the MISRA message above is placed at the end of
    // the list and not behind it.
    if (braces)
        expect_initializer_rbrace(state);
    else
        state->end_position = prev_token_end_pos;
    // Done once for the finished tree, at the outermost level, since the levels below hold just
    // parts of it.
    if (top_level && !state->constant_required)
        vyr_check_initializer_for_target(result, FALSE);
    return result;
}
