/* Members of 2 and 4 bytes reached through byte-addressed (structure)
   pointers at byte addresses from 8000h up. Such an access halves the byte
   address into a word address, which must be 4000h or above, not a negative
   one. Each value is written one way and read back another: through the
   structure, and through int and long pointers made from the same byte
   address, so that a wrong word address on either side shows. */
#define CHECK(n, cond) if (!(cond)) return n

struct rec {
    int w;
    long l;
    unsigned short u;
};

/* The places, from volatile objects so that the addresses are only known at
   run time: one below the line as a control, the rest above it. */
volatile unsigned places[] = {0x7FF0u, 0x8000u, 0xC002u, 0xFFF8u};
volatile int vtwo = 2;

static struct rec *at(int k) { return (struct rec *)places[k]; }

static void put(struct rec *r, int w, long l, unsigned short u)
{
    r->w = w;
    r->l = l;
    r->u = u;
}

static int *word_at(struct rec *r) { return (int *)(char *)r; }

int main(void)
{
    int k;
    for (k = 0; k < 4; ++k) {
        struct rec *r = at(k);
        int *w = word_at(r);
        put(r, 0x1230 + k, 0x56789AB0L + k, (unsigned short)(0xF000u + k));
        CHECK(10 * k + 1, w[0] == 0x1230 + k);
        CHECK(10 * k + 2, *(long *)(w + 1) == 0x56789AB0L + k);
        CHECK(10 * k + 3, (unsigned short)w[3] == 0xF000u + k);
        w[0] = -k;
        *(long *)(w + 1) = -70000L - k;
        CHECK(10 * k + 4, r->w == -k);
        CHECK(10 * k + 5, r->l == -70000L - k);
        CHECK(10 * k + 6, r->u == 0xF000u + k);
    }
    /* Indexed from the structure at 8000h: the element is reached by a
       computed byte address. */
    {
        struct rec *base = at(1);
        int i = vtwo;
        base[i].l = 0x0BADF00DL;
        base[i].w = 77;
        CHECK(50, *(long *)(word_at(base) + i * 4 + 1) == 0x0BADF00DL);
        CHECK(51, word_at(base)[i * 4] == 77);
        CHECK(52, base[i].l == 0x0BADF00DL && base[i].w == 77);
    }
    /* The control below the line is untouched by the writes above it. */
    CHECK(60, at(0)->w == 0 && at(0)->l == -70000L && at(0)->u == 0xF000u);
    return 0;
}
