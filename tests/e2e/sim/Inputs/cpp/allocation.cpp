// The program's own global allocation functions replace the library's:
// each new and delete reaches the matching one with the size asked and the
// pointer given; placement new stores into the buffer; a class's own
// operator new and delete serve new and delete of the class, ::new and
// ::delete the global ones; an allocation that gives null builds nothing
// and yields null, and a delete of null frees nothing. Run with -DOWN_OPERATOR_NEW; returns 0 when
// every result is right, else the number of the first wrong check.
typedef unsigned int size_t;

char heap[256];
size_t heap_used;
size_t last_new_size, last_array_size;
int news, array_news, deletes, array_deletes;
void *last_deleted, *last_array_deleted;

void *take(size_t size) {
    void *block = heap + heap_used;
    heap_used += (size + 1) & ~1u;
    return block;
}

void *operator new(size_t size) { ++news; last_new_size = size; return take(size); }
void *operator new[](size_t size) { ++array_news; last_array_size = size; return take(size); }
void operator delete(void *p) { ++deletes; last_deleted = p; }
void operator delete[](void *p) { ++array_deletes; last_array_deleted = p; }
void *operator new(size_t, void *where) { return where; }

// A class with its own allocation functions over a static pool.
long pool[2];
int class_news, class_deletes;
struct K {
    int v;
    K() : v(9) {}
    ~K() { v = 0; }
    static void *operator new(size_t size) { ++class_news; return size <= sizeof pool ? pool : 0; }
    static void operator delete(void *p) { if (p == pool) ++class_deletes; }
};

// A class whose allocation function always refuses.
int refused_built;
struct Refused {
    int v;
    Refused(int x) : v(x) { ++refused_built; }
    static void *operator new(size_t) { return 0; }
};

int run_time(int n) { return n; }

int main() {
    int *p = new int;
    if (news != 1 || last_new_size != sizeof(int)) return 1;
    int *q = new int[5];
    if (array_news != 1 || last_array_size != 5 * sizeof(int)) return 2;
    int n = run_time(5);
    char *c = new char[n];
    if (array_news != 2 || last_array_size != 5) return 3;
    long (*m)[3] = new long[2][3];
    if (array_news != 3 || last_array_size != 6 * sizeof(long)) return 4;
    int *seven = new int(7);
    int *zero = new int();
    if (*seven != 7 || *zero != 0 || news != 3) return 5;
    delete p;
    if (deletes != 1 || last_deleted != p) return 6;
    delete[] q;
    if (array_deletes != 1 || last_array_deleted != q) return 7;
    delete[] c;
    delete[] m;
    if (array_deletes != 3 || last_array_deleted != m) return 8;
    int buffer[2] = {0, 0};
    int *placed = new (buffer) int(5);
    if (placed != buffer || buffer[0] != 5 || news != 3) return 9;
    K *k = new K;
    if ((void *)k != (void *)pool || k->v != 9 || class_news != 1 || news != 3) return 10;
    delete k;
    if (class_deletes != 1 || deletes != 1) return 11;
    K *g = ::new K;
    if ((void *)g == (void *)pool || g->v != 9 || class_news != 1 || news != 4) return 12;
    ::delete g;
    if (class_deletes != 1 || deletes != 2 || last_deleted != g) return 13;
    Refused *r = new Refused(3);
    if (r != 0 || refused_built != 0) return 14;
    K *none = 0;
    delete none;
    if (class_deletes != 1 || deletes != 2) return 15;
    return 0;
}
