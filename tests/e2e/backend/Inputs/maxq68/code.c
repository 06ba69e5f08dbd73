/* Reads a constant array at a fixed index, so third() returns 3. */
const int table[4] = {1, 2, 3, 4};
int third(void) { return table[2]; }
