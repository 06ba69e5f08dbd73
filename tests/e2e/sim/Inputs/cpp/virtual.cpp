// Virtual calls through base pointers and references reach the final
// overrider; a constructor's and a destructor's calls reach their own
// class's; a pure virtual function is reached through its overrider.
// Returns 0 when every check holds, else the number of the first that fails.

int log_value;

struct Shape {
    int sides;
    Shape() : sides(0) { sides = count(); }
    virtual int count() { return 1; }
    virtual int area() = 0;
    int twice() { return 2 * area(); }
    virtual ~Shape() { log_value = log_value * 10 + count(); }
};

struct Square : Shape {
    int side;
    Square(int s) : side(s) {}
    int count() { return 4; }
    int area() { return side * side; }
    ~Square() { log_value = log_value * 10 + count(); }
};

struct Cube : Square {
    Cube(int s) : Square(s) {}
    int area() { return 6 * side * side; }
};

struct Counter {
    virtual int next() { return ++value; }
    virtual int step() { return 1; }
    int value;
    Counter() : value(0) {}
};

struct Fast : Counter {
    int step() { return 5; }
    int next() { value += step(); return value; }
};

int area_of(Shape &s) { return s.area(); }
int count_of(Shape *s) { return s->count(); }

int main() {
    Square sq(3);
    Cube cu(2);
    Shape *p = &sq;
    if (p->area() != 9)
        return 1;
    p = &cu;
    if (p->area() != 24)
        return 2;
    if (area_of(cu) != 24 || area_of(sq) != 9)
        return 3;
    if (count_of(&cu) != 4)
        return 4;
    // A base member function reaches the overrider.
    if (sq.twice() != 18 || cu.twice() != 48)
        return 5;
    // In Shape's constructor the object is a Shape.
    if (sq.sides != 1 || cu.sides != 1)
        return 6;
    Fast f;
    Counter *c = &f;
    c->next();
    if (c->next() != 10)
        return 7;
    Counter plain;
    c = &plain;
    if (c->next() != 1 || c->step() != 1)
        return 8;
    {
        Square t(1);
        log_value = 0;
    }
    // ~Square, then ~Shape seeing a Shape.
    if (log_value != 41)
        return 9;
    return 0;
}
