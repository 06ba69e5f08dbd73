// Returns references to objects of differing lifetime: locals, by-value parameters, a temporary, a
// caller's object and a global.
int &f() { int x = 1; return x; }
const int &g() { return 5; }
int &h(int &p) { return p; }
int global;
int &k() { return global; }
int &pick(int c, int a, int b) { return c ? a : b; }
