/* GNU empty structures: copied, returned and passed through "...". They
   take no storage, so a copy moves nothing and an argument pushes nothing. */
#include <stdarg.h>
#define CHECK(n, cond) if (!(cond)) return n

struct empty {};

static char bytes[3];
static char *to = &bytes[0];
static char *from = &bytes[0];
static int made;

static struct empty make(void)
{
    struct empty e;
    made++;
    return e;
}

static int after_empty(int first, ...)
{
    va_list ap;
    struct empty e;
    int v;
    va_start(ap, first);
    e = va_arg(ap, struct empty);
    v = va_arg(ap, int);
    va_end(ap);
    return first + v;
}

int main(void)
{
    struct empty e;
    bytes[1] = 5;
    *(struct empty *)(to++) = *(struct empty *)(from++);
    *(struct empty *)(to++) = (struct empty){};
    CHECK(1, to == &bytes[2] && from == &bytes[1] && bytes[1] == 5);
    e = make();
    CHECK(2, made == 1);
    CHECK(3, after_empty(1, e, 1234) == 1235);
    return 0;
}
