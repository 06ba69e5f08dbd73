/* Keeps one static stack, empty at start, whose top is both the depth and the next free index. */
struct stack {
    int top;
    int items[4];
};
static struct stack one;

struct stack *the_stack(void) { return &one; }
void stack_put(struct stack *s, int v) { s->items[s->top++] = v; }
int stack_take(struct stack *s) { return s->items[--s->top]; }
int stack_depth(const struct stack *s) { return s->top; }
