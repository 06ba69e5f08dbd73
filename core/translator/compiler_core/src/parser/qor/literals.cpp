/*
 * Turns the spelling of numbers, character constants, strings and header names at curr_char_loc
 * into tokens and leaves values in curr_constant. A character or string literal takes two passes:
 * the first finds the closing quote and counts characters, the second converts exactly that many
 * and must stop on that quote, so both have to step over escapes and multibyte characters alike.
 * The passes share the curr_token_text globals, which must be set before converting. A fault that
 * prevents conversion gives an error constant under the normal token kind, while in pp_token_mode
 * no value is made. Adjacent strings are joined afterwards on cached token records.
 */
#include "parser/qor/literals.h"

#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/macro.h"
#include "parser/qor/types.h"
#include "parser/vyr_fp.h"
#include "util/GeCharClass.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

// Filled by make_linkage_name_constants; entries 2 and 3 hold "C++" and "C", and entries 0 and 1
// have no text.
a_constant linkage_name_constants[4];

namespace {

constexpr int message_missing_quote = 8;           // Pz008
constexpr int message_extra_text = 19;             // Pz019
constexpr int message_invalid_hex = 22;            // Pz022
constexpr int message_integer_too_large = 23;      // Pz023
constexpr int message_invalid_octal = 24;          // Pz024
constexpr int message_empty_char = 25;             // Pz025
constexpr int message_too_many_chars = 26;         // Pz026
constexpr int message_char_out_of_range = 27;      // Pz027
constexpr int message_float_out_of_range = 30;     // Pz030
constexpr int message_invalid_float = 166;         // Pz166
constexpr int message_unrecognized_escape = 192;   // Pz192
constexpr int message_long_long_nonstandard = 450; // Pz450
constexpr int message_invalid_multibyte = 870;     // Pz870
constexpr int message_invalid_suffix = 886;        // Pz886
constexpr int message_float_inexact = 1046;        // Pz1046
constexpr int message_nul_in_literal = 1193;       // Pz1193
constexpr int message_nul_in_header_name = 1194;   // Pz1194
constexpr int message_narrow_and_wide = 1282;      // Pz1282
constexpr int message_no_long_long = 1375;         // Pa032
constexpr int message_misra_nonstandard = 1436;    // Pm003
constexpr int message_misra_multibyte = 1438;      // Pm005
constexpr int message_misra_wide_string = 1439;    // Pm006
constexpr int message_misra_suffix = 1447;         // Pm014
constexpr int message_misra_octal = 1448;          // Pm015
constexpr int message_misra_header_name = 1511;    // Pm078
constexpr unsigned misra_rule_nonstandard = 5;
constexpr unsigned misra_rule_multibyte = 8;
constexpr unsigned misra_rule_suffix = 18;
constexpr unsigned misra_rule_octal = 19;

a_boolean is_digit(char c) {
    return c >= '0' && c <= '9';
}

a_boolean is_octal_digit(char c) {
    return c >= '0' && c <= '7';
}

int hex_value(char c) {
    return GeHexDigitValue(c);
}

a_boolean is_hex_digit(char c) {
    return hex_value(c) >= 0;
}

void error_at_char(int number, const char* at) {
    a_source_position position = position_of_char(at);
    error_at(number, &position);
}

// Characters outside the basic source character set.
a_boolean is_extended_source_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    // The usual layout characters count as basic; the other control characters do not.
    if (u < ' ')
        return c != '\t' && c != '\n' && c != '\v' && c != '\f';
    return c == '$' || c == '@' || c == '`' || u >= 127;
}

uint64_t mask_of(int bits) {
    // A shift by 64 is undefined in C++, so the full mask is a case of its own.
    return bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
}

// The value of the low bits, sign-extended when is_signed.
uint64_t extend(uint64_t value, int bits, a_boolean is_signed) {
    value &= mask_of(bits);
    // For 8 bits, 0x80 becomes 0xFFFFFFFFFFFFFF80 when signed and stays 0x80 when not. All 64 bits
    // are in use at full width, so there is nothing to extend.
    if (is_signed && bits < 64 && (value >> (bits - 1)) & 1)
        value |= ~mask_of(bits);
    return value;
}

int bits_of_kind(an_integer_kind kind) {
    uint64_t size = 0;
    uint8_t alignment = 0;
    get_integer_size_and_alignment(kind, &size, &alignment);
    // Sizes are those of the target, not of the machine the compiler runs on.
    return int(size * uint64_t(targ_char_bit));
}

// The largest value of an integer kind.
uint64_t max_of_kind(an_integer_kind kind) {
    int bits = bits_of_kind(kind);
    // The sign bit does not add to the range: a signed 32-bit kind gives 0x7FFFFFFF.
    if (int_kind_is_signed[kind])
        --bits;
    return mask_of(bits);
}

an_integer_kind wchar_int_kind() {
    return an_integer_kind(targ_wchar_t_int_kind);
}

a_type* wchar_type() {
    // Where wchar_t is a keyword it is a type of its own, else it is merely the integer type the
    // target uses for it.
    return wchar_t_is_keyword_type ? get_wchar_type() : get_integer_type(wchar_int_kind());
}

int wchar_bits() {
    return int(targ_sizeof_wchar_t * uint64_t(targ_char_bit));
}

// A string constant whose elements are wide characters.
a_boolean is_wide_string_constant(const a_constant* constant) {
    // An error constant is not a string and counts as narrow here, which
    // concat_adjacent_string_literals has to allow for.
    if (constant->kind != ck_string || !constant->type)
        return FALSE;
    // Both the array type and its element type may be hidden behind typedefs, so each is resolved.
    // An element is wide when it is flagged as wchar_t or is any integer kind but plain char.
    a_type* element = f_skip_typerefs(f_skip_typerefs(constant->type)->variant.array.element_type);
    return element->kind == tk_integer && ((element->variant.integer.int_flags & itf_wchar) ||
                                           element->variant.integer.int_kind != ik_char);
}

void store_wide_char_bytes(char* out, uint64_t value, uint64_t size) {
    for (uint64_t i = 0; i < size; ++i) {
        // The byte order is the target's. With four bytes, 0x41 is stored as 41 00 00 00 when
        // little-endian and as 00 00 00 41 when not. Bytes beyond the 64-bit value are zero, which
        // also avoids an undefined shift.
        uint64_t shift = 8 * (targ_little_endian ? i : size - 1 - i);
        out[i] = static_cast<char>(shift < 64 ? (value >> shift) & 0xFF : 0);
    }
}

char* alloc_literal_bytes(uint64_t n) {
    return static_cast<char*>(alloc_il_entry(size_t(n)));
}

// The bytes left of the multibyte character being delivered by
// convert_literal_char.
int multibyte_bytes_left = 0;

// ---------------------------------------------------------------------------
// Numbers

void make_integer_constant(uint64_t value, an_integer_kind kind) {
    // Clearing first removes what an earlier literal left in curr_constant, its flags included.
    clear_constant(&curr_constant, ck_integer);
    curr_constant.type = get_integer_type(kind);
    curr_constant.variant.integer_value = value;
}

// The kind of an integer literal of the value, radix and suffix; FALSE when
// none holds it.
a_boolean choose_integer_kind(uint64_t value, int radix, a_boolean is_unsigned, int l_count,
                              an_integer_kind* kind) {
    // The kinds are tried from small to large and the first that holds the value wins. With 32-bit
    // int and long, 3000000000 becomes unsigned long, while 0xB2D05E00, the same value in hex,
    // becomes unsigned int.
    auto fits = [value](an_integer_kind k) { return value <= max_of_kind(k); };
    if (l_count == 0) {
        if (!is_unsigned && fits(ik_int)) {
            *kind = ik_int;
            return TRUE;
        }
        // A decimal literal without a u suffix does not become unsigned int; it goes on to the
        // long kinds.
        if ((radix != 10 || is_unsigned) && fits(ik_unsigned_int)) {
            *kind = ik_unsigned_int;
            return TRUE;
        }
    }
    // With two l letters the long kinds are skipped, unless the target has no long long, in which
    // case they are all there is.
    if (l_count < 2 || !targ_has_long_long) {
        if (!is_unsigned && fits(ik_long)) {
            *kind = ik_long;
            return TRUE;
        }
        if (fits(ik_unsigned_long)) {
            *kind = ik_unsigned_long;
            return TRUE;
        }
    }
    if (!targ_has_long_long)
        return FALSE;
    // In strict mode a literal becomes long long only when its suffix asks for it.
    if (strict_mode && l_count < 2)
        return FALSE;
    if (!is_unsigned && fits(ik_long_long)) {
        *kind = ik_long_long;
        return TRUE;
    }
    if (fits(ik_unsigned_long_long)) {
        *kind = ik_unsigned_long_long;
        return TRUE;
    }
    return FALSE;
}

// MISRA C rule 18: the kind the suffix implies must hold the value in every
// implementation.
void check_portable_integer_kind(uint64_t value, a_boolean is_unsigned, int l_count,
                                 const char* start) {
    // The row is the number of l letters and the column is the u suffix. The limits assume a
    // 16-bit int and a 32-bit long, so 40000 is reported for int, but 40000u is within 0xFFFF and
    // passes.
    static const uint64_t portable_max[3][2] = {
        {0x7FFF, 0xFFFF},
        {0x7FFFFFFF, 0xFFFFFFFF},
        {0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF},
    };
    static const an_integer_kind implied[3][2] = {
        {ik_int, ik_unsigned_int},
        {ik_long, ik_unsigned_long},
        {ik_long_long, ik_unsigned_long_long},
    };
    if (value <= portable_max[l_count][is_unsigned ? 1 : 0])
        return;
    a_source_position position;
    a_source_line_modif* modif = conv_line_loc_to_source_pos(start, &position, nullptr);
    // A literal that comes from a macro the rule exempts is not reported.
    if (modif && modif->macro_invocation &&
        macro_invocation_is_misra_exempt(modif->macro_invocation))
        return;
    diag_at_type(es_discretionary_error, message_misra_suffix, &position,
                 get_integer_type(implied[l_count][is_unsigned ? 1 : 0]));
}

// The integer literal from start up to end (its suffix included); FALSE
// after a reported fault.
a_boolean convert_integer_literal(char* start, char* end, int radix) {
    // The suffix is removed from the right, so the digits end where no suffix letter is left. None
    // of these letters is a digit, not even in hex.
    char* digits_end = end;
    a_boolean is_unsigned = FALSE;
    int l_count = 0;
    char first_l = 0;
    while (digits_end > start && std::strchr("uUlL", digits_end[-1])) {
        char c = digits_end[-1];
        if (c == 'u' || c == 'U') {
            is_unsigned = TRUE;
        } else {
            // Strict mode wants both letters of a double l in the same case: "ll" and "LL" pass,
            // "lL" does not.
            if (l_count == 1 && strict_mode && c != first_l) {
                error_at_char(message_invalid_suffix, start);
                return FALSE;
            }
            first_l = c;
            ++l_count;
        }
        --digits_end;
    }
    uint64_t value = 0;
    // A hex literal starts with two characters of prefix. The leading 0 of an octal literal is
    // read as a digit and adds nothing.
    for (char* d = start + (radix == 16 ? 2 : 0); d < digits_end; ++d) {
        uint64_t digit = uint64_t(hex_value(*d));
        a_boolean overflow = FALSE;
        switch (radix) {
        case 8:
            // The scanner accepts 8 and 9 after a leading 0, because the number could still have
            // become a floating one such as 09.5. The digit is therefore checked here.
            if (digit >= 8) {
                error_at_char(message_invalid_octal, d);
                return FALSE;
            }
            // The top three bits would be lost by the shift. The test must come before it; the hex
            // case does the same with four bits.
            overflow = (value >> 61) != 0;
            value = value << 3 | digit;
            break;
        case 16:
            overflow = (value >> 60) != 0;
            value = value << 4 | digit;
            break;
        default:
            // The test is arranged so that it cannot overflow itself. With 1844674407370955161
            // read so far, a further 5 gives exactly the largest 64-bit value and passes, while a
            // further 6 is too large.
            overflow = value > (~uint64_t(0) - digit) / 10;
            value = value * 10 + digit;
            break;
        }
        if (overflow) {
            error_at_char(message_integer_too_large, start);
            return FALSE;
        }
    }
    an_integer_kind kind = ik_int;
    // The value fits in 64 bits but may still be too large for the kinds that the target, the mode
    // and the suffix allow.
    if (!choose_integer_kind(value, radix, is_unsigned, l_count, &kind)) {
        error_at_char(message_integer_too_large, start);
        return FALSE;
    }
    if (misra_rule_enabled(misra_rule_suffix))
        check_portable_integer_kind(value, is_unsigned, l_count, start);
    make_integer_constant(value, kind);
    if (radix != 10)
        curr_constant.flags |= cf_octal_hex_or_bool;
    // A plain 0 is flagged apart from other zeros: 00, 0x0 and 0u have more than one character and
    // do not get the flag.
    if (end - start == 1 && start[0] == '0')
        curr_constant.flags |= cf_single_digit_zero;
    return TRUE;
}

// The floating literal from start up to end (its suffix included).
a_boolean convert_floating_literal(char* start, char* end, a_boolean hex) {
    a_float_kind kind = fk_double;
    char* text_end = end;
    char last = end[-1];
    // In a hex literal f is also a digit, but the scanner requires an exponent there, whose digits
    // are decimal, so a final f can only be the suffix.
    if (last == 'f' || last == 'F') {
        kind = fk_float;
        --text_end;
    } else if (last == 'l' || last == 'L') {
        kind = fk_long_double;
        --text_end;
    }
    std::string text(start, text_end);
    char final = text.empty() ? 0 : text.back();
    char before = text.size() > 1 ? text[text.size() - 2] : 0;
    auto exponent_letter = [hex](char c) {
        return hex ? c == 'p' || c == 'P' : c == 'e' || c == 'E';
    };
    if (exponent_letter(final) || ((final == '+' || final == '-') && exponent_letter(before)))
        text += '0';
    an_internal_float_value value{};
    a_boolean out_of_range = FALSE;
    a_boolean inexact = FALSE;
    if (hex)
        convert_hex_float(kind, text.c_str(), &value, &out_of_range, &inexact);
    else
        convert_decimal_float(kind, text.c_str(), &value, &out_of_range);
    // Without a usable value the function returns FALSE, and scan_number then makes the error
    // constant.
    if (out_of_range) {
        error_at_char(message_float_out_of_range, start);
        return FALSE;
    }
    // Only the hex conversion reports inexactness; for decimal literals the flag stays FALSE.
    if (inexact) {
        a_source_position position = position_of_char(start);
        warning_at(message_float_inexact, &position);
    }
    clear_constant(&curr_constant, ck_float);
    curr_constant.type = get_float_type(kind);
    curr_constant.variant.float_value = value;
    return TRUE;
}

// "0.nan" or "0.infinity" in either case, with an optional floating suffix,
// not followed by an identifier character: the length, else 0.
size_t special_float_length(const char* p) {
    // "0.NaN" gives 5, "0.nanf" gives 6 with its suffix, and "0.nano" gives 0 because the word
    // goes on.
    for (const char* word : {"0.nan", "0.infinity"}) {
        size_t n = std::strlen(word);
        size_t i = 0;
        for (; i < n; ++i) {
            char c = p[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != word[i])
                break;
        }
        if (i != n)
            continue;
        // strchr also finds the terminating NUL of its string, so the end of the text has to be
        // excluded separately.
        if (std::strchr("fFlL", p[n]) && p[n] != '\0')
            ++n;
        // If the word is followed by more identifier characters it is no special value, and the
        // text is scanned as an ordinary number.
        if (!identifier_char_table[static_cast<unsigned char>(p[n])])
            return n;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Characters of literals

// The character after a backslash at p; p is advanced past the escape.
uint64_t convert_escape(char** pp, uint64_t mask) {
    char* p = *pp;
    char* escape = p;
    char c = p[1];
    uint64_t value = 0;
    a_boolean check_range = FALSE;
    a_boolean overflow = FALSE;
    // From here p is behind the backslash and the letter. The hex and octal cases move it on over
    // their digits, and the result must match what scan_literal_body passed over.
    p += 2;
    switch (c) {
    case '"':
    case '\'':
    case '?':
    case '\\':
        value = uint64_t(static_cast<unsigned char>(c));
        break;
    case 'a':
        value = 7;
        break;
    case 'b':
        value = 8;
        break;
    case 'f':
        value = 12;
        break;
    case 'n':
        value = 10;
        break;
    case 'r':
        value = 13;
        break;
    case 't':
        value = 9;
        break;
    case 'v':
        value = 11;
        break;
    case 'x':
        // After the error the value is the letter x, so that the literal still has the number of
        // characters that were counted.
        if (!is_hex_digit(*p)) {
            error_at_char(message_invalid_hex, escape);
            value = 'x';
            break;
        }
        // A hex escape has no limit on its digits. The overflow flag is kept once set, so digits
        // shifted out at the top cannot make a large value look small.
        for (; is_hex_digit(*p); ++p) {
            if (value > 0x7FFFFFF)
                overflow = TRUE;
            value = (value << 4) | uint64_t(hex_value(*p));
        }
        check_range = TRUE;
        break;
    default:
        if (is_octal_digit(c)) {
            value = uint64_t(c - '0');
            // At most three octal digits belong to the escape: in "\1234" the value is 0123 and
            // the 4 is a character of its own.
            for (int i = 1; i < 3 && is_octal_digit(*p); ++i, ++p)
                value = value * 8 + uint64_t(*p - '0');
            check_range = TRUE;
            break;
        }
        // The GNU escape for the ESC character.
        if (c == 'e' && gnu_mode) {
            value = 27;
            break;
        }
        if (c == '\0' && p[0] == lexical_escape_nul_char) {
            // A backslash before a NUL of the source.
            ++p;
            value = 0;
        } else {
            // An unknown escape stands for the character itself, after a warning or the MISRA
            // message.
            value = uint64_t(static_cast<unsigned char>(c));
        }
        if (misra_rule_enabled(misra_rule_nonstandard)) {
            a_source_position position = position_of_char(escape);
            diag_at(es_discretionary_error, message_misra_nonstandard, &position);
        } else {
            a_source_position position = position_of_char(escape);
            warning_at(message_unrecognized_escape, &position);
        }
        break;
    }
    // The excess is cut off after the warning: with 8 bits, "\400" is 256 and gives 0. Simple
    // escapes are not checked.
    if (check_range && (overflow || value > mask)) {
        a_source_position position = position_of_char(escape);
        warning_at(message_char_out_of_range, &position);
    }
    *pp = p;
    return value & mask;
}

} // namespace

// Delivers the next element of a narrow literal and moves the pointer past it. An escape or a NUL
// of the source gives one value for several bytes; a multibyte character is delivered byte by byte
// over as many calls as it has bytes.
uint64_t convert_literal_char(char** pp, int bits) {
    uint64_t mask = mask_of(bits);
    char* p = *pp;
    if (p[0] == '\\') {
        multibyte_bytes_left = 0;
        return convert_escape(pp, mask);
    }
    // A NUL in the source is held as two bytes, since a '\0' in the line buffer introduces an
    // escape.
    if (p[0] == '\0' && p[1] == lexical_escape_nul_char) {
        *pp = p + 2;
        return 0;
    }
    unsigned char byte = static_cast<unsigned char>(p[0]);
    if (multibyte_chars_enabled && (byte < ' ' || byte > '~')) {
        if (multibyte_bytes_left > 0) {
            --multibyte_bytes_left;
        } else {
            // Only the lead byte is measured. An invalid sequence is warned about and then taken
            // as a single byte, just as scan_literal_body counts it.
            int n = std::mblen(p, MB_CUR_MAX);
            if (n < 0) {
                a_source_position position = position_of_char(p);
                warning_at(message_invalid_multibyte, &position);
                n = 1;
            }
            multibyte_bytes_left = n > 0 ? n - 1 : 0;
        }
    }
    *pp = p + 1;
    return uint64_t(byte) & mask;
}

// Delivers a whole multibyte character in one call, in contrast to convert_literal_char, which
// handles all the other cases here as well. This is why scan_literal_body counts a multibyte
// character once in a wide literal and by its bytes in a narrow one.
uint64_t convert_literal_wide_char(char** pp, int bits) {
    char* p = *pp;
    unsigned char byte = static_cast<unsigned char>(p[0]);
    if (multibyte_chars_enabled && p[0] != '\\' && p[0] != '\0' && (byte < ' ' || byte > '~')) {
        wchar_t wc = 0;
        int n = std::mbtowc(&wc, p, MB_CUR_MAX);
        if (n < 0) {
            // A failed conversion can leave mbtowc in an undefined shift state, which is reset
            // before the next character. The bad byte counts as one element of value zero.
            std::mbtowc(nullptr, nullptr, 0);
            a_source_position position = position_of_char(p);
            warning_at(message_invalid_multibyte, &position);
            *pp = p + 1;
            return 0;
        }
        *pp = p + (n > 0 ? n : 1);
        return uint64_t(wc) & mask_of(bits);
    }
    return convert_literal_char(pp, bits);
}

// ---------------------------------------------------------------------------
// Scanning literals

int scan_number() {
    char* start = curr_char_loc;
    char* p = start;
    a_boolean is_float = FALSE;
    a_boolean is_hex = FALSE;
    int radix = 10;
    a_boolean faulty = FALSE;
    a_boolean ended = FALSE; // the number ends without a suffix
    // Hex floating literals are an extension; without it a '.' or p after the hex digits ends the
    // number.
    a_boolean hex_floats = language_extensions;
    // The first fault is reported and later ones of the same number are not. With pp_token_mode
    // nothing is reported, since a preprocessing number need not be a valid one.
    auto fault = [&](int number, const char* at) {
        if (!pp_token_mode && !faulty)
            error_at_char(number, at);
        faulty = TRUE;
    };
    // Entered with p on the exponent letter. A sign is optional, but at least one decimal digit is
    // needed, also in a hex literal.
    auto exponent = [&]() {
        is_float = TRUE;
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!is_digit(*p)) {
            fault(message_invalid_float, p);
            return;
        }
        while (is_digit(*p))
            ++p;
    };
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        is_hex = TRUE;
        radix = 16;
        p += 2;
        char* digits = p;
        while (is_hex_digit(*p))
            ++p;
        a_boolean whole_digits = p > digits;
        if (hex_floats && (*p == '.' || *p == 'p' || *p == 'P')) {
            is_float = TRUE;
            if (*p == '.') {
                ++p;
                char* fraction = p;
                while (is_hex_digit(*p))
                    ++p;
                // Digits may be missing on one side of the point but not on both: "0x.8p0" and
                // "0x8.p0" are accepted, "0x.p0" is not.
                if (!whole_digits && p == fraction)
                    fault(message_invalid_float, start);
            }
            if (*p == 'p' || *p == 'P') {
                exponent();
            } else {
                // A hex floating literal must have an exponent. Without one the number ends here,
                // and no suffix is looked for.
                fault(message_invalid_float, p);
                ended = TRUE;
            }
        } else if (!whole_digits) {
            fault(message_invalid_hex, start);
        }
    } else if (size_t n = p[0] == '0' ? special_float_length(p) : 0) {
        is_float = TRUE;
        p += n;
        ended = TRUE;
    } else {
        while (is_digit(*p))
            ++p;
        if (*p == '.') {
            is_float = TRUE;
            ++p;
            while (is_digit(*p))
                ++p;
            if (*p == 'e' || *p == 'E')
                exponent();
        } else if (*p == 'e' || *p == 'E') {
            exponent();
        } else if (start[0] == '0') {
            // Known only now, after neither a point nor an exponent has followed the digits. A
            // single 0 is octal too.
            radix = 8;
        }
    }
    if (!ended) {
        if (is_float) {
            // strchr would match a NUL, so *p is tested first.
            if (*p && std::strchr("fFlL", *p))
                ++p;
        } else {
            a_boolean u_seen = FALSE;
            int l_count = 0;
            // Takes one u and up to two l letters in any order. A further letter is not part of
            // the number.
            for (;;) {
                if ((*p == 'u' || *p == 'U') && !u_seen) {
                    u_seen = TRUE;
                    ++p;
                } else if ((*p == 'l' || *p == 'L') && l_count < 2) {
                    ++l_count;
                    ++p;
                } else {
                    break;
                }
            }
            if (l_count == 2 && !pp_token_mode) {
                a_source_position position = position_of_char(start);
                // Two l letters are an error when the target has no long long, and a warning in
                // strict mode, where the type is not standard.
                if (!targ_has_long_long)
                    error_at(message_no_long_long, &position);
                else if (strict_mode)
                    warning_at(message_long_long_nonstandard, &position);
            }
        }
    }
    char* number_end = p;
    char* token_end = p;
    // A preprocessing number is longer than a valid literal can be: it takes in all following
    // identifier characters and points, and a sign after an exponent letter. So "0x1e+1" is one
    // token here, whereas outside these modes the number ends after "0x1e".
    if (strict_mode || pp_token_mode) {
        char* q = p;
        for (;;) {
            char c = *q;
            if (identifier_char_table[static_cast<unsigned char>(c)] || c == '.') {
                ++q;
            } else if ((c == '+' || c == '-') && (q[-1] == 'e' || q[-1] == 'E' ||
                                                  (hex_floats && (q[-1] == 'p' || q[-1] == 'P')))) {
                ++q;
            } else {
                break;
            }
        }
        // The spelling is all that is wanted, so curr_constant is not set.
        if (pp_token_mode) {
            curr_char_loc = q;
            curr_token_text = start;
            curr_token_text_end = q - 1;
            curr_token_length = size_t(q - start);
            return tok_pp_number;
        }
        if (q > p) {
            // The extra characters are skipped; the number is converted
            // without them.
            if (!faulty)
                error_at_char(message_extra_text, p);
            token_end = q;
        }
    }
    curr_char_loc = token_end;
    curr_token_text = start;
    // The end pointer marks the last character of the token, not the one behind it.
    curr_token_text_end = token_end - 1;
    curr_token_length = size_t(token_end - start);
    a_boolean converted = FALSE;
    if (faulty) {
        converted = FALSE;
    } else if (is_float) {
        converted = convert_floating_literal(start, number_end, is_hex);
    } else {
        converted = convert_integer_literal(start, number_end, radix);
        // The constant 0 is formally octal but is allowed by the rule, so it is excepted by its
        // value.
        if (converted && radix == 8 && curr_constant.variant.integer_value != 0 &&
            misra_rule_enabled(misra_rule_octal)) {
            a_source_position position = position_of_char(start);
            diag_at(es_discretionary_error, message_misra_octal, &position);
        }
    }
    if (!converted)
        make_error_constant(&curr_constant);
    return is_float ? tok_float_constant : tok_int_constant;
}

// Finds the end of a literal and counts its elements without converting them. Returns FALSE with
// curr_char_loc on the terminator, or TRUE when the text ends first. Each step must cover the same
// characters as one element of convert_literal_char or convert_literal_wide_char, or the later
// check of the length fails.
a_boolean scan_literal_body(uint64_t* count, a_boolean header_name, a_boolean wide,
                            char terminator) {
    if (wide && misra_rule_enabled(misra_rule_multibyte)) {
        a_source_position position = position_of_char(curr_token_text);
        diag_at(es_discretionary_error, message_misra_wide_string, &position);
    }
    char* p = curr_char_loc;
    uint64_t n = 0;
    a_boolean nonstandard_reported = FALSE;
    a_boolean multibyte_reported = FALSE;
    for (;;) {
        char c = *p;
        // Escapes are passed over as a whole below, so a quote that is met here is a closing one.
        // In a header name a backslash is an ordinary character and does not protect the
        // terminator.
        if (c == terminator) {
            curr_char_loc = p;
            *count = n;
            return FALSE;
        }
        if (c == '\0') {
            // A NUL character of the source is part of the literal, with a warning; any other
            // escape after '\0' ends the text.
            if (p[1] == lexical_escape_nul_char) {
                a_source_position position = position_of_char(p);
                warning_at(header_name ? message_nul_in_header_name : message_nul_in_literal,
                           &position);
                ++n;
                p += 2;
                continue;
            }
            // The GNU extension covers strings, not character constants or header names.
            if (gnu_mode && !header_name && terminator == '"' &&
                p[1] == lexical_escape_end_of_line && p >= line_buffer &&
                p < line_buffer + line_buffer_size) {
                // The literal goes on on the next physical line; the line
                // buffer may move meanwhile.
                size_t offset = size_t(p - line_buffer);
                curr_char_loc = p;
                if (continue_string_on_next_line()) {
                    // The pointer is rebuilt from its offset, because the old one may point into a
                    // buffer that is gone.
                    p = line_buffer + offset;
                    continue;
                }
                p = curr_char_loc;
            }
            curr_char_loc = p;
            *count = n;
            return TRUE;
        }
        // Reported once for each literal, however many such characters it has.
        if (!nonstandard_reported && is_extended_source_char(c) &&
            misra_rule_enabled(misra_rule_nonstandard)) {
            nonstandard_reported = TRUE;
            a_source_position position = position_of_char(p);
            diag_at(es_discretionary_error,
                    header_name ? message_misra_header_name : message_misra_nonstandard, &position);
        }
        if (c == '\\' && !header_name) {
            char d = p[1];
            // A backslash at the very end of the text has no character to escape, so the literal
            // is unclosed. The end is set behind the backslash to keep it in the token's text.
            if (d == '\0' && p[2] != lexical_escape_nul_char) {
                curr_char_loc = p + 1;
                *count = n;
                return TRUE;
            }
            // The digit limits are those of convert_escape: three for octal, none for hex.
            if (is_octal_digit(d)) {
                p += 2;
                for (int i = 1; i < 3 && is_octal_digit(*p); ++i)
                    ++p;
            } else if (d == 'x') {
                p += 2;
                while (is_hex_digit(*p))
                    ++p;
            } else if (d == '\0') {
                // The backslash and the two bytes that stand for a NUL.
                p += 3;
            } else {
                p += 2;
            }
            ++n;
            continue;
        }
        unsigned char byte = static_cast<unsigned char>(c);
        if (multibyte_chars_enabled && (byte < ' ' || byte > '~')) {
            int length = std::mblen(p, MB_CUR_MAX);
            // An invalid or empty result would stop the progress of the loop, so at least one byte
            // is taken.
            if (length < 1)
                length = 1;
            if (!multibyte_reported && misra_rule_enabled(misra_rule_multibyte)) {
                multibyte_reported = TRUE;
                a_source_position position = position_of_char(p);
                diag_at(es_discretionary_error, message_misra_multibyte, &position);
            }
            // A three-byte character adds 1 to the count of a wide literal and 3 to that of a
            // narrow one, in keeping with how each is converted.
            n += wide ? 1 : uint64_t(length);
            p += length;
            continue;
        }
        ++n;
        ++p;
    }
}

// Makes the constant for a character literal of count elements, read from curr_token_text. A count
// of zero must be handled before the call. When error_number is set, curr_constant has not been
// touched and the caller has to make the error constant.
void conv_char_literal(uint64_t count, int* error_number, char** error_address) {
    *error_number = 0;
    *error_address = nullptr;
    a_boolean wide = curr_token_text[0] == 'L';
    char* p = curr_token_text + (wide ? 2 : 1);
    a_type* type;
    uint64_t element_size = 1;
    a_boolean element_signed = int_kind_is_signed[ik_char];
    if (wide) {
        type = wchar_type();
        element_size = targ_sizeof_wchar_t;
        element_signed = int_kind_is_signed[wchar_int_kind()];
    } else if (language_dialect == ld_cplusplus && count == 1) {
        type = get_integer_type(ik_char);
    } else {
        type = get_integer_type(ik_int);
    }
    an_integer_kind kind = f_skip_typerefs(type)->variant.integer.int_kind;
    int element_bits = int(element_size * uint64_t(targ_char_bit));
    int type_bits = bits_of_kind(kind);
    // With an 8-bit char and a 32-bit int, four characters fit and five are an error. A wide
    // constant with more than one character gets a warning and keeps its first one.
    if (count * element_size * uint64_t(targ_char_bit) > uint64_t(type_bits)) {
        if (!wide) {
            *error_number = message_too_many_chars;
            *error_address = curr_token_text;
            return;
        }
        warning_at(message_too_many_chars, &curr_token_pos);
    }
    multibyte_bytes_left = 0;
    uint64_t value = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t c = wide ? convert_literal_wide_char(&p, element_bits)
                          : convert_literal_char(&p, element_bits);
        // The first character is sign-extended like a plain char, and later ones are shifted in:
        // 'ab' is 0x61 << 8 | 0x62 = 0x6162. Further wide characters are converted just to move p
        // to the end.
        if (i == 0)
            value = extend(c, element_bits, element_signed);
        else if (!wide)
            value = (value << element_bits) | c;
    }
    // Both passes must agree on the extent of the literal; p has to be on the closing quote.
    if (p != curr_token_text_end)
        internal_error("conv_char_literal: length miscalculated");
    clear_constant(&curr_constant, ck_integer);
    curr_constant.type = type;
    // Extends from the width of the result type, so '\377' with a signed 8-bit char is -1 also as
    // an int.
    curr_constant.variant.integer_value = extend(value, type_bits, int_kind_is_signed[kind]);
}

// Makes the string constant for count elements plus a terminating one. The stored length is in
// bytes and includes the terminator: L"ab" with four-byte elements has length 12 and a type of
// three elements.
void conv_string_literal(uint64_t count, int* error_number, char** error_address) {
    *error_number = 0;
    *error_address = nullptr;
    a_boolean wide = curr_token_text[0] == 'L';
    char* p = curr_token_text + (wide ? 2 : 1);
    uint64_t element_size = wide ? targ_sizeof_wchar_t : 1;
    uint64_t length = (count + 1) * element_size;
    char* bytes = alloc_literal_bytes(length);
    multibyte_bytes_left = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (wide)
            store_wide_char_bytes(bytes + i * element_size,
                                  convert_literal_wide_char(&p, wchar_bits()), element_size);
        else
            bytes[i] = static_cast<char>(convert_literal_char(&p, targ_char_bit));
    }
    // The terminator is as wide as an element.
    std::memset(bytes + count * element_size, 0, size_t(element_size));
    if (p != curr_token_text_end)
        internal_error("conv_string_literal: length miscalculated");
    clear_constant(&curr_constant, ck_string);
    curr_constant.type =
        wide ? get_wide_string_literal_type(count + 1, 0) : get_string_literal_type(count + 1, 0);
    curr_constant.variant.string.length = length;
    curr_constant.variant.string.value = bytes;
}

namespace {

// An unclosed or empty literal: an error token in preprocessing-token mode,
// otherwise the literal's token with the error constant.
int faulty_literal(a_token_kind kind, int number) {
    // The number is handed on in the error token and not reported here, so whoever uses the token
    // decides about the message.
    if (pp_token_mode) {
        curr_token_error_number = number;
        return tok_error;
    }
    a_source_position position = position_of_char(curr_token_text);
    error_at(number, &position);
    make_error_constant(&curr_constant);
    return kind;
}

// The text of a literal from its first character: closed at curr_char_loc,
// or ending before it.
void set_literal_text(a_boolean closed) {
    // The closing quote belongs to the text when there is one, and the position then moves behind
    // it. Otherwise the text ends with the last character before curr_char_loc.
    char* last = closed ? curr_char_loc : curr_char_loc - 1;
    if (closed)
        ++curr_char_loc;
    // The text has at least its first character, which keeps the length above zero.
    if (last < curr_token_text)
        last = curr_token_text;
    curr_token_text_end = last;
    curr_token_length = size_t(last - curr_token_text) + 1;
}

} // namespace

// Scans a character constant starting at its quote or at the L before it. The count decides
// between an empty constant and one to convert, and the text must be set before either, since both
// read curr_token_text.
int scan_char_constant(a_boolean wide) {
    curr_token_text = curr_char_loc;
    curr_char_loc += wide ? 2 : 1;
    uint64_t count = 0;
    a_boolean unclosed = scan_literal_body(&count, FALSE, wide, '\'');
    set_literal_text(!unclosed);
    if (unclosed)
        return faulty_literal(tok_char_constant, message_missing_quote);
    if (count == 0)
        return faulty_literal(tok_char_constant, message_empty_char);
    // Only the extent of the literal matters in this mode, and curr_constant is left alone.
    if (pp_token_mode)
        return tok_char_constant;
    int error_number = 0;
    char* error_address = nullptr;
    conv_char_literal(count, &error_number, &error_address);
    if (error_number) {
        error_at_char(error_number, error_address);
        make_error_constant(&curr_constant);
    }
    return tok_char_constant;
}

// In contrast to a character constant, an empty string is valid and gets just its terminator.
int scan_string_literal(a_boolean wide) {
    curr_token_text = curr_char_loc;
    curr_char_loc += wide ? 2 : 1;
    uint64_t count = 0;
    a_boolean unclosed = scan_literal_body(&count, FALSE, wide, '"');
    set_literal_text(!unclosed);
    if (unclosed)
        return faulty_literal(tok_string_literal, message_missing_quote);
    if (pp_token_mode)
        return tok_string_literal;
    int error_number = 0;
    char* error_address = nullptr;
    conv_string_literal(count, &error_number, &error_address);
    if (error_number) {
        error_at_char(error_number, error_address);
        make_error_constant(&curr_constant);
    }
    return tok_string_literal;
}

// Takes the closing character as an argument, as a header name ends with either a quote or ">".
// The count is not used, and backslashes stay as they are, which paths need.
int scan_header_name(char terminator) {
    curr_token_text = curr_char_loc;
    ++curr_char_loc;
    uint64_t count = 0;
    a_boolean unclosed = scan_literal_body(&count, TRUE, FALSE, terminator);
    set_literal_text(!unclosed);
    if (unclosed) {
        // The directive reports the missing file name.
        curr_token_error_number = message_missing_quote;
        return tok_error;
    }
    return tok_header_name;
}

// Finds the closing backquote without regard to escapes. The result has the kind of a character
// constant, but no value is made; users have to go by the text.
int scan_backquote_string() {
    curr_token_text = curr_char_loc;
    char* p = curr_char_loc + 1;
    while (*p != '`' && *p != '\0')
        ++p;
    curr_char_loc = p;
    set_literal_text(*p == '`');
    if (*p != '`') {
        curr_token_error_number = message_missing_quote;
        return tok_error;
    }
    return tok_char_constant;
}

// ---------------------------------------------------------------------------
// Concatenation

namespace {

// Every byte of a narrow string constant becomes a wide element.
void widen_string_constant(a_constant* constant) {
    uint64_t n = constant->variant.string.length;
    uint64_t size = targ_sizeof_wchar_t;
    char* bytes = alloc_literal_bytes(n * size);
    a_boolean char_signed = int_kind_is_signed[ik_char];
    for (uint64_t i = 0; i < n; ++i) {
        // Where char is signed the byte is sign-extended: 0xE9 becomes 0xFFFFFFE9 in a 32-bit
        // element.
        uint64_t value =
            extend(uint64_t(static_cast<unsigned char>(constant->variant.string.value[i])), 8,
                   char_signed);
        store_wide_char_bytes(bytes + i * size, value & mask_of(wchar_bits()), size);
    }
    constant->variant.string.value = bytes;
    constant->variant.string.length = n * size;
    constant->type = get_wide_string_literal_type(n, 0);
}

} // namespace

void concat_string_literals(token_record* list, a_boolean wide) {
    a_constant* result = nullptr;
    a_boolean error = FALSE;
    for (token_record* r = list; r; r = r->next) {
        if (r->entry_kind == tre_pragmas)
            continue;
        if (r->kind != tok_string_literal || r->entry_kind != tre_constant)
            internal_error("concat_string_literals: cached token is not a string");
        if (!result)
            result = r->value.constant;
        if (r->value.constant->kind == ck_error)
            error = TRUE;
    }
    if (!result)
        return;
    // One faulty part makes the whole result an error constant, so no string with a missing piece
    // is passed on.
    if (error) {
        make_error_constant(result);
        return;
    }
    uint64_t element_size = wide ? targ_sizeof_wchar_t : 1;
    uint64_t total = 0;
    for (token_record* r = list; r; r = r->next) {
        if (r->entry_kind == tre_pragmas)
            continue;
        a_constant* c = r->value.constant;
        if (c->kind != ck_string)
            internal_error("concat_string_literals: constant not ck_string");
        // Must come before the length is used, as widening changes it.
        if (wide && !is_wide_string_constant(c))
            widen_string_constant(c);
        // Each part is counted without its terminator, and one is added at the end: "ab" "c" gives
        // 2 + 1 + 1 = 4 bytes. A NUL inside a part is kept, since lengths are used and not string
        // functions.
        total += c->variant.string.length - element_size;
    }
    total += element_size;
    char* bytes = alloc_literal_bytes(total);
    char* out = bytes;
    for (token_record* r = list; r; r = r->next) {
        if (r->entry_kind == tre_pragmas)
            continue;
        a_constant* c = r->value.constant;
        uint64_t n = c->variant.string.length - element_size;
        std::memcpy(out, c->variant.string.value, size_t(n));
        out += n;
    }
    std::memset(out, 0, size_t(element_size));
    uint64_t elements = total / element_size;
    // The first constant is overwritten only after its bytes have been copied.
    result->variant.string.value = bytes;
    result->variant.string.length = total;
    result->type =
        wide ? get_wide_string_literal_type(elements, 0) : get_string_literal_type(elements, 0);
}

// Reads on from the current string as long as more strings follow, and joins them. The tokens read
// are cached and pushed back at the end, including the joined string.
a_token_kind concat_adjacent_string_literals(a_boolean continuing) {
    if (pp_token_mode || !string_concatenation_enabled)
        internal_error("concat_adjacent_string_literals: bad mode");
    // The end position has to be taken now, before get_token replaces the token text.
    if (!continuing && curr_token_text)
        curr_token_end_pos = position_of_char(curr_token_text_end);
    a_boolean wide = is_wide_string_constant(&curr_constant);
    token_cache cache;
    init_token_cache(&cache, FALSE);
    cache_curr_token(&cache);
    // The tail is the string just cached, even if other entries were put into the cache before it.
    token_record* first = cache.tail;
    int literals = 1;
    a_boolean saved = string_concatenation_enabled;
    // get_token must return each string on its own; with concatenation enabled it could come back
    // here for the next one.
    string_concatenation_enabled = FALSE;
    for (;;) {
        get_token();
        // A function name token that stands for a string literal is turned into one, so it can be
        // joined too.
        if (is_function_name_token(curr_token))
            function_name_string_literal(FALSE);
        if (curr_token != tok_string_literal)
            break;
        a_boolean next_wide = is_wide_string_constant(&curr_constant);
        // An error constant looks narrow, so mixing is checked only when both the new literal and
        // the first one are good. Otherwise a faulty literal next to a wide one would cause a
        // second, misleading message.
        if (next_wide != wide && curr_constant.kind != ck_error &&
            first->value.constant->kind != ck_error) {
            wide = TRUE;
            if (!gnu_mode)
                diag_at(es_discretionary_error, message_narrow_and_wide, &curr_token_pos);
        }
        cache_curr_token(&cache);
        ++literals;
    }
    string_concatenation_enabled = saved;
    if (literals >= 2) {
        concat_string_literals(first, wide);
        // The other literals go; pragma entries stay behind the first one.
        token_record* prev = first;
        for (token_record* r = first->next; r;) {
            // Taken before the record is freed.
            token_record* next = r->next;
            if (r->entry_kind == tre_pragmas) {
                prev = r;
            } else {
                // The first record grows to cover all the strings, so its end position is that of
                // the last one.
                first->end_position = r->end_position;
                prev->next = next;
                if (cache.tail == r)
                    cache.tail = prev;
                free_token_record(r, FALSE);
            }
            r = next;
        }
    }
    push_back_tokens(&cache);
    return curr_token;
}

// Builds the constants once in the form of ordinary string literals, so that they can be used like
// scanned ones. The lengths include the terminating NUL: 4 for "C++" and 2 for "C".
void make_linkage_name_constants() {
    static const char* const names[4] = {nullptr, nullptr, "C++", "C"};
    for (int i = 0; i < 4; ++i) {
        clear_constant(&linkage_name_constants[i], ck_string);
        if (!names[i])
            continue;
        uint64_t n = std::strlen(names[i]) + 1;
        char* bytes = alloc_literal_bytes(n);
        std::memcpy(bytes, names[i], size_t(n));
        linkage_name_constants[i].type = get_string_literal_type(n, 0);
        linkage_name_constants[i].variant.string.length = n;
        linkage_name_constants[i].variant.string.value = bytes;
    }
}
