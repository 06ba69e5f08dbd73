/* Loops the instruction-level loop rewrites act on: byte and word walks
   that store or read, upwards and downwards, walks of every second element,
   count-down loops whose counter is also compared inside the loop or read
   after it, loops that run once or never, and count-downs that C code
   guards itself. */
#define CHECK(n, cond) if (!(cond)) return n

/* Because these are volatile, the counts become known only at run time and the loops cannot be
   folded for fixed lengths. */
volatile int vn10 = 10, vn1 = 1, vn0 = 0, vn5 = 5;
/* Static storage starts at zero, so bytes[10] still being 0 after a ten-byte fill shows that
   nothing was stored past the end. */
unsigned char bytes[16];
int words[16];
/* The first ten values sum to 45 and contain no 42; the 11 and 12 behind them would show up if a
   walk read too far. */
unsigned char src[12] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12};
unsigned char guard_b[2];
int guard_w[2];

/* The test uses n before the decrement, so n = 0 stores nothing. A negative n would not stop at
   zero, so callers pass counts of zero or more. */
void fill_up(unsigned char *p, int n, unsigned char v) { while (n--) *p++ = v++; }
/* p starts one past the last element and is decremented before each store, so the first value
   lands highest: n = 5 and v = 20 give p[4] = 20 down to p[0] = 24. */
void fill_down(unsigned char *p, int n, unsigned char v) { p += n; while (n--) *--p = v++; }
void fillw_up(int *p, int n, int v) { while (n--) *p++ = v++; }
void fillw_down(int *p, int n, int v) { p += n; while (n--) *--p = v++; }
/* Stores go to p[0], p[2] and so on; n = 5 ends at index 8 and leaves the odd elements alone. */
void fill_every2(int *p, int n, int v) { while (n--) { *p = v; p += 2; } }

int sum_up(const unsigned char *p, int n) { int s = 0; while (n--) s += *p++; return s; }
int sum_down(const unsigned char *p, int n) { int s = 0; p += n; while (n--) s += *--p; return s; }
int sumw_up(const int *p, int n) { int s = 0; while (n--) s += *p++; return s; }
int sumw_down(const int *p, int n) { int s = 0; p += n; while (n--) s += *--p; return s; }
int sum_every2(const int *p, int n) { int s = 0; while (n--) { s += *p; p += 2; } return s; }
/* The walk's pointer is compared in the loop and read after it. */
const unsigned char *find(const unsigned char *p, int n, unsigned char v)
{
    /* A miss returns the start plus n, here src + 10, and n = 0 returns the start itself without
       reading it. */
    while (n--) {
        if (*p == v)
            return p;
        p++;
    }
    return p;
}
void copy(unsigned char *d, const unsigned char *s, int n) { while (n--) *d++ = *s++; }
/* Count-downs: the counter read after the loop, compared inside it. */
int count_after(int n) { int k = 0; do { k += 3; } while (--n); return n + k; }
/* The compare sees n before the decrement: from 10 it meets 3 once, giving 10 + 100 = 110, while
   from 1 it never does and gives 1. */
int count_compared(int n) { int k = 0; do { if (n == 3) k += 100; k++; } while (--n); return k; }
/* Indexes run from n down to 1, so words[0] is never read. The body runs before the first test, so
   n must be at least 1. */
int count_index(int n) { int s = 0; do { s += words[n]; } while (--n); return s; }
/* Guarded by hand: the guard's block is the loop's preheader. */
void clear_guarded(unsigned char *p, unsigned n) { if (n > 0) do { *p++ = 0; } while (--n); }
/* Without the guard, n = 0 would run the body once and then wrap to the largest unsigned value. */
void fillw_guarded(int *p, unsigned n, int v) { if (n) do { *p++ = v; } while (--n); }
int sum_guarded(const unsigned char *p, unsigned n) { int s = 0; if (n) do { s += *p++; } while (--n); return s; }

int main(void)
{
    int i;
    int n10 = vn10, n1 = vn1, n0 = vn0, n5 = vn5;
    guard_b[0] = guard_b[1] = 0x55;
    fill_up(bytes, n10, 1);
    CHECK(1, bytes[0] == 1 && bytes[9] == 10 && bytes[10] == 0);
    CHECK(2, sum_up(bytes, n10) == 55 && sum_down(bytes, n10) == 55);
    CHECK(3, sum_up(bytes + 2, n1) == 3 && sum_down(bytes + 2, n1) == 3);
    CHECK(4, sum_up(bytes, n0) == 0 && sum_down(bytes, n0) == 0);
    fill_down(bytes, n5, 20);
    /* Only the first five bytes are rewritten; bytes[5] keeps the 6 from the earlier upward fill. */
    CHECK(5, bytes[4] == 20 && bytes[0] == 24 && bytes[5] == 6);
    fill_up(guard_b + 1, n0, 7);
    fill_down(guard_b, n0, 7);
    CHECK(6, guard_b[0] == 0x55 && guard_b[1] == 0x55);
    fillw_up(words, n10, 1000);
    CHECK(7, words[0] == 1000 && words[9] == 1009 && words[10] == 0);
    /* Ten times 1000 plus 0 + 1 + ... + 9 gives 10045 in either direction. */
    CHECK(8, sumw_up(words, n10) == 10045 && sumw_down(words, n10) == 10045);
    fillw_down(words, n5, -3);
    CHECK(9, words[4] == -3 && words[0] == 1 && words[5] == 1005);
    CHECK(10, sumw_up(words, n1) == 1 && sumw_down(words + 4, n1) == -3);
    guard_w[0] = guard_w[1] = 0x5555;
    fillw_up(guard_w + 1, n0, 1);
    fillw_down(guard_w, n0, 1);
    CHECK(11, guard_w[0] == 0x5555 && guard_w[1] == 0x5555);
    for (i = 0; i < 16; i++)
        words[i] = 0;
    fill_every2(words, n5, 7);
    CHECK(12, words[0] == 7 && words[1] == 0 && words[8] == 7 && words[9] == 0 && words[10] == 0);
    /* Starting at words + 1, the walk reads only the untouched odd elements, hence 0. */
    CHECK(13, sum_every2(words, n5) == 35 && sum_every2(words + 1, n5) == 0);
    CHECK(14, find(src, n10, 4) == src + 5 && find(src, n10, 42) == src + 10);
    CHECK(15, find(src, n0, 9) == src);
    copy(bytes, src, n10);
    /* src[10] is 11, so a copy that ran one byte too far would change bytes[10] from 0. */
    CHECK(16, bytes[0] == 9 && bytes[9] == 0 && bytes[10] == 0);
    CHECK(17, sum_up(bytes, n10) == 45);
    CHECK(18, count_after(n10) == 30 && count_after(n1) == 3);
    CHECK(19, count_compared(n10) == 110 && count_compared(n1) == 1);
    for (i = 0; i < 16; i++)
        words[i] = i;
    CHECK(20, count_index(n10) == 55 && count_index(n1) == 1);
    for (i = 0; i < 16; i++)
        bytes[i] = 0x33;
    clear_guarded(bytes + 1, n10);
    clear_guarded(bytes, n0);
    /* The 0x33 bytes on both sides of the cleared range, at 0 and 11, must survive. */
    CHECK(21, bytes[0] == 0x33 && bytes[1] == 0 && bytes[10] == 0 && bytes[11] == 0x33);
    fillw_guarded(words + 1, n5, -7);
    fillw_guarded(words, n0, 9);
    CHECK(22, words[0] == 0 && words[1] == -7 && words[5] == -7 && words[6] == 6);
    CHECK(23, sum_guarded(src, n10) == 45 && sum_guarded(src, n1) == 9 && sum_guarded(src, n0) == 0);
    return 0;
}
