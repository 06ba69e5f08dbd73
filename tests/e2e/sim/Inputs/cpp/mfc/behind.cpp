// A small unit that the simulator tests put in front of a one-file program
// compiled with --mfc: the program's entities are then all copied from a
// further unit into this one.
static int behind_helper(int x) {
    return x + 1;
}

int behind_value = 3;

int behind_fn() {
    return behind_helper(behind_value);
}

struct BehindClass {
    int v;
    int get() const { return v; }
};

int behind_class() {
    BehindClass c = {2};
    return c.get();
}
