typedef char *va_list;
int f(int n) { va_list ap; va_start(ap, n); va_end(ap); return n; }
int g(int n, ...) { va_list ap; int local = 0; va_start(ap, local); va_end(ap); return n; }
int h(int n, ...) { va_list ap; int r; va_start(ap, n); r = va_arg(ap, char); va_end(ap); return r; }
int k(int n, ...) { va_list ap; va_start(ap, n); va_arg(ap, int[2]); va_arg(n + 1, int); va_end(ap); return n; }
int old(n) int n; { va_list ap; va_start(ap, n); va_end(ap); return n; }
