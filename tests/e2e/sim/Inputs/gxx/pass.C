// { dg-do run }
int twice (int &x) { return x += x; }
int main () { int x = 2; return twice (x) - 4; }
