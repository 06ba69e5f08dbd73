// Arrays of class members copied by an implicit copy constructor, element by
// element: through a copy constructor with a further, defaulted parameter
// (its default argument evaluated for each element), and through the copy
// constructor of a class with a virtual base (each element a complete
// object). main returns 0 when every check holds, else the number of the
// first check that failed.
int copies, calls;
int next_add() { return ++calls; }

struct E {
    int v;
    E() : v(0) {}
    E(const E& o, int add = next_add()) : v(o.v + add) { ++copies; }
};
struct Row {
    E cell[3];
    int n;
};
struct Grid {
    E cell[2][2];
};

#ifdef VIRTUAL_BASES
struct V {
    int tag;
    V() : tag(5) {}
    V(const V& o) : tag(o.tag + 1) {}
};
struct Q : virtual V {
    int q;
    Q() : q(1) {}
    Q(const Q& o) : V(o), q(o.q + 10) {}
};
struct HasQ {
    Q qs[2];
};
#endif

int main() {
    Row a;
    for (int i = 0; i < 3; ++i)
        a.cell[i].v = i * 10;
    a.n = 7;
    Row b = a;
    if (copies != 3 || calls != 3 || b.n != 7)
        return 1;
    for (int i = 0; i < 3; ++i)
        if (b.cell[i].v != i * 10 + i + 1)
            return 2;
    Grid g;
    g.cell[1][1].v = 100;
    Grid h = g;
    if (copies != 7 || calls != 7)
        return 3;
    int sum = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            sum += h.cell[i][j].v;
    if (sum != 100 + 4 + 5 + 6 + 7)
        return 4;
#ifdef VIRTUAL_BASES
    HasQ p;
    HasQ r = p;
    for (int i = 0; i < 2; ++i)
        if (r.qs[i].q != 11 || r.qs[i].tag != 6)
            return 5;
#endif
    return 0;
}
