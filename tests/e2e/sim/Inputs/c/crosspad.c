/* Pairs of functions whose tails cross jump shares, so that one of each
   pair falls through into the shared tail, and whose code before the tail
   cross call shares again: the fall-through into the tail stays in the
   function, after the call of the shared code. */
#define CHECK(n, cond) if (!(cond)) return n

float seen;

float f1(float x) { seen = x; return x + 1.0f; }
float f2(float x) { seen = x; return x + 2.0f; }
float f3(float x) { seen = x; return x + 3.0f; }
float e1(float x) { return x - 1.0f; }
float e2(float x) { return x - 2.0f; }
float e3(float x) { return x - 3.0f; }

float test1(float x) { return f1(x * x); }
float test3(float x) { return f1(3.0f * e1(x)); }
float test1f(float x) { return f2(x * x); }
float test3f(float x) { return f2(3.0f * e2(x)); }
float test1l(float x) { return f3(x * x); }
float test3l(float x) { return f3(3.0f * e3(x)); }

int main(void)
{
    CHECK(1, test1(3.0f) == 10.0f && seen == 9.0f);
    CHECK(2, test3(3.0f) == 7.0f && seen == 6.0f);
    CHECK(3, test1f(2.0f) == 6.0f && seen == 4.0f);
    CHECK(4, test3f(4.0f) == 8.0f && seen == 6.0f);
    CHECK(5, test1l(-2.0f) == 7.0f && seen == 4.0f);
    CHECK(6, test3l(5.0f) == 9.0f && seen == 6.0f);
    return 0;
}
