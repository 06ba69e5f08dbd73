// A class with private and protected data used through its member
// functions and through the member functions of a nested class; its private
// typedef, enumerator, member constant and overloaded member functions are
// used inside the class. main returns 0 when every result is right, else
// the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

class Counter {
    typedef int count_t;
    enum { step = 3 };
    count_t n;
    static const int made = 2;
    int bump(int k) { return n += k; }
    int bump(char) { return n += step; }
    static int twice(int x) { return 2 * x; }
    static int twice(char) { return -1; }

protected:
    int limit;

public:
    // Reads and writes the private data of this object and of another.
    void init(int start, int lim) {
        n = start;
        limit = lim;
    }
    int add(int k) { return bump(k); }
    int add_step() { return bump('s'); }
    int value() const { return n; }
    int doubled() const { return twice(n); }
    int room() const { return limit - n; }
    void take(Counter* other) {
        n += other->n;
        other->n = 0;
    }
    static int count() { return made; }

    // A nested class uses the enclosing class's private members through an
    // object, a pointer and a qualified name.
    struct Inspector {
        count_t seen;
        int look(const Counter& c) { return seen = c.n; }
        int reset(Counter* c) {
            c->n = 0;
            c->limit = Counter::step;
            return Counter::twice(c->limit);
        }
        int total(Counter* a, Counter* b) { return a->n + b->n + Counter::made; }
    };
};

// The two counters live in plain storage: objects of a class with private
// data are not default-constructed yet.
int storage[2][2];

int main() {
    Counter* a = (Counter*)storage[0];
    Counter* b = (Counter*)storage[1];
    a->init(5, 20);
    b->init(7, 10);
    CHECK(1, Counter::count() == 2);
    CHECK(2, a->add(4) == 9);
    CHECK(3, a->add_step() == 12);
    CHECK(4, a->value() == 12);
    CHECK(5, a->doubled() == 24);
    CHECK(6, a->room() == 8);
    a->take(b);
    CHECK(7, a->value() == 19 && b->value() == 0);
    Counter::Inspector in;
    CHECK(8, in.look(*a) == 19 && in.seen == 19);
    CHECK(9, in.total(a, b) == 21);
    CHECK(10, in.reset(a) == 6);
    CHECK(11, a->value() == 0 && a->room() == 3);
    return 0;
}
