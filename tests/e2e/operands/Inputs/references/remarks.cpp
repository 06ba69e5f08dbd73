// Binds const references: a conversion or bit-field needs a temporary, while direct refers to i
// itself.
struct B { int f : 3; } b;
int i;
void g() {
    const int &c = 1L;
    const int &r = b.f;
    const int &direct = i;
    (void)direct;
    const double &d = i;
}
