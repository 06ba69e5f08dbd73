/* Wraps the single stack as push, pop and depth, passing only pointers because the struct is
   incomplete here. */
struct stack;
struct stack *the_stack(void);
void stack_put(struct stack *, int);
int stack_take(struct stack *);
int stack_depth(const struct stack *);

int push(int v) {
    stack_put(the_stack(), v);
    return v;
}
int pop(void) { return stack_take(the_stack()); }
int depth(void) { return stack_depth(the_stack()); }
