// Classes whose key functions (and so tables and type-information
// records) the other unit defines.
struct Animal {
    virtual int legs() const;
    int weight;
};

struct Dog : Animal {
    int legs() const;
    int barks;
};

struct Bird : Animal {
    int legs() const;
};

Animal *make_dog();
Animal *make_bird();
