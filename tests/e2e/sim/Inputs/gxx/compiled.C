// Not a run test: the runner leaves it out.
// { dg-do compile }
int main () { return 1; }
