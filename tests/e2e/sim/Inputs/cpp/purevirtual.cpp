// Calls through a base whose virtual functions are pure reach the
// overriders of the object's class, also two levels down and through a
// reference; in every C++ mode. main returns 0 when every result is right,
// else the number of the first check that failed.
#define CHECK(n, cond)                                                                             \
    if (!(cond))                                                                                   \
    return n

struct Shape {
    virtual int area() = 0;
    virtual int sides() = 0;
};

struct Square : Shape {
    int s;
    int area() { return s * s; }
    int sides() { return 4; }
};

struct Cube : Square {
    int area() { return 6 * s * s; }
};

struct Triangle : Shape {
    int base, height;
    int area() { return base * height / 2; }
    int sides() { return 3; }
};

int total(Shape* p) {
    return p->area() * 10 + p->sides();
}
int sides_of(Shape& r) {
    return r.sides();
}

int main() {
    Square sq;
    sq.s = 3;
    Cube cu;
    cu.s = 2;
    Triangle tr;
    tr.base = 4;
    tr.height = 5;
    Shape* shapes[3] = {&sq, &cu, &tr};
    CHECK(1, total(shapes[0]) == 94);
    CHECK(2, total(shapes[1]) == 244);
    CHECK(3, total(shapes[2]) == 103);
    CHECK(4, sides_of(cu) == 4);
    CHECK(5, sides_of(tr) == 3);
    int sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += shapes[i]->sides();
    CHECK(6, sum == 11);
    return 0;
}
