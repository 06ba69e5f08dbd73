/* Stores converted integers in packed members and compares them, and changes two counters through
   aliases that are read back under their own names. */
typedef struct {
    short s __attribute__((packed));
    double d __attribute__((packed));
} Trial;

Trial trial;
int counter;
extern int counter_alias __attribute__((alias("counter")));
static int hidden;
extern int hidden_alias __attribute__((alias("hidden")));
_Bool flag;
unsigned char byte;

static int check(Trial *t, int s, int d) { return t->s == s && t->d == d; }

int packed_checks(void) {
    Trial local;
    int sixteen = 16;
    local.s = 1;
    local.d = sixteen;
    if (!check(&local, 1, 16)) return 1;
    trial.s = 2;
    trial.d = sixteen / 2;
    if (!check(&trial, 2, 8)) return 2;
    return 0;
}

void bump(void) {
    counter_alias++;
    /* Each call adds 2 and read_alias halves the sum, so two calls read as 2. */
    hidden_alias += 2;
}

int read_alias(void) { return hidden / 2; }
