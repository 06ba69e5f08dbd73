// Members declared in their class and defined outside it: member functions
// (overloaded on const), a constructor and a destructor that count live objects
// in a static data member, a static member function, a default argument
// given only in the class, a member class defined outside its class, a
// static data member built by its constructor, a class named by a typedef
// and conversion functions. main returns 0 when every check holds, else the
// number of the first that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

struct Counter {
    int id;
    static int live;
    static int made;
    Counter();
    ~Counter();
    int get() const;
    int kind();
    int kind() const;
    void bump(int by = 3);
    static int twice(int x);
    struct Node;
    enum { base = 100 };
};

int Counter::live = 0;
int Counter::made;

Counter::Counter() {
    id = base + made;
    ++made;
    ++live;
}

Counter::~Counter() {
    --live;
}

int Counter::get() const {
    return id;
}

// Overloads on the object's qualifiers are told apart by their definitions.
int Counter::kind() {
    return 1;
}

int Counter::kind() const {
    return 2;
}

// The default argument comes from the declaration in the class.
void Counter::bump(int by) {
    id += by;
}

int Counter::twice(int x) {
    return 2 * x + live;
}

struct Counter::Node {
    int value;
    Node* next;
    int sum() const;
};

int Counter::Node::sum() const {
    int total = 0;
    for (const Node* n = this; n != 0; n = n->next)
        total += n->value;
    return total;
}

// A static data member of its own class, built by the constructor before
// main.
struct Holder {
    int v;
    Holder();
    static Holder one;
};

Holder::Holder() {
    v = 9;
}

Holder Holder::one;

typedef struct {
    int x;
    int scaled(int by) const;
} Point;

int Point::scaled(int by) const {
    return x * by;
}

int live_in_block() {
    Counter a;
    Counter b;
    return Counter::live;
}

struct Celsius {
    int degrees;
    operator int() const;
    operator bool();
};

Celsius::operator int() const {
    return degrees + 273;
}

Celsius::operator bool() {
    return degrees > 0;
}

int main() {
    CHECK(1, Counter::live == 0 && Counter::made == 0);
    {
        Counter c;
        CHECK(2, c.get() == 100);
        CHECK(3, Counter::live == 1);
        c.bump();
        CHECK(4, c.get() == 103);
        c.bump(10);
        CHECK(5, c.get() == 113);
        CHECK(6, Counter::twice(4) == 9);
        const Counter& view = c;
        CHECK(12, c.kind() == 1 && view.kind() == 2);
    }
    CHECK(7, Counter::live == 0 && Counter::made == 1);
    CHECK(8, live_in_block() == 2);
    CHECK(9, Counter::live == 0 && Counter::made == 3);
    Counter::Node last = {5, 0};
    Counter::Node first = {7, &last};
    CHECK(10, first.sum() == 12);
    Point p;
    p.x = 6;
    CHECK(11, p.scaled(7) == 42);
    CHECK(13, Holder::one.v == 9);
    Celsius warm = {20};
    const Celsius& fixed = warm;
    int kelvin = fixed;
    CHECK(14, kelvin == 293);
    Celsius cold = {-5};
    CHECK(15, warm && !cold);
    return 0;
}
