// A class whose members one unit defines and another uses; each unit also
// has a local class of the same name with members of the same names, which
// stay apart.
struct Shape {
    int side;
    static int count;
    Shape();
    ~Shape();
    int get() const;
    static int area(int side);
};

int other_local();
