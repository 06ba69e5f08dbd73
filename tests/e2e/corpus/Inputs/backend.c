/* Code-generator paths: every operator at 8, 16 and 32 bits, signed and
   unsigned, on parameters, globals, locals and through pointers; float and
   double; conversions between all arithmetic types; dense and sparse
   switches; structure copies, arguments and results; more arguments than
   registers; recursion; bit-fields; volatile objects; calls through
   pointers. It is compiled, not run: the simulator programs check values. */

typedef signed char s8;
typedef unsigned char u8;
typedef short s16;
typedef unsigned short u16;
typedef long s32;
typedef unsigned long u32;

/* Per type: every operator on parameters, compound assignments through a
   pointer and on a global, the comparisons as values and as a branch. */
#define INTEGER(T)                                                           \
    T g_##T;                                                                 \
    T ops_##T(T a, T b, T *p)                                                \
    {                                                                        \
        (*p)++; --*p; *p += b; *p *= b; *p %= b; *p <<= b; *p ^= b;          \
        g_##T -= b; g_##T |= b;                                              \
        if (a <= b)                                                          \
            return (a == b) + (a != b) + (a < b) + (a > b) + (a >= b);       \
        return (a + b) ^ (a - b) ^ (a * b) ^ (a / b) ^ (a % b) ^ (a & b) ^   \
               (a | b) ^ (T)(a << b) ^ (a >> b) ^ -a ^ ~a ^ (T)(a << 7) ^ (a >> 3); \
    }

/* b serves as divisor and shift count, so it must be nonzero and in range for T. With ops_u8(3, 4,
   &x8) and x8 at 5, *p goes 6, 5, 9, 36, 0, 0 and ends at 4. The early return gives 2 whenever a
   <= b, since exactly two of the five comparisons hold. */
INTEGER(s8) INTEGER(u8) INTEGER(s16) INTEGER(u16) INTEGER(s32) INTEGER(u32)

typedef float f32;
typedef double f64;

/* In compare each comparison weighs its own power of two, so the result tells which ones held. For
   1.0 and 2.0 that is 2 + 4 + 8, and the branch adds one more for 15. */
#define FLOATING(T)                                                          \
    T g_##T;                                                                 \
    T binary_##T(T a, T b, T *p)                                             \
    {                                                                        \
        *p += a; *p -= b; *p *= a; *p /= b;                                  \
        g_##T = g_##T * a;                                                   \
        return (a + b) * (a - b) / (-a);                                     \
    }                                                                        \
    int compare_##T(T a, T b)                                                \
    {                                                                        \
        int r = (a == b) + (a != b) * 2 + (a < b) * 4 + (a <= b) * 8 +      \
                (a > b) * 16 + (a >= b) * 32 + (a == 0) * 64;                \
        if (a < b) r++;                                                      \
        return r;                                                            \
    }

FLOATING(f32) FLOATING(f64)

/* Conversions between every pair of arithmetic types. */
s8 c_s8; u8 c_u8; s16 c_s16; u16 c_u16; s32 c_s32; u32 c_u32; f32 c_f32; f64 c_f64;
/* Each target is converted from v itself, not from the target before it, so one narrowing does not
   carry into the next. A floating v must fit the integer types once truncated; 1.5 stores 1 in
   them. */
#define CONVERT_FROM(FROM)                                                   \
    void cvt_##FROM(FROM v)                                                  \
    {                                                                        \
        c_s8 = (s8)v; c_u8 = (u8)v; c_s16 = (s16)v; c_u16 = (u16)v;          \
        c_s32 = (s32)v; c_u32 = (u32)v; c_f32 = (f32)v; c_f64 = (f64)v;      \
    }
CONVERT_FROM(s8) CONVERT_FROM(u8) CONVERT_FROM(s16) CONVERT_FROM(u16)
CONVERT_FROM(s32) CONVERT_FROM(u32) CONVERT_FROM(f32) CONVERT_FROM(f64)

int to_bool(u32 v) { return !!v; }
/* The quotient is computed in float, and the integer product is converted to float for the sum.
   Where int has 16 bits, u16 promotes to unsigned, so a of -1 and b of 1 multiply to 65535. */
int mixed(s8 a, u16 b, s32 c, float d) { return (int)(a * b + c / d); }

/* Switches: dense (a table), sparse (a compare chain), at each width. */
#define SWITCHES(T)                                                          \
    int dense_##T(T v)                                                       \
    {                                                                        \
        switch (v) {                                                         \
        case 0: return 10; case 1: return 11; case 2: return 13;             \
        case 3: return 17; case 4: return 19; case 5: return 23;             \
        case 6: return 29; case 7: return 31; case 9: return 37;             \
        default: return -1;                                                  \
        }                                                                    \
    }                                                                        \
    int sparse_##T(T v)                                                      \
    {                                                                        \
        int r = 0;                                                           \
        switch (v) {                                                         \
        case 1: r = 1; break;                                                \
        case 40: r = 2; /* fall through */                                   \
        case 100: r += 3; break;                                             \
        case 127: r = 4; break;                                              \
        case (T)-5: r = 5; break;                                            \
        }                                                                    \
        return r;                                                            \
    }
/* The dense form leaves out 8, which gives -1 like other unmatched values. In the sparse form 40
   falls into 100 and returns 2 + 3 = 5. The cast on the -5 label gives it the value v has after -5
   is stored in T, such as 65531 for u16. */
SWITCHES(s8) SWITCHES(u16) SWITCHES(u32)

int wide_switch(int v)
{
    /* The run from 1000 to 1004 has a lone case far away on each side, so a table over the full
       range would be mostly gaps. */
    switch (v) {
    case -3: return 1;
    case 1000: return 2;
    case 1001: return 3;
    case 1002: return 4;
    case 1003: return 5;
    case 1004: return 6;
    case 30000: return 7;
    }
    return 0;
}

/* Structures: copies, arguments, results, arrays of them, nesting. */
struct small { u8 tag; s16 value; };
struct big { s32 words[6]; struct small inner; float f; };

struct big g_big;
struct small g_smalls[4];

struct small make_small(u8 tag, s16 value)
{
    struct small s;
    s.tag = tag;
    s.value = value;
    return s;
}

/* b is the function's own copy, so the caller's structure changes only if the result is assigned
   back to it. */
struct big make_big(struct big b, s32 add)
{
    int i;
    for (i = 0; i < 6; i++)
        b.words[i] += add;
    /* The tag is cut to 8 bits on the way into make_small, so 255 becomes 0. f passes through
       unchanged. */
    b.inner = make_small(b.inner.tag + 1, b.inner.value * 2);
    return b;
}

/* The sum leaves out inner.tag and f. */
s32 sum_big(const struct big *p)
{
    s32 sum = 0;
    int i;
    for (i = 0; i < 6; i++)
        sum += p->words[i];
    return sum + p->inner.value;
}

void copy_structs(struct big *dst, int n)
{
    /* The local copy is taken before *dst is written, so dst may point at g_big itself. */
    struct big local = g_big;
    /* The mask keeps the index within the four elements for any n. */
    g_smalls[n & 3] = local.inner;
    *dst = make_big(local, n);
    g_big = *dst;
}

/* More arguments than registers, of mixed widths. */
s32 many(s8 a, u8 b, s16 c, u16 d, s32 e, u32 f, s8 g, s16 h, s32 i, float j,
         struct small k, u8 l)
{
    /* The tag of k is not added. The fraction of j is dropped, so 10.5 counts as 10. */
    return a + b + c + d + e + (s32)f + g + h + i + (s32)j + k.value + l;
}

s32 call_many(int x)
{
    struct small k = make_small(1, (s16)x);
    /* With x at 7 the first call gives 45 + 10 + 7 + 12 = 74 and the second twelve sevens, 84, for
       158 in all. */
    return many(1, 2, 3, 4, 5, 6, 7, 8, 9, 10.5f, k, 12) + many(x, x, x, x, x, x, x, x, x, x, k, x);
}

/* Recursion, direct and mutual. */
u32 fib(u16 n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
/* is_even calls is_odd before its definition, so this declaration has to come first. */
static int is_odd(unsigned n);
static int is_even(unsigned n) { return n == 0 ? 1 : is_odd(n - 1); }
static int is_odd(unsigned n) { return n == 0 ? 0 : is_even(n - 1); }
/* Exactly one of the two calls returns 1, so even n gives 2 and odd n gives 1. The recursion takes
   n + 1 calls each time. */
int parity(unsigned n) { return is_even(n) * 2 + is_odd(n); }

/* Both arguments must be non-negative for the recursion to reach its base case. ackermann(1, 2)
   works back through 2 and 3 to 4. */
s32 ackermann(s32 m, s32 n)
{
    if (m == 0)
        return n + 1;
    if (n == 0)
        return ackermann(m - 1, 1);
    return ackermann(m - 1, ackermann(m, n - 1));
}

/* Bit-fields: reads, writes, compound assignment, signed and unsigned. */
struct bits {
    unsigned a : 1;
    unsigned b : 3;
    signed c : 5;
    /* The zero-width field closes the storage unit, so d starts in a new one. */
    unsigned : 0;
    unsigned d : 7;
    signed e : 9;
    u32 f : 20;
};

struct bits g_bits;

int bitfields(struct bits *p, int v)
{
    /* One bit keeps only the lowest bit of v, so 2 stores 0. */
    p->a = v;
    p->b += v;
    p->c = -v;
    p->d |= v << 2;
    /* This reads back the c stored two lines above, so the order matters: with v at 2 and e at 0,
       e becomes 2. */
    p->e -= p->c;
    /* The cast makes the shift 32 bits wide. The field holds 20 bits, so only the low 8 bits of v
       reach it. */
    p->f ^= (u32)v << 12;
    g_bits = *p;
    /* From an all-zero structure and v of 2 the sum is 0 + 2 - 2 + 8 + 2 + 512 = 522. */
    return p->a + p->b + p->c + p->d + p->e + (int)(p->f >> 4);
}

/* Volatile objects: every access stays. */
volatile u8 v8;
volatile u16 v16;
volatile u32 v32;
volatile float vf;

void volatiles(void)
{
    (void)v8;
    /* One read and one write of v16. */
    v16 += 3;
    {
        /* t holds a single read of v16, so the update of v32 does not touch v16 again. */
        u16 t = v16;
        v32 |= t;
    }
    vf = vf * 2.0f;
    /* Nothing in the loop changes v8, so it ends only when bit 7 is set from outside. */
    while (!(v8 & 0x80))
        ;
    v8 = 0;
}

/* Pointers, arrays and calls through pointers. */
typedef s32 (*binary_fn)(s32, s32);
static const binary_fn table[] = { ackermann, ackermann, ackermann, ackermann };
static const u8 bytes[] = { 3, 1, 4, 1, 5, 9, 2, 6 };
u16 words[16];

/* The mask matches the four entries of table, so any op selects a valid function. */
s32 apply(unsigned op, s32 a, s32 b) { return table[op & 3](a, b); }

u16 walk(const u8 *p, u16 *q, u16 *base, int n)
{
    u16 sum = 0;
    const u8 *end = p + n;
    while (p < end) {
        *q++ = *p;
        sum += *p++;
    }
    /* p has reached end, so the first difference is 0 for n >= 0, and the second is the number of
       elements written past base. For the eight entries of bytes the sum is 31, and the result
       with q equal to base is 39. */
    return sum + (u16)(end - p) + (u16)(q - base);
}

/* The masks match the eight bytes and sixteen words. lookup(3) is 1 while words is zero and 2 once
   walk has copied bytes there. */
int lookup(int i) { return bytes[i & 7] + words[i & 15]; }

/* Searching for a zero character returns null, unlike strchr, because the loop stops at the
   terminator before comparing it. */
char *find(char *s, char c)
{
    for (; *s; s++)
        if (*s == c)
            return s;
    return 0;
}

/* Conditional expressions, logical operators and loops of every kind. */
int control(int n, s32 limit)
{
    int i, total = 0;
    for (i = 0; i < n; i++) {
        /* Multiples of three are skipped only while total is below limit; continue still runs i++. */
        if (i % 3 == 0 && total < limit)
            continue;
        total += i > 5 || n < 10 ? i : -i;
        if (total > 1000)
            break;
    }
    /* The body runs before the test, so total is halved at least once, even when it is already
       small. */
    do {
        total >>= 1;
    } while (total > 100);
    /* n is lowered before the body sees it. Starting at 20, the body counts for 19 down to 8 and
       leaves at 7, so control(20, 50) goes from 136 to 68 and returns 80. A start of 7 or less
       never meets the goto. */
    while (n-- > 0) {
        if (n == 7)
            goto done;
        total++;
    }
done:
    return total;
}

int main(void)
{
    struct big b;
    struct bits bf;
    u8 x8 = 5;
    s32 r;
    b = g_big;
    copy_structs(&b, 3);
    bf = g_bits;
    /* With the globals still zero, copy_structs leaves six words of 3 in b, so this is 18 + 522 +
       158 + 55 + 1 = 754. */
    r = sum_big(&b) + bitfields(&bf, 2) + call_many(7) + (s32)fib(10) + parity(9);
    r += apply(2, 6, 7) + walk(bytes, words, words, 8) + lookup(3) + control(20, 50);
    /* Adds 2 + 19 + 5 + 5 = 31. */
    r += ops_u8(3, 4, &x8) + dense_u16(4) + sparse_s8(-5) + wide_switch(1003);
    cvt_f64(1.5);
    /* c_s32 is 1 only because cvt_f64(1.5) ran first; the line adds 1 + 15 + 4 = 20. */
    r += c_s32 + compare_f32(1.0f, 2.0f) + ackermann(1, 2);
    volatiles();
    return r != 0;
}
