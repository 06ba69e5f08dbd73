/* Calls through a function pointer cast to another function type: each call
   passes the arguments of the type it is made with, also where two arms end
   in calls of one pointer that look alike but pass different arguments. */

#define CHECK(n, cond) if (!(cond)) return n

typedef unsigned u;

static void* seenP;
static u seenN;
static int calls;

static void one(void* p) {
    seenP = p;
    seenN = 0xFFFF;
    calls++;
}

static void two(void* p, u n) {
    seenP = p;
    seenN = n;
    calls++;
}

/* Both arms end in a tail call of d. */
void tail(void* p, u n, u m, void (*d)(void*), int s) {
    if (s)
        ((void (*)(void*, u))d)(p, 2 + n * m);
    else
        d(p);
}

/* The same calls with work after them. */
int inner(void* p, u n, u m, void (*d)(void*), int s) {
    if (s)
        ((void (*)(void*, u))d)(p, n - m);
    else
        d(p);
    return calls;
}

/* A pointer of the wider type called with fewer arguments through a cast. */
void narrow(void* p, u n, void (*d)(void*, u), int s) {
    if (s)
        d(p, n + 1);
    else
        ((void (*)(void*))d)(p);
}

int main(void) {
    int cell;
    tail(&cell, 5, 7, (void (*)(void*))two, 1);
    CHECK(1, seenP == &cell && seenN == 37 && calls == 1);
    tail(&cell, 5, 7, one, 0);
    CHECK(2, seenP == &cell && seenN == 0xFFFF && calls == 2);
    CHECK(3, inner(&cell, 9, 4, (void (*)(void*))two, 1) == 3 && seenN == 5);
    CHECK(4, inner(&cell, 9, 4, one, 0) == 4 && seenN == 0xFFFF);
    narrow(&cell, 40, two, 1);
    CHECK(5, seenP == &cell && seenN == 41 && calls == 5);
    narrow(&cell, 40, (void (*)(void*, u))one, 0);
    CHECK(6, seenN == 0xFFFF && calls == 6);
    return 0;
}
