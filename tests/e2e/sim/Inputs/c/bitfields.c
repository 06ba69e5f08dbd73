/* Bit-fields in static and automatic structures, through pointers. */
#define CHECK(n, cond) if (!(cond)) return n

/* With the unnamed gap the widths add up to 16 bits. channel holds 0 to 15 and offset, being
   signed, -32 to 31. */
struct reg {
    unsigned enable : 1;
    unsigned prescale : 3;
    unsigned : 2;
    unsigned channel : 4;
    signed offset : 6;
};

struct reg config = {1, 5, 9, -20};
volatile int vthree = 3;

static unsigned read_channel(const struct reg *r) { return r->channel; }

static void set_offset(struct reg *r, int v) { r->offset = v; }

int main(void)
{
    struct reg local = config;
    struct reg *p = &local;
    /* Read from a volatile, so the value stored in prescale is not known at compile time. */
    int three = vthree;
    int k;

    CHECK(1, config.enable == 1 && config.prescale == 5 && config.channel == 9 && config.offset == -20);
    CHECK(2, local.offset == -20 && read_channel(p) == 9);
    p->channel = 15;
    p->prescale = three;
    CHECK(3, local.channel == 15 && local.prescale == 3 && local.enable == 1 && local.offset == -20);
    /* 31 and, below, -32 are the ends of the signed 6-bit range; the other fields must keep their
       values. */
    set_offset(p, 31);
    CHECK(4, local.offset == 31 && local.channel == 15);
    set_offset(p, -32);
    CHECK(5, local.offset == -32 && local.prescale == 3);
    /* channel wraps at 16 without carrying into its neighbours: 15 + 20 is 35, which leaves 3. */
    for (k = 0; k < 20; k++)
        p->channel++;
    CHECK(6, local.channel == 3 && local.enable == 1);
    p->enable ^= 1;
    CHECK(7, local.enable == 0 && local.channel == 3 && local.offset == -32);
    config.prescale += three + 1; /* 5 + 4 wraps to 1 */
    config.offset = config.offset * 2 + 9; /* -31 */
    CHECK(8, config.prescale == 1 && config.offset == -31 && config.enable == 1 && config.channel == 9);
    return 0;
}
