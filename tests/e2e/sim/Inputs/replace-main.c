/* Exits with 0 only if f gives 3 and g gives 2. */
int f(void) { return 3; }
int g(void);
int main(void) { return f() == 3 && g() == 2 ? 0 : 1; }
