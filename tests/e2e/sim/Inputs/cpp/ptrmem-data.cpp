// Pointers to data members and to member functions: read and written
// through .* and ->*, selected from tables, and qualified member names.
struct S {
    int a;
    int b;
    char c;
    int f(int x) { return x + a; }
    int g(int x) { return x * b; }
    int h(int x) { return x - b; }
};

struct U {
    int a;
    union {
        int x;
        char y;
    };
};

struct A {
    int x;
};
struct B : A {
    int x;
};

// A table of a class's static data member, defined after the class.
struct Entry {
    int key;
    int (S::*call)(int);
};
struct Map {
    static Entry entries[];
};
Entry Map::entries[] = {{1, &S::g}, {2, 0}};

int S::*pa = &S::a;
int (S::*pf)(int) = &S::f;

int main() {
    S s;
    s.a = 5;
    s.b = 7;
    s.c = 3;
    S* p = &s;
    int bad = 0;
    int S::*members[2] = {&S::a, &S::b};
    int sum = 0;
    for (int k = 0; k < 2; ++k)
        sum += p->*members[k];
    if (sum != 12)
        bad |= 1;
    s.*pa = 11;
    if (s.a != 11 || p->*pa != 11)
        bad |= 2;
    p->*members[1] = 4;
    if (s.b != 4)
        bad |= 4;
    char S::*pc = &S::c;
    if (s.*pc != 3)
        bad |= 8;
    int (S::*table[3])(int) = {&S::f, &S::g, &S::h};
    int results[3];
    for (int k = 0; k < 3; ++k)
        results[k] = (p->*table[k])(10);
    if (results[0] != 21 || results[1] != 40 || results[2] != 6)
        bad |= 16;
    if ((s.*pf)(1) != 12)
        bad |= 32;
    B b;
    b.A::x = 1;
    b.x = 2;
    if (b.A::x != 1 || b.x != 2 || b.A::x == b.x)
        bad |= 64;
    if (Map::entries[1].call != 0 || (s.*Map::entries[0].call)(2) != 2 * s.b)
        bad |= 256;
    U u;
    u.a = 1;
    u.x = 0;
    u.y = 9;
    char U::*py = &U::y;
    int U::*px = &U::x;
    if (u.*py != 9 || &(u.*px) != &u.x)
        bad |= 128;
    return bad;
}
