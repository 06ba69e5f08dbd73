// A run test of a later standard: left out.
// { dg-do run { target c++11 } }
int main () { return 1; }
