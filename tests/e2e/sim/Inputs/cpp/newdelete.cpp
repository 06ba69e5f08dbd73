// new and delete of class objects and arrays of them (also with a class's
// own array allocation functions), placement new, a
// class's own operator new and delete, arrays of class objects at every
// storage duration, placement array new of a class that keeps its count,
// delete of an object through its conversion to a pointer. Returns 0 when
// every result is right.
typedef unsigned int size_t;
void *operator new(size_t, void *where) { return where; }
size_t placed_size;
void *operator new[](size_t size, void *where) { placed_size = size; return where; }
extern "C" size_t __data16_array_new_prefix_size;

int events[64];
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

struct Logged {
    int id;
    Logged(int i = 7) : id(i) { note(id); }
    ~Logged() { note(-id); }
};

struct Plain {
    int v;
    Plain(int x) : v(x) { note(x); }
};

int next_id = 10;
struct Numbered {
    int id;
    Numbered() : id(next_id++) { note(id); }
    ~Numbered() { note(-id); }
};

// A class with its own allocation functions over a static pool.
char pool[16];
int pool_news, pool_deletes;
struct Pooled {
    int v;
    Pooled() : v(5) {}
    ~Pooled() { note(99); }
    static void *operator new(size_t size) { ++pool_news; return size <= sizeof pool ? pool : 0; }
    static void operator delete(void *p) { if (p == pool) ++pool_deletes; }
};

// A class with its own array allocation functions, the deallocation one
// told the size.
long array_pool[8];
int array_news, array_deletes;
size_t array_size, freed_size;
struct Arrayed {
    int id;
    Arrayed() : id(next_id++) { note(id); }
    ~Arrayed() { note(-id); }
    static void *operator new[](size_t size) {
        ++array_news;
        array_size = size;
        return size <= sizeof array_pool ? array_pool : 0;
    }
    static void operator delete[](void *p, size_t size) {
        if (p == array_pool) {
            ++array_deletes;
            freed_size = size;
        }
    }
};

Logged file_scope[2];

// A count computed once at run time.
int count_calls;
int counted(int v) { ++count_calls; return v; }

// Deleted through its conversion to a pointer.
struct Handle {
    Logged *p;
    operator Logged *() { return p; }
};

int local_arrays() {
    Logged automatic[3];
    static Logged local_static[2];
    return automatic[2].id + local_static[1].id;
}

int main() {
    // Construction at file scope (before main).
    { static const int e[] = {7, 7}; if (!events_are(e, 2)) return 1; }
    Logged *p = new Logged(3);
    if (p->id != 3) return 2;
    delete p;
    { static const int e[] = {3, -3}; if (!events_are(e, 2)) return 3; }
    Logged *none = 0;
    delete none;
    if (event_count != 0) return 4;
    Numbered *a = new Numbered[4];
    if (a[0].id != 10 || a[3].id != 13) return 5;
    delete[] a;
    { static const int e[] = {10, 11, 12, 13, -13, -12, -11, -10}; if (!events_are(e, 8)) return 6; }
    int n = 3;
    Numbered *b = new Numbered[n];
    delete[] b;
    { static const int e[] = {14, 15, 16, -16, -15, -14}; if (!events_are(e, 6)) return 7; }
    int buffer[2];
    Plain *placed = new (buffer) Plain(4);
    if ((void *)placed != (void *)buffer || buffer[0] != 4) return 8;
    { static const int e[] = {4}; if (!events_are(e, 1)) return 9; }
    Pooled *q = new Pooled;
    if ((void *)q != (void *)pool || q->v != 5 || pool_news != 1) return 10;
    delete q;
    if (pool_deletes != 1) return 11;
    { static const int e[] = {99}; if (!events_are(e, 1)) return 12; }
    Pooled *g = ::new Pooled;
    if ((void *)g == (void *)pool || pool_news != 1 || g->v != 5) return 13;
    ::delete g;
    if (pool_deletes != 1) return 14;
    { static const int e[] = {99}; if (!events_are(e, 1)) return 15; }
    if (local_arrays() != 14) return 16;
    { static const int e[] = {7, 7, 7, 7, 7, -7, -7, -7}; if (!events_are(e, 8)) return 17; }
    if (local_arrays() != 14) return 18;
    { static const int e[] = {7, 7, 7, -7, -7, -7}; if (!events_are(e, 6)) return 19; }
    int *i = new int(7);
    int *z = new int();
    if (*i != 7 || *z != 0) return 20;
    delete i;
    delete z;
    // The default argument: given to one object, and to each element by
    // the constructor's default version.
    Logged *d = new Logged;
    Logged *two = new Logged[2];
    if (d->id != 7 || two[1].id != 7) return 24;
    delete[] two;
    delete d;
    { static const int e[] = {7, 7, 7, -7, -7, -7}; if (!events_are(e, 6)) return 25; }
    Arrayed *own = new Arrayed[3];
    if (array_news != 1 || array_size < 3 * sizeof(Arrayed) || own[2].id != 19) return 21;
    delete[] own;
    if (array_deletes != 1 || freed_size != array_size) return 22;
    { static const int e[] = {17, 18, 19, -19, -18, -17}; if (!events_are(e, 6)) return 23; }
    // The block asked for holds the runtime's prefix before the elements.
    long slab[8];
    Numbered *placed_array = new (slab) Numbered[2];
    if ((char *)placed_array != (char *)slab + __data16_array_new_prefix_size) return 26;
    if (placed_size != 2 * sizeof(Numbered) + __data16_array_new_prefix_size) return 27;
    if (placed_array[1].id != 21) return 28;
    placed_array[1].~Numbered();
    placed_array[0].~Numbered();
    { static const int e[] = {20, 21, -21, -20}; if (!events_are(e, 4)) return 29; }
    Numbered *placed_run = new (slab) Numbered[counted(2)];
    if (count_calls != 1 || (char *)placed_run != (char *)slab + __data16_array_new_prefix_size) return 31;
    if (placed_size != 2 * sizeof(Numbered) + __data16_array_new_prefix_size) return 32;
    placed_run[1].~Numbered();
    placed_run[0].~Numbered();
    { static const int e[] = {22, 23, -23, -22}; if (!events_are(e, 4)) return 33; }
    Handle h = {new Logged(8)};
    delete h;
    { static const int e[] = {8, -8}; if (!events_are(e, 2)) return 30; }
    return 0;
}
