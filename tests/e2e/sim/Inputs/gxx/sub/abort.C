// { dg-do run }
extern "C" void abort ();
int main () { abort (); }
