/* A random program, reduced: at -z9 copy propagation dropped the copy into a
   variable that no store reached, and crashed on the missing definition. */
typedef signed char int8_t;
typedef unsigned char uint8_t;
/* The helpers below use the limits 32767 and 2147483647L, which fit a 16-bit int and a 32-bit
   long. With a wider int, uint16_t values would no longer wrap at 65536. */
typedef int int16_t;
typedef unsigned int uint16_t;
typedef long int32_t;
typedef unsigned long uint32_t;
static int csmith_sim_printf(const char *format, ...) {
}
static void crc32_gentab(void) {
}
(safe_unary_minus_func_int8_t_s)(int8_t si )
{
}
(safe_add_func_int8_t_s_s)(int8_t si1, int8_t si2 )
{
}
(safe_sub_func_int8_t_s_s)(int8_t si1, int8_t si2 )
{
}
(safe_div_func_int8_t_s_s)(int8_t si1, int8_t si2 )
{
}
(safe_lshift_func_int8_t_s_s)(int8_t left, int right )
{
}
(safe_lshift_func_int8_t_s_u)(int8_t left, unsigned int right )
{
}
(safe_rshift_func_int8_t_s_s)(int8_t left, int right )
{
}
(safe_rshift_func_int8_t_s_u)(int8_t left, unsigned int right )
{
}
(safe_add_func_int16_t_s_s)(int16_t si1, int16_t si2 )
{
    (((si1>0) && (si2>0) && (si1 > (32767 -si2))) || ((si1<0) && (si2<0) && (si1 < ((-32767 - 1)-si2)))) ?
    ((si1)) :
    (si1 + si2);
}
(safe_sub_func_int16_t_s_s)(int16_t si1, int16_t si2 )
{
}
(safe_mod_func_int16_t_s_s)(int16_t si1, int16_t si2 )
{
    ((si2 == 0) || ((si1 == (-32767 - 1)) && (si2 == (-1)))) ?
    ((si1)) :
    (si1 % si2);
}
(safe_div_func_int16_t_s_s)(int16_t si1, int16_t si2 )
{
    ((si2 == 0) || ((si1 == (-32767 - 1)) && (si2 == (-1)))) ?
    ((si1)) :
    (si1 / si2);
}
(safe_lshift_func_int16_t_s_s)(int16_t left, int right )
{
    ((left < 0) || (((int)right) < 0) || (((int)right) >= 32) || (left > (32767 >> ((int)right)))) ?
    ((left)) :
    (left << ((int)right));
}
(safe_lshift_func_int16_t_s_u)(int16_t left, unsigned int right )
{
    ((left < 0) || (((unsigned int)right) >= 32) || (left > (32767 >> ((unsigned int)right)))) ?
    ((left)) :
    (left << ((unsigned int)right));
}
(safe_rshift_func_int16_t_s_s)(int16_t left, int right )
{
    ((left < 0) || (((int)right) < 0) || (((int)right) >= 32))?
    ((left)) :
    (left >> ((int)right));
}
(safe_rshift_func_int16_t_s_u)(int16_t left, unsigned int right )
{
    ((left < 0) || (((unsigned int)right) >= 32)) ?
    ((left)) :
    (left >> ((unsigned int)right));
}
(safe_unary_minus_func_int32_t_s)(int32_t si )
{
    (si==(-2147483647L - 1)) ?
    ((si)) :
    -si;
}
(safe_add_func_int32_t_s_s)(int32_t si1, int32_t si2 )
{
    (((si1>0) && (si2>0) && (si1 > (2147483647L -si2))) || ((si1<0) && (si2<0) && (si1 < ((-2147483647L - 1)-si2)))) ?
    ((si1)) :
    (si1 + si2);
}
(safe_sub_func_int32_t_s_s)(int32_t si1, int32_t si2 )
{
}
(safe_lshift_func_int32_t_s_s)(int32_t left, int right )
{
    ((left < 0) || (((int)right) < 0) || (((int)right) >= 32) || (left > (2147483647L >> ((int)right)))) ?
    ((left)) :
    (left << ((int)right));
}
(safe_mod_func_uint16_t_u_u)(uint16_t ui1, uint16_t ui2 )
{
    (ui2 == 0) ?
    ((ui1)) :
    (ui1 % ui2);
}
(safe_div_func_uint16_t_u_u)(uint16_t ui1, uint16_t ui2 )
{
}
(safe_sub_func_uint32_t_u_u)(uint32_t ui1, uint32_t ui2 )
{
}
(safe_convert_func_float_to_int32_t)(float sf1 )
{
}
/* f1 and f2 are volatile in every object of this type, so a read of either must happen even when
   its value is thrown away. f3 wraps from 255 to 0, and f5 keeps 13 bits, 0 to 8191. */
struct S0 {
   volatile uint32_t f1;
   volatile int32_t f2;
   uint8_t f3;
   uint32_t f4;
   unsigned f5 : 13;
};
static uint32_t g_39[1] = {4294967293U};
static uint32_t g_64 = 0x056FF37E;
/* Only the address of this pointer is used, in a comparison; its null value is not dereferenced. */
static int32_t *g_86 = (void*)0;
static struct S0 g_115 = {-5,4294967290U,-9,0x22,0x7F110A1B,71};
static struct S0 g_124[5] = {{-1,1U,1,0U,7U,3},{-1,1U,1,0U,7U,3},{-1,1U,1,0U,7U,3},{-1,1U,1,0U,7U,3},{-1,1U,1,0U,7U,3}};
static uint16_t g_147 = 0xC48D;
static int8_t g_184 = 1;
static struct S0 g_188 = {-10,0x2AEBC10C,0x0FC74B46,0U,1U,35};
static struct S0 g_189 = {0,0xDDCB5EBD,0,1U,0x25185A72,22};
static struct S0 g_210 = {0x01,0x86CCFD89,0xFE7670D4,255U,0xE3443E91,13};
static int8_t *g_252 = &g_184;
/* Two hops lead to g_184, so a store through **g_251 changes it without naming it. */
static int8_t **g_251 = &g_252;
/* The object itself is volatile, so all its members are, f3 to f5 included. */
static volatile struct S0 g_280 = {0x71,0xBBA61E40,0xFE85CD88,0x43,0xF5254290,60};
static uint16_t g_290 = 0xDD59;
static uint32_t func_7(uint32_t p_8, int32_t p_9)
{
    {
    }
}
static int32_t * func_13(int32_t * p_14, int32_t * p_15, int32_t * p_16, uint32_t p_17, int32_t * p_18)
{
    {
    }
    {
    }
    {
        {
        }
        {
            {
            }
            {
                {
                }
            }
        }
    }
}
/* p_28 picks one of two arms, and both lead on to the large condition at the end, which changes
   several globals. p_26 is reassigned only in a block that can't run, so neither that copy nor the
   return of g_210 is ever reached. */
static struct S0 func_25(int32_t * p_26, int32_t p_27, int16_t p_28)
{
    /* The constant is above the maximum of a 32-bit long and converts to -625114908. Nothing reads
       it; the only later use is a store inside the last condition. */
    int32_t l_103 = 0xDABD80E4;
    {
        {
        }
        {
        }
        {
            {
                {
                }
            }
        }
    }
    {
        int32_t l_109 = 1;
        uint16_t *l_285 = &g_147;
        uint16_t *l_289 = &g_290;
        uint8_t *l_299 = &g_115.f3;
        const int32_t ***l_305 = (void*)0;
        /* l_304 holds the address of l_305, so it is not null although l_305 is. Its comparison
           with null further down therefore yields a shift count of 0. */
        const int32_t ****l_304 = &l_305;
        {
        }
        if (p_28)
        {
            {
                {
                }
            }
            {
                {
                    {
                    }
                }
                {
                }
                {
                }
            }
        }
        else
        {
            int32_t *l_192 = &l_109;
            /* The address of a parameter is never null, so this test is false and control goes
               straight to the store into l_109 after the block. */
            if (((void*)0 == &p_26))
            {
                int8_t l_202 = 0x23;
                int32_t l_203[2][4] = {{(-4),(-4),(-4),(-4)},{(-4),(-4),(-4),(-4)}};
                {
                }
                {
                    uint8_t *l_200 = &g_188.f3;
                    /* From here p_26 and l_192 both point to l_109, so the next statement reads
                       through one pointer the object it then writes through the other. */
                    p_26 = l_192;
                    /* Two distinct objects have different addresses, so the & leaves 0 or 1, and
                       the xors with 8 and 0x23 make the second factor 0x2B or 0x2A. The result
                       goes to l_109 and is and-ed into l_203[1][0], whose -4 clears the low two
                       bits. */
                    l_203[1][0] &= ((*l_192) = (safe_mul_func_uint8_t_u_u(0x9F, ((((&l_192 != &g_86) & (~(safe_mul_func_int8_t_s_s(8, ((*l_200) = (safe_mod_func_uint32_t_u_u(g_115.f4, (*p_26)))))))) ^ (+8)) ^ l_202))));
                    return g_210;
                }
                {
                }
            }
            (*l_192) = 0xF537D4A5;
        }
        /* Only g_189.f3 and g_210.f1 decide the outcome, since comma operators drop the rest, but
           the side effects must stay. g_147 is written only if g_280.f2 reads 0, and 4294967293
           becomes 65533 in 16 bits. g_290 and g_115.f3 go up by one, l_103 is set, and g_184
           becomes 0, as no 16-bit p_28 exceeds 0x4255ED36. */
        if (((safe_div_func_uint32_t_u_u(g_189.f3, (((g_280.f2 || ((*l_285) = g_39[0])) & (+((l_103 = (safe_sub_func_int16_t_s_s(((++(*l_289)) == (safe_div_func_uint16_t_u_u((safe_add_func_uint32_t_u_u((g_64 <= ((safe_mul_func_uint8_t_u_u((++(*l_299)), (((**g_251) = ((((safe_rshift_func_uint16_t_u_u(0x37D2, (l_304 == (void*)0))) & g_115.f5) , 0x4255ED36) < p_28)) , g_124[1].f3))) > p_28)), p_27)), p_27))), 0))) , 4294967295U))) , g_210.f1))) & 65535U))
        {
            {
                {
                }
                {
                }
                {
                }
            }
            {
            }
        }
        {
        }
    }
}
