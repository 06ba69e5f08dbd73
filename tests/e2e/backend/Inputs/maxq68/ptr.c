/* Reads, writes and walks memory through pointers to objects, structures and functions. Pointer
   differences count elements, so p6(&arr[5], &arr[2]) is 3, and p12 copies the terminating zero
   before its loop stops. The globals pi, pc and ps must be set before p8 runs. */
struct S { char c; int i; long l; char a[5]; };
struct S gs, gs2; int arr[20]; char carr[20]; long larr[5];
int *pi; char *pc; struct S *ps;
int p1(int *p, int n){ int s=0; while(n--) s+=*p++; return s; }
char p2(char *p, int i){ return p[i]; }
long p3(long *p, int i){ return p[i]; }
int p4(struct S *s){ return s->i + s->a[2]; }
void p5(struct S *s, long v){ s->l = v; s->a[3] = (char)v; }
int p6(int *a, int *b){ return a-b; }
int *p7(int *a, int k){ return a+k; }
int p8(void){ return *pi + *pc + ps->c; }
void p9(int **pp, int *q){ *pp = q; }
int p10(int (*f)(int), int x){ return f(x); }
int p11(char *s){ int n=0; while(*s++) n++; return n; }
void p12(char *d, const char *s){ while((*d++ = *s++)); }
int p13(int *p){ return p == 0; }
const char *msg = "hello";
char p14(void){ return msg[1]; }
