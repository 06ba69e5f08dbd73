// Friends and using-declarations: a friend function and the member
// functions of a friend class use private members; a friend operator==
// defined in its class is found through its operands' class; a
// using-declaration brings a base's f(int) beside the class's own f(char),
// and a function of the class with the base's parameters hides the base's;
// an access declaration makes a member of a private base public; a
// using-declaration brings in a private base's conversion function, and a
// class's own conversion hides its base's in a further derived class; main,
// a friend, reads a private member; a friend function template of a class
// template reads the instances made before and after its own declaration;
// a class that befriends a class template is read by that template's
// instances made before and after the friend declaration; a member
// template of a class template befriended with both headers reads a private
// member in its body defined outside the class; friend functions defined
// in a class template, used or not, through their instances' arguments, by
// default arguments and by address; a class and a class
// template befriend, with both headers, the member class template Shelf of
// every instance of Store and the member function count of every
// Store<A>::Bin<B>, and with one header the member function total of every
// instance of Store: instances made before and after the friend
// declarations read the private members of the plain class and of two
// instances of the class template, from bodies defined outside before and
// after the friend declarations; "inline friend" and "int friend" declare
// friend templates as "friend" first does. main returns 0 when every result
// is right, else the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

class Account {
    int balance;
    int fee() const { return 2; }
    friend int audit(const Account& a);
    friend class Teller;
    friend int main();

public:
    explicit Account(int b) : balance(b) {}
};

int audit(const Account& a) {
    return a.balance - a.fee();
}

class Teller {
public:
    int deposit(Account& a, int k) { return a.balance += k; }
    int charge(Account* a) { return a->balance -= a->fee(); }
};

namespace geo {
class Point {
    int x, y;

public:
    Point(int px, int py) : x(px), y(py) {}
    // Defined in the class: its body sees the private members and runs
    // after the class is complete.
    friend bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
    friend int manhattan(const Point& p) { return (p.x < 0 ? -p.x : p.x) + (p.y < 0 ? -p.y : p.y); }
};
int manhattan(const Point& p);
} // namespace geo

struct Base {
    int f(int) { return 1; }
    int f(long) { return 2; }
    int g() { return 10; }
    int h(int k) { return 100 + k; }
};

struct Derived : Base {
    using Base::f;
    int f(char) { return 3; }
    // The same parameters as Base::f(long): hides it.
    int f(long) { return 4; }
};

// The class's own functions come first: f(long) hides Base::f(long).
struct Later : Base {
    int f(char) { return 5; }
    int f(long) { return 6; }
    using Base::f;
};

class Wrapper : private Base {
public:
    Base::g;
    using Base::h;
    int own() { return g() + h(1); }
};

struct Outer : Wrapper {
    int both() { return g() + h(2); }
};

struct Celsius {
    int degrees;
    operator int() const { return degrees; }
};

class Reading : private Celsius {
public:
    explicit Reading(int d) { degrees = d; }
    using Celsius::operator int;
};

struct Level {
    operator int() const { return 1; }
};
struct Upper : Level {
    operator int() const { return 2; }
};
struct Top : Upper {};

// Each instance of Vault befriends the function template; Vault<int> is
// made before the template is declared outside the class, Vault<long>
// after.
template <class T> class Vault {
    T secret;

public:
    explicit Vault(T s) : secret(s) {}
    template <class U> friend int open_vault(const Vault<U>& v, int k);
};
Vault<int> early_vault(5);
template <class U> int open_vault(const Vault<U>& v, int k);
Vault<long> late_vault(7L);
template <class U> int open_vault(const Vault<U>& v, int k) {
    return int(v.secret) * k;
}

// Ledger befriends every instance of Reader: Reader<int> was made before
// the friend declaration, Reader<long> after.
class Ledger;
template <class T> struct Reader {
    T read(const Ledger& l) const;
};
Reader<int> early_reader;
class Ledger {
    int total;

public:
    explicit Ledger(int t) : total(t) {}
    template <class> friend struct Reader;
};
Reader<long> late_reader;
template <class T> T Reader<T>::read(const Ledger& l) const {
    return T(l.total) + T(sizeof(T));
}

// Safe befriends the member template count of every instance of Meter,
// naming it with both headers; its body, defined outside both classes,
// reads Safe's private member without depending on the parameters.
class Safe;
template <class T> struct Meter {
    template <class U> int count(U u) const;
};
class Safe {
    int code;

public:
    explicit Safe(int c) : code(c) {}
    template <class A> template <class B> friend int Meter<A>::count(B) const;
};
template <class T> template <class U> int Meter<T>::count(U u) const {
    Safe s(9);
    return s.code * int(sizeof(T)) + int(u);
}

// Friend functions defined in a class template: each instance's friend is
// a function of its own that reads that instance's private member, its
// default arguments read with the instance's argument; one used only in an
// instance's member, one only through its address, one that calls itself;
// a friend whose body is wrong for an argument it is never called with,
// and one never used at all, define nothing.
template <class T> class Purse {
    T coins;

public:
    explicit Purse(T c) : coins(c) {}
    friend T count(const Purse& p) { return p.coins; }
    friend T add(const Purse& p, T k = T(sizeof(T)), T m = T(1)) { return p.coins + k + m; }
    friend long bills(const Purse& p) { return p.coins.bills(); }
    friend T unused_purse(const Purse& p) { return p.coins * T(9); }
    friend T twice(const Purse& p) { return p.coins + p.coins; }
    T doubled() const { return twice(*this); }
    friend T recount(const Purse& p, int n) { return n == 0 ? p.coins : recount(p, n - 1) + T(1); }
};
struct Notes {
    long n;
    Notes(long x) : n(x) {}
    long bills() const { return n * 2; }
};
long count(const Purse<long>& p);

// Crate and each instance of Vat befriend members of every instance of
// Store. Store<int>'s instances are made (and used) before the friend
// declarations, Store<long>'s after; the bodies that read a Vat are defined
// before Vat's definition, those that read a Crate after it.
class Crate;
template <class T> class Vat;
template <class A> struct Store {
    int total(const Crate& c) const;
    int level(const Vat<A>& v) const;
    template <class B> struct Shelf {
        int take(const Crate& c) const;
        int pour(const Vat<B>& v) const;
    };
    template <class B> struct Bin {
        int count(const Crate& c) const;
        int gauge(const Vat<B>& v) const;
    };
};
template <class A> int Store<A>::level(const Vat<A>& v) const {
    return int(v.depth) * 2;
}
template <class A> template <class B> int Store<A>::Shelf<B>::pour(const Vat<B>& v) const {
    return int(v.depth) + int(sizeof(A));
}
Store<int> early_store;
Store<int>::Shelf<char> early_shelf;
Store<int>::Bin<char> early_bin;
int early_levels(const Vat<int>& i, const Vat<char>& c);
class Crate {
    int items;

public:
    explicit Crate(int n) : items(n) {}
    template <class A> friend int Store<A>::total(const Crate&) const;
    template <class A> template <class B> friend struct Store<A>::Shelf;
    template <class A> template <class B> friend int Store<A>::Bin<B>::count(const Crate&) const;
};
template <class T> class Vat {
    T depth;

public:
    explicit Vat(T d) : depth(d) {}
    template <class A> friend int Store<A>::level(const Vat<A>&) const;
    template <class A> template <class B> friend struct Store<A>::Shelf;
    template <class A> template <class B> friend int Store<A>::Bin<B>::gauge(const Vat<B>&) const;
};
int early_levels(const Vat<int>& i, const Vat<char>& c) {
    return early_store.level(i) + early_shelf.pour(c) + early_bin.gauge(c);
}
template <class A> int Store<A>::total(const Crate& c) const {
    return c.items * int(sizeof(A));
}
template <class A> template <class B> int Store<A>::Shelf<B>::take(const Crate& c) const {
    return c.items - int(sizeof(A)) - int(sizeof(B));
}
template <class A> template <class B> int Store<A>::Bin<B>::count(const Crate& c) const {
    return c.items + int(sizeof(A) * sizeof(B));
}
template <class A> template <class B> int Store<A>::Bin<B>::gauge(const Vat<B>& v) const {
    return int(v.depth) * int(sizeof(A));
}
Store<long> late_store;
Store<long>::Shelf<int> late_shelf;
Store<long>::Bin<long> late_bin;

// Friend templates whose "friend" follows other specifiers.
class Hatch {
    int bolt;

public:
    explicit Hatch(int b) : bolt(b) {}
    template <class U> inline friend int unbolt(U u, const Hatch& h);
    template <class U> int friend rebolt(U u, const Hatch& h);
};
template <class U> inline int unbolt(U u, const Hatch& h) {
    return h.bolt + int(u);
}
template <class U> int rebolt(U u, const Hatch& h) {
    return h.bolt * int(u);
}

int as_int(int k) {
    return k;
}

int main() {
    Account acct(50);
    CHECK(1, audit(acct) == 48);
    Teller t;
    CHECK(2, t.deposit(acct, 10) == 60);
    CHECK(3, t.charge(&acct) == 58);
    CHECK(4, audit(acct) == 56);

    geo::Point p(3, -4), q(3, -4), r(4, 3);
    CHECK(5, p == q);
    CHECK(6, !(p == r));
    CHECK(7, geo::manhattan(p) == 7);
    CHECK(8, manhattan(r) == 7);

    Derived d;
    CHECK(9, d.f(1) == 1);
    CHECK(10, d.f('c') == 3);
    CHECK(11, d.f(1L) == 4);
    Later l;
    CHECK(12, l.f(1) == 1);
    CHECK(13, l.f('c') == 5);
    CHECK(14, l.f(1L) == 6);

    Wrapper w;
    CHECK(15, w.g() == 10);
    CHECK(16, w.h(5) == 105);
    CHECK(17, w.own() == 111);
    Outer o;
    CHECK(18, o.both() == 112);
    CHECK(19, o.g() == 10);

    Reading reading(21);
    CHECK(20, as_int(reading) == 21);
    Top top;
    CHECK(21, as_int(top) == 2);
    CHECK(22, acct.balance == 58);

    CHECK(23, open_vault(early_vault, 3) == 15);
    CHECK(24, open_vault(late_vault, 2) == 14);
    Ledger ledger(40);
    CHECK(25, early_reader.read(ledger) == 40 + int(sizeof(int)));
    CHECK(26, late_reader.read(ledger) == 40L + long(sizeof(long)));
    Meter<long> meter;
    CHECK(27, meter.count('a') == 9 * int(sizeof(long)) + 'a');
    CHECK(28, Meter<char>().count(3L) == 12);

    Purse<int> small(4);
    Purse<long> big(70000L);
    CHECK(29, count(small) == 4 && count(big) == 70000L);
    CHECK(30, add(small) == 4 + int(sizeof(int)) + 1 && add(big, 2L) == 70003L &&
                  add(big, 2L, 0L) == 70002L);
    CHECK(31, small.doubled() == 8 && recount(big, 3) == 70003L);
    long (*counter)(const Purse<long>&) = count;
    CHECK(32, counter(big) == 70000L);
    Purse<Notes> notes(Notes(6));
    CHECK(33, bills(notes) == 12 && count(notes).n == 6);
    Crate crate(30);
    Vat<int> vat_int(5);
    Vat<long> vat_long(7L);
    Vat<char> vat_char(4);
    const int si = int(sizeof(int)), sl = int(sizeof(long));
    CHECK(34, early_store.total(crate) == 30 * si && late_store.total(crate) == 30 * sl);
    CHECK(35, early_levels(vat_int, vat_char) == 10 + 4 + si + 4 * si);
    CHECK(36, late_store.level(vat_long) == 14);
    CHECK(37, early_shelf.take(crate) == 30 - si - 1 && late_shelf.take(crate) == 30 - sl - si);
    CHECK(38, late_shelf.pour(vat_int) == 5 + sl);
    CHECK(39, early_bin.count(crate) == 30 + si && late_bin.count(crate) == 30 + sl * sl);
    CHECK(40, late_bin.gauge(vat_long) == 7 * sl);
    Hatch hatch(6);
    CHECK(41, unbolt(1, hatch) == 7 && unbolt('a', hatch) == 6 + 'a');
    CHECK(42, rebolt(2, hatch) == 12 && rebolt(3L, hatch) == 18);
    return 0;
}
