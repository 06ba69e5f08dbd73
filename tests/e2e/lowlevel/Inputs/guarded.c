/* Count-down loops written with their own guard: the block that ends in
   the guard's jump is the loop's preheader. */
void clear(unsigned char *p, unsigned n) { if (n > 0) do { *p++ = 0; } while (--n); }
void fillw(int *p, unsigned n, int v) { if (n) do { *p++ = v; } while (--n); }
int sum(const unsigned char *p, unsigned n) { int s = 0; if (n) do { s += *p++; } while (--n); return s; }
