// Partial specializations of class templates: the instance is made from
// the most specialized one whose pattern matches its arguments, with the
// parameters deduced from them (a pointed-to type, two equal arguments,
// an array's element type and bound, a const pointed-to type, a value
// taken from a default argument), and gets that specialization's members,
// size and member functions. main returns 0 when every result is right,
// else the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

template <class T> struct IsPtr { enum { v = 0 }; };
template <class T> struct IsPtr<T*> { enum { v = 1 }; };

template <class T, class U> struct Same { enum { v = 0 }; };
template <class T> struct Same<T, T> { enum { v = 1 }; };

template <class T> struct Len { enum { v = 0 }; };
template <class T, int N> struct Len<T[N]> {
    enum { v = N };
    T last(const T (&a)[N]) const { return a[N - 1]; }
};

template <class T> struct K { enum { v = 0 }; };
template <class T> struct K<T*> { enum { v = 1 }; };
template <class T> struct K<const T*> { enum { v = 2 }; };

// The primary and the specialization have other members; the one for
// pointers reaches the primary's instance for the pointed-to type.
template <class T> struct Box {
    T v;
    T get() const { return v; }
    int kind() const { return 0; }
};
template <class T> struct Box<T*> {
    T* p;
    long extra;
    Box<T>* plain;
    T get() const { return *p; }
    int kind() const { return 1; }
};
struct Ref {
    long* p;
    long extra;
    Box<long>* plain;
};

// Two parameters, one fixed: the specialization keeps the other.
template <class T, class U> struct Pair {
    T a;
    U b;
};
template <class T> struct Pair<T, char> {
    T a;
    char b;
    char c;
};

// A default argument from a member constant of an instance of the earlier
// parameters: the specialization its value selects, also when the instance
// is named in another template.
template <class T> struct Wide { static const bool value = sizeof(T) > 2; };
template <class T> struct Size { enum { v = sizeof(T) }; };
template <class T, bool W = Wide<T>::value> struct Pick;
template <class T> struct Pick<T, true> { typedef long type; enum { v = 4 }; };
template <class T> struct Pick<T, false> { typedef char type; enum { v = 1 }; };
template <class T, int N = Size<T>::v> struct Bytes { char b[N]; };
template <class T> struct Holder {
    typedef typename Pick<T>::type held_type;
    held_type h;
    Holder(const T& t) : h(held_type(t)) {}
};

int use(IsPtr<int*>* p) { return p == 0 ? 1 : 0; }
int len(Len<int[7]>* p) { return p == 0 ? 2 : 0; }

int main() {
    CHECK(1, IsPtr<int>::v == 0 && IsPtr<char*>::v == 1 && IsPtr<int**>::v == 1);
    CHECK(2, (Same<int, long>::v == 0 && Same<int, int>::v == 1 && Same<char*, char*>::v == 1));
    CHECK(3, Len<int[7]>::v == 7 && Len<long[2]>::v == 2 && Len<int>::v == 0);
    CHECK(4, K<const int*>::v == 2 && K<int*>::v == 1 && K<int>::v == 0);
    long x = 70000L;
    Box<long> plain;
    plain.v = -5L;
    Box<long*> b;
    b.p = &x;
    b.extra = -70001L;
    b.plain = &plain;
    CHECK(5, sizeof(Box<long*>) == sizeof(Ref) && sizeof(Box<char>) == 1);
    CHECK(6, b.get() == 70000L && b.kind() == 1 && b.extra == -70001L);
    CHECK(7, b.plain->get() == -5L && plain.kind() == 0);
    Pair<long, char> pc;
    pc.a = 123456L;
    pc.b = 'b';
    pc.c = 'c';
    Pair<char, long> pl;
    pl.a = 'a';
    pl.b = -123456L;
    CHECK(8, pc.a == 123456L && pc.b == 'b' && pc.c == 'c' && sizeof(Pair<char, char>) == 3);
    CHECK(9, pl.a == 'a' && pl.b == -123456L);
    int seven[7] = {1, 2, 3, 4, 5, 6, 77};
    Len<int[7]> l;
    CHECK(10, l.last(seven) == 77);
    CHECK(11, use(0) == 1 && len(0) == 2);
    CHECK(12, Pick<long>::v == 4 && Pick<char>::v == 1 && sizeof(Pick<long>::type) == 4);
    CHECK(13, sizeof(Bytes<long>) == 4 && sizeof(Bytes<Pair<long, char> >) == 6);
    Holder<long> hl(-70000L);
    Holder<char> hc('z');
    CHECK(14, hl.h == -70000L && sizeof(hl) == 4 && hc.h == 'z' && sizeof(hc) == 1);
    return 0;
}
