/* Supplies one static box, whose value get reads through the box's own self pointer. */
typedef struct box { int v; struct box *self; } Box;
typedef int T;
extern T tv;
int g = 4;
static Box one;
Box *make(int v) { one.v = v; one.self = &one; return &one; }
int get(const Box *b) { return b->self->v; }
const char *msg(void) { return "hi there"; }
