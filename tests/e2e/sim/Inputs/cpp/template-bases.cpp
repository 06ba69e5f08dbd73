// Class template instances as bases: completed where the base clause names
// them, their members inherited, their virtual functions overridden, their
// constructors run first. Returns 0 when every check holds, else the number
// of the first that fails.
template <class T> struct Holder {
    T value;
    Holder(T v) : value(v) {}
    T get() const { return value; }
    virtual T twice() const { return value + value; }
    virtual ~Holder() {}
};

struct Ints : Holder<int> {
    Ints() : Holder<int>(21) {}
    int twice() const { return 100; }
};

template <class T> struct Counter : Holder<T> {
    int steps;
    Counter(T v) : Holder<T>(v), steps(3) {}
};

int twice_of(const Holder<int> &h) { return h.twice(); }

int main() {
    Ints i;
    if (i.get() != 21)
        return 1;
    if (twice_of(i) != 100)
        return 2;
    Holder<int> plain(5);
    if (twice_of(plain) != 10)
        return 3;
    Counter<long> c(7);
    if (c.get() != 7 || c.steps != 3 || c.twice() != 14)
        return 4;
    Holder<int> *p = new Ints;
    int t = p->twice();
    delete p;
    if (t != 100)
        return 5;
    return 0;
}
