// Members a class inherits: overload sets of a base called through derived
// objects (the object's qualifiers choosing among them), pointers to members
// chosen from an inherited set by their type, static member functions found
// through two subobjects of one base class, and comparisons of pointers to a
// class and to its base that differ in their qualifiers, and a class
// template whose member overrides its base's virtual function. Returns 0 when
// every check holds, else the number of the first that failed.

struct Counter {
    int value;
    int get() { return value; }
    int get() const { return value + 100; }
    int add(int n) { return value + n; }
    int add(long n) { return value + 2 * int(n); }
};
struct Named : Counter {
    int tag;
};
// Two levels down, with a member of its own of another name.
struct Labelled : Named {
    int own() const { return 7; }
};

struct Shared {
    static int twice(int n) { return 2 * n; }
    static int twice() { return 2; }
    static int hits;
    static int count() { return ++hits; }
};
int Shared::hits = 0;
struct Left : Shared {
    int l;
};
struct Right : Shared {
    int r;
};
struct Both : Left, Right {
    int b;
};

struct Base {
    int i;
};
struct Derived : Base {
    int j;
};

struct Shape {
    virtual int area() const { return 0; }
};
template <class T> struct Square : Shape {
    T side;
    int area() const { return side * side; }
};

int failed;

void check(int n, bool ok) {
    if (!ok && !failed)
        failed = n;
}

int main() {
    Named named;
    named.value = 5;
    const Named& view = named;
    check(1, named.get() == 5);
    check(2, view.get() == 105);
    check(3, named.add(1) == 6 && named.add(1L) == 7);
    Labelled labelled;
    labelled.value = 9;
    const Labelled* constant = &labelled;
    check(4, labelled.get() == 9 && constant->get() == 109 && constant->own() == 7);
    Named* pointer = &labelled;
    check(5, pointer->add(2) == 11 && pointer->add(2L) == 13);

    // The type of the pointer to member chooses the inherited function.
    int (Named::*plain)() = &Named::get;
    int (Named::*viewing)() const = &Named::get;
    int (Labelled::*by_long)(long) = &Labelled::add;
    check(6, (named.*plain)() == 5 && (named.*viewing)() == 105);
    check(7, (labelled.*by_long)(3L) == 15);

    // One static function, whichever subobject leads to it.
    Both both;
    check(8, both.twice(4) == 8 && Both::twice() == 2);
    check(9, both.count() == 1 && Both::count() == 2 && Shared::hits == 2);
    Both* through = &both;
    check(10, through->twice(5) == 10);

    // A pointer to a class against a const pointer to its base.
    Derived d;
    Base* bp = &d;
    const Derived* dp = &d;
    check(11, bp == dp && !(bp != dp));
    Derived other;
    const Derived* op = &other;
    check(12, bp != op);
    const Base* either = failed ? bp : dp;
    check(13, either == &d);
    Derived* const* p = 0;
    const Derived** q = 0;
    check(14, p == q);

    Square<int> square;
    square.side = 3;
    const Shape& shape = square;
    check(15, shape.area() == 9);
    return failed;
}
