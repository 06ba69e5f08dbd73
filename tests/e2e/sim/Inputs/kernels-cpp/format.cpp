// A small printf-style formatter into a line buffer, as firmware writes its
// log lines: %d %u %x %X %c %s %%, the l size, a width, zero padding and
// left adjustment.
#include <stdarg.h>
#define CHECK(n, cond) if (!(cond)) return n

class Line {
public:
    int format(const char *f, ...);
    // Stops at the first difference or at the end of the line, so a mere prefix on either side
    // does not match.
    bool is(const char *b) const {
        const char *a = text;
        while (*a && *a == *b)
            ++a, ++b;
        return *a == *b;
    }
    char first() const { return text[0]; }

private:
    // The digits of value in base, least significant first; their count.
    static int digits(char *out, unsigned long value, unsigned int base, bool upper);
    char text[64];
};

int Line::digits(char *out, unsigned long value, unsigned int base, bool upper) {
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int n = 0;
    // The body runs once before the test, so 0 still gives the digit "0".
    do {
        out[n++] = set[value % base];
        value /= base;
    } while (value);
    return n;
}

int Line::format(const char *f, ...) {
    va_list ap;
    char *out = text;
    va_start(ap, f);
    for (; *f; ++f) {
        // Ten decimal digits of a 32-bit value fit, and no terminator is stored: n carries the
        // length.
        char temp[12], pad = ' ';
        const char *from = temp;
        int width = 0, n = 0;
        bool left = false, is_long = false, minus = false;
        unsigned long value;
        if (*f != '%') {
            *out++ = *f;
            continue;
        }
        ++f;
        if (*f == '-') {
            left = true;
            ++f;
        }
        // The zero flag is taken before the width is read, so %06d means width 6 padded with
        // zeros.
        if (*f == '0') {
            pad = '0';
            ++f;
        }
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
        if (*f == 'l') {
            is_long = true;
            ++f;
        }
        switch (*f) {
        case 'd':
            if (is_long) {
                long v = va_arg(ap, long);
                minus = v < 0;
                // Negated as unsigned because the most negative long has no positive counterpart:
                // -2147483648 gives 2147483648.
                value = minus ? 0UL - (unsigned long)v : (unsigned long)v;
            } else {
                int v = va_arg(ap, int);
                minus = v < 0;
                value = minus ? 0u - (unsigned int)v : (unsigned int)v;
            }
            n = digits(temp, value, 10, false);
            break;
        case 'u':
        case 'x':
        case 'X':
            // The argument must be fetched with the size the caller passed, or the ones after it
            // would be read from the wrong place.
            value = is_long ? va_arg(ap, unsigned long) : va_arg(ap, unsigned int);
            n = digits(temp, value, *f == 'u' ? 10 : 16, *f == 'X');
            break;
        case 'c':
            temp[0] = (char)va_arg(ap, int);
            n = 1;
            break;
        case 's':
            from = va_arg(ap, const char *);
            while (from[n])
                ++n;
            break;
        default: // %% and anything unknown: the character itself
            temp[0] = *f;
            n = 1;
            break;
        }
        // From here width is the padding still owed, and at zero or below no loop pads. For %6d
        // and -1234 it is 6 - (4 + 1) = 1.
        width -= n + minus;
        // Spaces go before the sign and zeros after it, giving "[ -1234]" but "[-01234]". Each
        // loop uses width up, so the field is padded once; with left set, all of it remains for
        // the spaces at the end.
        if (!left && pad == ' ')
            for (; width > 0; --width)
                *out++ = ' ';
        if (minus)
            *out++ = '-';
        if (!left)
            for (; width > 0; --width)
                *out++ = pad;
        // Only %s moves from away from temp. A %c also passes through here, where reversing one
        // character changes nothing.
        if (from == temp) // digits come reversed
            while (n > 0)
                *out++ = temp[--n];
        else
            for (; n > 0; --n)
                *out++ = *from++;
        for (; width > 0; --width)
            *out++ = ' ';
    }
    va_end(ap);
    *out = 0;
    // The count leaves out the terminator: "t=-1234 u=65535" gives 15.
    return (int)(out - text);
}

static Line line;
volatile int reading = -1234;
volatile unsigned long uptime = 4000000123UL;

int main() {
    int r = reading;
    unsigned long up = uptime;
    CHECK(1, line.format("t=%d u=%u", r, 65535u) == 15 && line.is("t=-1234 u=65535"));
    CHECK(2, line.format("[%6d][%-6d][%06d]", r, r, r) > 0 &&
                 line.is("[ -1234][-1234 ][-01234]"));
    CHECK(3, line.format("%x %X %04x", 0xBEEFu, 0xBEEFu, 10u) && line.is("beef BEEF 000a"));
    // Written as a subtraction since 2147483648 itself does not fit a 32-bit long.
    CHECK(4, line.format("%lu %ld %lX", up, -2147483647L - 1, up) &&
                 line.is("4000000123 -2147483648 EE6B287B"));
    CHECK(5, line.format("%c%c%% %s|%-5s|%5s", 'o', 'k', "done", "ab", "cd") &&
                 line.is("ok% done|ab   |   cd"));
    CHECK(6, line.format("%d %d %u", 0, -32767 - 1, 0u) && line.is("0 -32768 0"));
    CHECK(7, line.format("") == 0 && line.first() == 0);
    return 0;
}
