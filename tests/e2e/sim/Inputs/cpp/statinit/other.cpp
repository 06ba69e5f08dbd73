// The second unit of statinit: its own initialization routine runs before
// main as well.
extern int x;
int twelve() { return 12; }
int other_value = twelve();
int other_sum = other_value + x;
