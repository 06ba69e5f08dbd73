// A class whose members one unit defines and another uses.
struct Shape {
    int side;
    static int count;
    Shape();
    ~Shape();
    int get() const;
    static int area(int side);
};
