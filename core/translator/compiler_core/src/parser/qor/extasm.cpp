/*
 * Turns the operand and clobber sections of an extended asm statement into lists of records and
 * checks the registers they name. The operand scan hands each constraint string with its
 * expression to analyse_asm_constraint, which fills in the classes and flags or turns the operand
 * into an error node. It stops on the colon that opens the clobbers, where scan_asm_clobbers takes
 * over, and check_asm_register_usage compares the two finished lists. Clobber names are looked up
 * in a sorted table that extasm_one_time_init must have built before.
 */
#include "parser/qor/extasm.h"

#include "console/MsConsole.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

// The index of a letter is its class code: 'X' is 1, the digits '0' to '9' are 3 to 12, 'r' is 13,
// 'm' is 15 and 'F' is 23. A letter put in between shifts the codes behind it, and
// asm_constraint_end and the code of 'E' must follow.
const char asm_operand_constraint_letters[] = "@Xg0123456789rfmoV><insF~";

const char* const named_register_names[] = {"invalid", "memory", "last"};

namespace {

// Constraint classes bound to fixed registers, ended by class 24, and the
// registers with a fixed purpose, ended by code 2. This target has none.
struct a_class_register_binding {
    uint8_t constraint_class;
    uint8_t register_code;
};
// With nothing but the end marker in either table, operands add no counts in
// check_asm_register_usage and its last loop makes no turn; the check for repeated clobbers works
// without them.
const a_class_register_binding class_register_bindings[] = {{asm_constraint_end, 0}};
const uint8_t fixed_purpose_registers[] = {asm_register_end};

// The named registers from code 1 up to the end marker, sorted by name.
struct a_named_register {
    const char* name;
    uint8_t code;
};
// Sized by the end marker, which leaves room to spare because code 0 is not entered;
// sorted_register_count says how many elements are filled.
a_named_register sorted_register_names[asm_register_end];
int sorted_register_count = 0;

// Used for sorting and for searching; the binary search finds names only if both go by the same
// order.
int compare_register_names(const void* a, const void* b) {
    return std::strcmp(static_cast<const a_named_register*>(a)->name,
                       static_cast<const a_named_register*>(b)->name);
}

constexpr int msg_expected_rparen = 18;
constexpr int msg_expected_lparen = 125;
constexpr int msg_expected_string = 1038;
constexpr int msg_too_many_operands = 1125;
constexpr int msg_too_many_colons = 1126;
constexpr int msg_empty_clobbers = 1132;
constexpr int msg_expected_operand = 1133;
constexpr int msg_expected_clobber = 1134;
constexpr int msg_cc_clobber_ignored = 1205;
constexpr int msg_unknown_register = 1118;
constexpr int msg_modifier_ignored = 1119;
constexpr int msg_unknown_modifier = 1120;
constexpr int msg_unknown_letter = 1121;
constexpr int msg_no_constraint_letter = 1122;
constexpr int msg_output_needs_write = 1123;
constexpr int msg_input_may_not_write = 1124;
constexpr int msg_register_used_twice = 1127;
constexpr int msg_register_used_and_clobbered = 1128;
constexpr int msg_register_clobbered_twice = 1129;
constexpr int msg_fixed_register_used = 1130;
constexpr int msg_fixed_register_clobbered = 1131;

// The class code of a constraint letter; 0 when it is none.
uint8_t constraint_class_of(char letter) {
    if (letter == 'E')
        return 23;
    // Starts behind '@' and stops before '~', so these two characters in a constraint string count
    // as unknown.
    for (uint8_t code = 1; code < asm_constraint_end; ++code) {
        if (asm_operand_constraint_letters[code] == letter)
            return code;
    }
    return asm_constraint_none;
}

a_boolean operand_has_class(const an_asm_operand* operand, uint8_t code) {
    for (const an_asm_constraint_class* c = operand->classes; c != nullptr; c = c->next) {
        if (c->code == code)
            return TRUE;
    }
    return FALSE;
}

} // namespace

an_asm_operand* scan_asm_operands() {
    if (curr_token != tok_colon && curr_token != tok_colon_colon)
        assertion_failed(__FILE__, __LINE__, "scan_asm_operands:", "not at a colon");
    // A single colon opens the outputs, while a double one means that they are empty and the
    // inputs begin.
    a_boolean outputs = curr_token == tok_colon;
    get_token();
    if (outputs && curr_token == tok_colon) {
        // An empty output section: the input section follows.
        outputs = FALSE;
        get_token();
    }
    an_asm_operand* operands = nullptr;
    an_asm_operand** tail = &operands;
    int count = 0;
    while (curr_token == tok_string_literal) {
        // Tested for equality, so the eleventh operand brings the message once. The surplus
        // operands are still parsed and linked, which keeps the scan in step with the source.
        if (++count == max_asm_operands + 1)
            error_at(msg_too_many_operands, &curr_token_pos);
        an_asm_operand* operand = alloc_asm_operand();
        scan_asm_operand(operand, outputs);
        *tail = operand;
        tail = &operand->next;
        if (curr_token == tok_colon) {
            // The colon is not consumed: scan_asm_clobbers expects to find it as the current
            // token.
            if (!outputs)
                return operands; // the clobbers follow
            outputs = FALSE;
            get_token();
        } else if (curr_token == tok_colon_colon) {
            // After an output, a double colon stands for empty inputs and leads to the clobbers;
            // after an input it is one colon too many. Either way it stays the current token.
            if (!outputs)
                error_at(msg_too_many_colons, &curr_token_pos);
            break;
        } else if (curr_token == tok_comma) {
            get_token();
            if (curr_token != tok_string_literal) {
                syntax_error(msg_expected_operand);
                break;
            }
        } else {
            break;
        }
    }
    return operands;
}

void scan_asm_operand(an_asm_operand* operand, a_boolean is_output) {
    operand->position = curr_token_pos;
    // The separators are stop tokens just while this operand is scanned. Each one added here is
    // removed below, so there must be no return in between.
    add_stop_token(tok_colon);
    add_stop_token(tok_comma);
    add_stop_token(tok_colon_colon);
    // The literal's text is kept: scanning the expression reuses the
    // current constant.
    std::string constraint;
    a_boolean has_constraint = FALSE;
    an_expr_node* expression = nullptr;
    if (curr_token == tok_string_literal) {
        constraint = curr_constant.variant.string.value;
        has_constraint = TRUE;
        get_token();
        if (expect_token(tok_lparen, msg_expected_lparen)) {
            expression = scan_asm_operand_expression(is_output);
            expect_token(tok_rparen, msg_expected_rparen);
        }
    } else {
        syntax_error(msg_expected_string);
    }
    remove_stop_token(tok_colon);
    remove_stop_token(tok_comma);
    remove_stop_token(tok_colon_colon);
    // Null says that no literal was written, which has been reported already; an empty literal is
    // passed as text and gets the message about the missing letter.
    analyse_asm_constraint(has_constraint ? constraint.c_str() : nullptr, operand, expression,
                           is_output);
}

// Returns null when there is no section. The closing parenthesis is checked but left as the
// current token for the caller.
an_asm_clobber* scan_asm_clobbers() {
    if (curr_token != tok_colon && curr_token != tok_colon_colon)
        return nullptr;
    an_asm_clobber* clobbers = nullptr;
    an_asm_clobber** tail = &clobbers;
    get_token();
    a_boolean any = FALSE;
    while (curr_token == tok_string_literal) {
        any = TRUE;
        // Points to the text of the current constant without a copy, so the name is used up before
        // get_token moves on.
        const char* name = curr_constant.variant.string.value;
        a_source_position position = curr_token_pos;
        uint8_t code = 0;
        if (std::strcmp(name, "memory") == 0) {
            code = asm_register_memory;
        } else if (std::strcmp(name, "cc") == 0) {
            // The code stays 0, so no record is made for it, just as for an unknown name that the
            // lookup has reported.
            warning_at(msg_cc_clobber_ignored, &position);
        } else {
            code = lookup_named_register(name, &position);
        }
        if (code != 0) {
            an_asm_clobber* clobber = alloc_empty_pair();
            clobber->register_code = code;
            *tail = clobber;
            tail = &clobber->next;
        }
        get_token();
        if (curr_token != tok_comma)
            break;
        get_token();
        if (curr_token != tok_string_literal) {
            syntax_error(msg_expected_clobber);
            return clobbers;
        }
    }
    // A wrong token hides the message about an empty section, so one mistake gives one message. A
    // section holding just the ignored name does not count as empty.
    if (curr_token != tok_rparen)
        syntax_error(msg_expected_rparen);
    else if (!any)
        error_at(msg_empty_clobbers, &curr_token_pos);
    return clobbers;
}

// Reads the leading modifiers first and then the class letters. "=&r" gives write and early
// clobber (0x06) with class 13, and "+m" gives read and write (0x03) with class 15.
void analyse_asm_constraint(const char* text, an_asm_operand* operand, an_expr_node* expression,
                            a_boolean is_output) {
    a_source_position* position = &operand->position;
    operand->classes = nullptr;
    if (text == nullptr || expression == nullptr) {
        operand->flags = 0;
        operand->expr = make_error_node();
        return;
    }
    uint8_t flags = 0;
    const char* p = text;
    // Modifiers count only in front of the first letter. In "r=" the '=' reaches the letter loop
    // and is reported as an unknown modifier. The end of the string leaves the loop as well.
    for (;; ++p) {
        char modifier[2] = {*p, '\0'};
        if (*p == '!' || *p == '#' || *p == '%' || *p == '*' || *p == '?')
            warning_at_str(msg_modifier_ignored, position, modifier);
        else if (*p == '&')
            flags |= aof_early_clobber;
        else if (*p == '+')
            flags |= aof_read | aof_write;
        else if (*p == '=')
            flags |= aof_write;
        else
            break;
    }
    // Without '=' or '+' the operand is read: "r" gives aof_read, and "&r" gives read and early
    // clobber.
    if (!(flags & (aof_read | aof_write)))
        flags |= aof_read;

    a_boolean erroneous = FALSE;
    // Noted before the next loop moves p to the end of the string.
    const a_boolean no_letters = *p == '\0';
    an_asm_constraint_class** tail = &operand->classes;
    for (; *p != '\0'; ++p) {
        char letter[2] = {*p, '\0'};
        uint8_t code = constraint_class_of(*p);
        if (code == asm_constraint_none) {
            error_at_str(std::ispunct(static_cast<unsigned char>(*p)) ? msg_unknown_modifier
                                                                      : msg_unknown_letter,
                         position, letter);
            erroneous = TRUE;
            // Goes on after a bad character so that each of them is reported.
            continue;
        }
        *tail = alloc_word_pair(code);
        tail = &(*tail)->next;
    }
    if (no_letters) {
        error_at(msg_no_constraint_letter, position);
        erroneous = TRUE;
    }
    // The direction is checked only for a string that was otherwise correct, to avoid a second
    // message. "+r" is accepted for an output and refused for an input, since it includes writing.
    if (!erroneous) {
        if (is_output && !(flags & aof_write)) {
            error_at(msg_output_needs_write, position);
            erroneous = TRUE;
        } else if (!is_output && (flags & aof_write)) {
            error_at(msg_input_may_not_write, position);
            erroneous = TRUE;
        }
    }
    // Flags of 0 and the error node mark the operand as bad; classes gathered so far stay linked.
    if (erroneous) {
        operand->flags = 0;
        operand->expr = make_error_node();
        return;
    }
    operand->flags = flags;
    operand->expr = expression;
}

void check_asm_register_usage(an_asm_operand* operands, an_asm_clobber* clobbers) {
    // One element for each value of the 8-bit code, so a code can index the array without a range
    // check.
    struct a_register_count {
        int reads;
        int writes;
        int clobbers;
    } counts[256] = {};
    for (an_asm_operand* operand = operands; operand != nullptr; operand = operand->next) {
        uint8_t flags = operand->flags;
        for (const a_class_register_binding* b = class_register_bindings;
             b->constraint_class != asm_constraint_end; ++b) {
            if (!operand_has_class(operand, b->constraint_class))
                continue;
            a_register_count& count = counts[b->register_code];
            // An early clobber counts as both a read and a write, so it clashes with another read
            // as well as with another write of the same register.
            a_boolean reads = (flags & (aof_read | aof_early_clobber)) != 0;
            a_boolean writes = (flags & (aof_write | aof_early_clobber)) != 0;
            // Compares with exactly 1 before counting: the second use is reported, the first and
            // the third are not. Code 0 stands for no real register and is left out.
            if (b->register_code != 0 &&
                ((reads && count.reads == 1) || (writes && count.writes == 1)))
                error_at_str(msg_register_used_twice, &operand->position,
                             named_register_names[b->register_code]);
            if (reads)
                ++count.reads;
            if (writes)
                ++count.writes;
        }
    }
    for (an_asm_clobber* clobber = clobbers; clobber != nullptr; clobber = clobber->next) {
        uint8_t code = clobber->register_code;
        a_register_count& count = counts[code];
        const char* name = code < asm_register_end ? named_register_names[code] : "";
        // The counts tell which message is due, and each comes once. For an unused register
        // clobbered three times, the second clobber is reported as a repetition and the third
        // passes silently.
        if ((count.reads != 0 || count.writes != 0) && count.clobbers == 0)
            error_str(msg_register_used_and_clobbered, name);
        else if (code != 0 && count.clobbers == 1)
            error_str(msg_register_clobbered_twice, name);
        ++count.clobbers;
    }
    for (const uint8_t* r = fixed_purpose_registers; *r != asm_register_end; ++r) {
        const a_register_count& count = counts[*r];
        if (count.reads != 0 || count.writes != 0)
            error_str(msg_fixed_register_used, named_register_names[*r]);
        else if (count.clobbers != 0)
            error_str(msg_fixed_register_clobbered, named_register_names[*r]);
    }
}

// Code 0 means not found, which is also why it cannot be a valid name: "invalid" and "last" are
// not in the sorted table and are refused like any unknown name.
uint8_t lookup_named_register(const char* name, a_source_position* position) {
    a_named_register key{name, 0};
    auto* found = static_cast<a_named_register*>(
        std::bsearch(&key, sorted_register_names, size_t(sorted_register_count),
                     sizeof(a_named_register), compare_register_names));
    if (found != nullptr)
        return found->code;
    error_at_str(msg_unknown_register, position, name);
    return 0;
}

// The two checks stop the program when a string or name table has grown without its end constant
// being adapted.
void extasm_one_time_init() {
    if (asm_operand_constraint_letters[asm_constraint_end] != '~')
        internal_error("extasm_one_time_init: asm_operand_constraint_letters: bad init");
    if (std::strcmp(named_register_names[asm_register_end], "last") != 0)
        internal_error("extasm_one_time_init: named_register_names: bad init");
    // Starting from zero lets a repeated call fill the table again instead of writing past its
    // end.
    sorted_register_count = 0;
    for (uint8_t code = 1; code < asm_register_end; ++code)
        sorted_register_names[sorted_register_count++] = {named_register_names[code], code};
    std::qsort(sorted_register_names, size_t(sorted_register_count), sizeof(a_named_register),
               compare_register_names);
}

// A call after the options were read would override what they say about either setting.
void extasm_early_init() {
    // The export keyword of C++ is on before the options say otherwise; the
    // potentially narrowing conversion of 64-bit environments is a remark.
    export_enabled = TRUE;
    MsConsole::Instance().SetLevel(MsMessageId('P', 'z', 1257), MsConsole::Remark);
}
