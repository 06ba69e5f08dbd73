/*
 * Maps operation codes to functions and descriptors, with apply sending NEG to another file's
 * function and the rest through op_for.
 */
#include "calls.h"

struct opdesc {
    enum op op;
    int arity;
};

/* Rows must follow the order of the enum, because describe uses the code as the index. */
static const struct opdesc table[] = {{ADD, 2}, {MUL, 2}, {NEG, 1}};

int negate_scaled(int);

static int scale(int x) { return x + 1000; }

static int add(int a, int b) { return a + b; }
static int mul(int a, int b) { return a * b; }

binop op_for(enum op op) { return op == ADD ? add : mul; }

int apply(enum op op, int a, int b) {
    if (op == NEG)
        return negate_scaled(a);
    /* This file's scale(0) is 1000, which the subtraction cancels; binding to another file's scale
       would give a wrong result. */
    return op_for(op)(a, b) + scale(0) - 1000;
}

const struct opdesc *describe(enum op op) { return &table[op]; }

int arity(const struct opdesc *d) { return d->arity; }
