/* Word memory: ints and other 2-aligned objects are reached through word
   addresses, chars and structures through byte addresses. Casts between
   the two kinds of pointer convert the address. */
#define CHECK(n, cond) if (!(cond)) return n

#include <stdarg.h>
#include <string.h>

volatile int vone = 1;

int table[6] = {10, 20, 30, 40, 50, 60};
long longs[2] = {0x12345678L, -2L};
const int constants[3] = {7, 8, 9};
struct pair {
    int first;
    char tag;
    int second[2];
} pairs[2] = {{100, 'a', {101, 102}}, {200, 'b', {201, 202}}};
int *table_end = &table[5];
int *pair_member = &pairs[1].second[1];


static int sum(const int *p, int n)
{
    int total = 0;
    while (n-- > 0)
        total += *p++;
    return total;
}

static void fill(int *p, int n, int value)
{
    while (n-- > 0)
        *p++ = value++;
}

/* The arguments after the count: ints, then an int pointer. */
static int variadic(int n, ...)
{
    va_list ap;
    int total = 0;
    int *p;
    va_start(ap, n);
    while (n-- > 0)
        total += va_arg(ap, int);
    p = va_arg(ap, int *);
    va_end(ap);
    return total + *p;
}

/* A member read through a pointer cast to const, in a loop. */
static int steps(struct pair *x, struct pair *y)
{
    int n = 0;
    for (; ((const struct pair *)x)->first < y->first; x->first++)
        if (++n > 5)
            break;
    return n;
}

/* A structure returned by value: its int array lives in the caller's
   temporary. */
static struct pair make_pair(int base)
{
    struct pair r;
    r.first = base;
    r.tag = 't';
    r.second[0] = base + 1;
    r.second[1] = base + 2;
    return r;
}

/* Copies through void pointers, as the library does. */
static void copy(void *to, const void *from, int bytes)
{
    char *d = to;
    const char *s = from;
    while (bytes-- > 0)
        *d++ = *s++;
}

int main(void)
{
    int local[4];
    int scalar = 5;
    struct pair p = {300, 'c', {301, 302}};
    int *ip;
    char *cp;
    void *vp;
    int i;

    /* Arrays of ints through int pointers, static and automatic. */
    CHECK(1, sum(table, 6) == 210);
    fill(local, 4, 3 * vone);
    CHECK(2, sum(local, 4) == 18 && local[3] == 6);
    CHECK(3, *table_end == 60 && table_end[-2] == 40);
    ip = &table[vone];
    ip += 2;
    CHECK(4, *ip == 40 && ip[-1] == 30 && *--ip == 30);

    /* The same ints through char pointers: each int is two bytes, low byte
       first. */
    cp = (char *)table;
    CHECK(5, cp[0] == 10 && cp[1] == 0 && cp[2] == 20 && cp[10] == 60);
    cp = (char *)&local[2];
    CHECK(6, cp[0] == 5 && cp - (char *)local == 4);
    cp = (char *)&scalar;
    CHECK(7, cp[0] == 5 && cp[1] == 0);
    cp[1] = 1;
    CHECK(8, scalar == 0x105);

    /* Back from an even byte address to the int there. */
    cp = (char *)table + 2 * (vone + 1);
    ip = (int *)cp;
    CHECK(9, *ip == 30 && ip == &table[2]);
    vp = &local[1];
    ip = vp;
    CHECK(10, *ip == 4 && ip == local + 1);
    CHECK(11, (char *)vp == (char *)local + 2);

    /* Differences: in ints for int pointers, in bytes for char pointers. */
    CHECK(12, &table[5] - &table[vone] == 4);
    CHECK(13, (char *)&table[5] - (char *)&table[vone] == 8);
    CHECK(14, &local[3] - local == 3 && (char *)&local[3] - (char *)local == 6);
    CHECK(15, &longs[1] - longs == 1 && (char *)&longs[1] - (char *)longs == 4);

    /* Through void pointers into the library's copy and fill. */
    memcpy(local, table, 4 * sizeof(int));
    CHECK(16, local[0] == 10 && local[3] == 40);
    memset(&local[1], 0, 2 * sizeof(int));
    CHECK(17, local[0] == 10 && local[1] == 0 && local[2] == 0 && local[3] == 40);
    copy(local, &table[2], 2 * sizeof(int));
    CHECK(18, local[0] == 30 && local[1] == 40 && local[2] == 0);
    memcpy(&scalar, &longs[0], sizeof scalar);
    CHECK(19, scalar == 0x5678);

    /* A structure stays in byte memory; its int members are even. */
    ip = &pairs[vone].first;
    CHECK(20, *ip == 200);
    ip = pairs[0].second;
    CHECK(21, ip[1] == 102 && *pair_member == 202);
    ip = &p.second[1];
    *ip = 303;
    CHECK(22, p.second[1] == 303 && p.tag == 'c' && p.first == 300);
    cp = (char *)&pairs[1].second[0];
    CHECK(23, cp - (char *)&pairs[1] == 4 && cp[0] == (char)201);

    /* Constant ints. */
    ip = (int *)&constants[1];
    CHECK(24, constants[2] == 9 && *(const int *)ip == 8);
    CHECK(25, sum(constants, 3) == 24);

    /* Longs through word pointers. */
    CHECK(26, longs[0] == 0x12345678L && *(long *)((char *)longs + 4) == -2L);
    cp = (char *)longs;
    CHECK(27, cp[0] == 0x78 && cp[3] == 0x12);


    for (i = 0; i < 6; ++i)
        table[i] = i;
    CHECK(28, sum(table, 6) == 15);

    /* The address of an automatic int assigned to an int pointer. */
    scalar = 7 * vone;
    ip = &scalar;
    CHECK(29, ip == &scalar && *ip == 7);
    (*ip)--;
    CHECK(30, scalar == 6);

    /* Variable arguments: the list walks the stack in bytes. */
    CHECK(31, variadic(3, 1, 2, 3, &scalar) == 12);

    /* Members through a structure pointer made const. */
    p.first = 0;
    pairs[0].first = 2;
    CHECK(32, steps(&p, &pairs[0]) == 2 && p.first == 2);

    /* An element of an int array in a returned structure. */
    i = vone;
    CHECK(33, make_pair(40).second[i] == 42 && make_pair(50).second[i - 1] == 51);
    return 0;
}
