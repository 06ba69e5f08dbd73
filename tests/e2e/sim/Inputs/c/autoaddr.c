/* An automatic int lives in byte memory and its address is a byte address;
   an int pointer holds a word address. The address must be converted
   wherever it reaches an int pointer without a cast: through a conditional,
   a comma or pointer arithmetic into a call, to a prototyped, unprototyped
   or variable argument, beside the address of a static int, and inside
   compound literals. Checks are one to a line and touch no automatic
   structure: each fails alone when its conversion is missing. */
#define CHECK(n, cond) if (!(cond)) return n

#include <stdarg.h>

int vz, vo = 1;
int gi;
struct holder { int *p; };

static void set(int *p) { *p = 0x1234; }
static void (*set_through)(int *) = set;
static void kr_set();

/* A long parameter's address through a comma, as a random program had it. */
static void add_long(long *p) { *p += 4; }
static long stepped(long p, unsigned char c) { add_long((c, &p)); return p; }

static void va_set(int n, ...)
{
    va_list ap;
    va_start(ap, n);
    while (n-- > 0)
        *va_arg(ap, int *) = 0x1234;
    va_end(ap);
}

int main(void)
{
    int l = 0, m = 0;
    int a[2];
    a[0] = a[1] = 0;
    set(vz ? &m : &l); CHECK(1, l == 0x1234 && m == 0);
    l = 0; set((vz, &l)); CHECK(2, l == 0x1234);
    l = 0; set(vo ? &l : &gi); CHECK(3, l == 0x1234 && gi == 0);
    set(vz ? &l : &gi); CHECK(4, gi == 0x1234);
    l = 0; set(vo ? &l : 0); CHECK(5, l == 0x1234);
    l = 0; set(vz ? &m : vo ? &l : &m); CHECK(6, l == 0x1234 && m == 0);
    l = 0; set((vz, vo ? &l : &m)); CHECK(7, l == 0x1234 && m == 0);
    l = 0; set(&l + 0); CHECK(8, l == 0x1234);
    l = 0; set((vz ? &m : &l) + 0); CHECK(9, l == 0x1234 && m == 0);
    set(vz ? &l : a); CHECK(10, a[0] == 0x1234);
    l = 0; set_through(vz ? &m : &l); CHECK(11, l == 0x1234 && m == 0);
    l = 0; kr_set(vz ? &m : &l); CHECK(12, l == 0x1234 && m == 0);
    l = 0; kr_set((vz, &l)); CHECK(13, l == 0x1234);
    l = 0; va_set(1, vz ? &m : &l); CHECK(14, l == 0x1234 && m == 0);
    l = a[1] = 0; va_set(2, (vz, &l), vo ? &a[1] : &m); CHECK(15, l == 0x1234 && a[1] == 0x1234);
    l = 0; set(((struct holder){vz ? &m : &l}).p); CHECK(16, l == 0x1234 && m == 0);
    l = 0; set((int *){(vz, &l)}); CHECK(17, l == 0x1234);
    CHECK(18, stepped(0xBC30L, 1) == 0xBC34L);
    return 0;
}

static void kr_set(p) int *p;
{
    *p = 0x1234;
}
