/* Integer operators at 8, 16 and 32 bits. */
#include "operands.h"
volatile int vn = 3;

/* int against unsigned: the int converts, the comparison is unsigned. */
static int below(int a, unsigned b) { return a < b; }

/* "!c" stored into an int: the result is an int whatever the operand's width. */
int notv;
static void not_char(char c) { notv = !c; }
static void not_schar(signed char c) { notv = !c; }
static void not_uchar(unsigned char c) { notv = !c; }
static void not_int(int c) { notv = !c; }
static void not_long(long c) { notv = !c; }
#define NOT_OF(f, v) (notv = 7, f(v), notv)

int main(void)
{
    OPERANDS;
    int n = vn;

    /* 8 bits: results are int, then truncated on assignment. */
    CHECK(1, sc1 + sc2 == -93);
    CHECK(2, sc1 - sc2 == -107);
    CHECK(3, sc1 * sc2 == -700);
    CHECK(4, sc1 / sc2 == -14);
    CHECK(5, sc1 % sc2 == -2);
    CHECK(6, (signed char)(sc1 * sc2) == 68);
    CHECK(7, uc1 + uc2 == 207);
    CHECK(8, (unsigned char)(uc1 * uc2) == 120);
    CHECK(9, uc1 / uc2 == 28);
    CHECK(10, uc1 % uc2 == 4);
    CHECK(11, (sc1 >> 2) == -25);
    CHECK(12, (uc1 >> n) == 25);
    CHECK(13, (unsigned char)(uc1 << n) == 64);
    CHECK(14, (uc1 & uc2) == 0 && (uc1 | uc2) == 207 && (uc1 ^ uc2) == 207);
    CHECK(15, (unsigned char)~uc1 == 55 && ~sc2 == -8);
    /* A logical not of a char is an int. */
    CHECK(16, !sc1 - 1 == -1 && !(unsigned char)(uc1 - uc1) * 300 == 300 && !uc2 + sc2 == 7);

    /* 16 bits. */
    CHECK(20, s1 + s2 == -29877);
    CHECK(21, (short)(s1 - s2 - 10000) == 25413);
    CHECK(22, (short)((unsigned short)s1 * (unsigned short)s2) == -19984);
    CHECK(23, s1 / s2 == -243 && s1 % s2 == -111);
    CHECK(24, -s1 / s2 == 243 && -s1 % -s2 == 111);
    CHECK(25, us1 / us2 == 487 && us1 % us2 == 99);
    CHECK(26, (unsigned short)(us1 + us2) == 60123u && (unsigned short)(us1 * us2) == 39968u);
    CHECK(27, (unsigned short)(us2 * 3) == 369u);
    CHECK(28, (s1 >> n) == -3750 && (us1 >> n) == 7500);
    CHECK(29, (unsigned short)(us1 << n) == 21248u && (short)((unsigned short)s2 << 9) == -2560);
    CHECK(30, (us1 & 0x0FF0) == 0x0A60 && (us1 | 0x000F) == 0xEA6F && (us1 ^ 0xFFFF) == 0x159F);
    CHECK(31, (unsigned short)~us2 == 65412u && ~s2 == -124);
    CHECK(32, !s1 == 0 && !(s1 - s1) == 1);

    /* 32 bits. */
    CHECK(40, l1 + l2 == -1999987655L);
    CHECK(41, l1 - l2 == -2000012345L);
    CHECK(42, (long)((unsigned long)l1 * 3) == -1705032704L && l2 * -3 == -37035L);
    CHECK(43, l1 / l2 == -162008L && l1 % l2 == -11240L);
    CHECK(44, ul1 / ul2 == 324017UL && ul1 % ul2 == 10135UL);
    CHECK(45, ul1 + ul1 == 3705032704UL && ul2 - ul1 == 294979641UL);
    CHECK(46, ul1 * ul2 == 760997888UL);
    CHECK(47, (l1 >> n) == -250000000L && (ul1 >> n) == 500000000UL);
    CHECK(48, (l2 << 17) == 1618083840L && (ul1 << n) == 1935228928UL);
    CHECK(49, (l1 >> 20) == -1908L && (ul1 >> 31) == 1 && (l2 << 31) == (long)0x80000000UL);
    CHECK(50, (ul1 & 0xFFFF) == 0x2800 && (ul1 | 1) == 4000000001UL && (ul1 ^ ul2) == 0xEE6B1839UL);
    CHECK(51, ~ul2 == 0xFFFFCFC6UL && ~l1 == 1999999999L);
    CHECK(52, !l2 == 0 && !(l2 - 12345L) == 1);
    CHECK(53, (!(l2 - 12345L) << 14) == 16384 && !l1 - 1 == -1);

    /* Comparisons, signed and unsigned. */
    CHECK(60, sc1 < sc2 && uc1 > uc2 && s1 < s2 && us1 > us2 && l1 < l2 && ul1 > ul2);
    CHECK(61, sc1 <= sc2 && !(sc1 >= sc2) && sc1 != sc2 && !(sc1 == sc2));
    CHECK(62, us1 >= us2 && !(us1 <= us2) && (l1 <= l1) && (ul2 >= ul2));
    CHECK(63, (l1 < 0) && !(ul1 < 0x80000000UL) && (s1 < 0) && (us1 > 0x7FFF));
    CHECK(64, ((unsigned short)s1 > us2) && ((unsigned long)l1 > ul2));
    CHECK(65, s2 < us1 && s1 > us2 && !(us2 >= s1) && us1 >= s2);
    CHECK(66, below(s2, us1) && !below(s1, us2) && n < 4u && !(-n < 4u));
    /* unsigned converted to a signed type of its size: the comparison is signed. */
    CHECK(67, (short)us1 < s2 && !((short)us1 > 0) && (signed char)uc1 < sc2 && (int)(us1 + 0u) < n);

    CHECK(70, NOT_OF(not_char, n - 3) == 1 && NOT_OF(not_char, sc1) == 0 && NOT_OF(not_char, n) == 0);
    CHECK(71, NOT_OF(not_schar, n - 3) == 1 && NOT_OF(not_schar, sc1) == 0);
    CHECK(72, NOT_OF(not_uchar, n - 3) == 1 && NOT_OF(not_uchar, uc1) == 0);
    CHECK(73, NOT_OF(not_int, n - 3) == 1 && NOT_OF(not_int, n << 8) == 0 && NOT_OF(not_int, s1) == 0);
    CHECK(74, NOT_OF(not_long, l2 - 12345L) == 1 && NOT_OF(not_long, (long)n << 16) == 0 &&
                  NOT_OF(not_long, l1) == 0);

    /* Two shifts merged across a conversion between signed and unsigned of
       one width: the inner shift's fill (zeros, or copies of the sign) stays. */
    CHECK(80, ((int)(us1 >> 8) << 1) == 0x1D4 && ((int)(us1 >> 8) >> 1) == 117);
    CHECK(81, ((int)(us1 >> 4) << 9) == 0x4C00 && ((int)(us1 >> 1) >> 14) == 1);
    CHECK(82, ((unsigned short)(s1 >> 8) >> 1) == 0x7FC5 && ((unsigned short)(s1 >> 8) << 1) == 0xFF14u);
    CHECK(83, ((long)(ul1 >> 16) << 2) == 244140L && ((long)(ul1 >> 20) >> 3) == 476L);

    return 0;
}
