// C++: telling declarations from expressions by a tentative scan. The tokens
// are read ahead with a simplified declaration grammar; every token taken is
// copied into a cache, and at the end the cache is put back in front of the
// stream. Nothing is entered or looked up for good: an identifier the scan
// looked up goes back with the lookup result it had before.
#include "parser/qor/disambig.h"

#include "parser/qor/decl_spec.h"
#include "parser/qor/declarator.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical_names.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <cstring>

namespace {

// Passed to catastrophe when tentative declarators nest too deeply; that call throws, so the scan
// in progress is abandoned and not answered with FALSE.
constexpr int msg_program_too_complicated = 143;

// The state of one scan, kept on the stack of the function that starts it. A scan begins by
// assuming a declaration, the scanning functions clear is_declaration when the tokens contradict
// that, and their callers test it after a call and return at once.
struct a_disambiguation_state {
    ::token_cache token_cache;
    // A cached declaration being replayed instead of the source, and whether
    // this state frees it.
    ::token_cache* replayed_tokens = nullptr;
    a_boolean free_replayed_tokens = FALSE;
    // Stays null unless a stop_at_name scan reaches a declarator name that already carries a
    // lookup result.
    a_symbol* declared_symbol = nullptr;
    // In a stop_at_name scan this is cleared merely to unwind the callers once the name is
    // reached, so there FALSE is no verdict about the tokens.
    a_boolean is_declaration = TRUE;
    // Set for replays, where the declarator's name is wanted and not an answer about the whole
    // declaration.
    a_boolean stop_at_name = FALSE;
    // Once set it stays set for the whole scan, whichever specifier sequence held the keyword.
    a_boolean friend_seen = FALSE;
    // The lookup result of the current identifier when it became current in
    // this scan; its cached copy gets it back.
    a_symbol* curr_symbol_before = nullptr;
};

// Nesting of tentative declarators over all scans in progress: nested
// deeper than the declarator parser accepts, the unit is too complicated.
int tentative_nesting = 0;

// Counts one level of scan_declarator_core for as long as that call runs. The destructor lowers
// the count on every way out, including the many early returns and an exception thrown further
// down.
struct a_tentative_nesting_guard {
    a_tentative_nesting_guard() {
        // The test comes before the increment because catastrophe throws: the destructor of a
        // half-built guard does not run, so a count raised earlier would never come down. With a
        // limit of 3, three nested guards succeed and the fourth ends the compilation.
        if (tentative_nesting >= max_declarator_depth)
            catastrophe(msg_program_too_complicated);
        ++tentative_nesting;
    }
    ~a_tentative_nesting_guard() { --tentative_nesting; }
    // A copy would lower the count a second time when it is destroyed.
    a_tentative_nesting_guard(const a_tentative_nesting_guard&) = delete;
    a_tentative_nesting_guard& operator=(const a_tentative_nesting_guard&) = delete;
};

// The locator is read only when the current token is an identifier; for other tokens the result is
// null, so a locator left from an earlier token is not picked up.
a_symbol* curr_symbol() {
    return curr_token == tok_identifier ? curr_identifier_locator.symbol : nullptr;
}

// Has to run when a new token becomes current and before a lookup touches it, because take_raw
// writes this value into the cached copy and the end of the scan restores it.
void note_curr_token(a_disambiguation_state* s) {
    s->curr_symbol_before = curr_symbol();
}

// Qualified names, template-ids and destructor names become one identifier.
void complete_name() {
    // The coalesced flag keeps a name that was already combined from going through figis again.
    if (curr_token == tok_identifier) {
        if (!(curr_identifier_locator.state_flags & ilsf_coalesced))
            figis(0, nullptr);
    } else if (curr_token == tok_colon_colon) {
        figis(0, nullptr);
    }
}

// Copies the current token into the cache (an identifier with the lookup
// result it had when it became current) and fetches the next one.
void take_raw(a_disambiguation_state* s) {
    // With a null state the token is dropped without a cached copy, which is how
    // disambiguate_without_token_list uses this function.
    if (s != nullptr) {
        cache_curr_token(&s->token_cache);
        // The record just cached is the tail. Its symbol is overwritten because a lookup during
        // the scan may have changed the current locator before it was copied.
        token_record* record = s->token_cache.tail;
        if (record->kind == tok_identifier && record->entry_kind == tre_locator)
            record->value.locator.symbol = s->curr_symbol_before;
    }
    get_token();
    if (s != nullptr)
        note_curr_token(s);
}

// Used where the next token is examined by the declaration grammar, which expects a whole name as
// one identifier; take_raw serves inside groups that are only skipped. The second note is needed
// because completing the name can change the locator.
void take(a_disambiguation_state* s) {
    take_raw(s);
    complete_name();
    if (s != nullptr)
        note_curr_token(s);
}

void not_a_declaration(a_disambiguation_state* s) {
    s->is_declaration = FALSE;
}

// The current token is the first inside a group; takes the tokens up to the
// closer that balances it and the closer. FALSE when the source ends or a
// stray closer comes first.
a_boolean skip_to_closer(a_disambiguation_state* s, a_token_kind closer) {
    // The nesting counts only groups opened after this point, so outermost() is true at the level
    // of the closer that is looked for.
    a_group_nesting nesting;
    for (;;) {
        if (curr_token == tok_end_of_source)
            return FALSE;
        // Tested before the token is counted, so the closer does not disturb the nesting. For "a (
        // b ) ) c" the first ")" is inside a group and is counted, the second is outermost and
        // ends the skip with c current.
        if (curr_token == closer && nesting.outermost()) {
            take(s);
            return TRUE;
        }
        // While looking for ")" an outermost "]" or "}" belongs to a group opened outside, so the
        // skip fails and leaves that token untaken.
        if (nesting.outermost() && (curr_token == tok_rparen || curr_token == tok_rbracket ||
                                    curr_token == tok_rbrace))
            return FALSE;
        nesting.count(curr_token);
        take_raw(s);
    }
}

// At an opener: the balanced group with its brackets.
a_boolean cache_balanced_tokens(a_disambiguation_state* s, a_token_kind closing) {
    // The opener is taken raw, since the first token inside the group is skipped and not
    // interpreted.
    take_raw(s);
    return skip_to_closer(s, closing);
}

// "__attribute__ ( ( ... ) )".
void skip_attribute_specifier(unsigned, a_disambiguation_state* s) {
    // Without a "(" only the keyword is taken. An unterminated group stops at "{", ";" or the end
    // of the source and does not change the verdict, unlike skip_typeof_specifier.
    take(s);
    if (curr_token != tok_lparen)
        return;
    take_raw(s);
    a_group_nesting nesting;
    while (curr_token != tok_end_of_source && curr_token != tok_lbrace &&
           curr_token != tok_semicolon) {
        // The first "(" was taken before the nesting began, so the inner pair is counted and the
        // last ")" is the one found outermost.
        if (curr_token == tok_rparen && nesting.outermost()) {
            take(s);
            return;
        }
        nesting.count(curr_token);
        take_raw(s);
    }
}

// "__typeof__ ( ... )".
void skip_typeof_specifier(unsigned, a_disambiguation_state* s) {
    // A missing or unbalanced operand clears is_declaration, which the specifier scan tests
    // directly after this call.
    take(s);
    if (curr_token != tok_lparen || !cache_balanced_tokens(s, tok_rparen))
        not_a_declaration(s);
}

// The spelling alone is not enough: without a following "(" the name is treated as an ordinary
// identifier. The header is checked for null before its text is compared.
a_boolean is_memory_of_group() {
    return language_extensions && curr_token == tok_identifier &&
           curr_identifier_locator.header != nullptr &&
           std::strcmp(curr_identifier_locator.header->text, "__memory_of") == 0 &&
           peek_next_token() == tok_lparen;
}

// Memory-attribute keywords and, with the extensions, "__memory_of (...)".
void skip_memory_attributes(a_disambiguation_state* s, unsigned) {
    // Loops so that keywords and groups may follow each other in any order and number. With a
    // state the tokens go into its cache, without one they are dropped.
    for (;;) {
        if (curr_token == tok_vyr_memory_attribute) {
            take(s);
        } else if (is_memory_of_group()) {
            take_raw(s);
            if (s != nullptr) {
                if (!cache_balanced_tokens(s, tok_rparen))
                    return;
            } else {
                // The name has been dropped and "(" is current; this call drops the "(" so that
                // the nesting starts inside the group.
                get_token();
                a_group_nesting nesting;
                while (curr_token != tok_end_of_source &&
                       !(curr_token == tok_rparen && nesting.outermost())) {
                    nesting.count(curr_token);
                    get_token();
                }
                // The loop may also have stopped at the end of the source, which must stay
                // current.
                if (curr_token == tok_rparen)
                    get_token();
            }
        } else {
            return;
        }
    }
}

// Serves two places: qualifiers among pointer operators, as in "* const", and qualifiers after a
// parameter list.
a_boolean is_qualifier_token(a_token_kind token) {
    return token == tok_const || token == tok_volatile || token == tok_restrict ||
           token == tok_vyr_type_qualifier || token == tok_vyr_memory_attribute;
}

// Relies on the lookup result the identifier already carries and starts no lookup, so an
// identifier without one is not a constructor name.
a_boolean identifier_is_constructor_name() {
    a_symbol* symbol = curr_identifier_locator.symbol;
    if (symbol == nullptr)
        return FALSE;
    symbol = fundamental_symbol(symbol);
    return symbol->kind == sk_member_function && symbol->variant.routine.ptr != nullptr &&
           symbol->variant.routine.ptr->special_kind == sfk_constructor;
}

a_boolean names_template_type_parameter() {
    if (curr_token != tok_identifier || curr_identifier_locator.symbol == nullptr)
        return FALSE;
    a_symbol* symbol = fundamental_symbol(curr_identifier_locator.symbol);
    return symbol->kind == sk_type && symbol->variant.type.ptr != nullptr &&
           is_template_param_type(symbol->variant.type.ptr);
}

// Takes specifiers until a token cannot continue them and leaves that token current for the
// declarator. A type name is accepted once: in "T x" the T is taken as the type and x ends the
// loop.
void scan_decl_specifiers_tentatively(unsigned mode, a_disambiguation_state* s) {
    if (language_dialect != ld_cplusplus)
        internal_error("scan_decl_specifiers_tentatively: not C++");
    a_boolean type_seen = FALSE;
    a_boolean taken = FALSE;
    a_boolean constructor = FALSE;
    for (a_boolean done = FALSE; !done;) {
        switch (curr_token) {
        case tok_identifier: {
            // Tested before the type lookup, so that a constructor's name is left for the
            // declarator and not consumed as the type.
            if ((mode & tsm_constructor) && identifier_is_constructor_name()) {
                constructor = TRUE;
                done = TRUE;
                break;
            }
            if (type_seen) {
                done = TRUE;
                break;
            }
            // The lookup may have changed the locator, so a name that is no type gets its noted
            // symbol back before it is left as the current token.
            if (lookup_type_name(FALSE, FALSE) == nullptr) {
                curr_identifier_locator.symbol = s->curr_symbol_before;
                done = TRUE;
                break;
            }
            type_seen = taken = TRUE;
            take(s);
            break;
        }
        // An ellipsis counts as a specifier because scan_declaration_tentatively steps over the
        // commas of a parameter list itself: the "..." of "int a, ..." is met here.
        case tok_ellipsis:
        case tok_auto:
        case tok_const:
        case tok_extern:
        case tok_register:
        case tok_static:
        case tok_typedef:
        case tok_volatile:
        case tok_restrict:
        case tok_inline:
        case tok_virtual:
        case tok_explicit:
        case tok_mutable:
        case tok_vyr_type_qualifier:
        case tok_vyr_memory_attribute:
            taken = TRUE;
            take(s);
            break;
        case tok_friend:
            taken = TRUE;
            s->friend_seen = TRUE;
            take(s);
            break;
        // An attribute does not set taken, so attributes alone do not make a declaration.
        case tok_attribute:
            skip_attribute_specifier(mode, s);
            break;
        case tok_enum:
        case tok_struct:
        case tok_union:
        case tok_class:
        case tok_typename:
            // The keyword is taken before the check, which lets a qualified name after it become
            // one identifier. When no name follows, taken keeps its former value.
            take(s);
            if (type_seen || curr_token != tok_identifier) {
                done = TRUE;
                break;
            }
            type_seen = taken = TRUE;
            take(s);
            break;
        case tok_char:
        case tok_double:
        case tok_float:
        case tok_int:
        case tok_long:
        case tok_short:
        case tok_signed:
        case tok_unsigned:
        case tok_void:
        case tok_wchar_t:
        case tok_bool:
            // No test of type_seen here, so "unsigned long int" is taken whole.
            type_seen = taken = TRUE;
            take(s);
            break;
        case tok_typeof:
            skip_typeof_specifier(mode, s);
            // Falling through to the last test instead could set is_declaration back to TRUE in a
            // constructor context when nothing had been taken.
            if (!s->is_declaration)
                return;
            type_seen = taken = TRUE;
            break;
        default:
            done = TRUE;
            break;
        }
    }
    // Outside class contexts a sequence without specifiers is no declaration.
    if (!taken && !constructor)
        s->is_declaration = (mode & tsm_constructor) != 0;
}

// Declared ahead because declarations contain parameter lists and those contain declarations
// again.
a_token_kind scan_declaration_tentatively(a_disambiguation_state* s, unsigned mode,
                                          a_boolean first);

// "(" has been taken: a parameter list up to its ")" and what may follow it.
void scan_parameter_list_tentatively(a_disambiguation_state* s, unsigned) {
    if (curr_token != tok_rparen) {
        for (;;) {
            if (curr_token == tok_ellipsis) {
                take(s);
                // A name directly after "..." rejects the list.
                if (curr_token == tok_identifier) {
                    not_a_declaration(s);
                    return;
                }
            } else {
                // The call is not a first one: the take that consumed the "(" or "," has already
                // completed and noted the current name.
                scan_declaration_tentatively(s, tsm_parameter, FALSE);
                if (!s->is_declaration)
                    return;
            }
            if (curr_token != tok_comma)
                break;
            take(s);
        }
    }
    if (curr_token != tok_rparen) {
        not_a_declaration(s);
        return;
    }
    take(s);
    while (is_qualifier_token(curr_token))
        take(s);
    if (curr_token == tok_throw) {
        take(s);
        if (curr_token != tok_lparen || !cache_balanced_tokens(s, tok_rparen))
            not_a_declaration(s);
    }
}

// The token after "(" begins a parameter declaration.
a_boolean starts_parameter_declaration(a_disambiguation_state* s) {
    // An empty "()" and "(...)" count as parameter lists without looking further.
    if (curr_token == tok_rparen || curr_token == tok_ellipsis)
        return TRUE;
    // The check can look the identifier up. When the answer is no, the token goes on as a plain
    // name and needs its noted symbol back.
    a_boolean result = token_starts_declaration(FALSE, FALSE);
    if (curr_token == tok_identifier && !result)
        curr_identifier_locator.symbol = s->curr_symbol_before;
    return result;
}

// "=" initializer: the tokens up to a ")", "," or ";" outside nested groups.
void cache_initializer_tokens(a_disambiguation_state* s) {
    static uint8_t stop_set[number_of_token_kinds];
    stop_set[tok_rparen] = stop_set[tok_comma] = stop_set[tok_semicolon] = 1;
    stop_set[tok_rbrace] = 1;
    take_raw(s);
    // This moves the stream without take_raw, so the token that becomes current has to be noted
    // separately afterwards.
    cache_tokens_until_stop_set(&s->token_cache, stop_set);
    note_curr_token(s);
}

// Pointer operators, the name or a nested declarator, and the suffixes.
// Returns TRUE when a parenthesized initializer was taken.
a_boolean scan_declarator_core(a_disambiguation_state* s, unsigned mode,
                               a_boolean may_be_initializer) {
    a_tentative_nesting_guard nesting;
    // Pointer operators and their qualifiers.
    for (;;) {
        // Operators and qualifiers may alternate freely, as in "* const *".
        if (curr_token == tok_star || curr_token == tok_and || curr_token == tok_ptr_to_member ||
            is_qualifier_token(curr_token))
            take(s);
        else if (curr_token == tok_attribute)
            skip_attribute_specifier(mode, s);
        else
            break;
    }
    if (curr_token == tok_lparen) {
        take(s);
        // "int (char)" opens a parameter list here. In "int (*)(char)" the "*" starts no
        // parameter, so the nested call takes it, and the suffix loop then takes "(char)".
        if ((mode & tsm_abstract) && starts_parameter_declaration(s)) {
            scan_parameter_list_tentatively(s, mode);
            if (!s->is_declaration)
                return FALSE;
        } else {
            // Nested declarators cannot carry an initializer, so a "(" inside them is read as a
            // parameter list and the result is FALSE; only is_declaration matters here.
            scan_declarator_core(s, mode, FALSE);
            if (!s->is_declaration)
                return FALSE;
            if (curr_token != tok_rparen) {
                not_a_declaration(s);
                return FALSE;
            }
            take(s);
        }
    } else if (mode & tsm_named) {
        // A globally qualified name is not accepted as a declarator name: it fails a mode that
        // needs a name and is left untaken where the declarator may be abstract.
        if (curr_token == tok_identifier &&
            !(curr_identifier_locator.name_flags & ilnf_global_qualifier)) {
            if (s->stop_at_name) {
                s->is_declaration = FALSE;
                if (curr_identifier_locator.symbol != nullptr)
                    s->declared_symbol = curr_identifier_locator.symbol;
                return FALSE;
            }
            take(s);
        } else if (!(mode & tsm_abstract)) {
            not_a_declaration(s);
            return FALSE;
        }
    }
    // Suffixes.
    for (;;) {
        if (curr_token == tok_lbracket) {
            if (!cache_balanced_tokens(s, tok_rbracket)) {
                not_a_declaration(s);
                return FALSE;
            }
            continue;
        }
        if (curr_token != tok_lparen)
            break;
        take(s);
        // In "T x(3)" the 3 starts no parameter, so the group is skipped as an initializer and
        // TRUE is returned; "T x()" is read as a parameter list.
        a_boolean parameters = !may_be_initializer || curr_token == tok_rparen ||
                               curr_token == tok_ellipsis || starts_parameter_declaration(s);
        // A type at the start is not conclusive, so a nested scan with its own state decides and
        // puts its tokens back. For "T x(U(3))" it finds 3 where a declarator should be and the
        // group becomes an initializer; "T x(U(a))" stays a parameter list.
        if (parameters && may_be_initializer && language_dialect == ld_cplusplus &&
            curr_token != tok_rparen &&
            curr_token != tok_ellipsis)
            parameters = token_sequence_is_type_id(tsm_parameter);
        if (!parameters) {
            if (!skip_to_closer(s, tok_rparen)) {
                not_a_declaration(s);
                return FALSE;
            }
            return TRUE;
        }
        scan_parameter_list_tentatively(s, mode);
        if (!s->is_declaration)
            return FALSE;
    }
    return FALSE;
}

void scan_declarator_tentatively(a_disambiguation_state* s, unsigned mode,
                                 a_boolean may_be_initializer, a_boolean) {
    a_boolean paren_initializer = scan_declarator_core(s, mode, may_be_initializer);
    if (!s->is_declaration)
        return;
    if (curr_token == tok_attribute)
        skip_attribute_specifier(mode, s);
    a_boolean initializer = paren_initializer;
    if (!paren_initializer && curr_token == tok_assign) {
        cache_initializer_tokens(s);
        initializer = TRUE;
    }
    // Conditions pass no permission for a parenthesized initializer, so in that mode only "="
    // satisfies this test.
    if ((mode & tsm_condition) && !initializer)
        not_a_declaration(s);
}

a_token_kind scan_declaration_tentatively(a_disambiguation_state* s, unsigned mode,
                                          a_boolean first) {
    // Later calls start at a token that take has already completed and noted; only the start of a
    // scan has to do it here.
    if (first) {
        complete_name();
        note_curr_token(s);
    }
    for (;;) {
        scan_decl_specifiers_tentatively(mode, s);
        if (!s->is_declaration)
            break;
        a_boolean may_be_initializer = (mode & (tsm_abstract | tsm_condition)) == 0;
        // Declarators that share one specifier sequence, as in "int a, b".
        for (;;) {
            scan_declarator_tentatively(s, mode, may_be_initializer, first);
            if (!s->is_declaration)
                return curr_token;
            if ((mode & (tsm_abstract | tsm_condition)) || curr_token != tok_comma)
                break;
            take(s);
        }
        // A comma can be left here in the abstract and condition modes. In a parameter list it
        // leads to the next parameter with specifiers of its own; a single abstract type-id ends
        // at it.
        if (((mode & tsm_single) && !(mode & tsm_named)) || curr_token != tok_comma)
            break;
        take(s);
    }
    return curr_token;
}

} // namespace

// Answers by running the scan and then checking that it stopped at the token that ends the
// construct in this mode. The early returns have read nothing into a cache, so they have nothing
// to put back.
a_boolean token_sequence_is_type_id(unsigned mode) {
    a_boolean always_scan =
        curr_token == tok_typename || ((mode & tsm_cast_operand) && names_template_type_parameter());
    if (!always_scan) {
        if (!token_starts_type_specifier(FALSE))
            return TRUE;
        // Only "(" after the type leaves both readings open: "T x" is accepted at once, "T (x)"
        // has to be scanned.
        if (peek_next_token() != tok_lparen)
            return TRUE;
    }
    a_disambiguation_state s;
    init_token_cache(&s.token_cache, FALSE);
    note_curr_token(&s);
    scan_declaration_tentatively(&s, mode, TRUE);
    if (s.is_declaration) {
        // The expected terminator follows the mode: ")" for a parameter or an if condition, ";"
        // for a statement or a for condition.
        if (mode & tsm_named) {
            a_boolean at_paren = (mode & tsm_abstract) ||
                                 ((mode & tsm_condition) && !(mode & tsm_for_condition));
            s.is_declaration = curr_token == (at_paren ? tok_rparen : tok_semicolon);
        } else if (mode & tsm_template_argument) {
            s.is_declaration = curr_token == tok_comma || curr_token == tok_gt;
        } else if (curr_token != tok_rparen) {
            s.is_declaration = FALSE;
        } else if (mode & tsm_cast_operand) {
            // The ")" is taken as well so that the token after it can be seen; being cached, it is
            // put back with the others.
            take_raw(&s);
            s.is_declaration = token_starts_expression(curr_token);
        }
    }
    // The current token is not in the cache, so its symbol is restored directly, and this must
    // come before the pushed-back tokens make another token current.
    if (curr_token == tok_identifier)
        curr_identifier_locator.symbol = s.curr_symbol_before;
    push_back_tokens(&s.token_cache);
    free_token_cache(&s.token_cache);
    return s.is_declaration;
}

// Finds the name in a cached declaration by scanning until the declarator's identifier. The
// verdict is ignored, the tokens this scan took are discarded and not put back, and friend_seen
// may be null.
a_symbol* disambiguate_cached_tokens(token_cache* token_list, a_boolean* friend_seen) {
    a_disambiguation_state s;
    init_token_cache(&s.token_cache, FALSE);
    s.stop_at_name = TRUE;
    s.replayed_tokens = token_list;
    insert_cached_tokens_into_stream(token_list);
    // Only after the insertion is the first replayed token current, so the note has to follow it.
    note_curr_token(&s);
    scan_declaration_tentatively(&s, tsm_replay, TRUE);
    free_token_cache(&s.token_cache);
    if (friend_seen != nullptr)
        *friend_seen = s.friend_seen;
    return s.declared_symbol;
}

void disambiguate_without_token_list() {
    skip_memory_attributes(nullptr, 0);
}
