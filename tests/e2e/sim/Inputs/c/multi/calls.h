/* Shared by calls-main.c, calls-data.c and calls-ops.c. */
enum op { ADD, MUL, NEG };
struct node {
    int value;
    /* Null ends the list; sum_nodes stops there. */
    struct node *next;
};
/* Incomplete here, so users of this header handle it only by pointer and ask arity for the field. */
struct opdesc;
extern struct node nodes[];
extern const char greeting[];
extern long counter;
typedef int (*binop)(int, int);
binop op_for(enum op);
int apply(enum op, int, int);
long bump(long);
int sum_nodes(const struct node *);
const struct opdesc *describe(enum op);
int arity(const struct opdesc *);
