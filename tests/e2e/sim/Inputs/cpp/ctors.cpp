// Constructors and destructors, counted as they run: members built in
// declaration order whatever the initializer list's order and destroyed in
// reverse, a local object destroyed at the end of its block and when a
// return leaves it, an array destroyed last element first, members built
// and destroyed by the implicit default constructor and destructor (also of
// a local class), a member a braced list leaves out, a default argument of
// the default constructor, and a class whose private data is used through
// its member functions and those of a nested class. main returns 0 when
// every result is right, else the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

int events[64];
int count;

int note(int v) {
    events[count++] = v;
    return v;
}

// The events since the mark, compared with the expected ones.
bool saw(int mark, const int* expected, int n) {
    if (count - mark != n)
        return false;
    for (int i = 0; i < n; ++i)
        if (events[mark + i] != expected[i])
            return false;
    return true;
}

struct M {
    int id;
    M() { id = note(10); }
    ~M() { note(20); }
};

// Members numbered by the order they are built in.
struct Order {
    int j;
    int k;
    Order() : k(note(2)), j(note(1)) {}
};

struct Two {
    int a;
    M first;
    int b;
    M second;
    Two() : b(7), a(6) {}
    ~Two() { note(30); }
};

// Nothing written: the compiler defines both.
struct Holder {
    int n;
    M m;
};

struct D {
    int a;
    D(int x = 3) { a = x; }
};

struct W {
    int n;
    M m;
};

class Account {
    int balance;

public:
    Account() { balance = 5; }
    void add(int v) { balance += v; }
    int get() const { return balance; }
    class Audit {
        int checks;

    public:
        Audit() { checks = 1; }
        int run(const Account& a) {
            ++checks;
            return a.get() + checks;
        }
    };
};

struct Counter {
    int id;
    Counter() { id = note(count); }
    ~Counter() { note(100 + id); }
};

int leave_early(int x) {
    M inner;
    if (x)
        return 1;
    return 2;
}

int main() {
    {
        int mark = count;
        Order o;
        const int built[] = {1, 2};
        CHECK(1, saw(mark, built, 2));
        CHECK(2, o.j == 1 && o.k == 2);
    }
    {
        int mark = count;
        {
            Two t;
            CHECK(3, t.a == 6 && t.b == 7 && t.first.id == 10 && t.second.id == 10);
        }
        // Built in order; the body's event, then the members last first.
        const int seen[] = {10, 10, 30, 20, 20};
        CHECK(4, saw(mark, seen, 5));
    }
    {
        int mark = count;
        {
            M a;
            note(1);
        }
        const int block[] = {10, 1, 20};
        CHECK(5, saw(mark, block, 3));
    }
    {
        int mark = count;
        CHECK(6, leave_early(1) == 1);
        CHECK(7, leave_early(0) == 2);
        const int returns[] = {10, 20, 10, 20};
        CHECK(8, saw(mark, returns, 4));
    }
    {
        int mark = count;
        {
            Counter v[3];
            CHECK(9, v[0].id == mark && v[1].id == mark + 1 && v[2].id == mark + 2);
        }
        const int array[] = {mark, mark + 1, mark + 2, 100 + mark + 2, 100 + mark + 1,
                             100 + mark};
        CHECK(10, saw(mark, array, 6));
    }
    {
        int mark = count;
        {
            Holder h;
            h.n = 4;
            CHECK(11, h.m.id == 10);
        }
        const int implicit[] = {10, 20};
        CHECK(12, saw(mark, implicit, 2));
    }
    {
        int mark = count;
        {
            W w = {1};
            CHECK(13, w.n == 1 && w.m.id == 10);
        }
        const int partial[] = {10, 20};
        CHECK(14, saw(mark, partial, 2));
    }
    {
        D d;
        CHECK(15, d.a == 3);
    }
    {
        Account acct;
        acct.add(2);
        Account::Audit audit;
        CHECK(16, acct.get() == 7);
        CHECK(17, audit.run(acct) == 9);
    }
    {
        // A local class: its implicit members are defined inside main.
        int mark = count;
        {
            struct Local {
                M m;
                int k;
                Local() : k(5) {}
            };
            struct Plain {
                M m;
            };
            Local l;
            Plain p;
            CHECK(18, l.m.id == 10 && l.k == 5 && p.m.id == 10);
        }
        const int local[] = {10, 10, 20, 20};
        CHECK(19, saw(mark, local, 4));
    }
    return 0;
}
