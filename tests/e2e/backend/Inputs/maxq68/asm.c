/* Small functions whose MAXQ68 assembler source the test reads. */
int gi;
char gc;
struct B10 { char b[10]; } gb1, gb2;
int many(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j);
void sink(int);

void empty(void) {}
int statics(void) { return gi + gc; }
char odd_byte(char c) { char a[2]; a[1] = c; return a[1]; }
void copy(void) { gb1 = gb2; }
void stack_args(int n) { sink(many(1, 2, 3, 4, 5, 6, 7, 8, 9, n)); }
