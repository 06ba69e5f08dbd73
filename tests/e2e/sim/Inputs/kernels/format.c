/* A small printf-style formatter into a buffer, as firmware writes its
   log lines: %d %u %x %X %c %s %%, the l size, a width, zero padding and
   left adjustment. */
#include <stdarg.h>
#define CHECK(n, cond) if (!(cond)) return n

static char line[64];

/* The digits of value in base, least significant first; their count. */
static int digits(char *out, unsigned long value, unsigned int base, int upper)
{
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int n = 0;
    /* The test comes last so that a value of 0 still yields one digit. */
    do {
        out[n++] = set[value % base];
        value /= base;
    } while (value);
    return n;
}

/* Returns the length without the closing zero. No size is passed, so out must have room for the
   whole text and that zero. */
static int format(char *out, const char *f, ...)
{
    va_list ap;
    char *start = out;
    va_start(ap, f);
    for (; *f; ++f) {
        char temp[12], pad = ' ';
        /* While text points to temp, the output loop below takes the characters from the end; only
           %s points it elsewhere. */
        const char *text = temp;
        int left = 0, width = 0, is_long = 0, n = 0, minus = 0;
        unsigned long value;
        if (*f != '%') {
            *out++ = *f;
            continue;
        }
        ++f;
        if (*f == '-') {
            left = 1;
            ++f;
        }
        /* The flag has to be taken before the width: in "%06d" the 0 selects the padding and the
           loop below reads 6. */
        if (*f == '0') {
            pad = '0';
            ++f;
        }
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
        if (*f == 'l') {
            is_long = 1;
            ++f;
        }
        switch (*f) {
        case 'd':
            if (is_long) {
                long v = va_arg(ap, long);
                minus = v < 0;
                /* Negating as unsigned keeps the most negative value defined: -2147483648 becomes
                   2147483648, which a 32-bit long could not hold. */
                value = minus ? 0UL - (unsigned long)v : (unsigned long)v;
            } else {
                int v = va_arg(ap, int);
                minus = v < 0;
                value = minus ? 0u - (unsigned int)v : (unsigned int)v;
            }
            n = digits(temp, value, 10, 0);
            break;
        case 'u':
        case 'x':
        case 'X':
            /* The l size picks the type fetched, which must match the argument the caller passed. */
            value = is_long ? va_arg(ap, unsigned long) : va_arg(ap, unsigned int);
            n = digits(temp, value, *f == 'u' ? 10 : 16, *f == 'X');
            break;
        case 'c':
            temp[0] = (char)va_arg(ap, int);
            n = 1;
            break;
        case 's':
            text = va_arg(ap, const char *);
            while (text[n])
                ++n;
            break;
        default: /* %% and anything unknown: the character itself */
            temp[0] = *f;
            n = 1;
            break;
        }
        /* The sign takes up a place: -1234 under "%6d" leaves 6 - (4 + 1) = 1. A result of zero or
           less means no padding, so long text is never cut. */
        width -= n + minus;
        /* Spaces go before the sign but zeros after it, giving " -1234" and "-01234". This loop
           uses up width, so the later padding loops then do nothing. */
        if (!left && pad == ' ')
            for (; width > 0; --width)
                *out++ = ' ';
        if (minus)
            *out++ = '-';
        if (!left)
            for (; width > 0; --width)
                *out++ = pad;
        if (text == temp) /* digits come reversed */
            while (n > 0)
                *out++ = temp[--n];
        else
            for (; n > 0; --n)
                *out++ = *text++;
        /* Width is left here only with left adjustment, which fills with spaces even if a zero
           flag was given. */
        for (; width > 0; --width)
            *out++ = ' ';
    }
    va_end(ap);
    *out = 0;
    return (int)(out - start);
}

static int same(const char *a, const char *b)
{
    while (*a && *a == *b)
        ++a, ++b;
    /* The loop also stops at the end of a, so this is true only if both strings end together. */
    return *a == *b;
}

volatile int reading = -1234;
volatile unsigned long uptime = 4000000123UL;

int main(void)
{
    int r = reading;
    unsigned long up = uptime;
    CHECK(1, format(line, "t=%d u=%u", r, 65535u) == 15 && same(line, "t=-1234 u=65535"));
    CHECK(2, format(line, "[%6d][%-6d][%06d]", r, r, r) > 0 &&
                 same(line, "[ -1234][-1234 ][-01234]"));
    CHECK(3, format(line, "%x %X %04x", 0xBEEFu, 0xBEEFu, 10u) && same(line, "beef BEEF 000a"));
    CHECK(4, format(line, "%lu %ld %lX", up, -2147483647L - 1, up) &&
                 same(line, "4000000123 -2147483648 EE6B287B"));
    CHECK(5, format(line, "%c%c%% %s|%-5s|%5s", 'o', 'k', "done", "ab", "cd") &&
                 same(line, "ok% done|ab   |   cd"));
    CHECK(6, format(line, "%d %d %u", 0, -32767 - 1, 0u) && same(line, "0 -32768 0"));
    CHECK(7, format(line, "") == 0 && line[0] == 0);
    return 0;
}
