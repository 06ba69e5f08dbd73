/* Small expressions and branches that reduce to simpler forms; for example, shift_add is x * 4 +
   13, so an x of 1 gives 17. */
unsigned int shift_add(unsigned int x) { return ((x + 3) << 2) + 1; }
/* The left shift discards the top two bits, so x >> 3 alone would differ for large x. */
unsigned int shift_pair(unsigned int x) { return (x << 2) >> 5; }
int shift_compare(unsigned int x) { return (x >> 4) == 3; }
int decided(unsigned int x) { return (x | 1) == 0; }
/* An odd negative x gives -1, so masking the low bit is not enough. */
int signed_rem(int x) { return x % 2; }
int two_bits(unsigned int x)
{
    if (x & 2)
        goto hit;
    if (x & 4)
        goto hit;
    return 0;
hit:
    return 1;
}
__intrinsic unsigned int strlen(const char *);
static const char s[] = "abc";
const char *p;
/* The array is constant, so the length is known to be 3. */
unsigned int length_known(void) { return strlen(s); }
unsigned int length_unknown(void) { return strlen(p); }
int f1(void);
int x1;
void forwarded(void) { int t = f1(); x1 = t + 1; }
