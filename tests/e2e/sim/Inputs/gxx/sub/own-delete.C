// { dg-do run }
// The program's own global operator delete replaces the runtime's.
static int deleted;
void operator delete(void *p) throw() { deleted++; }
int main () { int *i = new int; delete i; return deleted == 1 ? 0 : 1; }
