// Explicit destructor calls: x.~T() and p->~T() run the destructor of the
// object (its members' and bases' after it), ~B() of a base runs the base's
// alone, a typedef names the class, a class without a destructor and a
// type that is no class destroy nothing (also as a template's parameter),
// an instance of a class template is named by the template's name alone,
// a qualified name (x.T::~T(), also through a typedef, a class template's
// instance and for a class that declares no destructor) calls the same,
// a member class of a class template is named by its own name in a
// template whose parameter its class depends on, and a class with a virtual
// base destroys the complete object. Each destructor logs 100 + a number.
// main returns 0 when every check holds, else the number of the first check
// that failed.
int events[16];
int count;

void note(int v) {
    events[count++] = v;
}

int logged(const int* expected, int n) {
    int same = count == n;
    for (int i = 0; same && i < n; ++i)
        same = events[i] == expected[i];
    count = 0;
    return same;
}

struct B {
    int id;
    ~B() { note(200 + id); }
};
struct A : B {
    int v;
    ~A() { note(100 + v); }
};
struct Plain {
    int x;
};
// Its implicit destructor destroys the member.
struct Member {
    B b;
    int k;
};
typedef A AliasA;

template <class T> struct Slot {
    T value;
    void end() { value.~T(); }
};

template <class T> struct Tagged {
    T n;
    ~Tagged() { note(500 + n); }
};

template <class T> struct Box {
    T v;
};
template <class T> void drop(Box<T>& b) {
    b.Box<T>::~Box();
}

template <class T> struct Outer {
    struct In {
        T n;
        ~In() { note(600 + n); }
    };
};
template <class T> struct Keep {
    typename Outer<T>::In in;
    void end() { in.~In(); }
    void end_through(typename Outer<T>::In* p) { p->~In(); }
};
template <class T> void end_in(typename Outer<T>::In& x) {
    x.~In();
}

#ifdef VIRTUAL_BASES
struct V {
    int t;
    ~V() { note(300 + t); }
};
struct D : virtual V {
    int d;
    ~D() { note(400 + d); }
};
#endif

int main() {
    {
        A a;
        a.v = 1;
        a.id = 2;
        count = 0;
        a.~A();
        static const int whole[] = {101, 202};
        if (!logged(whole, 2))
            return 1;
        A* p = &a;
        p->v = 3;
        p->~A();
        static const int through[] = {103, 202};
        if (!logged(through, 2))
            return 2;
        p->~B();
        static const int base[] = {202};
        if (!logged(base, 1))
            return 3;
        p->~AliasA();
        if (!logged(through, 2))
            return 4;
        Plain q;
        q.~Plain();
        Member m;
        m.b.id = 7;
        m.~Member();
        static const int member[] = {207};
        if (!logged(member, 1))
            return 5;
        int i = 0;
        typedef int I;
        i.~I();
        Slot<A> s;
        s.value.v = 5;
        s.value.id = 6;
        s.end();
        static const int slot[] = {105, 206};
        if (!logged(slot, 2))
            return 6;
        Slot<int> n;
        n.value = 1;
        n.end();
        if (count != 0)
            return 7;
        a.A::~A();
        p->AliasA::~AliasA();
        static const int qualified[] = {103, 202, 103, 202};
        if (!logged(qualified, 4))
            return 15;
        p->B::~B();
        q.Plain::~Plain();
        m.Member::~Member();
        static const int qualified_base[] = {202, 207};
        if (!logged(qualified_base, 2))
            return 16;
        Box<int> box;
        box.v = 0;
        drop(box);
        if (count != 0)
            return 17;
    }
    // The block's end destroys s, m and a once more.
    static const int end[] = {105, 206, 207, 103, 202};
    if (!logged(end, 5))
        return 8;
    {
        Tagged<int> t;
        t.n = 7;
        t.~Tagged();
        Tagged<int>* p = &t;
        p->~Tagged();
        static const int tagged[] = {507, 507};
        if (!logged(tagged, 2))
            return 13;
    }
    static const int tagged_end[] = {507};
    if (!logged(tagged_end, 1))
        return 14;
    {
        Keep<int> k;
        k.in.n = 1;
        k.end();
        k.end_through(&k.in);
        end_in<int>(k.in);
        static const int nested[] = {601, 601, 601};
        if (!logged(nested, 3))
            return 18;
    }
    static const int nested_end[] = {601};
    if (!logged(nested_end, 1))
        return 19;
#ifdef VIRTUAL_BASES
    {
        D x;
        x.d = 1;
        x.t = 2;
        x.~D();
        static const int complete[] = {401, 302};
        if (!logged(complete, 2))
            return 9;
        D* p = &x;
        p->~D();
        if (!logged(complete, 2))
            return 10;
        Slot<D> s;
        s.value.d = 5;
        s.value.t = 6;
        s.end();
        static const int slot[] = {405, 306};
        if (!logged(slot, 2))
            return 11;
    }
    static const int last[] = {405, 306, 401, 302};
    if (!logged(last, 4))
        return 12;
#endif
    return 0;
}
