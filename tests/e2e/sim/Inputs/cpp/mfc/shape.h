// Shared by the three files: a class whose virtual functions and destructor
// shape.cpp defines and whose static member util.cpp defines, a class
// derived from it whose members are all defined in the class, and a
// namespace member that util.cpp defines.
struct Shape {
    Shape();
    virtual int area() const;
    virtual ~Shape();
    int id() const { return ident; }
    static int count;
    int ident;
};

struct Sq : Shape {
    int side;
    Sq(int s) : side(s) {}
    int area() const { return side * side; }
};

namespace geo {
int twice(int);
}

extern Sq small_sq;
extern int destroyed;
int area_of(const Shape& s);
int plain_id();
