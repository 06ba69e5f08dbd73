// typeid and dynamic_cast while an object is built and destroyed: a class
// whose virtual bases lie inside a larger object is, during its constructor
// and destructor, the complete object, seen from itself and from each of its
// virtual bases, whichever way the larger object places them. The checks
// are made from calls nested several deep, as the bodies of constructors
// called from constructors make them. Returns 0 when every check holds, else
// the number of the first that failed.
#include <typeinfo>

int failed;
int checks;

void fail(int n) {
    if (!failed)
        failed = n;
}

struct A {
    A();
    virtual ~A();
    virtual void check(void* whole, const std::type_info& type);
    int a;
};
struct B {
    B();
    virtual ~B();
    virtual void check(void* whole, const std::type_info& type);
    int b;
};
struct C : virtual B, virtual A {
    C();
    virtual ~C();
    virtual void check(void* whole, const std::type_info& type);
    int c;
};
struct D : virtual A {
    D();
    virtual ~D();
    virtual void check(void* whole, const std::type_info& type);
    int d;
};
// C's virtual bases come before C inside E.
struct E : virtual C, virtual D {
    E();
    virtual ~E();
    virtual void check(void* whole, const std::type_info& type);
    int e;
};
struct F : virtual E {
    F();
    virtual ~F();
    virtual void check(void* whole, const std::type_info& type);
    int f;
};

// Each check names the complete object it expects and that object's type.
void A::check(void* whole, const std::type_info& type) {
    ++checks;
    if (dynamic_cast<void*>(this) != whole)
        fail(1);
    else if (typeid(*this) != type)
        fail(2);
}
void B::check(void* whole, const std::type_info& type) {
    ++checks;
    if (dynamic_cast<void*>(this) != whole)
        fail(3);
    else if (typeid(*this) != type)
        fail(4);
}
void C::check(void* whole, const std::type_info& type) {
    ++checks;
    if (dynamic_cast<void*>(this) != whole)
        fail(5);
    else if (typeid(*this) != type)
        fail(6);
    // Down from a virtual base to the class under construction.
    else if (dynamic_cast<C*>(static_cast<A*>(this)) != this)
        fail(7);
    A::check(whole, type);
    B::check(whole, type);
}
void D::check(void* whole, const std::type_info& type) {
    ++checks;
    if (dynamic_cast<void*>(this) != whole)
        fail(8);
    else if (dynamic_cast<D*>(static_cast<A*>(this)) != this)
        fail(9);
    A::check(whole, type);
}
void E::check(void* whole, const std::type_info& type) {
    ++checks;
    if (dynamic_cast<void*>(this) != whole)
        fail(10);
    // Across from one virtual base to another of the same complete object.
    else if (dynamic_cast<D*>(static_cast<C*>(this)) != static_cast<D*>(this))
        fail(11);
    C::check(whole, type);
    D::check(whole, type);
}
void F::check(void* whole, const std::type_info& type) {
    ++checks;
    if (dynamic_cast<void*>(this) != whole)
        fail(12);
    else if (typeid(*this) != typeid(F))
        fail(13);
    E::check(whole, type);
}

A::A() {
    check(this, typeid(A));
}
A::~A() {
    check(this, typeid(A));
}
B::B() {
    check(this, typeid(B));
}
B::~B() {
    check(this, typeid(B));
}
C::C() {
    check(this, typeid(C));
}
C::~C() {
    check(this, typeid(C));
}
D::D() {
    check(this, typeid(D));
}
D::~D() {
    check(this, typeid(D));
}
E::E() {
    check(this, typeid(E));
}
E::~E() {
    check(this, typeid(E));
}
F::F() {
    check(this, typeid(F));
}
F::~F() {
    check(this, typeid(F));
}

int main() {
    {
        F f;
        // After construction every part belongs to f.
        A* pa = &f;
        if (dynamic_cast<void*>(pa) != (void*)&f || typeid(*pa) != typeid(F))
            fail(20);
        if (dynamic_cast<C*>(pa) != static_cast<C*>(&f))
            fail(21);
    }
    {
        E e;
        C c;
        D d;
    }
    // A, B, C, D, E and F each built and destroyed inside f: 1, 1, 3, 2, 6
    // and 7 checks; then inside e, c and d.
    if (failed == 0 && checks != 2 * (20 + 13 + 5 + 3))
        return 30;
    return failed;
}
