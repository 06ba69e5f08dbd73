/* A library module: f gives way to a program's own f. */
int f(void) { return 1; }
int g(void) { return 2; }
