// Temporaries of a constructor's member-initializer list: each dies once
// the base or member it initializes is built, before the next one (also a
// copy made for a base constructor's by-value parameter, which sees what
// that constructor changed). A T numbers itself as it is built and logs
// 100 + that number when destroyed. main returns 0 when every order holds,
// else the number of the first check that failed.
int events[32];
int count;
int ids;
void note(int v) { events[count++] = v; }
struct T {
    int id, x;
    T(int v) : x(v) { id = ++ids; note(id); }
    T(const T& o) : x(o.x) { id = ++ids; note(id); }
    ~T() { note(100 + id); }
};
struct M {
    int got;
    M(const T& t) : got(t.x) { note(50); }
};
struct Base {
    int b;
    Base(T t) : b(t.x) { t.x = 0; note(60); }
};
struct Both : Base {
    M first, second;
    Both(int k) : Base(T(k)), first(T(k + 1)), second(k > 0 ? T(k + 2) : T(0)) { note(70); }
};
struct Passed : Base {
    Passed(T t) : Base(t) { note(80); }
};
int logged(const int* expected, int n) {
    int same = count == n;
    for (int i = 0; same && i < n; ++i)
        same = events[i] == expected[i];
    count = 0;
    ids = 0;
    return same;
}
int main() {
    {
        Both b(1);
        if (b.b != 1 || b.first.got != 2 || b.second.got != 3) return 1;
    }
    // each temporary dies once its member or base is built
    static const int built[] = {1, 60, 101, 2, 50, 102, 3, 50, 103, 70};
    if (!logged(built, 10)) return 2;
    {
        T t(4);
        Passed p(t);
        if (p.b != 4) return 3;
    }
    // the copy for Passed, the copy for Base (destroyed after Base is built,
    // having seen Base's change), then Passed's parameter after the call
    static const int passed[] = {1, 2, 3, 60, 100 + 3, 80, 102, 101};
    if (!logged(passed, 8)) return 4;
    return 0;
}
