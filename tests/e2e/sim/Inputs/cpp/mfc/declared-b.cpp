// The other half of declared-a.cpp; the namespace fresh is its own.
struct S {
    int x;
    virtual int get() { return x; }
    S() : x(7) {}
};
static S one;
S* make() {
    return &one;
}
int value(S* s) {
    return s->get();
}
namespace fresh {
struct In {
    int a;
    int twice() const { return 2 * a; }
};
int use() {
    In i = {4};
    return i.twice();
}
} // namespace fresh
namespace only2 {
int g() {
    return 3;
}
int f() {
    return g() + fresh::use() - 8;
}
} // namespace only2
struct Node {
    int v;
    Node* next;
    int total() const;
};
int Node::total() const {
    return v + (next ? next->total() : 0);
}
