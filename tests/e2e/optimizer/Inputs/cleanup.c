/* Pairs a product the result does not depend on with a tail call that accumulates: f(3, 0) gives
   6. */
int d(int a) { int t = a * 3; return a; }
int f(int n, int a) { if (n == 0) return a; return f(n - 1, a + n); }
