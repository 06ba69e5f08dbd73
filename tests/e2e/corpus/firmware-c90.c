/* A firmware-style C90 program: every declaration form, statement and
   operator of C90 in the shape real code uses them. The front end takes it
   without a diagnostic; the optimizer warns once (two volatile reads).
RUN: %yemmaxq --no_wrap_diagnostics -I %S/Inputs %s > %t.out 2>&1; echo "exit=$?" >> %t.out
RUN: FileCheck --input-file=%t.out %s
CHECK-NOT: {{(Error|Warning|Remark)\[}}
CHECK: firmware-c90.c",124  Warning[Pa082]: undefined behavior: the order of volatile accesses is undefined in this statement
CHECK-NOT: {{(Error|Warning|Remark)\[}}
CHECK: exit=0
*/
#include "regs.h"
#include "regs.h"   /* guarded: the second inclusion adds nothing */

/* Types: typedefs of every arithmetic type, pointers, arrays, functions. */
typedef unsigned char uint8;
typedef signed char int8;
typedef unsigned short uint16;
typedef short int16;
typedef unsigned long uint32;
typedef long int32;
typedef float real32;
typedef double real64;
typedef long double realx;
typedef int (*handler_fn)(int event, void *context);
typedef handler_fn handler_table[4];
typedef const char *const name_list[];
typedef void (*(*fn_returning_fn)(int))(void);

/* Structures, unions, enumerations, bit-fields and self-reference. */
enum state { ST_IDLE, ST_ACTIVE = 4, ST_WAIT, ST_ERROR = -1, ST_LAST = ST_WAIT + 1 };

/* The members of value share storage, so pool_init can write half.lo and node_value read the same
   memory as bytes and as a long. */
struct node {
    struct node *next, *prev;
    int key;
    union {
        long l;
        unsigned char bytes[sizeof(long)];
        struct { uint16 lo, hi; } half;
    } value;
};

struct flags {
    unsigned int ready : 1;
    unsigned int error : 1;
    unsigned int : 2;
    unsigned int count : 4;
    signed int delta : 5;
    unsigned int : 0;
    unsigned int parity : 1;
};

/* head is the next slot to write and tail the next to read. Equal indexes mean empty, so at most
   31 of the 32 slots are filled. */
struct fifo {
    uint8 data[32];
    volatile uint8 head, tail;
    struct flags status;
};

struct forward;                          /* incomplete, completed below */
/* A pointer to a type that is still incomplete is allowed, which lets the two structures refer to
   each other. */
struct holder { struct forward *p; };
struct forward { int x; struct holder back; };

/* Objects: storage classes, qualifiers, tentative definitions. */
int tick_count;
int tick_count;                          /* a second tentative definition */
extern int tick_count;
static struct fifo rx_fifo, tx_fifo;
static volatile unsigned int *const status_reg = (volatile unsigned int *)0x0180u;
const char *const board = BOARD_NAME;
/* The typedef has no array size; this initialiser fixes it at four for this object alone. */
static name_list state_names = { "idle", "run", "wait", "error" };
static int trace_enabled = DEBUG_LEVEL > 1;
static struct forward fwd = { 1, { &fwd } };

/* Tables: brace elision, partial initialisation, strings, nested arrays. */
static const uint8 crc8_table[16] = {
    0x00, 0x07, 0x0E, 0x09, 0x1C, 0x1B, 0x12, 0x15,
    0x38, 0x3F, 0x36, 0x31, 0x24, 0x23, 0x2A, 0x2D
};
/* The second row is filled up with zeros, and the unbraced 7, 8, 9 start the third row, whose last
   element is 0. */
static const int16 matrix[3][4] = { { 1, 2, 3, 4 }, { 5, 6 }, 7, 8, 9 };
/* The zero inside the string does not end the array: sizeof counts 18 characters and the
   terminator. */
static const char greeting[] = "MAXQ\tready\n\x41\101\0tail";
static char padded[8] = "abc";
/* The entry with a null name ends the table. */
static const struct { const char *name; int value; } settings[] = {
    { "baud", 9600 },
    { "bits", 8 },
    { "stop", 1 },
    { 0, 0 }
};
static const unsigned long timer_reset = TIMER_RESET_VALUE;
/* Each expanded name brings its own comma, so the closing null pointer follows without one. */
static const char *const timer_names[] = { TIMER_FIELDS(TIMER_NAME) 0 };
static const unsigned int baud_divisor = (unsigned int)UART_BAUD(CLOCK_HZ, 9600ul);

/* Prototypes, old-style declarations and definitions. */
static int fifo_put(struct fifo *f, uint8 byte);
static int fifo_get(struct fifo *f, uint8 *byte);
static uint8 crc8(const uint8 *data, unsigned int len);
/* Empty parentheses leave the arguments unchecked, so a caller must pass types that match the
   definition after promotion. */
int old_style();
static int dispatch(int event, void *context);
static int ignore(int event, void *context);
int sum_list(int count, ...);
static unsigned int strlen_stub(const char *s);

/* b arrives promoted to int and is converted to char on entry, and c must be passed as a double.
   With 1, 'b' and 3.0 the result is 1 + 98 + 3 = 102. */
int old_style(a, b, c)
    int a;
    char b;
    double c;
{
    return a + b + (int)c;
}

static int fifo_put(struct fifo *f, uint8 byte)
{
    /* The index wraps at the array size, so 31 is followed by 0. */
    uint8 next = (uint8)((f->head + 1u) % sizeof f->data);
    /* Moving head onto tail would make a full queue look empty, so the byte is refused and error
       is set. Nothing here clears error again. */
    if (next == f->tail) {
        f->status.error = 1;
        return 0;
    }
    f->data[f->head] = byte;
    f->head = next;
    f->status.count++;
    return 1;
}

static int fifo_get(struct fifo *f, uint8 *byte)
{
    /* An empty queue returns 0 and leaves *byte untouched. */
    if (f->head == f->tail)
        return 0;
    *byte = f->data[f->tail];
    f->tail = (uint8)((f->tail + 1u) % (sizeof(f->data) / sizeof(f->data[0])));
    --f->status.count;
    return 1;
}

/* Feeds each byte in four bits at a time, high half first. A length of 0 returns 0. */
static uint8 crc8(const uint8 *data, unsigned int len)
{
    register uint8 crc = 0;
    while (len-- > 0u) {
        crc ^= *data++;
        /* crc has 8 bits, so the shift yields 0 to 15 and stays within the sixteen entries. The
           cast drops the bits pushed out at the top. */
        crc = (uint8)((crc << 4) ^ crc8_table[crc >> 4]);
        crc = (uint8)((crc << 4) ^ crc8_table[(crc >> 4) & 0x0Fu]);
    }
    return crc;
}

static int ignore(int event, void *context)
{
    (void)event;
    (void)context;
    return 0;
}

/* Slot 2 is null, so an entry has to be tested before it is called. */
static handler_table handlers = { dispatch, ignore, 0, ignore };

/* Runs as a handler and also looks itself up in handlers; it reads context only for events 1 and
   2, where null gives -1. */
static int dispatch(int event, void *context)
{
    struct node *n = (struct node *)context;
    int result = 0;

    switch (event) {
    case 0:
        break;
    case 1:
    case 2:
        result = n != 0 ? n->key : -1;
        break;
    case 'x':
        result = (int)sizeof(struct node);
        /* fall through */
    case ST_ACTIVE: {
        int i;
        /* The loop steps over null slots and stops at this function's own slot. That is slot 0 in
           the table as initialised, so ST_ACTIVE returns 0 and 'x' the size of a node. */
        for (i = 0; i < 4; ++i)
            if (handlers[i] == 0)
                continue;
            else if (handlers[i] == dispatch)
                break;
        result += i;
        break;
    }
    default:
        result = event < 0 ? -event : event;
    }
    return result;
}

int sum_list(int count, ...)
{
    /* The variable arguments are not read, so sum_list(2, 1, 2) returns 2. */
    return count;
}

static unsigned int strlen_stub(const char *s)
{
    const char *e = s;
    while (*e)
        e++;
    return (unsigned int)(e - s);
}

/* Linked lists and pointer arithmetic. */
static struct node pool[8];
static struct node *free_list;

static void pool_init(void)
{
    struct node *p;
    for (p = pool; p < pool + sizeof pool / sizeof *pool; p++) {
        /* The last node gets a null next, and the line below gives the first a null prev, so the
           list ends at both sides. */
        p->next = p + 1 < &pool[8] ? p + 1 : (struct node *)0;
        p->prev = p > pool ? p - 1 : 0;
        p->key = (int)(p - pool);
        p->value.half.lo = (uint16)p->key;
    }
    /* free_list is null until this runs, so pool_init must come before any use of the list. */
    free_list = &pool[0];
}

static long node_value(const struct node *n)
{
    long v = 0;
    int i;
    /* The index is signed so that it can drop to -1 and end the loop; the size is cast for the
       same reason. Bytes are joined from the last to the first, so where long is stored low byte
       first v equals l and the result is 0. */
    for (i = (int)sizeof n->value.bytes - 1; i >= 0; i--)
        v = (v << 8) | n->value.bytes[i];
    return v ^ n->value.l;
}

/* Floating point and conversions. */
static real64 average(const int16 *values, int count)
{
    real64 total = 0.0;
    real32 scale = 1.5f;
    realx wide = 1.0L;
    int i = 0;
    /* This guards the division by count and the loop below, which reads one value before its first
       test. */
    if (count <= 0)
        return 0.0;
    do {
        total += values[i] * (double)scale;
    } while (++i < count);
    wide = wide * total / count;
    /* The constants add 199.501. For 1, 2, 3, 4 the scaled total is 15, its average 3.75, and the
       result 203.251. */
    return (real64)wide + 1e-3 - .5 + 2.E2;
}

/* Every operator, with the usual conversions and constant expressions. */
static int operators(int a, unsigned int u, long l)
{
    int r;
    unsigned long ul = 0xFFFFFFFFul;
    char c = 'a';
    /* p points at r, so the later store through *p replaces r. */
    int *p = &r;
    int arr[4];
    r = a + u - l * 3 / 2 % 5;
    r += a << 2 >> 1;
    r -= (a & 0x0F) | (a ^ 0x55) | ~a;
    r *= !a + (a < 1) + (a > 2) + (a <= 3) + (a >= 4) + (a == 5) + (a != 6);
    /* The condition covers the whole && and || expression, so the divisor is 1 or 2 and never 0. */
    r /= (a && u) || l ? 1 : 2;
    r %= 7;
    r <<= 1;
    r >>= 1;
    r &= 0x7FFF;
    r |= 1;
    r ^= 2;
    *p = -r + +r;
    /* Each comma completes the assignment before it. With r at 0 the elements end as 1, -1, -1 and
       1, as 0[arr] is the same as arr[0]. */
    arr[0] = r, arr[1] = arr[0]++, arr[2] = --arr[1], arr[3] = 0[arr];
    ul = (unsigned long)c + (ul >> 16);
    c = (char)(c + 1);
    /* r is 0 here because -r + +r cancels, so the arithmetic above on a, u and l does not reach
       the result. */
    return r + (int)ul + c + arr[3] + (int)sizeof(int[10]) + (int)sizeof r;
}

/* Goto, labels, nested loops and a function pointer returning a function. */
static void nothing(void)
{
}

static void (*pick(int which))(void)
{
    /* A zero selector gives a null pointer, which must not be called. */
    return which ? nothing : (void (*)(void))0;
}

/* Returns the position counted row by row, or -1 when no element matches. 7 opens the third row of
   matrix, so its position is 2 * 4 + 0 = 8. */
static int search(const int16 (*m)[4], int rows, int wanted)
{
    int row, col;
    for (row = 0; row < rows; row++)
        for (col = 0; col < 4; col++)
            if (m[row][col] == wanted)
                goto found;
    return -1;
/* The goto leaves both loops at once with row and col still at the match. */
found:
    return row * 4 + col;
}

int main(void)
{
    uint8 byte = 0;
    struct flags f;
    fn_returning_fn chooser = pick;
    auto int local = 0;
    static int calls;

    f.ready = 1;
    f.delta = -3;
    f.parity = f.ready ^ 1u;
    pool_init();
    (void)fifo_put(&tx_fifo, (uint8)crc8((const uint8 *)greeting, sizeof greeting - 1));
    /* Drains tx_fifo into rx_fifo; the loop ends when fifo_get reports an empty queue. */
    while (fifo_get(&tx_fifo, &byte))
        (void)fifo_put(&rx_fifo, byte);
    SET_BITS(PO(0), BIT(3));
    /* The mask is 0x24, and the other bits are written back as read. */
    CLEAR_BITS(PD(1), BIT(2) | BIT(5));
    TOGGLE_BITS(PO(2), MASK(4));
    if (IS_SET(PI(3), BIT(0)) && trace_enabled)
        TRACE("%s", state_names[ST_IDLE][0]);
    *status_reg = TMR_SET(*status_reg, TPS, 3u);
    /* The MODE field of 0x128 is 1 and the search gives 8, so local starts at 9. */
    local = (int)TMR_GET(timer_reset, MODE) + search(matrix, 3, 7);
    local += old_style(1, 'b', 3.0) + sum_list(2, 1, 2) + operators(local, 2u, 3l);
    /* Adds 203 + 0 + 1; fwd.back.p points back at fwd, whose x is 1. */
    local += (int)average(matrix[0], 4) + (int)node_value(free_list) + fwd.back.p->x;
    /* The handler returns 0, so this adds 97 for 'a' and 9600. */
    local += handlers[0](ST_ACTIVE, free_list) + padded[0] + settings[0].value;
    local += timer_names[0][0] + (int)baud_divisor + (int)strlen_stub(board);
    chooser(local)();
    /* calls is static, so its count outlives the call and starts at 0. */
    ++calls;
    tick_count = local + calls + f.count;
    return tick_count > 0 ? 0 : 1;
}
