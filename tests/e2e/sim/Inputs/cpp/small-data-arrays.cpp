// Arrays of class objects in a program of the small data model, where
// objects with static storage live in __data8 and automatic ones on the
// stack: file-scope and local static arrays are built and destroyed by the
// runtime's __data8 routines, local ones by its __data16 routines; a
// default argument that builds a class temporary with a destructor is
// supplied to each element by the constructor's default version; new and
// delete of arrays use the heap; a member array is built the same way, and
// so are the elements a braced list leaves out.
// Kept small: __data8 holds 256 bytes. Returns 0 when every result is right.
extern "C" void __run_needed_destructions(void);

int events[24];
int event_count;
void note(int e) { events[event_count++] = e; }
int events_are(const int *expected, int n) {
    if (event_count != n)
        return 0;
    for (int i = 0; i < n; ++i)
        if (events[i] != expected[i])
            return 0;
    event_count = 0;
    return 1;
}

// The temporary a default argument builds: logged as 100 + value.
struct Tag {
    int v;
    Tag(int x) : v(x) { note(100 + v); }
    ~Tag() { note(-100 - v); }
};

struct Cell {
    int id;
    Cell(const Tag &t = Tag(2)) : id(t.v) { note(id); }
    ~Cell() { note(-id); }
};

Cell file_cells[2];

int local_cells() {
    Cell automatic[2];
    static Cell kept[2];
    return automatic[1].id + kept[0].id;
}

// A member array: built by the class's implicit constructor.
struct Pair {
    Cell c[2];
};

int pair_ids() {
    Pair p;
    return p.c[0].id + p.c[1].id;
}

// A braced list that builds the first element and leaves the second to
// the default constructor.
int mixed_ids() {
    Cell mixed[2] = {Cell(Tag(7))};
    return mixed[0].id + mixed[1].id;
}

int main() {
    // Each element's temporary dies once that element is built.
    { static const int e[] = {102, 2, -102, 102, 2, -102}; if (!events_are(e, 6)) return 1; }
    if (local_cells() != 4) return 2;
    {
        static const int e[] = {102, 2, -102, 102, 2, -102, 102, 2, -102, 102, 2, -102, -2, -2};
        if (!events_are(e, 14)) return 3;
    }
    if (pair_ids() != 4) return 7;
    { static const int e[] = {102, 2, -102, 102, 2, -102, -2, -2}; if (!events_are(e, 8)) return 8; }
    if (mixed_ids() != 9) return 9;
    { static const int e[] = {107, 7, -107, 102, 2, -102, -2, -7}; if (!events_are(e, 8)) return 10; }
    Cell *made = new Cell[2];
    if (made[0].id != 2) return 4;
    delete[] made;
    { static const int e[] = {102, 2, -102, 102, 2, -102, -2, -2}; if (!events_are(e, 8)) return 5; }
    // The local static array, then the file-scope one, last built first.
    __run_needed_destructions();
    { static const int e[] = {-2, -2, -2, -2}; if (!events_are(e, 4)) return 6; }
    return 0;
}
