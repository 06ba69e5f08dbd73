/* Decrements of _Bool objects negate them. An object reached through an
   address with an effect (a[i++], a call) has the address evaluated once,
   read before it is written. */
#define CHECK(n, cond) if (!(cond)) return n

_Bool a[3];
int i;
struct holder { int k; _Bool b; } s[2];

static _Bool *next(void) { return &a[i++]; }

int main(void)
{
    _Bool r;
    a[0] = 1; a[1] = 0; a[2] = 1;
    r = --a[i++]; CHECK(1, r == 0 && a[0] == 0 && i == 1);
    r = --a[i++]; CHECK(2, r == 1 && a[1] == 1 && i == 2);
    --a[i++]; CHECK(3, a[2] == 0 && i == 3);
    i = 0; r = --s[++i].b; CHECK(4, r == 1 && s[1].b == 1 && s[0].b == 0 && i == 1);
    i = 2; r = --*next(); CHECK(5, r == 1 && a[2] == 1 && i == 3);
    r = --a[1]; CHECK(6, r == 0 && a[1] == 0);
    return 0;
}
