/* Three files; this one never names the struct. stack-api.c only declares
   it, stack-impl.c defines it: the definition comes last and stands for the
   struct from then on. */
int push(int);
int pop(void);
int depth(void);

int main(void) {
    push(3);
    push(4);
    if (depth() != 2) return 1;
    if (pop() != 4) return 2;
    if (pop() != 3 || depth() != 0) return 3;
    return 0;
}
