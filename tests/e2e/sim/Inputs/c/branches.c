/* Branch clean-ups: calls right before returns (which become jumps on
   MAXQ20), a function that calls the one defined right after it, switch
   cases that land on jumps, chains of gotos, jumps over jumps, break and
   continue, and code after a return. */
#define CHECK(n, cond) if (!(cond)) return n

volatile int sink;
static int count;

static void bump(void) { count++; }

/* A call right before the return, in both arms. */
static int twice(int x) { return x * 2; }
static int pick(int x)
{
    if (x > 10)
        return twice(x);
    return twice(x + 1);
}

/* Calls the function that follows it, as its last act. */
void next_step(int x);
void step(int x)
{
    sink = x;
    next_step(x + 1);
}
void next_step(int x)
{
    sink += x;
    count += 100;
}

/* A void tail call of a function that takes no arguments. */
static void tail_bump(int x)
{
    if (x)
        sink = x;
    bump();
}

/* Cases that only jump elsewhere, and cases that share code. */
static int classify(int c)
{
    int r = 0;
    switch (c) {
    case 0:
        goto zero;
    case 1:
    case 2:
        r = 12;
        break;
    case 3:
        goto other;
    case 4:
        goto other;
    case 5:
        r = 5;
        goto done;
    case 6:
        return 66;
    case 7:
        break;
    default:
        r = -1;
        break;
    }
    return r;
zero:
    r = 100;
    goto done;
other:
    r = 34;
done:
    return r + 1;
}

/* A chain of gotos: each label only jumps on. */
static int chain(int x)
{
    if (x == 1)
        goto a;
    if (x == 2)
        goto b;
    if (x == 3)
        goto c;
    return 0;
a:
    goto b;
b:
    goto c;
c:
    goto d;
d:
    return x * 7;
}

/* Conditional jumps over jumps, break and continue. */
static int loops(int n)
{
    int sum = 0;
    int i, j;
    for (i = 0; i < n; i++) {
        if (i == 3)
            continue;
        if (i == 9)
            break;
        for (j = 0; j < 4; j++) {
            if (j == 2)
                continue;
            if (i + j > 10)
                break;
            sum += j;
        }
        sum += i;
    }
    while (sum > 1000)
        sum -= 1000;
    do {
        sum++;
        if (sum & 1)
            continue;
        sum += 2;
    } while (sum < 40);
    return sum;
}

/* Code that nothing reaches. */
static int early(int x)
{
    return x + 3;
    sink = 99;
    return 0;
}

/* Recursion in tail position keeps its frames' values right. */
static int gcd(int a, int b)
{
    if (b == 0)
        return a;
    return gcd(b, a % b);
}

static long lsum(long a, long b) { return a + b; }
static long ltail(long a) { return lsum(a, 1000L); }

int main(void)
{
    static const int expect[] = {101, 12, 12, 35, 35, 6, 66, 0, -1, -1};
    int c;
    CHECK(1, pick(20) == 40);
    CHECK(2, pick(3) == 8);
    count = 0;
    step(5);
    CHECK(3, sink == 11 && count == 100);
    tail_bump(0);
    tail_bump(4);
    CHECK(4, count == 102 && sink == 4);
    for (c = 0; c < 10; c++)
        CHECK(10 + c, classify(c) == expect[c]);
    CHECK(20, chain(0) == 0);
    CHECK(21, chain(1) == 7);
    CHECK(22, chain(2) == 14);
    CHECK(23, chain(3) == 21);
    CHECK(24, loops(12) == 63);
    CHECK(25, loops(0) == 40);
    CHECK(26, early(4) == 7 && sink != 99);
    CHECK(27, gcd(84, 36) == 12);
    CHECK(28, ltail(70000L) == 71000L);
    return 0;
}
