// Explicit specializations and instantiations: instances the program gives
// its own definitions, instances defined before any use, and explicit
// arguments for a name with several function templates. Returns 0 when
// every result holds, else the number of the first check that failed.

template<int N> struct Fact { enum { v = N * Fact<N - 1>::v }; };
template<> struct Fact<0> { enum { v = 1 }; };

template<int N> long fact() { return N * fact<N - 1>(); }
template<> long fact<0>() { return 1; }

template<class T> int tag(T) { return 1; }
template<> int tag<long>(long) { return 2; }
template<> int tag(char) { return 3; }

template<class T> struct Stack {
    static int made;
    T a[4];
    int n;
    void push(T x);
    T pop();
    int size() { return n; }
};
template<class T> void Stack<T>::push(T x) { a[n++] = x; }
template<class T> T Stack<T>::pop() { return a[--n]; }
template<class T> int Stack<T>::made = 0;
template<> int Stack<char>::made = 9;
// Stack<short> pushes each value twice.
template<> void Stack<short>::push(short x) {
    a[n++] = x;
    a[n++] = x;
}

// A specialization with members of its own, unlike the template's.
template<class T> struct Box { T v; int kind() { return 1; } };
template<> struct Box<double> {
    long whole;
    int kind() { return 2; }
    long twice() { return whole * 2; }
    // An ordinary class: its friend and its defaults are its own.
    friend long boxed(const Box &b, long add = 3) { return b.whole + add; }
    long plus(long add = 70000L) { return whole + add; }
};
long boxed(const Box<double> &b, long add);

template<class T> T max2(T a, T b) { return a > b ? a : b; }

template struct Stack<long>;
template int max2<int>(int, int);
#pragma instantiate Stack<unsigned>
#pragma can_instantiate Stack<signed char>

// Several templates of one name named with explicit arguments.
template<int N, class T> int pick(T) { return N + 1; }
template<int N, class T> int pick(T *) { return N + 2; }
template<class T> int pick(T) { return 100; }
template<class T, class U> long conv(U u) { return long(sizeof(T)) * 10 + u; }
template<class T> long conv(T) { return 7; }
// An integer argument names no pointer parameter.
template<void *P> int which(int) { return 1; }
template<unsigned I> int which(int j) { return int(I) + j; }
// Overload sets as template arguments and as addresses: the parameter or
// target type picks the function, the explicit arguments the templates'
// parameters.
int inc(int a) { return a + 1; }
int inc(long) { return 2; }
template<class T> int triple(T a) { return a * 3; }
template<class T> int triple(T *) { return 0; }
template<int (*F)(int)> struct Call { int at4() { return F(4); } };
// The same for a pointer-to-member parameter, a static member function and
// a reference parameter.
struct Dial {
    int v;
    int get() { return v; }
    int get(int k) { return v + k; }
    static int twice(int a) { return 2 * a; }
    static int twice(long) { return 3; }
};
template<int (Dial::*M)()> struct CallMember { int on(Dial &d) { return (d.*M)(); } };
template<int (&F)(int)> struct CallRef { int at4() { return F(4); } };

// Member templates specialized for one instance (two empty headers), by
// explicit arguments or deduced, static ones too, and in a plain class;
// the other instances keep the template's body.
template<class T> struct Mt {
    T base;
    template<int I> int add(int j) { return I + j + 100; }
    template<class U> int kind(U) { return 1; }
    template<class U> int kind(U *) { return 2; }
    template<class U> static int st(U) { return 5; }
};
template<> template<> int Mt<long>::add<7>(int j) { return j + 7; }
template<> template<> int Mt<long>::add<8>(int j) { return j + 8 + int(base); }
template<> template<> int Mt<long>::kind(int *) { return 20; }
template<> template<> int Mt<long>::st<char>(char) { return 50; }
struct Plain {
    template<class U> int kind(U) { return 1; }
    template<class U> int kind(U *) { return 2; }
};
template<> int Plain::kind(int *) { return 30; }
template<> int Plain::kind<char>(char) { return 31; }
// A member template of a plain class defined outside it.
struct Outside { template<class U> int twice(U u); };
template<class U> int Outside::twice(U u) { return int(u) * 2; }
// One instance's member template given its own template: declared before
// a use and defined after it, or defined at once.
template<class T> struct Own { template<class U> int f(U) { return 42; } };
template<> template<class U> int Own<char>::f(U);
template<> template<class U> int Own<double>::f(U u) { return 24 + int(u); }

// Definitions that a namespace member's qualified name guides to the
// specialization of the most specialized template making their type.
namespace Gd {
template<class T> int f(T) { return 1; }
template<class T> int g(T) { return 1; }
template<class T> int g(T *) { return 5; }
}
int Gd::f(int) { return 2; }
int Gd::g(char *) { return 3; }

// Static data members defined outside their class template: by a
// parenthesized initializer, and without one after an initializer in the
// class; instances defined by explicit instantiations.
int flags_set = 0;
int set_flag() { return ++flags_set; }
template<class T> struct Flags {
    static const int direct;
    static const int in_class = 6;
};
template<class T> const int Flags<T>::direct(set_flag() * 10);
template<class T> const int Flags<T>::in_class;
template const int Flags<int>::direct;
template const int Flags<long>::in_class;

// An operator function template named with its arguments, also after
// "template" in a template; a member template whose return type is a
// member of a member class template; a member class template of a class
// template with a value parameter as the return type of a member defined
// outside the class.
struct Caller {
    template<class T> int operator()(T x) const { return int(sizeof(T)) * 100 + int(x); }
};
template<class F> struct Adaptor {
    template<class A = void> struct result { typedef long type; };
    F f;
    template<class A> typename result<A>::type call(A a) const {
        return this->f.template operator()<A>(a);
    }
};
template<int N> struct Slots {
    template<class T> struct Slot { T v; };
    Slot<long> make(long);
};
template<int N> typename Slots<N>::template Slot<long> Slots<N>::make(long v) {
    Slot<long> s;
    s.v = v * N;
    return s;
}

// A namespace's class template declared, specialized, then defined.
namespace Ns {
template<class T> struct Spec;
template<> struct Spec<int> { int x; int get() const { return x + 1; } };
template<class T> struct Spec { T y; };
}

int main() {
    if (Fact<7>::v != 5040)
        return 1;
    if (fact<10>() != 3628800L)
        return 2;
    if (tag(5) != 1 || tag(5L) != 2 || tag('c') != 3)
        return 3;
    if (Stack<char>::made != 9 || Stack<int>::made != 0)
        return 4;
    Stack<long> sl;
    sl.n = 0;
    sl.push(70000L);
    sl.push(3);
    if (sl.pop() != 3 || sl.pop() != 70000L)
        return 5;
    Stack<short> ss;
    ss.n = 0;
    ss.push(4);
    if (ss.size() != 2 || ss.pop() != 4 || ss.pop() != 4)
        return 6;
    Stack<unsigned> su;
    su.n = 0;
    su.push(40000u);
    if (su.pop() != 40000u)
        return 7;
    Stack<signed char> sc;
    sc.n = 0;
    sc.push(-5);
    if (sc.pop() != -5)
        return 8;
    Box<int> bi;
    Box<double> bd;
    bd.whole = 21;
    if (bi.kind() != 1 || bd.kind() != 2 || bd.twice() != 42)
        return 9;
    if (max2(3, 4) != 4 || max2<int>(9, 2) != 9)
        return 10;
    int x = 0;
    if (pick<3>(x) != 4 || pick<3>(&x) != 5 || pick<int>(x) != 100)
        return 11;
    if (conv<long>(2) != 42)
        return 12;
    if (which<3>(7) != 10)
        return 13;
    Call<inc> ci;
    Call<&inc> cai;
    Call<triple> ct;
    Call<&triple<int> > cat;
    if (ci.at4() != 5 || cai.at4() != 5 || ct.at4() != 12 || cat.at4() != 12)
        return 14;
    int (*by_value)(int) = &triple<int>;
    int (*by_pointer)(int *) = &triple<int>;
    if (by_value(2) != 6 || by_pointer(&x) != 0)
        return 15;
    Mt<long> ml;
    Mt<int> mi;
    ml.base = 1;
    if (ml.add<7>(3) != 10 || ml.add<8>(3) != 12 || mi.add<7>(3) != 110)
        return 16;
    if (ml.kind(&x) != 20 || ml.kind(x) != 1 || mi.kind(&x) != 2 || ml.kind(&ml) != 2)
        return 17;
    if (Mt<long>::st('c') != 50 || Mt<long>::st(1) != 5 || Mt<int>::st('c') != 5)
        return 18;
    Plain p;
    if (p.kind(&x) != 30 || p.kind('c') != 31 || p.kind(2L) != 1 || p.kind(&p) != 2)
        return 19;
    Outside o;
    if (o.twice(21) != 42 || o.twice(3L) != 6)
        return 21;
    Own<int> oi;
    Own<double> od;
    Own<char> oc;
    if (oi.f(0) != 42 || od.f(1) != 25 || oc.f(0) != 36 || oc.f('a') != 36)
        return 22;
    char ch = 0;
    if (Gd::f(0) != 2 || Gd::f(1L) != 1 || Gd::g(&ch) != 3 || Gd::g(&x) != 5 || Gd::g(1) != 1)
        return 23;
    if (Flags<int>::direct != 10 || flags_set != 1 || *&Flags<long>::in_class != 6)
        return 20;
    Caller c;
    Adaptor<Caller> ad;
    if (c.operator()<long>(3) != 403 || c.operator()<char>(5) != 105 || ad.call(7) != 207 ||
        ad.call(9L) != 409)
        return 24;
    Slots<3> slots;
    if (slots.make(-5L).v != -15L)
        return 25;
    Dial d;
    d.v = 8;
    CallMember<&Dial::get> cm;
    Call<&Dial::twice> cs;
    CallRef<inc> cr;
    if (cm.on(d) != 8 || cs.at4() != 8 || cr.at4() != 5)
        return 26;
    Ns::Spec<int> nsi;
    nsi.x = 41;
    Ns::Spec<char> nsc;
    nsc.y = 2;
    if (nsi.get() != 42 || nsc.y != 2)
        return 27;
    Box<double> bw;
    bw.whole = 4;
    if (boxed(bw) != 7 || boxed(bw, 70000L) != 70004L || bw.plus() != 70004L || bw.plus(1) != 5)
        return 28;
    return 0;
}

template<> template<class U> int Own<char>::f(U) { return 36; }
