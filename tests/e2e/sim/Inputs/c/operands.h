/* Operands of the integer programs at 8, 16 and 32 bits. They come from
   volatile objects, so that the arithmetic happens at run time. */
volatile signed char vsc1 = -100, vsc2 = 7;
volatile unsigned char vuc1 = 200, vuc2 = 7;
volatile short vs1 = -30000, vs2 = 123;
volatile unsigned short vus1 = 60000u, vus2 = 123;
volatile long vl1 = -2000000000L, vl2 = 12345L;
volatile unsigned long vul1 = 4000000000UL, vul2 = 12345UL;

#define CHECK(n, cond) if (!(cond)) return n

/* The operands as locals of the program's main. */
#define OPERANDS                                                                                  \
    signed char sc1 = vsc1, sc2 = vsc2;                                                           \
    unsigned char uc1 = vuc1, uc2 = vuc2;                                                         \
    short s1 = vs1, s2 = vs2;                                                                     \
    unsigned short us1 = vus1, us2 = vus2;                                                        \
    long l1 = vl1, l2 = vl2;                                                                      \
    unsigned long ul1 = vul1, ul2 = vul2
