/* Passes eleven arguments of mixed widths, and makes variadic, recursive and indirect calls;
   rec(4) multiplies its way back to 24, and deep needs c and d within 0 to 9. */
long many(char a, int b, long c, char d, int e, long f, char g, int h, long i, float j, int k);
long callmany(void){ return many(1,2,3,4,5,6,7,8,9,10.0f,11); }
long many2(char a, int b, long c, char d, int e, long f, char g, int h, long i, float j, int k){ return a+b+c+d+e+f+g+h+i+(long)j+k; }
int va(int n, ...);
int callva(void){ return va(3, 1, 2L, 3); }
int rec(int n){ return n<=1 ? 1 : n*rec(n-1); }
void (*fp)(int); void callfp(void){ fp(3); }
int deep(int a,int b,int c,int d){ int x[10]; int i; for(i=0;i<10;i++) x[i]=a*i+b; return x[c]+x[d]; }
