/* Expands one macro into the same set of functions, one value and one ten-element array per
   integer type. Operands narrower than int are promoted first and the result is cut back to T:
   u8_add(200, 100) computes 300 and returns 44. Divisors must be nonzero, shift counts within the
   promoted width, and array indexes 0 to 9. */
typedef signed char s8; typedef unsigned char u8;
typedef short s16; typedef unsigned short u16;
typedef long s32; typedef unsigned long u32;
/* T must be a single identifier, because it is pasted into names such as u8_add; types of two
   words go in through a typedef. */
#define OPS(T) \
T T##_add(T a, T b){return a+b;} T T##_sub(T a, T b){return a-b;} \
T T##_mul(T a, T b){return a*b;} T T##_div(T a, T b){return a/b;} \
T T##_mod(T a, T b){return a%b;} T T##_and(T a, T b){return a&b;} \
T T##_or(T a, T b){return a|b;} T T##_xor(T a, T b){return a^b;} \
T T##_shl(T a, int b){return a<<b;} T T##_shr(T a, int b){return a>>b;} \
T T##_shl3(T a){return a<<3;} T T##_shr3(T a){return a>>3;} \
T T##_neg(T a){return -a;} T T##_not(T a){return ~a;} int T##_lnot(T a){return !a;} \
int T##_lt(T a, T b){return a<b;} int T##_le(T a, T b){return a<=b;} \
int T##_gt(T a, T b){return a>b;} int T##_ge(T a, T b){return a>=b;} \
int T##_eq(T a, T b){return a==b;} int T##_ne(T a, T b){return a!=b;} \
int T##_land(T a, T b){return a&&b;} int T##_lor(T a, T b){return a||b;} \
T T##_cond(T a, T b, T c){return a?b:c;} \
T T##_addk(T a){return a+5;} T T##_mulk(T a){return a*10;} T T##_divk(T a){return a/7;} \
T T##_modk(T a){return a%8;} T T##_andk(T a){return a&0x5a;} \
void T##_inc(T *p){++*p;} void T##_dec(T *p){(*p)--;} \
void T##_cadd(T *p, T v){*p+=v;} void T##_cshl(T *p, int v){*p<<=v;} \
T T##_gv; T T##_garr[10]; T T##_ld(int i){return T##_garr[i];} void T##_st(int i, T v){T##_garr[i]=v; T##_gv=v;}
OPS(s8) OPS(u8) OPS(s16) OPS(u16) OPS(s32) OPS(u32) OPS(int)
typedef unsigned int uint; OPS(uint)
