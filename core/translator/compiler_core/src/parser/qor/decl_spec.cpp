// Declaration specifiers: the specifier sequence that opens every
// declaration, combined into one type, a storage class and the qualifiers
// the declarator still applies.
#include "parser/qor/decl_spec.h"

#include "parser/PaMisra.h"
#include "parser/qor/attribute.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/declarator.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/expr_builtin.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/lookup.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <cstring>

// Reads a declaration's leading specifiers token by token into an a_spec_state, then folds what
// was collected into the caller's outputs. decl_specifiers runs the loop and hands tokens to
// scanners, which record kind, sign, size, qualifiers and flags; combine_type_specifiers then
// builds the type and apply_decl_specifier_qualifiers wraps it, in that order. Some scanners
// consume their own tokens and others leave the last one to the loop, so scanner and loop must
// agree. This variable holds the start of the sequence being read: the combining steps report
// errors at it, and decl_specifiers puts the previous value back before returning.
a_source_position curr_decl_position = null_source_position;

// Clears the whole record bytewise, so the struct has to stay plain data. object_memory is then
// assigned on its own, which keeps the empty set correct whatever its representation is.
void init_decl_specifier_info(decl_specifier_info* info) {
    std::memset(info, 0, sizeof *info);
    info->object_memory = empty_type_qualifier_set;
}

namespace {

// What has been seen in the sequence.
constexpr uint32_t seen_storage_class = 0x1;
// These bits are also tested as a group: an expression such as (seen & ~(allowed bits)) == 0 asks
// whether anything else has been written. A new bit therefore affects the constructor, destructor
// and storage class tests without being named in them.
constexpr uint32_t seen_qualifier = 0x2;
constexpr uint32_t seen_type = 0x4;
constexpr uint32_t seen_friend = 0x8;
constexpr uint32_t seen_virtual = 0x10;
constexpr uint32_t seen_explicit = 0x20;
constexpr uint32_t seen_inline = 0x40;
constexpr uint32_t seen_mutable = 0x80;
constexpr uint32_t seen_linkage_string = 0x100;
// No test names this bit, nor seen_linkage_string, but both make "seen" non-zero. That keeps
// dsf_no_specifiers off and fails the "nothing else seen" masks.
constexpr uint32_t seen_overload = 0x1000;
// Stands in place of seen_type, not beside it, while a leading "void" is the sole type word. A
// test for "some type was written" has to look at both bits, as type_specifier_seen does.
constexpr uint32_t seen_void_only = 0x2000;

// Working state of one decl_specifiers call. The pointers are the caller's outputs, written
// directly by the scanners; "position" and "attributes" may be null and are checked before use.
// The remaining members start out as "nothing seen" and are interpreted once the loop has ended.
struct a_spec_state {
    a_decl_spec_control control;
    a_decl_spec_result* result;
    a_storage_class* storage_class;
    a_type** type;
    a_type_qualifier_set* qualifiers;
    an_attribute** attributes;
    decl_specifier_info* info;
    decl_position_block* position;
    // Kind, sign and size are collected independently, so the words may come in any order: "long
    // unsigned int long" gives btk_int, ts_unsigned and tsz_long_long.
    a_basic_type_kind kind = btk_none;
    a_type_sign sign = ts_none;
    a_type_size size = tsz_none;
    uint32_t seen = 0;
    a_boolean error = FALSE;
    // Set by the loop after a scanner returns, so a scanner that finds it FALSE knows it is
    // handling the first specifier. Attributes set it too, although they leave no bit in "seen".
    a_boolean any_seen = FALSE;
    a_boolean conflict = FALSE;          // Pz084 or a refused "typename"
    a_boolean definition_parsed = FALSE; // a class or enum body
    a_boolean tag_declared = FALSE;      // a class or enum specifier declared a tag
    a_boolean elaborated_specifier = FALSE;
    a_boolean type_after_definition = FALSE;
    // Tells the loop that the current token does not belong to the sequence. The token is left
    // unread for the declarator.
    a_boolean ended = FALSE;
    // A position whose seq is 0 means that nothing was recorded; the qualifier step then falls
    // back to another position.
    a_source_position cv_position = null_source_position;
    a_source_position restrict_position = null_source_position;
    a_source_position storage_class_position = null_source_position;
};

a_boolean is_cplusplus() {
    return language_dialect == ld_cplusplus;
}

a_boolean in_gnu_mode() {
    return gnu_c_mode || gnu_cplusplus_mode;
}

// Covers both ways of recording a type word, since a leading "void" replaces seen_type by
// seen_void_only.
a_boolean type_specifier_seen(const a_spec_state& s) {
    return (s.seen & (seen_type | seen_void_only)) != 0;
}

void note_type_specifier(a_spec_state& s) {
    // The first type word fixes type_specifier_position; later ones such as the "int" of "unsigned
    // int" leave it alone. This has to run before the bits change below, because it asks whether a
    // type was seen already.
    if (!type_specifier_seen(s) && s.position != nullptr &&
        s.position->type_specifier_position.seq == 0)
        s.position->type_specifier_position = curr_token_pos;
    // Another type word after a leading "void" ends the void-only state, so the final comparison
    // of "seen" with seen_void_only fails.
    if (s.seen & seen_void_only)
        s.seen = seen_type;
    s.seen |= seen_type;
}

// Reports at the current token unless a position is passed. Scanners that have already moved past
// the offending word must pass the position they saved. Setting s.error makes decl_specifiers
// return TRUE.
void report(a_spec_state& s, int number, a_source_position* position = nullptr) {
    error_at(number, position != nullptr ? position : &curr_token_pos);
    s.error = TRUE;
}

// ---------------------------------------------------------------------------
// Storage classes

a_boolean at_c_file_scope() {
    // The depth is tested first because it may be negative, and would then index before the start
    // of scope_stack.
    return !is_cplusplus() && decl_scope_depth >= 0 &&
           scope_stack[decl_scope_depth].kind == ssk_file;
}

// Consumes the keyword and runs it through a chain of context checks, the first failing one
// reporting and returning. The order decides which message is given when several rules are broken.
// The storage class output is written only by the switch at the end and by the typedef parameter
// case.
void scan_storage_class_specifier(a_spec_state& s) {
    a_token_kind keyword = curr_token;
    a_source_position keyword_position = curr_token_pos;
    // The keyword is consumed before any check, so every message below must use keyword_position.
    // It also makes curr_token the token after the keyword, which the check under rule 28 relies
    // on.
    get_token();
    const a_boolean cplusplus = is_cplusplus();
    const a_boolean is_typedef = keyword == tok_typedef;
    auto refuse_general = [&]() {
        report(s, is_typedef && cplusplus ? 935 : 80, &keyword_position);
    };
    if (!(s.control & dsc_storage_class_allowed)) {
        refuse_general();
        return;
    }
    // "mutable" counts as a storage class here, so "static mutable" and "mutable static" both get
    // 81, although "mutable" has its own bit and is returned through *result.
    if (s.seen & (seen_storage_class | seen_mutable)) {
        report(s, 81, &keyword_position);
        return;
    }
    // "register", and in C++ "auto", is let through to the general path for parameters. Any other
    // keyword is settled inside this block and returns from it.
    if ((s.control & dsc_parameter) && keyword != tok_register &&
        !(cplusplus && keyword == tok_auto)) {
        if (is_typedef) {
            // Where the caller permits it, "typedef" on a parameter is recorded just as the
            // general path would do; the steps below are skipped, including the one that reports
            // 82.
            if (s.control & dsc_typedef_parameter_allowed) {
                s.seen |= seen_storage_class;
                *s.storage_class = sc_typedef;
                s.storage_class_position = keyword_position;
                if (s.position != nullptr)
                    s.position->storage_class_position = keyword_position;
            } else {
                report(s, 935, &keyword_position);
            }
        } else {
            report(s, 85, &keyword_position);
        }
        return;
    }
    // After "inline", "static" and "extern" alone may follow in C++: "inline typedef" or "inline
    // mutable" ends here with 327. The test looks at what came before, so it depends on the
    // written order.
    if (cplusplus && (s.seen & seen_inline) && keyword != tok_static && keyword != tok_extern) {
        report(s, 327, &keyword_position);
        return;
    }
    // "mutable" has to be handled before the member check below, which would refuse it with 328.
    // It sets a result flag and its own bit but leaves *storage_class unspecified, and it returns
    // before the switch, which has no case for it.
    if (keyword == tok_mutable) {
        if ((s.control & dsc_member) && !(s.seen & seen_friend)) {
            // Embedded C++ has no "mutable".
            if (!mutable_enabled)
                diag_at(es_discretionary_error, 881, &keyword_position);
            *s.result |= dsf_mutable;
            s.seen |= seen_mutable;
            s.storage_class_position = keyword_position;
        } else {
            report(s, 719, &keyword_position);
        }
        return;
    }
    // This catches the storage class that follows "friend". The opposite order, "static friend",
    // is caught in scan_function_specifier.
    if (s.seen & seen_friend) {
        report(s, 784, &keyword_position);
        return;
    }
    // An explicit specialization gets past this point with "static" alone; "extern" and "typedef"
    // are refused with the general message.
    if ((s.control & dsc_explicit_specialization) && keyword != tok_static) {
        refuse_general();
        return;
    }
    // Among the keywords that reach this line, a member may use "static" and "typedef"; "extern",
    // "auto" and "register" get 328.
    if ((s.control & dsc_member) && keyword != tok_static && !is_typedef) {
        report(s, 328, &keyword_position);
        return;
    }
    if ((s.control & dsc_typedef_only) && !is_typedef) {
        report(s, 80, &keyword_position);
        return;
    }
    if ((s.control & dsc_template_declaration) && keyword != tok_extern && keyword != tok_static) {
        report(s, is_typedef ? 935 : 481, &keyword_position);
        return;
    }
    // At C file scope GNU C drops "auto" with a warning and records nothing, so *storage_class
    // stays unspecified. "register" is accepted there in GNU C and goes on through the checks
    // below. Without GNU C both are error 149.
    if (at_c_file_scope() && (keyword == tok_auto || keyword == tok_register)) {
        if (keyword == tok_auto && gnu_c_mode) {
            warning_at(1159, &keyword_position);
            return;
        }
        if (keyword == tok_auto || !gnu_c_mode) {
            report(s, 149, &keyword_position);
            return;
        }
    }
    // In this context "auto" and "register" are marked as seen, so that a second storage class
    // still gets 81, but *storage_class stays sc_unspecified.
    if (s.control & dsc_auto_register_only) {
        if (keyword == tok_auto || keyword == tok_register) {
            if (strict_mode)
                diag_at(strict_mode_severity, 80, &keyword_position);
            s.seen |= seen_storage_class;
            return;
        }
        refuse_general();
        return;
    }
    // A storage class written late, as in "int static x" or "const static int x", is accepted with
    // a remark, or a warning in strict mode. "inline static" is exempt because its bit is masked
    // out. After an earlier error the message is held back.
    if ((s.seen & ~(seen_friend | seen_inline)) != 0 && !s.error)
        diag_at(strict_mode ? es_warning : es_remark, 82, &keyword_position);
    // The second branch looks at the token that follows. In "static register int x" the "register"
    // is refused with 81 at the top of this function and would not reach this check in its own
    // turn.
    if (misra_rule_enabled(28)) {
        if (keyword == tok_register)
            diag_at(es_discretionary_error, pm_message(18), &keyword_position);
        else if (curr_token == tok_register)
            diag_at(es_discretionary_error, pm_message(18), &curr_token_pos);
    }
    s.seen |= seen_storage_class;
    s.storage_class_position = keyword_position;
    if (s.position != nullptr)
        s.position->storage_class_position = keyword_position;
    // "mutable" has returned above, so the five cases cover every keyword that the loop passes in
    // and that gets this far. A new storage class keyword has to be added in both places.
    switch (keyword) {
    case tok_extern:
        *s.storage_class = sc_extern;
        break;
    case tok_static:
        *s.storage_class = sc_static;
        break;
    case tok_auto:
        *s.storage_class = sc_auto;
        break;
    case tok_typedef:
        *s.storage_class = sc_typedef;
        break;
    case tok_register:
        *s.storage_class = sc_register;
        break;
    default:
        internal_error("decl_specifiers: bad storage class");
    }
}

// ---------------------------------------------------------------------------
// Type keywords

a_basic_type_kind basic_kind_of_keyword(a_token_kind token) {
    // Both spellings of the boolean keyword give btk_bool, so nothing after this point tells them
    // apart.
    switch (token) {
    case tok_void:
        return btk_void;
    case tok_char:
        return btk_char;
    case tok_wchar_t:
        return btk_wchar_t;
    case tok_bool:
    case tok_bool_c:
        return btk_bool;
    case tok_int:
        return btk_int;
    case tok_float:
        return btk_float;
    case tok_double:
        return btk_double;
    default:
        internal_error("decl_specifiers: bad type specifier");
    }
}

// Besides reporting 84 it marks the type as unusable: the end of decl_specifiers then skips the
// combining step and returns the error type. A plain report() keeps whatever type has been
// collected.
void set_conflict(a_spec_state& s, a_source_position* position) {
    report(s, 84, position);
    s.conflict = TRUE;
}

// Records one basic type word and leaves it as the current token; the loop moves on.
void scan_basic_type_keyword(a_spec_state& s) {
    a_basic_type_kind kind = basic_kind_of_keyword(curr_token);
    if (!(s.control & dsc_type_allowed)) {
        report(s, 87);
        return;
    }
    // A second kind is a conflict, as in "int char". In the GNU modes the same word twice, "int
    // int", gets a warning and the repetition is ignored.
    if (s.kind != btk_none) {
        if (in_gnu_mode() && s.kind == kind)
            warning_at(240, &curr_token_pos);
        else
            set_conflict(s, &curr_token_pos);
        return;
    }
    s.kind = kind;
    // Taken before note_type_specifier and limited to the very first specifier: "void" alone gives
    // seen_void_only, while in "const void" the qualifier came first and seen_type stays set. This
    // later separates a lone "void" from other uses of the word.
    a_boolean first = !s.any_seen;
    note_type_specifier(s);
    if (kind == btk_void && first)
        s.seen = seen_void_only;
}

// Size and sign are tracked apart from each other and from the kind, so each repetition is judged
// against its own member. The word stays current for the loop to consume.
void scan_size_or_sign_keyword(a_spec_state& s) {
    a_token_kind token = curr_token;
    if (!(s.control & dsc_type_allowed)) {
        report(s, 87);
        return;
    }
    if (token == tok_short || token == tok_long) {
        a_type_size wanted = token == tok_short ? tsz_short : tsz_long;
        // The size moves from none to long to long long: in "long int long" the first "long" gives
        // tsz_long and the second tsz_long_long, with the kind recorded between them.
        if (s.size == tsz_none) {
            s.size = wanted;
        } else if (s.size == tsz_long && token == tok_long) {
            s.size = tsz_long_long;
            if (strict_mode)
                diag_at(strict_mode_severity, 450, &curr_token_pos);
            // The size remains tsz_long_long even when the target lacks it.
            // combine_type_specifiers then picks long, or unsigned long, and s.error already
            // records the failure.
            if (!targ_has_long_long)
                report(s, pa_message(32));
        } else if (s.size == tsz_short && token == tok_short) {
            if (gnu_c_mode)
                warning_at(240, &curr_token_pos);
            else
                report(s, 240);
        } else if (s.size == tsz_long_long && token == tok_long && gnu_c_mode &&
                   *s.storage_class == sc_typedef) {
            warning_at(240, &curr_token_pos);
        } else {
            set_conflict(s, &curr_token_pos);
        }
    } else {
        a_type_sign wanted = token == tok_signed ? ts_signed : ts_unsigned;
        if (s.sign == ts_none) {
            s.sign = wanted;
        } else if (s.sign == wanted) {
            if (gnu_c_mode)
                warning_at(240, &curr_token_pos);
            else
                report(s, 240);
        } else {
            set_conflict(s, &curr_token_pos);
        }
    }
    // Runs after a refused repetition as well, so the sequence counts as having a type and a
    // following name is taken as the declarator's.
    note_type_specifier(s);
}

// ---------------------------------------------------------------------------
// Qualifiers and the vendor keywords

a_boolean vendor_goes_to_object_memory(const a_spec_state& s) {
    // Decides by position what a vendor keyword applies to. Before the type word it describes the
    // declared object, after it the type: with a vendor keyword K, "K int *p" fills
    // info->object_memory, and "int K *p" fills the qualifier set. Contexts that allow no storage
    // class use the qualifier set in both cases.
    return (s.control & dsc_storage_class_allowed) && !type_specifier_seen(s);
}

void scan_cv_qualifier(a_spec_state& s) {
    unsigned bit = curr_token == tok_const      ? tq_const
                   : curr_token == tok_volatile ? tq_volatile
                                                : tq_restrict;
    // A repeated qualifier, as in "const const int", is a warning in C++ and an error in C. Either
    // way adding the bit again leaves the set unchanged.
    if (qualifiers_include_any(*s.qualifiers, bit)) {
        if (is_cplusplus())
            warning_at(83, &curr_token_pos);
        else
            report(s, 83);
    }
    *s.qualifiers = add_type_qualifiers(*s.qualifiers, bit);
    // "restrict" keeps its own position because the qualifier step can refuse it alone, and then
    // reports at that word and not at a nearby "const".
    if (bit == tq_restrict)
        s.restrict_position = curr_token_pos;
    else
        s.cv_position = curr_token_pos;
    s.seen |= seen_qualifier;
}

void scan_vendor_keyword(a_spec_state& s) {
    a_token_kind token = curr_token;
    // The number is looked up through curr_identifier_locator, so the vendor keyword must still be
    // the current token here.
    unsigned number = vendor_keyword_number(&curr_identifier_locator, token);
    // Object attributes are accepted only ahead of the type word, outside a typedef, and for
    // numbers below 128, which is what the bit array is addressed for. Number 37 goes to word 37 /
    // 32 = 1, bit 37 % 32 = 5.
    if (token == tok_vyr_object_attribute) {
        if ((s.control & dsc_storage_class_allowed) && !type_specifier_seen(s) &&
            *s.storage_class != sc_typedef && number < 128) {
            s.info->object_attributes[number / 32] |= uint32_t(1) << (number % 32);
        } else {
            diag_at(es_discretionary_error, pa_message(48), &curr_token_pos);
        }
        return;
    }
    a_type_qualifier_set* set =
        vendor_goes_to_object_memory(s) ? &s.info->object_memory : s.qualifiers;
    if (token == tok_vyr_type_qualifier) {
        // Extended attributes occupy the upper 32 bits of the set, one bit each: number 3 becomes
        // bit 35. The shift is done in a_type_qualifier_set, since a 32-bit operand could not hold
        // it. tq_extended_attributes is set as well, so later steps can test one flag and not the
        // whole upper half.
        if (number < 32) {
            a_type_qualifier_set bit = a_type_qualifier_set(1) << (32 + number);
            if ((*set & bit) != 0)
                warning_at(pa_message(3), &curr_token_pos);
            *set = add_type_qualifiers(*set, tq_extended_attributes) | bit;
        }
    } else {
        *set = check_memory_attribute_specifier(number, *set, &curr_decl_position);
    }
    s.cv_position = curr_token_pos;
    s.seen |= seen_qualifier;
}

// ---------------------------------------------------------------------------
// Function specifiers and friend

void scan_function_specifier(a_spec_state& s) {
    a_token_kind token = curr_token;
    // None of these words can apply to a parameter, so they are refused together before their
    // individual rules are looked at.
    if (s.control & dsc_parameter) {
        report(s, 238);
        return;
    }
    switch (token) {
    case tok_friend:
        if (!(s.control & dsc_member)) {
            report(s, 239);
        } else if (s.seen & seen_friend) {
            report(s, 240);
        } else {
            *s.result |= dsf_friend;
            s.seen |= seen_friend;
            // "friend" after a storage class withdraws what that word stored: *storage_class goes
            // back to unspecified, and below dsf_mutable is cleared. The caller then sees a friend
            // without a storage class, plus the error.
            if (s.seen & seen_storage_class) {
                report(s, 784);
                *s.storage_class = sc_unspecified;
            }
            if (s.seen & seen_mutable) {
                report(s, 719, &s.storage_class_position);
                *s.result &= ~dsf_mutable;
            }
        }
        break;
    case tok_inline:
        // Where "inline" is not allowed the GNU modes ignore it with a warning. Neither dsf_inline
        // nor seen_inline is set then, so later checks behave as if the word had not been written.
        if (s.control & dsc_inline_allowed) {
            if (s.seen & seen_inline) {
                report(s, 240);
            } else {
                *s.result |= dsf_inline;
                s.seen |= seen_inline;
            }
        } else if (in_gnu_mode()) {
            warning_at(326, &curr_token_pos);
        } else {
            report(s, 326);
        }
        break;
    case tok_virtual:
        // The order of these tests selects the message: "friend virtual" gets 377 even where the
        // member or template rule is broken too. The flag and the bit are set only when every test
        // passes.
        if (s.seen & seen_friend)
            report(s, 377);
        else if (!(s.control & dsc_member))
            report(s, 239);
        else if (s.control & dsc_template_declaration)
            report(s, 774);
        else if (s.seen & seen_virtual)
            report(s, 240);
        else {
            *s.result |= dsf_virtual;
            s.seen |= seen_virtual;
        }
        break;
    case tok_explicit:
        if (!(s.control & dsc_member))
            report(s, 771);
        else if (s.seen & seen_explicit)
            report(s, 240);
        else {
            *s.result |= dsf_explicit;
            s.seen |= seen_explicit;
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Class, enum, typename and typeof specifiers

void scan_class_or_enum_specifier(a_spec_state& s) {
    if (!(s.control & dsc_type_allowed)) {
        report(s, 87);
        // The specifier is still read so that parsing goes on after it.
    }
    // Such a specifier is parsed but its result is thrown away. The same holds for a second type,
    // as in "int struct S", which is also a conflict.
    a_boolean discard = !(s.control & dsc_type_allowed);
    if (!discard && s.kind != btk_none) {
        set_conflict(s, &curr_token_pos);
        discard = TRUE;
    }
    a_token_kind key = curr_token;
    if (key == tok_union && misra_rule_enabled(109))
        diag_at(es_discretionary_error, pm_message(93), &curr_token_pos);
    // A specifier can declare a new tag only as the first word of the sequence, since any_seen is
    // still FALSE then: "struct S;" qualifies and "const struct S;" does not. In strict mode an
    // enum specifier is refused this as well.
    a_boolean tag_allowed = (s.control & dsc_tag_declaration_allowed) && !s.any_seen &&
                            !(key == tok_enum && strict_mode);
    a_type* type = nullptr;
    a_boolean declared = FALSE;
    a_boolean defined = FALSE;
    // Saved now because parsing the specifier moves the current token past the tag and any body.
    a_source_position start = curr_token_pos;
    if (key == tok_enum) {
        scan_enum_specifier(tag_allowed, &type, &declared, &defined, s.position);
    } else {
        class_specifier(
            tag_allowed, (s.seen & seen_friend) != 0, (s.control & dsc_type_name_required) != 0,
            (s.control & dsc_explicit_instantiation) != 0,
            (s.control & dsc_explicit_specialization) != 0, &type, &declared, &defined, s.position);
    }
    // Returning here keeps "declared", "defined" and the type out of the state, so an unwanted
    // specifier cannot replace the type already recorded.
    if (discard)
        return;
    if (declared)
        s.tag_declared = TRUE;
    if (defined)
        s.definition_parsed = TRUE;
    if (type == nullptr || is_error_type(type)) {
        s.kind = key == tok_enum ? btk_error : btk_class;
        if (key == tok_enum)
            s.error = TRUE;
        *s.type = get_error_type();
    } else {
        s.kind = key == tok_enum ? btk_enum : btk_class;
        *s.type = type;
    }
    // The position is set by hand from "start", since note_type_specifier would record the token
    // after the specifier.
    if (s.position != nullptr && s.position->type_specifier_position.seq == 0)
        s.position->type_specifier_position = start;
    s.seen |= seen_type;
    s.elaborated_specifier = TRUE;
}

void scan_typename_keyword(a_spec_state& s) {
    if (!(s.control & dsc_type_allowed)) {
        report(s, 87);
    }
    // As with class specifiers, the name is read even when it is refused, so that the loop resumes
    // after it; only its result is dropped.
    a_boolean discard = !(s.control & dsc_type_allowed);
    if (!discard && s.kind != btk_none) {
        set_conflict(s, &curr_token_pos);
        discard = TRUE;
    }
    a_source_position start = curr_token_pos;
    a_type* type = nullptr;
    a_symbol* symbol = nullptr;
    // Passing FALSE for keep_last_token makes the call consume the final name, which is why the
    // loop treats "typename" as consuming its own tokens.
    scan_typename_specifier(&type, &symbol, FALSE, s.position);
    if (discard)
        return;
    s.kind = btk_typename;
    *s.type = type != nullptr ? type : get_error_type();
    if (s.position != nullptr && s.position->type_specifier_position.seq == 0)
        s.position->type_specifier_position = start;
    s.seen |= seen_type;
    s.elaborated_specifier = TRUE;
}

// ---------------------------------------------------------------------------
// Names

void report_undefined_type_name(a_spec_state& s) {
    a_symbol* symbol = curr_identifier_locator.symbol;
    // A class template named without its arguments.
    a_symbol* templ = nullptr;
    // The lookup runs on a copy with its symbol cleared, so that curr_identifier_locator keeps the
    // result the messages below still need. An erroneous name is not looked up again.
    if (is_cplusplus() && !(curr_identifier_locator.state_flags & ilsf_erroneous)) {
        identifier_locator copy = curr_identifier_locator;
        copy.symbol = nullptr;
        templ = lookup_identifier_with_options(&copy, 0);
    }
    if (templ != nullptr && templ->kind == sk_class_template) {
        error_at_sym(441, &curr_token_pos, templ);
    } else if (curr_identifier_locator.state_flags & ilsf_erroneous) {
        // The lookup of the name (Q::N naming no member) already said why.
    } else if (symbol != nullptr && symbol->kind != sk_undefined) {
        error_at_sym(757, &curr_token_pos, symbol);
    } else {
        const char* text =
            curr_identifier_locator.header != nullptr ? curr_identifier_locator.header->text : "";
        error_at_str(20, &curr_token_pos, text);
    }
    // The name is treated as a type of unknown content: kind btk_type_name with the error type.
    // The following name is then read as the declarator's, and the rest of the declaration can
    // still be parsed. The caller consumes the token.
    s.error = TRUE;
    s.kind = btk_type_name;
    *s.type = get_error_type();
    note_type_specifier(s);
}

// A name meant as a type that names nothing: one token of look-ahead tells
// it from the declarator's name.
a_boolean name_was_meant_as_type() {
    // The next token decides. In "foo * p" the "*" marks foo as a type; in "foo(x)" the "(" marks
    // it as the declarator's name. C++ also accepts "&" and "operator". Two names in a row, "foo
    // bar", settle it in C, whereas C++ looks at the second name more closely.
    a_token_kind next = peek_next_token();
    if (next == tok_star)
        return TRUE;
    if (is_cplusplus() && (next == tok_and || next == tok_operator))
        return TRUE;
    if (next != tok_identifier)
        return FALSE;
    if (!is_cplusplus())
        return TRUE;
    // In C++ the next name must not be a template name.
    token_cache cache;
    // Saves the current name, steps to the next one for the lookup, and pushes the name back
    // afterwards. Every path from here has to reach push_back_tokens, or the name would be lost to
    // the caller.
    init_token_cache(&cache, FALSE);
    cache_curr_token(&cache);
    get_token();
    a_boolean result = TRUE;
    if (figis(0x80000, nullptr)) {
        a_symbol* symbol = lookup_identifier_with_options(&curr_identifier_locator, 0);
        if (symbol != nullptr &&
            (symbol->kind == sk_class_template || symbol->kind == sk_function_template))
            result = FALSE;
    }
    push_back_tokens(&cache);
    return result;
}

// The current name (identifier or "::") in the specifier sequence.
void scan_name_specifier(a_spec_state& s) {
    const a_boolean cplusplus = is_cplusplus();
    // In C++ a token that figis does not accept ends the sequence. The test after it is needed as
    // well, since the current token may still be something other than an identifier.
    if (cplusplus && !figis(0x40, nullptr)) {
        s.ended = TRUE;
        return;
    }
    if (curr_token != tok_identifier) {
        s.ended = TRUE;
        return;
    }
    // A constructor name in a member declaration.
    if (cplusplus && (s.control & dsc_member) &&
        (s.seen & ~(seen_storage_class | seen_virtual | seen_explicit | seen_inline)) == 0 &&
        (*s.storage_class == sc_unspecified || *s.storage_class == sc_static) &&
        !(curr_identifier_locator.name_flags & ilnf_lookup_result)) {
        // A class's own name may begin a constructor or be the type of a member.
        // names_constructor_of_class looks ahead to decide, and on TRUE has already rewritten the
        // current locator. The check comes before the type lookup, which would otherwise take
        // "C(int);" in class C as type C.
        a_type* class_type = innermost_class_being_declared(s.control);
        if (class_type != nullptr && names_constructor_of_class(class_type)) {
            s.kind = btk_no_type;
            *s.result |= dsf_constructor | dsf_no_specifiers;
            s.ended = TRUE;
            return;
        }
    }
    // Once a type word has been seen a name belongs to the declarator, even if it is a type
    // elsewhere: in "unsigned T" T is the declared name. It follows that a typedef name is
    // combined with a sign or size only when the name comes first, as in "T unsigned".
    if (s.kind != btk_none || s.sign != ts_none || s.size != tsz_none) {
        s.ended = TRUE;
        return;
    }
    a_symbol* symbol = lookup_type_name((s.control & dsc_type_name_required) != 0, FALSE);
    if (symbol != nullptr) {
        // A type was found but the name was already marked erroneous. It is recorded as the error
        // type, without a further message, and consumed.
        if (curr_identifier_locator.state_flags & ilsf_erroneous) {
            s.kind = btk_type_name;
            *s.type = get_error_type();
            s.error = TRUE;
            note_type_specifier(s);
            get_token();
            return;
        }
        // An out-of-class constructor: the class's own name qualified by
        // itself.
        if (cplusplus && (curr_identifier_locator.state_flags & ilsf_qualifier_is_class) &&
            (s.seen & ~(seen_friend | seen_inline)) == 0) {
            a_type* qualifier = curr_identifier_locator.qualifier.class_type;
            a_type* named = type_named_by_symbol(symbol);
            if (qualifier != nullptr && named != nullptr &&
                same_type_entry(skip_typerefs(named), skip_typerefs(qualifier)) &&
                (!gnu_cplusplus_mode ||
                 (!(s.control & dsc_type_name_required) && peek_next_token() == tok_lparen))) {
                *s.result |= dsf_constructor;
                if (s.seen == 0)
                    *s.result |= dsf_no_specifiers;
                s.kind = btk_no_type;
                s.ended = TRUE;
                return;
            }
        }
        if (!(s.control & dsc_type_allowed)) {
            report(s, 87);
            get_token();
            return;
        }
        // Access is checked on the symbol as found, before fundamental_symbol replaces it, so the
        // check applies to the name through which the type was reached.
        if (cplusplus && !symbol_is_accessible(symbol, nullptr))
            check_or_defer_access(&curr_identifier_locator, symbol, nullptr);
        a_symbol* type_symbol = fundamental_symbol(symbol);
        record_symbol_reference(0, type_symbol, curr_token_pos, TRUE);
        s.kind = btk_type_name;
        *s.type = type_named_by_symbol(type_symbol);
        if (*s.type == nullptr)
            *s.type = get_error_type();
        if (type_symbol->flags & sf_template_parameter)
            *s.result |= dsf_template_param_type;
        note_type_specifier(s);
        get_token();
        return;
    }
    // Not a type.
    if (s.control & dsc_type_name_required) {
        report(s, 79);
        s.kind = btk_type_name;
        *s.type = get_error_type();
        note_type_specifier(s);
        get_token();
        return;
    }
    // An operator name ends the sequence. A conversion function such as "operator int" carries its
    // type in its own name, so btk_no_type is recorded unless a type was written before it.
    if (cplusplus && (curr_identifier_locator.name_flags &
                      (ilnf_operator_function | ilnf_conversion_function))) {
        if ((curr_identifier_locator.name_flags & ilnf_conversion_function) && s.kind == btk_none &&
            s.sign == ts_none && s.size == tsz_none)
            s.kind = btk_no_type;
        s.ended = TRUE;
        return;
    }
    if (cplusplus && (curr_identifier_locator.name_flags & ilnf_destructor) &&
        !(s.seen & seen_friend)) {
        // In a class, or defined outside it under its qualified name.
        if ((s.control & dsc_member) ||
            ((curr_identifier_locator.state_flags & ilsf_qualifier_is_class) &&
             (s.seen & ~(seen_friend | seen_inline)) == 0)) {
            *s.result |= dsf_destructor;
            if (s.seen == 0)
                *s.result |= dsf_no_specifiers;
            s.kind = btk_no_type;
        }
        s.ended = TRUE;
        return;
    }
    // No type has been seen here, because a recorded kind, sign or size returned above. In "static
    // foo * p" the look-ahead reports foo as an undefined type and consumes it; in "static foo()"
    // foo is left as the declarator's name and the type defaults to int.
    if (s.any_seen || (s.control & dsc_type_optional)) {
        if ((s.control & dsc_type_allowed) && name_was_meant_as_type()) {
            report_undefined_type_name(s);
            get_token();
            return;
        }
        if ((s.seen & ~(seen_friend | seen_inline)) == 0) {
            if (s.seen == 0)
                *s.result |= dsf_no_specifiers;
            if (cplusplus && (curr_identifier_locator.state_flags & ilsf_qualifier_is_class)) {
                // A set of constructors: its members tell.
                a_symbol* named = curr_identifier_locator.symbol;
                if (named != nullptr)
                    named = fundamental_symbol(named);
                // A set of overloaded functions is judged by its first member, and the special
                // kind found there is applied to the whole set.
                if (named != nullptr && named->kind == sk_overloaded_function)
                    named = named->variant.overloaded_function.first;
                int special = named != nullptr ? special_function_kind_of_symbol(named) : sfk_none;
                if (special == sfk_constructor)
                    *s.result |= dsf_constructor;
                else if (special == sfk_destructor)
                    *s.result |= dsf_destructor;
                if (special == sfk_constructor || special == sfk_destructor)
                    s.kind = btk_no_type;
            }
        }
        s.ended = TRUE;
        return;
    }
    // Nothing came before the name and the context demands a type, so the name is reported without
    // look-ahead. Consuming it guarantees that the loop makes progress.
    report_undefined_type_name(s);
    get_token();
}

// "template" inside a specifier sequence.
void scan_misplaced_template(a_spec_state& s) {
    error_at(463, &curr_token_pos);
    // The current name is replaced by an empty locator marked erroneous, so that
    // report_undefined_type_name stays silent if it is reached with this locator.
    curr_identifier_locator = null_locator;
    curr_identifier_locator.state_flags |= ilsf_erroneous;
    if (peek_next_token() == tok_lt) {
        get_token();
        skip_to_stop_token();
    } else {
        get_token();
    }
    s.error = TRUE;
    // A type name recorded earlier keeps its kind, but its type becomes the error type in both
    // cases.
    if (s.kind != btk_type_name)
        s.kind = btk_error;
    *s.type = get_error_type();
}

// ---------------------------------------------------------------------------
// The continuation test

a_boolean is_type_keyword_after_definition(a_token_kind token) {
    switch (token) {
    case tok_void:
    case tok_char:
    case tok_short:
    case tok_int:
    case tok_long:
    case tok_float:
    case tok_double:
    case tok_signed:
    case tok_unsigned:
    case tok_wchar_t:
    case tok_bool:
    case tok_bool_c:
    case tok_complex:
    case tok_imaginary:
    case tok_struct:
    case tok_union:
    case tok_class:
    case tok_enum:
    case tok_typename:
    case tok_typeof:
        return TRUE;
    default:
        return FALSE;
    }
}

// Called after each specifier with the following token current, so the first specifier of a
// sequence is not subject to it. FALSE leaves that token unread.
a_boolean sequence_continues(a_spec_state& s) {
    if (s.control & dsc_qualifiers_only) {
        // In a qualifier-only context the first other token ends the sequence. The vendor
        // qualifier words continue it in both variants, and "const", "volatile" and "restrict"
        // only when the control is not limited to vendor qualifiers.
        switch (curr_token) {
        case tok_vyr_type_qualifier:
        case tok_vyr_memory_attribute:
            return TRUE;
        case tok_const:
        case tok_volatile:
        case tok_restrict:
            return !(s.control & dsc_vendor_qualifiers_only);
        default:
            return FALSE;
        }
    }
    // After a body, another type word suggests a missing semicolon, as in "struct S { int a; } int
    // f();". Stopping before "int" lets the caller see dsf_type_after_definition and treat the two
    // as separate declarations, where reading on would give a type conflict.
    if (s.definition_parsed && (s.control & dsc_check_missing_semicolon) &&
        is_type_keyword_after_definition(curr_token)) {
        s.type_after_definition = TRUE;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// ---------------------------------------------------------------------------
// decl_specifiers

a_boolean decl_specifiers(a_decl_spec_control control, a_decl_spec_result* result,
                          a_storage_class* storage_class, a_type** type,
                          a_type_qualifier_set* qualifiers, an_attribute** attributes,
                          decl_specifier_info* info, decl_position_block* position) {
    // Every output is reset before the first token is read, because the scanners only add to them.
    // *storage_class is also read back during the loop, so it must not hold a value from an
    // earlier call.
    a_spec_state s;
    s.control = control;
    s.result = result;
    s.storage_class = storage_class;
    s.type = type;
    s.qualifiers = qualifiers;
    s.attributes = attributes;
    s.info = info;
    s.position = position;
    *result = 0;
    *storage_class = sc_unspecified;
    *type = nullptr;
    *qualifiers = empty_type_qualifier_set;
    if (attributes != nullptr)
        *attributes = nullptr;
    init_decl_specifier_info(info);
    if (control & dsc_extension)
        info->flag_byte |= dsif_extension;
    // Saved because the variable is global and an enclosing declaration may still be using it.
    // There is a single exit at the bottom of the function; a return added in between would have
    // to restore it too.
    a_source_position saved_decl_position = curr_decl_position;
    curr_decl_position = curr_token_pos;
    if (position != nullptr) {
        position->range_2.start = curr_token_pos;
        position->range_2.end = curr_token_end_pos;
    }
    const a_boolean cplusplus = is_cplusplus();
    for (;;) {
        a_boolean consumed = FALSE; // the rule consumed its own tokens
        // Taken before the handler runs, as the end of a single-token specifier. For handlers that
        // consume their own tokens the end is read from prev_token_end_pos afterwards.
        a_source_position token_end = curr_token_end_pos;
        switch (curr_token) {
        case tok_auto:
        case tok_extern:
        case tok_register:
        case tok_static:
        case tok_typedef:
        case tok_mutable:
            // A linkage string inside the sequence is refused, and both "extern" and the string
            // are consumed. No storage class is recorded, so a later one does not get 81.
            if (cplusplus && curr_token == tok_extern && peek_next_token() == tok_string_literal) {
                report(s, 335);
                get_token();
                get_token();
                s.seen |= seen_linkage_string;
            } else {
                scan_storage_class_specifier(s);
            }
            consumed = TRUE;
            break;
        case tok_void:
        case tok_char:
        case tok_wchar_t:
        case tok_bool:
        case tok_bool_c:
        case tok_int:
        case tok_float:
        case tok_double:
            scan_basic_type_keyword(s);
            break;
        case tok_short:
        case tok_long:
        case tok_signed:
        case tok_unsigned:
            scan_size_or_sign_keyword(s);
            break;
        case tok_const:
        case tok_volatile:
        case tok_restrict:
            scan_cv_qualifier(s);
            break;
        case tok_vyr_type_qualifier:
        case tok_vyr_memory_attribute:
        case tok_vyr_object_attribute:
            scan_vendor_keyword(s);
            break;
        case tok_attribute: {
            // A new list goes on the tail of the caller's list, so several attribute groups stay
            // in source order. A caller that passes no list gets error 1098, and the list is freed
            // here because nobody else would own it.
            an_attribute* list = scan_gnu_attributes(nullptr, nullptr);
            if (attributes != nullptr) {
                *attribute_list_tail(attributes) = list;
            } else {
                error_at(1098, &curr_token_pos);
                free_attribute_list(list);
            }
            consumed = TRUE;
            break;
        }
        case tok_friend:
        case tok_inline:
        case tok_virtual:
        case tok_explicit:
            scan_function_specifier(s);
            break;
        case tok_struct:
        case tok_union:
        case tok_class:
        case tok_enum:
            scan_class_or_enum_specifier(s);
            consumed = TRUE;
            break;
        case tok_typename:
            scan_typename_keyword(s);
            consumed = TRUE;
            break;
        case tok_typeof:
            // Leaves the switch only; the test of s.ended below then leaves the loop. "typeof"
            // after a type thus becomes the next parser's token and is not a type conflict.
            if (s.kind != btk_none || s.sign != ts_none || s.size != tsz_none) {
                s.ended = TRUE;
                break;
            }
            {
                a_source_position typeof_position = curr_token_pos;
                a_type* operand = scan_typeof_operand();
                if (!(control & dsc_type_allowed)) {
                    report(s, 87, &typeof_position);
                } else {
                    s.kind = btk_type_name;
                    *type = operand != nullptr ? operand : get_error_type();
                    if (position != nullptr && position->type_specifier_position.seq == 0)
                        position->type_specifier_position = typeof_position;
                    s.seen |= seen_type;
                }
            }
            consumed = TRUE;
            break;
        // Refused in every context and consumed by the loop as a single word, without touching
        // kind, sign or size.
        case tok_complex:
        case tok_imaginary:
            report(s, 87);
            break;
        case tok_template:
            scan_misplaced_template(s);
            consumed = TRUE;
            break;
        case tok_overload:
            diag_at(anachronism_severity, 362, &curr_token_pos);
            s.seen |= seen_overload;
            break;
        case tok_identifier:
        case tok_colon_colon:
            scan_name_specifier(s);
            consumed = TRUE;
            break;
        // In a C++ class "~" begins a destructor, which has no type, so btk_no_type is recorded
        // unless a type was written before it. The "~" itself stays current for the declarator.
        case tok_tilde:
            if (cplusplus && (control & dsc_member)) {
                *result |= dsf_destructor;
                if (s.seen == 0)
                    *result |= dsf_no_specifiers;
                if (s.kind == btk_none && s.sign == ts_none && s.size == tsz_none)
                    s.kind = btk_no_type;
            }
            s.ended = TRUE;
            break;
        case tok_operator:
            if (!cplusplus) {
                s.ended = TRUE;
                break;
            }
            // The operator name may have been scanned already; figis is called only when the
            // locator does not yet say so. Both tests below read the flags it fills in.
            if (!(curr_identifier_locator.name_flags &
                  (ilnf_operator_function | ilnf_conversion_function)))
                figis(0, nullptr);
            if ((curr_identifier_locator.name_flags & ilnf_conversion_function) &&
                s.kind == btk_none && s.sign == ts_none && s.size == tsz_none)
                s.kind = btk_no_type;
            // For operator kinds 1 to 4 a member is made static even though the word was not
            // written. seen_storage_class stays clear, since it records written words, and a
            // friend or an explicit storage class rules this out.
            if ((curr_identifier_locator.name_flags & ilnf_operator_function) &&
                curr_identifier_locator.operator_info.operator_kind >= 1 &&
                curr_identifier_locator.operator_info.operator_kind <= 4 &&
                (control & dsc_member) && !(s.seen & seen_friend) &&
                *storage_class == sc_unspecified)
                *storage_class = sc_static;
            s.ended = TRUE;
            break;
        default:
            s.ended = TRUE;
            break;
        }
        if (s.ended)
            break;
        // Must follow the handler, because handlers read any_seen to recognise the first
        // specifier.
        s.any_seen = TRUE;
        if (position != nullptr)
            position->range_2.end = consumed ? prev_token_end_pos : token_end;
        if (!consumed)
            get_token();
        if (!sequence_continues(s))
            break;
    }
    // End of the sequence.
    if (!s.any_seen) {
        if (control & dsc_type_optional) {
            *result |= dsf_no_specifiers;
        } else if (!(*result & (dsf_constructor | dsf_destructor))) {
            curr_diag_pos = curr_token_pos;
            syntax_error(79);
            s.error = TRUE;
            s.kind = btk_error;
        }
    }
    // The comparison is for equality: "void" followed by "const" or by a storage class has further
    // bits set and does not count as a lone "void".
    if (s.seen == seen_void_only) {
        *result |= dsf_void_only;
    } else if (s.elaborated_specifier && (((s.seen & seen_friend) && curr_token == tok_semicolon) ||
                                          (!s.error && !s.definition_parsed &&
                                           (s.seen & (seen_storage_class | seen_qualifier |
                                                      seen_virtual | seen_inline)) == 0))) {
        *result |= dsf_elaborated_only;
        if (s.kind == btk_typename)
            *result |= dsf_typename;
    }
    // A null start tells the caller that no specifier was written, as the range was set
    // optimistically at the beginning.
    if (!s.any_seen && position != nullptr)
        position->range_2.start = null_source_position;
    if (control & dsc_type_allowed) {
        // A sign or size alone counts as a given type, since "unsigned x" means unsigned int.
        // btk_no_type does not count: constructors and the like end up with the unknown type.
        if (s.kind != btk_none && s.kind != btk_no_type)
            *result |= dsf_type_given;
        else if (s.sign != ts_none || s.size != tsz_none)
            *result |= dsf_type_given;
        if (s.type_after_definition)
            *result |= dsf_type_after_definition;
        // Kind, sign and size contradict each other after a conflict, so combining them would only
        // repeat the message. Qualifiers are not applied to the error type either.
        if (s.conflict) {
            *type = get_error_type();
            s.error = TRUE;
            *result |= dsf_declared_or_erroneous;
        } else {
            // The type has to be complete before the qualifiers go on, because
            // apply_decl_specifier_qualifiers reads *type and wraps it. It runs even if combining
            // failed; *type is then the error type, or long where long long was refused.
            if (!combine_type_specifiers(s.kind, type, s.sign, s.size))
                s.error = TRUE;
            if (!apply_decl_specifier_qualifiers(type, qualifiers, &s.cv_position,
                                                 &s.restrict_position))
                s.error = TRUE;
        }
    }
    if (s.error || s.tag_declared)
        *result |= dsf_declared_or_erroneous;
    if (s.definition_parsed)
        *result |= dsf_type_defined;
    // Restored after the combining steps, since both use curr_decl_position for their messages.
    curr_decl_position = saved_decl_position;
    return s.error;
}

// ---------------------------------------------------------------------------
// Combining the type keywords

namespace {

// A typedef of a basic type used with a sign or size (GNU modes): decomposes
// the typedef into the kind it stands for.
a_basic_type_kind basic_type_from_typedef(a_type_sign* sign, a_type_size* size, a_type** type) {
    // Works out which keywords the typedef stands for, so that "T unsigned" can be combined as if
    // they had been written. A kind other than btk_type_name means success, with *type cleared and
    // sign or size completed. btk_type_name means the mixture is not possible, and the caller then
    // refuses it with 84.
    a_type* named = skip_typerefs(*type);
    // With a typedef F of float, "F long" returns btk_float with tsz_long, which the caller turns
    // into double; a typedef of double gives long double.
    if (named->kind == tk_float) {
        if (named->variant.floating.float_kind == fk_float) {
            *type = nullptr;
            return btk_float;
        }
        if (named->variant.floating.float_kind == fk_double) {
            *type = nullptr;
            return btk_double;
        }
        return btk_type_name;
    }
    // Enum, bool and wchar types are integers by kind but stay indivisible, so a sign or size with
    // them is refused.
    if (named->kind != tk_integer ||
        (named->variant.integer.int_flags & (itf_enum | itf_bool | itf_wchar)))
        return btk_type_name;
    a_basic_type_kind result = btk_type_name;
    switch (named->variant.integer.int_kind) {
    case ik_char:
        result = btk_char;
        break;
    // A typedef of signed char goes back to plain char, so that "T unsigned" yields unsigned char.
    // A size is not possible here.
    case ik_signed_char:
        if (*size == tsz_none)
            result = btk_char;
        break;
    case ik_unsigned_char:
        break;
    // The typedef supplies the size itself: "S unsigned" becomes unsigned short. With a size also
    // written the two would compete, so the mixture is refused.
    case ik_short:
        if (*size == tsz_none) {
            *size = tsz_short;
            result = btk_int;
        }
        break;
    case ik_unsigned_short:
    case ik_unsigned_long_long:
        break;
    case ik_int:
        result = btk_int;
        break;
    case ik_unsigned_int:
        // The typedef contributes the sign and leaves the written size alone: "U long" becomes
        // unsigned long. A sign written beside it is refused.
        if (*sign == ts_none) {
            *sign = ts_unsigned;
            result = btk_int;
        }
        break;
    case ik_long:
        // "L unsigned" becomes unsigned long. "L long" adds up to long long; the caller then
        // checks that the target has such a type, since no second "long" passed through the
        // keyword scanner.
        if (*size == tsz_none) {
            *size = tsz_long;
            result = btk_int;
        } else if (*size == tsz_long) {
            *size = tsz_long_long;
            result = btk_int;
        }
        break;
    case ik_unsigned_long:
        if (*size == tsz_long) {
            *sign = ts_unsigned;
            *size = tsz_long_long;
            result = btk_int;
        }
        break;
    case ik_long_long:
        if (*size == tsz_none) {
            *size = tsz_long_long;
            result = btk_int;
        }
        break;
    default:
        internal_error("basic_type_from_typedef: bad typedef int kind");
    }
    // Clearing *type shows that the result no longer depends on the typedef; the caller's switch
    // stores the combined type there.
    if (result != btk_type_name)
        *type = nullptr;
    return result;
}

a_type* integer_type_for(an_integer_kind kind, a_type_sign sign) {
    // An unsigned sign is already part of the integer kind chosen by the caller, so only a written
    // "signed" needs separate treatment: "signed long" asks signed_integer_type for ik_long, plain
    // "long" asks get_integer_type.
    return sign == ts_signed ? signed_integer_type(kind) : get_integer_type(kind);
}

} // namespace

// Turns kind, sign and size into one type. For names, classes and enums *type must hold the type
// on entry; for the other kinds it is purely an output. FALSE means an error was reported, with
// *type the error type, or long or unsigned long when long long was refused. Messages go to
// curr_decl_position, so that has to be set by the caller.
a_boolean combine_type_specifiers(a_basic_type_kind kind, a_type** type, a_type_sign sign,
                                  a_type_size size) {
    if (kind > btk_error)
        internal_error("combine_type_specifiers: bad basic type");
    if (sign > ts_unsigned)
        internal_error("combine_type_specifiers: bad value for a_type_sign");
    // The target may have no long long: the specifiers said so (Pa032), or a
    // long typedef with "long" (GNU C) says so here; the type is then long.
    a_boolean refused_long_long = FALSE;
    if (in_gnu_mode() && kind == btk_type_name && (sign != ts_none || size != tsz_none)) {
        // Keeps the size as written, so that the test below fires only if the typedef brought in
        // long long. One written as "long long" was reported by the keyword scanner and would
        // otherwise be reported twice.
        a_type_size written = size;
        kind = basic_type_from_typedef(&sign, &size, type);
        if (size == tsz_long_long && written != tsz_long_long && !targ_has_long_long) {
            error_at(pa_message(32), &curr_decl_position);
            refused_long_long = TRUE;
        }
    }
    auto refuse = [&]() {
        error_at(84, &curr_decl_position);
        *type = get_error_type();
        return FALSE;
    };
    switch (kind) {
    // A sign or size without a kind means int, so "unsigned short" and "unsigned short int" take
    // the same path to ik_unsigned_short.
    case btk_none:
    case btk_int: {
        const a_boolean is_unsigned = sign == ts_unsigned;
        an_integer_kind int_kind;
        switch (size) {
        case tsz_none:
            int_kind = is_unsigned ? ik_unsigned_int : ik_int;
            break;
        case tsz_short:
            int_kind = is_unsigned ? ik_unsigned_short : ik_short;
            break;
        case tsz_long:
            int_kind = is_unsigned ? ik_unsigned_long : ik_long;
            break;
        case tsz_long_long:
            // The refusal has been reported before this point; choosing long gives the declaration
            // a usable type to continue with.
            if (targ_has_long_long)
                int_kind = is_unsigned ? ik_unsigned_long_long : ik_long_long;
            else
                int_kind = is_unsigned ? ik_unsigned_long : ik_long;
            break;
        default:
            internal_error("combine_type_specifiers: bad size for int");
        }
        if (kind == btk_none && sign == ts_none && size == tsz_none) {
            // No type at all: the caller decides about implicit int.
            *type = get_integer_type(ik_int);
            return TRUE;
        }
        *type = integer_type_for(int_kind, sign);
        return !refused_long_long;
    }
    case btk_void:
        if (sign != ts_none || size != tsz_none)
            return refuse();
        *type = get_void_type();
        return TRUE;
    case btk_char:
        // Char takes a sign but no size. The three outcomes are distinct kinds: plain char is kept
        // apart from both signed and unsigned char.
        if (size != tsz_none)
            return refuse();
        *type = get_integer_type(sign == ts_none     ? ik_char
                                 : sign == ts_signed ? ik_signed_char
                                                     : ik_unsigned_char);
        return TRUE;
    case btk_wchar_t:
        if (sign != ts_none || size != tsz_none)
            return refuse();
        *type = get_wchar_type();
        return TRUE;
    case btk_bool:
        if (sign != ts_none || size != tsz_none)
            return refuse();
        *type = get_bool_type();
        return TRUE;
    case btk_float:
        if (sign != ts_none || (size != tsz_none && size != tsz_long))
            return refuse();
        // "long float" is accepted as double, with a diagnostic in strict mode.
        if (size == tsz_long) {
            if (strict_mode)
                diag_at(strict_mode_severity, 84, &curr_decl_position);
            *type = get_float_type(fk_double);
        } else {
            *type = get_float_type(fk_float);
        }
        return TRUE;
    case btk_double:
        if (sign != ts_none || (size != tsz_none && size != tsz_long))
            return refuse();
        *type = get_float_type(size == tsz_long ? fk_long_double : fk_double);
        return TRUE;
    case btk_type_name:
    case btk_class:
    case btk_enum:
    case btk_typename:
        // In the GNU modes a typedef with a sign or size was decomposed above, so what arrives
        // here with one could not be split, for example a struct typedef with "unsigned".
        if (sign != ts_none || size != tsz_none)
            return refuse();
        if (*type == nullptr)
            assertion_failed(__FILE__, __LINE__, "combine_type_specifiers: null type ptr for",
                             "class, struct, union, enum, or typedef");
        return TRUE;
    // Constructors, destructors and conversion functions have no specifier type. The unknown type
    // marks that, and the qualifier step replaces it by int if qualifiers were written.
    case btk_no_type:
        *type = get_unknown_type();
        return TRUE;
    case btk_error:
        *type = get_error_type();
        return TRUE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Qualifier application

a_boolean apply_decl_specifier_qualifiers(a_type** type, a_type_qualifier_set* qualifiers,
                                          a_source_position* cv_position,
                                          a_source_position* restrict_position) {
    // Applies the collected qualifiers to *type, and removes from *qualifiers those that are
    // ignored or refused, so the caller sees what remained. FALSE means that *type was not
    // qualified.
    if (qualifiers_are_empty(*qualifiers))
        return TRUE;
    a_boolean ok = TRUE;
    const a_boolean cplusplus = is_cplusplus();
    // cv_position may be unset, for instance when "restrict" is the sole qualifier; the start of
    // the sequence serves as position then.
    a_source_position* cv = cv_position->seq != 0 ? cv_position : &curr_decl_position;
    // A typedef may already carry what is being added. In C, "const T" with T a typedef of "const
    // int" is reported as a repetition. In C++ a typedef of a reference takes no const or
    // volatile: they are dropped with warning 21, and "restrict" is kept.
    if ((*type)->kind == tk_typeref) {
        if (!cplusplus) {
            a_type_qualifier_set existing = accumulated_type_qualifiers(*type, FALSE);
            if (qualifiers_include_any(existing, unsigned(*qualifiers) &
                                                     (tq_const | tq_volatile | tq_restrict)))
                diag_at(strict_mode ? strict_mode_severity : es_remark, 83, cv);
        } else if (is_reference_type(*type) &&
                   qualifiers_include_any(*qualifiers, tq_all & ~tq_restrict)) {
            warning_at(21, cv);
            *qualifiers = keep_type_qualifiers(*qualifiers, tq_restrict);
        }
    }
    // Qualifiers on a function type, which a typedef can supply, have no effect in C++. The whole
    // set is dropped whether or not the warning is given; inside a template class the warning
    // depends on the scope's flags.
    if (cplusplus && is_routine_type(*type) &&
        qualifiers_include_any(*qualifiers, tq_const | tq_volatile | tq_restrict)) {
        a_source_position* where =
            qualifiers_include_any(*qualifiers, tq_restrict) && restrict_position->seq != 0
                ? restrict_position
                : cv;
        if (template_class_scope_depth() == 0 ||
            (curr_scope_depth >= 0 && (scope_stack[curr_scope_depth].flags2 & 0x03)))
            warning_at(925, where);
        *qualifiers = empty_type_qualifier_set;
    }
    if (qualifiers_include_any(*qualifiers, tq_restrict)) {
        a_source_position* where = restrict_position->seq != 0 ? restrict_position : cv;
        // A refused "restrict" is taken out of the set but does not end the function: the
        // remaining qualifiers are still checked, so their errors appear as well. "ok" holds the
        // failure until the end.
        if (!check_restrict_allowed(*type, where)) {
            *qualifiers = remove_type_qualifiers(*qualifiers, tq_restrict);
            ok = FALSE;
        }
    }
    if (qualifiers_are_empty(*qualifiers))
        return ok;
    // Follows the tests for an empty set, so the unknown type is replaced only when there is
    // something to qualify.
    if ((*type)->kind == tk_unknown)
        *type = get_integer_type(ik_int);
    if (qualifiers_include_any(*qualifiers, tq_memory_attribute | tq_extended_attributes)) {
        a_boolean checked = is_routine_type(*type) ? check_routine_type_attributes(*qualifiers, cv)
                                                   : check_data_type_attributes(*qualifiers, cv);
        if (!checked)
            return FALSE;
    }
    if (!ok)
        return FALSE;
    *type = make_qualified_type(*type, *qualifiers);
    return TRUE;
}

a_type_qualifier_set check_memory_attribute_specifier(unsigned index, a_type_qualifier_set set,
                                                      a_source_position* position) {
    // An object lives in one memory, so a second memory keyword is an error: 747 for the same
    // index, 744 for a different one. The new index replaces the old one even then, and the set
    // holds a single index throughout.
    if (qualifiers_include_any(set, tq_memory_attribute)) {
        if (memory_attribute_index(set) == index)
            error_at(747, position);
        else
            error_at(744, position);
    }
    // The index sits in bits 8 to 15. For index 5 the old byte is cleared and 0x500 put in.
    // Clearing first is needed because OR-ing 5 over an earlier 2 would give 7.
    set &= ~(a_type_qualifier_set(0xFF) << 8);
    set |= a_type_qualifier_set(index & 0xFF) << 8;
    return add_type_qualifiers(set, tq_memory_attribute);
}

unsigned vendor_keyword_number(const identifier_locator* locator, a_token_kind kind) {
    if (locator->header == nullptr)
        return 0;
    // One name can have several symbols on its active chain, so the entry is matched by kind and
    // by token code. A name without a matching keyword entry gives 0.
    for (a_symbol* symbol = locator->header->active; symbol != nullptr; symbol = symbol->next) {
        if (symbol->kind == sk_keyword && symbol->variant.keyword.token_code == uint32_t(kind))
            return unsigned(symbol->variant.keyword.word_1);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// typename specifiers and constructor names

void scan_typename_specifier(a_type** type, a_symbol** symbol, a_boolean keep_last_token,
                             decl_position_block* position) {
    *type = get_error_type();
    *symbol = nullptr;
    // Entered with "typename" as the current token. Outside a template the word is diagnosed but
    // still processed. *type already holds the error type, so the early return below leaves the
    // caller with a usable value.
    if (template_class_scope_depth() == 0 && !in_template_definition_context())
        diag_at(strict_mode ? strict_mode_severity : es_warning, 761, &curr_token_pos);
    if (position != nullptr)
        position->range_2.end = curr_token_end_pos;
    get_token();
    if (!figis(0, nullptr) || curr_token != tok_identifier) {
        curr_diag_pos = curr_token_pos;
        syntax_error(40);
        return;
    }
    a_boolean error_reported = FALSE;
    a_symbol* found = coalesce_and_lookup_generalized_identifier(0, 0, &error_reported);
    // An unqualified name after "typename" gets 937, unless the lookup has already reported
    // something. The symbol found is still used, so the declaration gets its type despite the
    // error.
    if (!(curr_identifier_locator.name_flags & 0x01) &&
        curr_identifier_locator.qualifier.namespace_entry == nullptr && !error_reported) {
        error_at(937, &curr_token_pos);
        error_reported = TRUE;
    }
    if (found != nullptr) {
        a_symbol* fundamental = fundamental_symbol(found);
        // A member of a dependent class named with typename is a type.
        if (fundamental->kind == sk_constant && (fundamental->flags & sf_parent_is_class) &&
            fundamental->variant.constant->kind == ck_template_param &&
            (skip_typerefs(fundamental->parent.class_type)
                 ->variant.class_struct_union.class_flags2 &
             ctf2_template_dependent))
            fundamental = make_dependent_member_for_options(
                fundamental->parent.class_type, &curr_identifier_locator, lo_qualifier_names);
        // In C the class, union and enum symbols do not count as types here, because a tag is not
        // a type name by itself.
        a_boolean is_type =
            fundamental->kind == sk_type ||
            (is_cplusplus() && (fundamental->kind == sk_class_or_struct ||
                                fundamental->kind == sk_union || fundamental->kind == sk_enum));
        if (!is_type) {
            // *type and *symbol keep their initial values in this case. The name is still consumed
            // below, so parsing goes on after it.
            error_at_sym(757, &curr_token_pos, fundamental);
        } else {
            record_symbol_reference(0, fundamental, curr_token_pos, TRUE);
            *type = type_named_by_symbol(fundamental);
            *symbol = fundamental;
        }
    }
    if (position != nullptr)
        position->range_2.end = curr_token_end_pos;
    if (!keep_last_token)
        get_token();
}

a_type* innermost_class_being_declared(a_decl_spec_control control) {
    // Finds the class whose member is being read, stepping over the scope that template parameters
    // open. For a member template in class C the top scope holds the parameters and the one
    // beneath it is C's. Null means that the declaration is not directly in a class, and then no
    // constructor name is looked for.
    int depth = curr_scope_depth;
    if (depth < 0)
        return nullptr;
    // A member template's declaration read again in its reactivated class
    // (to find the member a definition outside the class defines).
    if ((control & dsc_template_declaration) && scope_stack[depth].kind == ssk_class_reactivation)
        return scope_stack[depth].assoc_type;
    if (scope_stack[depth].kind == ssk_template_params || (control & dsc_template_declaration))
        --depth;
    // A member template's declaration replayed for a specialization: its
    // class is reactivated below the instantiation level.
    if (depth >= 0 && (control & dsc_template_declaration) &&
        scope_stack[depth].kind == ssk_class_reactivation)
        return scope_stack[depth].assoc_type;
    if (depth < 0 || scope_stack[depth].kind != ssk_class)
        return nullptr;
    a_scope* scope = scope_stack[depth].assoc_scope;
    return scope != nullptr ? scope->assoc.class_type : nullptr;
}

a_boolean names_constructor_of_class(a_type* class_type) {
    // Decides whether the current name declares a constructor. In class C, "C(int);" does, "C x;"
    // does not, and neither does "C (x);" when x starts no declaration. A TRUE result has a side
    // effect: the current locator then names the constructor.
    if (class_type == nullptr || curr_token != tok_identifier)
        return FALSE;
    a_symbol* class_symbol = class_type->source_corresp.symbol;
    if (class_symbol == nullptr || !curr_identifier_is_name(class_symbol->header))
        return FALSE;
    // The name has the class's spelling but an earlier lookup found a different type. This is only
    // noted here and reported after the look-ahead, since the name may turn out to be an ordinary
    // type use.
    a_boolean mismatch = FALSE;
    if (curr_identifier_locator.symbol != nullptr) {
        a_type* named = type_named_by_symbol(fundamental_symbol(curr_identifier_locator.symbol));
        if (named == nullptr || !same_type_entry(skip_typerefs(named), class_type))
            mismatch = TRUE;
    }
    if (curr_identifier_locator.state_flags & ilsf_qualifier_is_class)
        check_qualified_member_name();
    // Look past the name and any ")" for "(" followed by ")", "..." or a
    // declaration.
    token_cache cache;
    init_token_cache(&cache, FALSE);
    cache_curr_token(&cache);
    get_token();
    while (curr_token == tok_rparen) {
        cache_curr_token(&cache);
        get_token();
    }
    a_boolean yes = FALSE;
    if (curr_token == tok_lparen) {
        cache_curr_token(&cache);
        get_token();
        yes = curr_token == tok_rparen || curr_token == tok_ellipsis ||
              token_starts_declaration(FALSE, TRUE);
    }
    // Reached on both outcomes, so the name is current again before the function returns or goes
    // on to work with curr_identifier_locator.
    push_back_tokens(&cache);
    if (!yes)
        return FALSE;
    // A field with the class's name clashes with the constructor, and 1081 is reported at the
    // field. The lookup uses a copy with its symbol cleared, so that the current locator is
    // untouched until it is rewritten below.
    identifier_locator member = curr_identifier_locator;
    member.symbol = nullptr;
    a_symbol* found = lookup_member_in_class(&member, class_type, 0, nullptr, nullptr);
    if (found != nullptr && fundamental_symbol(found)->kind == sk_field)
        error_at(1081, &found->position);
    // The name becomes this class's constructor name, whatever symbol an
    // earlier lookup attached to it.
    curr_identifier_locator.symbol = class_symbol;
    change_class_locator_into_constructor_locator(&curr_identifier_locator, curr_token_pos);
    if (mismatch)
        error_at_type(960, &curr_token_pos, class_type);
    return TRUE;
}
