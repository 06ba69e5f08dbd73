// typeid and dynamic_cast: the dynamic type read through an object's table,
// casts down, across and to the complete object (none from or to a base that
// is not public), and the records of types that are not classes. Returns 0 when every check holds, else the number
// of the first that failed.
#include <typeinfo>

struct Shape {
    virtual int area() const { return 0; }
    int tag;
};
struct Square : Shape {
    int area() const { return side * side; }
    int side;
};
struct Circle : Shape {
    int area() const { return 3 * r * r; }
    int r;
};
struct Named {
    virtual const char *label() const { return "named"; }
    int serial;
};
// A second base at a non-zero offset.
struct Tile : Square, Named {
    const char *label() const { return "tile"; }
    int colour;
};
struct Plain {
    int v;
};
// A virtual base below a non-virtual one.
struct Base {
    virtual int id() const { return 1; }
    int b;
};
struct Left : virtual Base {
    int l;
};
struct Leaf : Left {
    int id() const { return 3; }
    int f;
};

// A class twice among the bases.
struct Top {
    virtual int t() const { return 1; }
};
struct Mid : Top {
    int m;
};
struct MidA : Mid {
    int a;
};
struct MidB : Mid {
    int b;
};
struct Both : MidA, MidB {
    int both;
};

// A base that is not public.
struct Secret : private Named {
    Named *self() { return this; }
    int s;
};
struct Holder : Shape, Secret {
    int h;
};

static int equal(const char *a, const char *b) {
    int i = 0;
    while (a[i] != 0 && a[i] == b[i])
        i = i + 1;
    return a[i] == b[i];
}

static Shape *pick(Shape *a, Shape *b, int first) { return first ? a : b; }

int main() {
    Square square;
    square.side = 4;
    Circle circle;
    circle.r = 2;
    Tile tile;
    tile.side = 3;
    tile.serial = 7;
    Shape *ps = pick(&square, &circle, 1);
    Shape *pc = pick(&square, &circle, 0);
    Shape *none = 0;

    // Down to the right class, to a wrong one, and of a null pointer.
    if (dynamic_cast<Square *>(ps) != &square)
        return 1;
    if (dynamic_cast<Circle *>(ps) != 0)
        return 2;
    if (dynamic_cast<Square *>(none) != 0)
        return 3;
    if (dynamic_cast<Circle *>(pc)->area() != 12)
        return 4;
    // Across from the first base to the second, and back down from it.
    Shape *pt = pick(&tile, &circle, 1);
    Named *pn = dynamic_cast<Named *>(pt);
    if (pn != static_cast<Named *>(&tile) || pn->serial != 7 || (void *)pn == (void *)pt)
        return 5;
    if (dynamic_cast<Tile *>(pn) != &tile || dynamic_cast<Square *>(pn) != &tile)
        return 6;
    if (dynamic_cast<Circle *>(pn) != 0)
        return 7;
    // To the complete object.
    if (dynamic_cast<void *>(pn) != (void *)&tile)
        return 8;
    // A reference.
    Shape &rs = *ps;
    if (dynamic_cast<Square &>(rs).side != 4)
        return 9;

    // typeid of objects: their dynamic classes.
    if (typeid(*ps) == typeid(*pc) || !(typeid(*ps) == typeid(Square)))
        return 10;
    Square other;
    Shape *po = pick(&other, &circle, 1);
    if (!(typeid(*po) == typeid(*ps)) || typeid(*pt) != typeid(Tile))
        return 11;
    if (!equal(typeid(*pn).name(), "Tile") || !equal(typeid(*pc).name(), "Circle"))
        return 12;
    // A class without table and types that are not classes.
    Plain plain;
    if (!equal(typeid(plain).name(), "Plain") || !(typeid(Plain) == typeid(plain)))
        return 13;
    if (!equal(typeid(int).name(), "int") || typeid(int) == typeid(long))
        return 14;
    int i = 0;
    if (!(typeid(i) == typeid(int)) || !(typeid(const int &) == typeid(int)))
        return 15;
    char *text = 0;
    if (!(typeid(char *) == typeid(text)) || typeid(char *) == typeid(const char *))
        return 16;

    // A class with a virtual base: down from its non-virtual base.
    Leaf leaf;
    leaf.f = 5;
    Left *pl = &leaf;
    Leaf *back = dynamic_cast<Leaf *>(pl);
    if (back != &leaf || back->f != 5 || typeid(*pl) != typeid(Leaf))
        return 17;
    // Down and across from the virtual base.
    Base *pb = pl;
    if ((void *)pb == (void *)&leaf || dynamic_cast<Leaf *>(pb) != &leaf)
        return 18;
    if (dynamic_cast<Left *>(pb) != pl || dynamic_cast<void *>(pb) != (void *)&leaf)
        return 19;
    if (typeid(*pb) != typeid(Leaf) || dynamic_cast<Leaf &>(*pb).f != 5)
        return 20;
    // From either of the repeated bases: the complete object, and down to
    // the copy of the intermediate class that holds it.
    Both both;
    Top *first = static_cast<MidA *>(&both);
    Top *second = static_cast<MidB *>(&both);
    if (first == second || dynamic_cast<Both *>(first) != &both ||
        dynamic_cast<Both *>(second) != &both)
        return 21;
    if (dynamic_cast<Mid *>(first) != static_cast<MidA *>(&both) ||
        dynamic_cast<Mid *>(second) != static_cast<MidB *>(&both))
        return 22;
    if (dynamic_cast<MidB *>(first) != static_cast<MidB *>(&both) ||
        dynamic_cast<void *>(second) != (void *)&both)
        return 23;
    Secret secret;
    Named *hidden = secret.self();
    if (dynamic_cast<Secret *>(hidden) != 0 || dynamic_cast<void *>(hidden) != (void *)&secret)
        return 24;
    Holder holder;
    Named *inner = holder.self();
    Shape *outer = &holder;
    if (dynamic_cast<Holder *>(inner) != 0 || dynamic_cast<Shape *>(inner) != 0)
        return 25;
    if (dynamic_cast<Secret *>(outer) != static_cast<Secret *>(&holder) ||
        dynamic_cast<Named *>(outer) != 0)
        return 26;
    return 0;
}
