// Shared by bases-a.cpp and bases-b.cpp: an enumeration, a typedef of an
// unnamed struct, a nested class, a static constant member, two bases and
// a virtual base, whose members the two files define in turn.
enum Color { Red, Green = 5, Blue };
typedef struct {
    int x, y;
} Pt;
struct Outer {
    struct Inner {
        int v;
        int get() const;
    };
    Inner in;
    static const int K = 3;
    int k() const { return K; }
};
struct A {
    virtual int a() const;
    int av;
};
struct B {
    virtual int b() const;
    int bv;
};
struct C : A, B {
    int a() const;
    int b() const;
};
struct V {
    int vv;
    virtual int w() const { return vv; }
};
struct D1 : virtual V {};
struct D2 : virtual V {};
struct DD : D1, D2 {
    int w() const { return 40; }
};
int other();
Color pick(Pt p);
extern DD dd;
