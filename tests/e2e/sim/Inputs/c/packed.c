/* Members of packed structures at odd addresses, read and written by bytes;
   members aligned beyond their type. */
#define CHECK(n, cond) if (!(cond)) return n

struct __attribute__((packed)) wire {
    unsigned char tag;
    short word;
    long quad;
    float ratio;
    char *link;
    short table[3];
};

struct half {
    unsigned char a __attribute__((packed));
    unsigned short b __attribute__((packed));
};

struct __attribute__((packed)) field {
    int a : 11;
    int b : 13;
    char c;
};

/* An alignment written among the specifiers of a member. */
struct eight {
    int __attribute__((aligned(8))) a;
};

struct {
    char c;
    struct eight m;
} after_char;

/* An int array at an odd offset, indexed through a pointer: the array's
   address is no int pointer's. */
struct __attribute__((packed)) odd {
    char c;
    int f[2];
};

struct wire global_wire, wires[3];
volatile int vone = 1;
char text[] = "xy";

static unsigned short make_b(void) { return 0x1234; }

static short read_word(const struct wire *w) { return w->word; }

static void write_quad(struct wire *w, long value) { w->quad = value; }

static int check_field(int value) { return value == -3161; }

static int sum_odd(struct odd *p, int j) { return p->f[1] + p->f[j - 1]; }

static void set_odd(struct odd *p, int j, int value) { p->f[j] = value; }

/* Packed shorts of a local structure read by bytes: each byte load is one
   of its own, though the structure's members become variables of their own. */
typedef struct { short v; } __attribute__((packed)) half16;
struct marker { half16 magic, type; int len; } __attribute__((packed));
struct marker global_marker, *marker_p = &global_marker;

static int marker_halves(void)
{
    struct marker m = {.magic = (half16){0x1985}, .type = (half16){0x2003},
                       .len = marker_p->len};
    return m.magic.v == 0x1985 && m.type.v == 0x2003;
}

/* A float copied by bytes from and to a float pointer (a word address). */
static void put_ratio(struct wire *w, float *from) { w->ratio = *from; }

static void get_ratio(struct wire *w, float *to) { *to = w->ratio; }

int main(void)
{
    int i = vone;
    struct half h;
    struct wire local;
    struct field fields[2];
    struct field f = {0, -3161, 5};
    struct odd o;

    /* An unsigned short right after a char, in a frame and set from a call. */
    h.a = 0xab;
    h.b = make_b();
    CHECK(1, h.a == 0xab && h.b == 0x1234 && sizeof h == 3);

    /* Signed and 32-bit members keep their neighbours. */
    local.tag = 0x5a;
    local.word = -2;
    local.quad = 0x12345678L;
    CHECK(2, local.tag == 0x5a && local.word == -2 && local.quad == 0x12345678L);
    local.quad = -0x10000L;
    CHECK(3, local.quad == -0x10000L && local.word == -2 && local.tag == 0x5a);

    /* Through a pointer, in static memory. */
    global_wire.tag = 1;
    write_quad(&global_wire, -7L);
    global_wire.word = 0x4321;
    CHECK(4, read_word(&global_wire) == 0x4321 && global_wire.quad == -7L && global_wire.tag == 1);

    /* A float and a pointer are copied byte by byte. */
    local.ratio = 2.5f;
    local.link = text;
    CHECK(5, local.ratio == 2.5f && local.link[i] == 'y');
    global_wire.ratio = local.ratio * 2;
    CHECK(6, global_wire.ratio == 5.0f);

    /* Array elements with a variable index; an array of packed structures. */
    local.table[i] = 0x0102;
    local.table[i + 1] = -300;
    wires[i].word = 77;
    wires[i + 1].quad = 0x7fff0001L;
    CHECK(7, local.table[1] == 0x0102 && local.table[2] == -300);
    CHECK(8, wires[1].word == 77 && wires[2].quad == 0x7fff0001L && wires[2].word == 0);

    /* Read-modify-write and increments of a misaligned member. */
    local.word = 40;
    local.word += 2;
    local.word++;
    wires[i].word *= 3;
    CHECK(9, local.word == 43 && wires[1].word == 231 && local.tag == 0x5a);

    /* Bit-fields of a packed structure cross the word, the structure is
       copied. */
    fields[1] = f;
    CHECK(10, check_field(fields[1].b) && fields[1].c == 5 && fields[1].a == 0);
    fields[i].b = 1000;
    CHECK(11, fields[1].b == 1000 && fields[1].c == 5);

    CHECK(12, ((unsigned)&after_char.m & 7) == 0 && sizeof(struct eight) == 8);

    o.c = 7;
    o.f[0] = 100;
    o.f[1] = 13;
    CHECK(13, sum_odd(&o, i) == 113 && o.c == 7);
    set_odd(&o, i, -5);
    CHECK(14, o.f[1] == -5 && o.f[0] == 100 && o.c == 7);

    {
        float in = -1.25f, out = 0;
        put_ratio(&local, &in);
        get_ratio(&local, &out);
        CHECK(15, local.ratio == -1.25f && out == -1.25f && local.quad == -0x10000L);
    }
    CHECK(16, marker_halves());
    return 0;
}
