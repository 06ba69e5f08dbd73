/* Peripheral register map of a small MAXQ board: a long header of the
   kind vendors ship, heavy on macros, included more than once. */
#ifndef REGS_H
#define REGS_H

#define REG_BASE            0x0100u
/* off counts bytes, because it is added before the cast to a pointer. The result is an lvalue, so
   the macro serves for reads and writes. */
#define REG(off)            (*(volatile unsigned int *)(REG_BASE + (off)))
#define REG8(off)           (*(volatile unsigned char *)(REG_BASE + (off)))

#define BIT(n)              (1u << (n))
/* MASK(3) is 7. w must be smaller than the width of unsigned int, or the shift is undefined. */
#define MASK(w)             (BIT(w) - 1u)
#define FIELD_GET(v, s, w)  (((v) >> (s)) & MASK(w))
/* Clears the field, then inserts x cut to w bits: FIELD_SET(0xFF, 4, 3, 2) gives 0x8F | 0x20 =
   0xAF. */
#define FIELD_SET(v, s, w, x) (((v) & ~(MASK(w) << (s))) | (((x) & MASK(w)) << (s)))
#define SET_BITS(r, m)      ((r) |= (m))
#define CLEAR_BITS(r, m)    ((r) &= (unsigned int)~(m))
#define TOGGLE_BITS(r, m)   ((r) ^= (m))
#define IS_SET(r, m)        (((r) & (m)) != 0u)

#define CAT(a, b)           a##b
#define XCAT(a, b)          CAT(a, b)
#define STR(x)              #x
/* The extra level lets x expand before it is quoted: XSTR(CLOCK_HZ) gives the text 8000000ul,
   while STR(CLOCK_HZ) gives CLOCK_HZ. */
#define XSTR(x)             STR(x)

/* Ports 0 to 3: the same four registers each. */
#define PORT_REGS(n) \
    PO##n##_OFF = 0x10 * (n), \
    PD##n##_OFF = 0x10 * (n) + 2, \
    PI##n##_OFF = 0x10 * (n) + 4, \
    EIE##n##_OFF = 0x10 * (n) + 6

enum port_offsets { PORT_REGS(0), PORT_REGS(1), PORT_REGS(2), PORT_REGS(3) };

/* n must be a literal 0 to 3, because it is pasted into an enumerator's name; PO(2) addresses
   0x0100 + 0x20 = 0x0120. */
#define PO(n)               REG(PO##n##_OFF)
#define PD(n)               REG(PD##n##_OFF)
#define PI(n)               REG(PI##n##_OFF)

/* Timer control: one X-macro list makes the enumeration, the names and the
   reset values. */
#define TIMER_FIELDS(X) \
    X(TR,   0, 1, 0) \
    X(TF,   1, 1, 0) \
    X(ET,   2, 1, 0) \
    X(CPRL, 3, 1, 1) \
    X(TPS,  4, 3, 2) \
    X(GATE, 7, 1, 0) \
    X(MODE, 8, 2, 1)

#define TIMER_SHIFT_ENUM(name, shift, width, reset) TMR_##name##_SHIFT = shift,
#define TIMER_WIDTH_ENUM(name, shift, width, reset) TMR_##name##_WIDTH = width,
#define TIMER_RESET(name, shift, width, reset) | ((unsigned int)(reset) << (shift))
#define TIMER_NAME(name, shift, width, reset) STR(name),

/* Each list entry ends in a comma, and the closing enumerator avoids a trailing one, which C90
   does not allow. */
enum timer_shift { TIMER_FIELDS(TIMER_SHIFT_ENUM) TMR_SHIFT_END };
enum timer_width { TIMER_FIELDS(TIMER_WIDTH_ENUM) TMR_WIDTH_END };
/* The leading 0u gives the first | a left operand. The sum of the fields is 0x08 + 0x20 + 0x100 =
   0x128. */
#define TIMER_RESET_VALUE   (0u TIMER_FIELDS(TIMER_RESET))

#define TMR_GET(v, f)       FIELD_GET(v, TMR_##f##_SHIFT, TMR_##f##_WIDTH)
#define TMR_SET(v, f, x)    FIELD_SET(v, TMR_##f##_SHIFT, TMR_##f##_WIDTH, x)

/* The division drops the fraction: 8000000 / 153600 is 52, so 9600 baud gives 51. */
#define UART_BAUD(clk, baud) ((clk) / (16ul * (baud)) - 1ul)
#define CLOCK_HZ            8000000ul

#if UART_BAUD(CLOCK_HZ, 9600ul) > 0xFFFFul
#error baud divisor does not fit
#elif defined(SMALL_BOARD) || !defined(REG_BASE)
#define BOARD_NAME          "small"
#else
#define BOARD_NAME          "full"
#endif

#if !defined(REGS_H) || (REG_BASE & 0xFF) != 0 || BIT(4) != 16
#error register base misconfigured
#endif

#define DEBUG_LEVEL 2
#if DEBUG_LEVEL >= 2
#define TRACE(fmt, args) trace_out(fmt, args)
#else
#define TRACE(fmt, args) ((void)0)
#endif

void trace_out(const char *fmt, int arg);

#endif /* REGS_H */
