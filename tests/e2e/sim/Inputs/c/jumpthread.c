/* Branches whose outcome an earlier test or the values reaching them
   decide: nested tests, else edges, tests in loops on changing variables,
   goto chains, switches on merged constants, calls in tests and floating
   comparisons. */
#define CHECK(n, cond) if (!(cond)) return n

volatile int vzero = 0;
int calls;
int g;

/* Counts its calls, so a test that is skipped or evaluated twice shows in the total even when the
   returned value is right. */
static int count(int v)
{
    calls++;
    return v;
}

static int nested(int x)
{
    /* Any x below 5 is also below 10, so the inner test is already decided. Past this block x is
       at least 5, which decides x >= 3 as well, while the tests against 7 and 8 stay open. */
    if (x < 5) {
        if (x < 10)
            return 1;
        return 2;
    }
    if (x >= 3) {
        if (x != 7) {
            if (x < 8)
                return 3;
            return 4;
        }
        return 5;
    }
    return 6;
}

static int else_edges(int x, int y)
{
    if (x == y)
        return 1;
    /* The same comparison with its operands swapped: it holds whenever the first test failed, so
       only the order of x and y is left to decide. */
    if (y != x)
        return x < y ? 2 : 3;
    return 4;
}

static int signs(int x)
{
    /* With a 16-bit int, a negative x converts to 0x8000 or more and any other x stays below that.
       The sign test therefore settles both unsigned comparisons: -1 becomes 65535 and gives 2. */
    unsigned u = (unsigned)x;
    if (x < 0) {
        if (u < 10u)
            return 1;
        return 2;
    }
    if (u >= 0x8000u)
        return 3;
    return 4;
}

static int merged(int a)
{
    int v;
    if (a > 2)
        v = 7;
    else
        v = 9;
    /* Decided by the arm taken above, yet a differs on each path: 3 gives 70 + 3 and 1 gives 90 +
       1. */
    if (v == 7)
        return 70 + a;
    return 90 + a;
}

/* The loop's test sees a counter that changes on every round. */
static int rounds(int n)
{
    int i = 0, s = 0;
    if (n < 100) {
        while (i < n) {
            /* True for the first three rounds only, so its outcome in one round must not be
               carried into the next: n = 5 gives 3 * 1 + 2 * 10 = 23. */
            if (i < 3)
                s += 1;
            else
                s += 10;
            i++;
        }
    }
    return s;
}

static int flag_loop(int n)
{
    int done = 0, i = 0, s = 0;
    while (!done) {
        s += i;
        /* Needs n of at least 1, because only equality ends the loop. For n = 4 it adds 0 to 3,
           giving 6. */
        if (++i == n)
            done = 1;
    }
    return s;
}

static int chains(int a)
{
    int v = 0;
    if (a == 1)
        goto one;
    if (a == 2)
        goto two;
    v = 3;
    goto test;
one:
    v = 1;
    goto hop;
two:
    v = 2;
    goto hop;
/* Only the paths with v = 1 and v = 2 pass through here; v = 3 goes straight to the test. */
hop:
    goto test;
test:
    if (v == 1)
        return 10;
    if (v == 2)
        return 20;
    return 30;
}

static int switches(int a)
{
    int v, r = 0;
    if (a & 1)
        v = 1;
    else if (a & 2)
        v = 3;
    else
        v = 8;
    /* This store lies between the choice of v and the switch, so a path sent directly to its case
       must still perform it. */
    g = a;
    switch (v) {
    case 1:
    case 3:
        r = 13;
        break;
    case 8:
        r = 8;
        break;
    default:
        r = -1;
        break;
    }
    return r;
}

static int switch_same(int a)
{
    int v = a > 0 ? 2 : 4;
    g = v;
    switch (v) {
    case 2:
    case 4:
        return 24;
    default:
        return 0;
    }
}

static int calls_in_test(int n)
{
    int i = 0;
    /* count has a side effect and must run for every test, including the failing one: n = 3 gives
       3 rounds but 4 calls. */
    while (i < count(n))
        i++;
    return i;
}

static int fclassify(float a, float b)
{
    /* A failed a < b does not imply a >= b: with a NaN operand both are false and the result is 3. */
    if (a < b)
        return 1;
    else if (a >= b)
        return 2;
    return 3;
}

static int fnegated(float a, float b)
{
    /* The negation also holds for a NaN operand, so the inner test is still needed to tell 1 from
       2. */
    if (!(a < b)) {
        if (a >= b)
            return 1;
        return 2;
    }
    return 3;
}

int main(void)
{
    /* Read once from a volatile, so the arguments below are known only at run time. */
    int z = vzero;
    CHECK(1, nested(z + 4) == 1 && nested(z + 9) == 4 && nested(z + 7) == 5);
    CHECK(2, nested(z + 5) == 3 && nested(z - 3) == 1);
    CHECK(3, else_edges(z + 2, 2) == 1 && else_edges(z + 1, 2) == 2 && else_edges(z + 3, 2) == 3);
    CHECK(4, signs(z - 1) == 2 && signs(z + 3) == 4);
    CHECK(5, merged(z + 3) == 73 && merged(z + 1) == 91);
    CHECK(6, rounds(z + 5) == 23 && rounds(z + 2) == 2 && rounds(z + 100) == 0);
    CHECK(7, flag_loop(z + 4) == 6);
    CHECK(8, chains(z + 1) == 10 && chains(z + 2) == 20 && chains(z + 5) == 30);
    CHECK(9, switches(z + 1) == 13 && switches(z + 2) == 13 && switches(z + 4) == 8);
    CHECK(10, switch_same(z + 1) == 24 && switch_same(z - 1) == 24);
    calls = 0;
    CHECK(11, calls_in_test(z + 3) == 3 && calls == 4);
    CHECK(12, fclassify(1.0f, 2.0f) == 1 && fclassify(2.0f, 1.0f) == 2);
    CHECK(13, fclassify(1.0f, 1.0f) == 2);
    CHECK(14, fnegated(2.0f, 1.0f) == 1 && fnegated(0.0f, 1.0f) == 3);
    return 0;
}
