// Members of class templates: member functions defined outside the class
// (with their own parameter names), a member defined in the class, static
// data members (one per instance, an array with a braced initializer, one
// of a nested class), constructors and a destructor, members that differ
// only in const, members of a template in a namespace, a default argument
// of a member (one that names a static data member; one that only some
// instances could compile, instantiated for the calls that use it, also on
// a nested class), a member used only from another class's inline member
// function, a member used before its definition, overloads defined
// outside (also ones with as many parameters, told apart by types that
// hold template arguments), a nested class's members, operator and
// conversion functions defined outside, members of a partial
// specialization, static data members of structure type (with braces; also
// a plain class's, used before its definition) whose members are selected,
// static members of the class's own type, classes nested two deep and
// member classes declared before their definition, each defined for an
// instance only when that instance needs it, and arrays of classes of a
// template's definition. main returns 0 when every
// result is right, else the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

template <class T> struct Stack {
    T d[4];
    int n;
    static int made;
    Stack() : n(0) { ++made; }
    void push(T v, int times = 1);
    T pop();
    int size() const { return n; }
    int unused();
    T peek(int from_top) const;
    T peek() const;
    static int limits[2];
    struct Node {
        T v;
        static int count;
        T twice() const { return v + v; }
        T plus(T w) const;
    };
};

template <class T> int Stack<T>::made = 0;
template <class T> int Stack<T>::limits[2] = {4, sizeof(T)};
template <class T> int Stack<T>::Node::count = 3;

template <class U> void Stack<U>::push(U v, int times) {
    for (int i = 0; i < times; ++i)
        d[n++] = v;
}

template <class T> T Stack<T>::pop() {
    return d[--n];
}

template <class T> int Stack<T>::unused() {
    return 7;
}

template <class T> T Stack<T>::peek(int from_top) const {
    return d[n - 1 - from_top];
}

template <class T> T Stack<T>::peek() const {
    return d[n - 1];
}

template <class T> struct Counted {
    static long total;
    static int calls;
    int bump(int by);
};

template <class T> long Counted<T>::total = 70000L;
template <class T> int Counted<T>::calls;

// Uses members of an instance (Stack<long>::peek) only from its own inline
// member function.
struct User {
    Stack<long> s;
    long run() {
        s.push(1L);
        s.push(2L);
        long top = s.peek();
        s.pop();
        return top * 10 + s.peek(0);
    }
};

// Used before the definition below.
int early() {
    Counted<char> c;
    return c.bump(3) + c.bump(4);
}

template <class T> int Counted<T>::bump(int by) {
    ++calls;
    total += by;
    return calls;
}

template <class T> T Stack<T>::Node::plus(T w) const {
    return v + w;
}

int alive;

template <class T> struct Box {
    T v;
    Box();
    Box(T w);
    ~Box();
    T& get();
    const T& get() const;
};

template <class T> Box<T>::Box() : v(0) {
    ++alive;
}
template <class T> Box<T>::Box(T w) : v(w) {
    ++alive;
}
template <class T> Box<T>::~Box() {
    --alive;
}
template <class T> T& Box<T>::get() {
    return v;
}
template <class T> const T& Box<T>::get() const {
    return v;
}

long boxes() {
    Box<long> a(70000L);
    const Box<long> b(5L);
    Box<long> c;
    a.get() += b.get();
    return alive == 3 ? a.get() + c.get() : -1;
}

namespace lib {
template <class T> struct Acc {
    T v;
    static int bias;
    T get() const;
};
template <class T> T Acc<T>::get() const {
    return v + bias;
}
template <class T> int Acc<T>::bias = 5;
} // namespace lib

template <class T> struct Dflt {
    static T base;
    T f(T x = base, int y = sizeof(T));
};
template <class T> T Dflt<T>::base = 40000;
template <class T> T Dflt<T>::f(T x, int y) {
    return x + y;
}

// T::seed() exists for Seeded only: Pick<long> calls pick with its
// argument, Pick<Seeded> with the default (the inline one and the one
// defined outside).
struct Seeded {
    long v;
    static Seeded seed() {
        Seeded s;
        s.v = 70003L;
        return s;
    }
};
template <class T> struct Pick {
    long pick(T x = T::seed(), int add = sizeof(T)) { return value(x) + add; }
    long later(int k, T x = T::seed());
    static long value(long x) { return x; }
    static long value(Seeded x) { return x.v; }
};
template <class T> long Pick<T>::later(int k, T x) {
    return value(x) * k;
}
// The same on a class nested in Pick, defined apart from its instance.
template <class T> struct PickOuter {
    struct In {
        long pick(T x = T::seed()) { return Pick<T>::value(x) + 1; }
    };
};

template <class T> struct Num {
    T v;
    Num& operator=(const Num& o);
    bool operator==(const Num& o) const;
    T& operator[](int i);
    Num operator+(const Num& o) const;
    operator T() const;
    operator bool() const;
};
template <class T> Num<T>& Num<T>::operator=(const Num& o) {
    v = o.v + 1;
    return *this;
}
template <class T> bool Num<T>::operator==(const Num<T>& o) const {
    return v == o.v;
}
template <class T> T& Num<T>::operator[](int i) {
    return i == 0 ? v : v;
}
template <class T> Num<T> Num<T>::operator+(const Num& o) const {
    Num r;
    r.v = v + o.v;
    return r;
}
template <class T> Num<T>::operator T() const {
    return v * 2;
}
template <class T> Num<T>::operator bool() const {
    return v != 0;
}

template <class A, class B> struct Two {
    int kind() const;
};
template <class A, class B> int Two<A, B>::kind() const {
    return 1;
}
template <class A> struct Two<A, long> {
    A a;
    long b;
    static int made;
    int kind() const;
    long sum() const;
};
template <class A> int Two<A, long>::kind() const {
    return 2;
}
template <class X> long Two<X, long>::sum() const {
    return a + b + made;
}
template <class A> int Two<A, long>::made = 3;

template <class R, class T> struct Bar {
    R r;
    T t;
};
// Overloads of one name with one parameter each.
template <class T> struct Over {
    T i;
    int f(Bar<char, T> const& b);
    int f(Bar<T, T> const& b);
    int f(T* p);
    int f(char c);
    int g();
    int g() const;
};
template <class T> int Over<T>::f(Bar<T, T> const& b) {
    return b.r + b.t + i;
}
template <class U> int Over<U>::f(Bar<char, U> const& b) {
    return 1000 + b.t;
}
template <class T> int Over<T>::f(char c) {
    return c;
}
template <class T> int Over<T>::f(T* p) {
    return *p + 1;
}
template <class T> int Over<T>::g() const {
    return 1;
}
template <class T> int Over<T>::g() {
    return 2;
}

// Overloads of a nested class's member, in a namespace opened again.
namespace lib {
template <class T> struct Outer {
    struct Node {
        int g(T t);
        int g(char c);
    };
};
template <class T> int Outer<T>::Node::g(char c) {
    return c + 1;
}
template <class T> int Outer<T>::Node::g(T t) {
    return t + 200;
}
} // namespace lib

struct Pair {
    int x, y;
};
template <class T> struct HasPair {
    static Pair p;
};
template <class T> Pair HasPair<T>::p = {1, 2};
struct PlainPair {
    static Pair q;
};
int pairs() {
    return HasPair<long>::p.y * 100 + PlainPair::q.x * 10 + (&HasPair<char>::p)->x;
}
Pair PlainPair::q = {3, 4};
// Static members of the class's own type, used before their definitions.
template <class T> struct Own {
    static Own self;
    static Own arr[2];
    T v;
};
template <class T> Own<T> Own<T>::self;
template <class T> Own<T> Own<T>::arr[2];
struct PlainOwn {
    static PlainOwn self;
    int v;
    int get() { return self.v; }
};
PlainOwn PlainOwn::self = {7};

// Bad and BadFwd compile only for HasX, the one argument that names them;
// Later, BadFwd and Fwd are declared before their definitions (Fwd private,
// then defined public: the instances' copies are public too).
struct HasX {
    typedef long x;
};
template <class T> struct Deep {
    typedef T value;
    struct Mid {
        struct In {
            value v;
            T get() const;
            T twice() const { return v + v; }
        };
        struct Bad {
            typename T::x w;
        };
        struct Later;
        Later* later;
        struct Later : In {
            T z;
            T sum() const;
        };
        In in;
        T m;
    };
    Mid mid;
    Mid pair[2];
  private:
    struct Fwd;
  public:
    struct BadFwd;
    Fwd* p;
    struct Fwd {
        T f;
        T both() const { return f + T(sizeof(Mid)); }
    };
    struct BadFwd {
        typename T::x q;
    };
    T fwd() const { return p->both(); }
};
template <class T> T Deep<T>::Mid::In::get() const {
    return v + T(1);
}
template <class T> T Deep<T>::Mid::Later::sum() const {
    return this->get() + z;
}

// Arrays of classes of a template's own definition.
template <class T> T local_array() {
    struct L {
        T a;
    };
    L arr[2];
    arr[1].a = T(3);
    return arr[1].a + T(sizeof(arr) / sizeof(L));
}

int deep_checks() {
    Deep<int> di;
    di.mid.in.v = 20;
    di.mid.m = 1;
    CHECK(27, di.mid.in.get() == 21 && di.mid.in.twice() == 40 && di.mid.m == 1);
    Deep<long>::Mid::Later l;
    l.v = 70000L;
    l.z = 2L;
    Deep<long>::Mid ml;
    ml.later = &l;
    CHECK(28, ml.later->sum() == 70003L && ml.later->twice() == 140000L);
    Deep<HasX>::Mid::Bad b;
    b.w = 70000L;
    Deep<HasX>::BadFwd bf;
    bf.q = 5L;
    CHECK(29, b.w + bf.q == 70005L);
    Deep<int>::Fwd f;
    f.f = 7;
    di.p = &f;
    CHECK(30, di.fwd() == 7 + int(sizeof(Deep<int>::Mid)) && sizeof(Deep<char>::Mid::In) == 1);
    di.pair[1].in.v = 4;
    CHECK(31, sizeof(di.pair) == 2 * sizeof(Deep<int>::Mid) && di.pair[1].in.get() == 5 &&
                  local_array<long>() == 5L);
    return 0;
}

int main() {
    if (int r = deep_checks())
        return r;
    Stack<int> si;
    si.push(1);
    si.push(2);
    si.push(3);
    CHECK(1, si.size() == 3);
    CHECK(2, si.pop() == 3 && si.pop() == 2 && si.pop() == 1 && si.size() == 0);
    Stack<long> sl;
    sl.push(70000L);
    sl.push(80000L);
    sl.push(90000L);
    CHECK(3, sl.pop() == 90000L && sl.pop() == 80000L && sl.pop() == 70000L);
    Stack<int> other;
    CHECK(4, Stack<int>::made == 2 && Stack<long>::made == 1);
    other.push(5, 3);
    CHECK(5, other.size() == 3 && other.pop() == 5);
    other.push(6);
    CHECK(6, other.peek() == 6 && other.peek(1) == 5);
    User u;
    CHECK(7, u.run() == 21 && Stack<long>::made == 2);
    CHECK(8, early() == 3 && Counted<char>::total == 70007L && Counted<char>::calls == 2);
    Counted<int> ci;
    CHECK(9, ci.bump(1) == 1 && Counted<int>::total == 70001L && Counted<char>::calls == 2);
    Stack<long>::Node node;
    node.v = 40000L;
    CHECK(10, node.twice() == 80000L && node.plus(30000L) == 70000L);
    CHECK(11, sizeof(Stack<char>) == 4 + sizeof(int));
    CHECK(12, boxes() == 70005L && alive == 0);
    lib::Acc<long> acc;
    acc.v = 70000L;
    CHECK(13, acc.get() == 70005L && lib::Acc<long>::bias == 5);
    Dflt<long> dl;
    CHECK(14, dl.f() == 40004L && dl.f(1L) == 5L);
    Num<long> n1, n2;
    n1.v = 70000L;
    n2 = n1;
    CHECK(15, n2.v == 70001L && !(n1 == n2) && (n1 + n2).v == 140001L);
    n2[0] = 5L;
    long twice = n2;
    CHECK(16, twice == 10L && n2.v == 5L && (n2 ? 1 : 0) == 1);
    Two<char, long> t;
    t.a = 1;
    t.b = 70000L;
    Two<char, int> w;
    CHECK(17, t.kind() == 2 && w.kind() == 1 && t.sum() == 70004L);
    Over<long> o;
    o.i = 10L;
    const Over<long>& co = o;
    Bar<long, long> bl;
    bl.r = 700L;
    bl.t = 2L;
    Bar<char, long> bc;
    bc.t = 5L;
    long k = 41L;
    CHECK(18, o.f(bl) == 712 && o.f(bc) == 1005 && o.f(&k) == 42 && o.f('a') == 'a');
    CHECK(19, o.g() == 2 && co.g() == 1);
    lib::Outer<long>::Node on;
    CHECK(20, on.g(1L) == 201 && on.g('a') == 'b');
    Pick<long> pl;
    Pick<Seeded> ps;
    CHECK(21, pl.pick(70000L) == 70004L && pl.pick(5L, 1) == 6L && pl.later(2, 3L) == 6L);
    CHECK(22, ps.pick() == 70003L + long(sizeof(Seeded)) && ps.later(1) == 70003L);
    CHECK(23, Stack<long>::limits[0] == 4 && Stack<long>::limits[1] == sizeof(long) &&
                  Stack<int>::limits[1] == sizeof(int) && Stack<int>::Node::count == 3);
    PickOuter<long>::In il;
    PickOuter<Seeded>::In is;
    CHECK(24, il.pick(70000L) == 70001L && is.pick() == 70004L);
    CHECK(25, pairs() == 231 && HasPair<long>::p.x == 1 && PlainPair::q.y == 4);
    Own<int>::self.v = 5;
    Own<long>::arr[1].v = 70000L;
    CHECK(26, Own<int>::self.v + PlainOwn::self.get() == 12 && Own<long>::arr[1].v == 70000L &&
                  Own<long>::arr[0].v == 0);
    return 0;
}
