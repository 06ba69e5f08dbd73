/* Gives the shared v its initial 3 and returns its current value. */
int v = 3;
int read_b(void) { return v; }
