// A byte address turned into an int pointer is halved into a word address.
// Byte addresses from 8000h up halve to word addresses from 4000h up, never
// to negative ones. The first check is a one-past-the-end pointer of the
// topmost automatic, whose byte address the comparison halves (8000h when
// the frame is one word); the others cross that line from static values.
#define CHECK(n, cond) if (!(cond)) return n

struct S {
    int v;
};
static inline void set(S* t, int x) { t->v = x; }

volatile unsigned below = 0x7FFEu, above = 0x8000u;

static int* word_of(char* c) { return reinterpret_cast<int*>(c); }

static int one_past()
{
    S s;
    set(&s, 4);
    int x = 3;
    int* q = &x;
    q++;
    return q == &x + 1 && s.v == 4;
}

int main()
{
    CHECK(1, one_past());
    char *lo = reinterpret_cast<char*>(below), *hi = reinterpret_cast<char*>(above);
    int *wlo = word_of(lo), *whi = word_of(hi);
    CHECK(2, whi - wlo == 1);
    CHECK(3, wlo + 1 == whi);
    CHECK(4, (int*)(lo + 2) == wlo + 1);
    CHECK(5, static_cast<int*>(static_cast<void*>(hi + 4)) - wlo == 3);
    return 0;
}
