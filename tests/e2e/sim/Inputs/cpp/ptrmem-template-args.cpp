// Templates whose arguments are pointers to members: each argument makes
// an instance of its own (its own name), which reaches the member it names.
struct S {
    int a;
    int b;
    int twice(int v) { return 2 * v + a; }
    int thrice(int v) { return 3 * v + b; }
    virtual int over(int v) { return v + 100; }
};

struct T : S {
    int over(int v) { return v + 200; }
};

template <int S::*p> struct Field {
    static int get(S& s) { return s.*p; }
    static void set(S* s, int v) { s->*p = v; }
};

template <int (S::*f)(int)> struct Call {
    static int on(S& s, int v) { return (s.*f)(v); }
};

// The parameter's class is the template's first parameter: each instance
// takes the class its argument gives, and an explicit instantiation names
// an instance that is no longer dependent.
template <class C, int (C::*f)(int)> struct Bound {
    int value(C* c, int v) { return (c->*f)(v); }
};
template class Bound<S, &S::twice>;
template class Bound<T, &T::over>;

template <int S::*p> struct Reader {
    int operator()(S& s) const { return s.*p; }
};

int main() {
    S s;
    s.a = 1;
    s.b = 2;
    if (Field<&S::a>::get(s) != 1 || Field<&S::b>::get(s) != 2)
        return 1;
    Field<&S::b>::set(&s, 7);
    if (s.b != 7 || s.a != 1)
        return 2;
    Reader<&S::a> ra;
    Reader<&S::b> rb;
    if (ra(s) != 1 || rb(s) != 7)
        return 3;
    if (Call<&S::twice>::on(s, 5) != 11 || Call<&S::thrice>::on(s, 5) != 22)
        return 4;
    T t;
    t.a = 0;
    t.b = 0;
    if (Call<&S::over>::on(s, 1) != 101 || Call<&S::over>::on(t, 1) != 201)
        return 5;
    Bound<S, &S::twice> bs;
    Bound<T, &T::over> bt;
    if (bs.value(&s, 3) != 7 || bt.value(&t, 3) != 203)
        return 6;
    return 0;
}
