/* A driver written in the GNU dialect: statement expressions, __typeof__,
   attributes, case ranges, computed gotos, local labels, the conditional
   without middle operand, zero-length arrays and empty structures, casts to
   unions, transparent unions, __inline__, packed bit-fields and the
   built-ins. With GNU compatibility on (and no -e), it compiles without a
   diagnostic, at the lowest and the highest level.
RUN: %yemmaxq --enable_gnu_compatibility --no_wrap_diagnostics -z0 -o %t0.r66 %s > %t.out 2>&1; echo "exit=$?" >> %t.out
RUN: %yemmaxq --enable_gnu_compatibility --no_wrap_diagnostics -z9 -o %t9.r66 %s >> %t.out 2>&1; echo "exit=$?" >> %t.out
RUN: FileCheck --input-file=%t.out %s
CHECK-NOT: {{(Error|Warning|Remark)\[|Internal error}}
CHECK: exit=0
CHECK-NOT: {{(Error|Warning|Remark)\[|Internal error}}
CHECK: exit=0
*/
#define max(a, b) ({ __typeof__(a) _a = (a); __typeof__(b) _b = (b); _a > _b ? _a : _b; })
#define likely(x) __builtin_expect(!!(x), 1)
#define swap(x, y) do { __typeof__(x) _t = (x); (x) = (y); (y) = _t; } while (0)
#define debug(fmt, args...) log_message(fmt, ## args)
#define warn(...) log_message(__VA_ARGS__)

struct packet {
    unsigned char kind;
    unsigned short length;
    unsigned char payload[0];
} __attribute__((packed));

struct aligned_buffer {
    char bytes[6];
} __attribute__((aligned(4)));

typedef int counter_t __attribute__((aligned(2)));

extern void log_message(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void fail(void) __attribute__((noreturn));
static int helper(int) __attribute__((unused));
int deprecated_api(void) __attribute__((deprecated));

/* Empty structures and zero-length arrays have size 0, and so have arrays
   of them. */
struct empty {};
static struct empty no_events[2];
static int no_rows[3][0];

/* A bit-field packed across the container before it. */
struct status {
    char low : 4;
    char wide : 8 __attribute__((packed));
    char high : 4;
};

/* A union parameter that takes the value of any of its members. */
typedef union {
    int code;
    long *where;
} result_t __attribute__((transparent_union));
extern void report(result_t result);

union word {
    int i;
    long l;
};

static __inline__ int twice(int v) { return 2 * v; }
static __inline int thrice(int v, int scratch[sizeof(v)]) { return 3 * v + scratch[0]; }

/* An address cast to an integer is a constant. */
static int marker = (int)&no_rows;

static counter_t events;
static struct aligned_buffer scratch __attribute__((unused));
__extension__ static long wide_total;

static void fail(void)
{
    for (;;)
        ;
}

static int helper(int x)
{
    return x;
}

static int classify(int c)
{
    switch (c) {
    case '0' ... '9':
        return 1;
    case 'a' ... 'z':
    case 'A' ... 'Z':
        return 2;
    case 0x80 ... 0xFF:
        return 3;
    default:
        return 0;
    }
}

static int run_program(const unsigned char *code, int length)
{
    static void *const ops[] = { &&op_add, &&op_sub, &&op_end };
    int acc = 0, pc = 0;

    if (length <= 0)
        return 0;
    goto *ops[code[pc] % 3];
op_add:
    acc += code[++pc % length];
    goto *ops[code[pc % length] % 3];
op_sub:
    acc -= code[++pc % length];
    goto *ops[code[pc % length] % 3];
op_end:
    return acc;
}

static int sum_packet(const struct packet *p)
{
    int total = ({
        __label__ done;
        int i, s = 0;
        for (i = 0; i < p->length; i++) {
            if (p->payload[i] == 0)
                goto done;
            s += p->payload[i];
        }
    done:
        s;
    });
    return total ?: -1;
}

int main(void)
{
    static const unsigned char program[] = { 0, 4, 1, 2, 2 };
    int a = 3, b = 7;
    __typeof__(a) bigger = max(a, b);
    long wide = 0x7FFFFFFFL;
    const char *name = __FUNCTION__;

    swap(a, b);
    if (likely(a > b))
        debug("swapped %d\n", a);
    warn("plain\n");
    if (__builtin_constant_p(sizeof(struct packet)) && name[0] != 'm')
        fail();
    events += classify('7') + run_program(program, (int)sizeof program);
    events += sum_packet((const struct packet *)program);
    wide_total = wide + bigger;
    report(a);
    report(((union word)b).i == 0 ? 0 : twice(sizeof no_events + sizeof no_rows));
    report(thrice(a, &b));
    report((long *)&no_events[1]);
    wide_total += ((union word)wide).l + (int)sizeof(struct status) + marker;
    return (int)(wide_total & 0x7F) + __alignof__(struct aligned_buffer);
}
