/* Compound assignment, ++ and -- at 8, 16 and 32 bits, and conversions
   between the widths. */
#include "operands.h"

int main(void)
{
    OPERANDS;

    /* Compound assignment and ++/--. */
    {
        /* Each variable carries its result from one line to the next, so changing a step changes
           the expected values of those after it. */
        signed char c = sc2;
        unsigned char u = uc1;
        short s = s2;
        unsigned short w = us1;
        long l = l2;
        unsigned long ul = ul1;
        c += 120; CHECK(70, c == 127);
        /* The sum is formed as int 128 and wraps to -128 when it is stored back in 8 bits. */
        c++; CHECK(71, c == -128);
        c--; CHECK(72, c == 127);
        /* 200 + 100 is 300, less 256 leaves 44; the next line goes below zero, and -6 becomes 250. */
        u += 100; CHECK(73, u == 44);
        u -= 50; CHECK(74, u == 250);
        u *= 3; CHECK(75, u == 238);
        u /= 5; CHECK(76, u == 47);
        u %= 10; CHECK(77, u == 7);
        u <<= 5; CHECK(78, u == 224);
        u >>= 2; CHECK(79, u == 56);
        /* 0x38 becomes 0x3B, then 0x3A, then 0xC5. */
        u |= 3; u &= 0x3A; u ^= 0xFF; CHECK(80, u == 0xC5);
        s *= -2; CHECK(81, s == -246);
        /* Division truncates toward zero, so -246 / 4 is -61, and the remainder on the next line
           keeps the sign of the dividend. */
        s /= 4; CHECK(82, s == -61);
        s %= 7; CHECK(83, s == -5);
        s <<= 3; CHECK(84, s == -40);
        s >>= 1; CHECK(85, s == -20);
        --s; s--; CHECK(86, s == -22);
        /* 60000 + 6000 is 66000, which wraps to 464 at 16 bits. */
        w += 6000; CHECK(87, w == 464);
        w -= 500; CHECK(88, w == 65500u);
        ++w; w++; CHECK(89, w == 65502u);
        l *= l; CHECK(90, l == 152399025L);
        l -= 152400000L; CHECK(91, l == -975L);
        l /= 7; CHECK(92, l == -139L);
        l <<= 20; CHECK(93, l == -145752064L);
        /* The right shift of a negative long copies the sign bit in, here an exact division by 8. */
        l >>= 3; CHECK(94, l == -18219008L);
        l %= 1000; CHECK(95, l == -8L);
        ul += ul; CHECK(96, ul == 3705032704UL);
        ul >>= 1; CHECK(97, ul == 1852516352UL);
        ul ^= 0xFFFFFFFFUL; ul |= 1; ul &= 0xF0F0F0F1UL; CHECK(98, ul == 0x9090D0F1UL);
        ul++; CHECK(99, ul == 0x9090D0F2UL);
        /* The carry must pass through all 32 bits, and the decrement must borrow back through
           them. */
        ul = 0xFFFFFFFFUL; ul++; CHECK(100, ul == 0);
        ul--; CHECK(101, ul == 0xFFFFFFFFUL);
        l = 0xFFFF; l++; CHECK(102, l == 0x10000L);
        l--; CHECK(103, l == 0xFFFF);
        /* && orders the four updates, so s runs -21, -20, -21, -22 and ends where it began. */
        CHECK(104, s++ == -22 && s == -21 && ++s == -20 && s-- == -20 && --s == -22);
    }

    /* x = a[x]++: the old value goes into the variable that indexes. */
    {
        int t[4] = { 2, 7, 0, 0 };
        unsigned char b[3] = { 2, 0, 9 };
        long l[3] = { 0, 2, 70000L };
        int d = 0, e = 1;
        unsigned char k = 0;
        long i = 1;
        /* The increment must go to t[0], the element chosen by the old d. If d were overwritten
           with 2 first, t[2] would change instead. */
        d = t[d]++; CHECK(105, d == 2 && t[0] == 3 && t[2] == 0);
        e = t[e]--; CHECK(106, e == 7 && t[1] == 6 && t[3] == 0);
        k = b[k]++; CHECK(107, k == 2 && b[0] == 3 && b[2] == 9);
        i = l[i]++; CHECK(108, i == 2 && l[1] == 3 && l[2] == 70000L);
    }

    /* Conversions between the widths. */
    {
        long wide = sc1;
        unsigned long uwide = uc1;
        short mid = sc1;
        /* Converting -100 to 16 unsigned bits adds 65536, giving 65436. */
        unsigned short umid = sc1;
        signed char narrow = (signed char)s2;
        unsigned char unarrow = (unsigned char)us1;
        CHECK(110, wide == -100L && uwide == 200UL);
        CHECK(111, mid == -100 && umid == 65436u);
        CHECK(112, narrow == 123 && unarrow == 0x60);
        CHECK(113, (long)s1 == -30000L && (unsigned long)s1 == 4294937296UL);
        CHECK(114, (long)us1 == 60000L && (short)us1 == -5536);
        CHECK(115, (short)l1 == 27648 && (unsigned short)ul1 == 0x2800);
        /* The low byte of l1 is 0, so adding 0xFF makes it 0xFF, which reads as -1 in a signed
           char. */
        CHECK(116, (signed char)l1 == 0 && (signed char)(l1 + 0xFF) == -1);
        CHECK(117, (unsigned char)ul2 == 0x39 && (signed char)uc1 == -56);
        /* 200 becomes -56 in the inner cast, and its sign is then extended through the upper 24
           bits. */
        CHECK(118, (unsigned long)(signed char)uc1 == 0xFFFFFFC8UL);
        }
    return 0;
}
