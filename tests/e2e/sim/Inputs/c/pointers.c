/* Pointers, arrays, string literals and static data with initialisers. */
#define CHECK(n, cond) if (!(cond)) return n

/* Adding this to an index or pointer leaves its value alone but makes the address a run-time
   matter. */
volatile int vzero = 0;

static const char message[] = "hello, maxq";
/* Six initialisers for eight elements: primes[6] and primes[7] are zero. */
static int primes[8] = {2, 3, 5, 7, 11, 13};
static long big[3] = {100000L, -1L, 0x12345678L};
static unsigned char bytes[5] = {0xFF, 0x80, 1};
static const char *words[] = {"one", "two", "three"};
static int *prime_ptr = &primes[2];
static short table[2][3] = {{1, 2, 3}, {-4, -5, -6}};
int counter = 42;
int zeroed[4];

static int length(const char *s)
{
    const char *p = s;
    while (*p)
        ++p;
    /* p stops on the terminator, so the difference counts the characters without it. */
    return p - s;
}

static int compare(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    /* The casts make bytes above 0x7F compare as large values, so "\xFF" sorts after "a" even
       where char is signed. */
    return (unsigned char)*a - (unsigned char)*b;
}

static void copy(char *to, const char *from)
{
    /* The byte is stored before it is tested, so the terminator is copied too and to needs room
       for it. */
    while ((*to++ = *from++) != 0)
        ;
}

/* A pointer's distance from a static array, both ways; with the small data
   model the array's own address is shorter than the pointer. */
static int from_primes(int *p) { return p - primes; }
/* The result counts elements, not bytes, and is negative for pointers into the array: &primes[5]
   gives -5. */
static int to_primes(int *p) { return primes - p; }
static int from_big(long *p) { return p - big; }

/* Register parameters whose address is taken live in memory meanwhile. */
static void twice(int *p) { *p *= 2; }
static void add_long(long *p, long v) { *p += v; }
/* Set by a static initialiser, to be compared later with the address taken in code. */
static void (*stored_twice)(int *) = twice;
static int by_address(int x, int y)
{
    /* Only this function's copies are doubled, and the sum must reload them after the calls: 3 and
       4 give 6 + 8 = 14. */
    twice(&x);
    twice(&y);
    return x + y;
}
static long long_by_address(long x, char c)
{
    /* c is widened to long for the call, and x must be read back from memory afterwards. */
    add_long(&x, c);
    return x;
}

/* A function's address taken as a char pointer and stepped from. */
static char *after_twice(void) { return (char *)twice + 1; }
static char *into_twice(int n) { return (char *)twice + n; }

static long sum_longs(const long *p, int n)
{
    long total = 0;
    int i;
    for (i = 0; i < n; i++)
        total += p[i];
    return total;
}

static void swap(int *a, int *b)
{
    int t = *a;
    *a = *b;
    *b = t;
}

int main(void)
{
    char buffer[16];
    int local[6];
    int i, z = vzero;
    int *p, *q;

    CHECK(1, length(message) == 11 && sizeof message == 12);
    CHECK(2, message[z + 4] == 'o' && message[11] == 0);
    CHECK(3, compare(message, "hello, maxq") == 0 && compare("abc", "abd") < 0);
    CHECK(4, compare("b", "a") > 0 && compare("\xFF", "a") > 0);
    /* Skipping "hello, " leaves "maxq", five bytes with its terminator. */
    copy(buffer, message + 7);
    CHECK(5, length(buffer) == 4 && buffer[0] == 'm' && buffer[3] == 'q');
    CHECK(6, primes[5] == 13 && primes[6] == 0 && primes[z + 7] == 0);
    CHECK(7, big[0] + big[1] == 99999L && big[2] == 0x12345678L);
    CHECK(8, sum_longs(big, 3) == 0x12345678L + 99999L);
    CHECK(9, bytes[0] == 255 && bytes[1] == 128 && bytes[2] == 1 && bytes[4] == 0);
    CHECK(10, words[z + 2][3] == 'e' && length(words[1]) == 3);
    CHECK(11, *prime_ptr == 5 && prime_ptr[1] == 7 && prime_ptr - primes == 2);
    /* Twelve bytes for six elements means a short of two bytes. */
    CHECK(12, table[1][z + 2] == -6 && table[0][1] == 2 && sizeof table == 12);
    CHECK(13, counter == 42 && zeroed[0] == 0 && zeroed[3] == 0);
    counter += z + 1;
    zeroed[z + 3] = 9;
    CHECK(14, counter == 43 && zeroed[3] == 9);

    for (i = 0; i < 6; i++)
        local[i] = i * i;
    p = local;
    q = &local[5];
    CHECK(20, q - p == 5 && *q == 25 && *(p + 3) == 9);
    CHECK(21, p < q && q > p && p != q && p + 5 == q);
    p += 2;
    /* The order of the && operands matters: --q steps back to local[4], q++ reads the same 16 and
       returns to local[5], which holds 25. */
    CHECK(22, *p == 4 && p[-1] == 1 && *--q == 16 && *q++ == 16 && *q == 25);
    *p++ = 100;
    CHECK(23, local[2] == 100 && *p == 9);
    swap(&local[0], &local[5]);
    CHECK(24, local[0] == 25 && local[5] == 0);
    {
        int **pp = &p;
        **pp = -7;
        /* p had moved on to &local[3] after the store of 100, so writing through pp changes that
           element. */
        CHECK(25, local[3] == -7);
        *pp = local;
        CHECK(26, p == &local[0]);
    }
    {
        char *c = buffer;
        unsigned char *u = (unsigned char *)buffer;
        buffer[0] = (char)0xF0;
        /* The mask removes the sign extension that a signed char would bring to the comparison. */
        CHECK(27, u[0] == 0xF0 && (c[0] & 0xFF) == 0xF0);
    }
    {
        long l[2];
        long *lp = l;
        lp[0] = 0x11112222L;
        lp[1] = -5L;
        *lp++ += 1;
        /* The addition applies to l[0] before lp is seen at l[1], so *lp now reads -5. */
        CHECK(28, l[0] == 0x11112223L && *lp == -5L);
        (*lp)--;
        CHECK(29, l[1] == -6L);
    }
    CHECK(30, by_address(3, 4) == 14 && long_by_address(100000L, 5) == 100005L);
    /* prime_ptr is &primes[2], so adding 3 reaches index 5 and the reversed difference is -5. */
    CHECK(31, from_primes(prime_ptr + vzero) == 2 && from_primes(&primes[7] - vzero) == 7 &&
                  to_primes(prime_ptr + 3 + vzero) == -5 && from_big(&big[2] - vzero) == 2);

    /* Function pointers taken in code and in an initializer agree and reach
       the function. */
    {
        /* The pointer itself is volatile, so it is loaded again for the call and for the
           comparison. */
        void (*volatile taken)(int *) = twice;
        int v = 5;
        taken(&v);
        CHECK(32, v == 10);
        CHECK(33, taken == stored_twice && stored_twice == twice);
        stored_twice(&v);
        CHECK(34, v == 20);
    }
    {
        unsigned base = (unsigned)(char *)twice;
        /* Stepping a char pointer must move the function's address by exactly 1 and 5. */
        CHECK(35, (unsigned)after_twice() == base + 1 && (unsigned)into_twice(5 + vzero) == base + 5);
    }
    return 0;
}
