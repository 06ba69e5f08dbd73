// With the maker's extensions: a function template called with pointers
// into the default memory and into __data16 deduces one type, without a
// memory attribute, and both calls reach the one instance.
template <class T> T deref(T *p) { return *p; }
template <class T> void put(T *p, T v) { *p = v; }

// Each instance counts its calls: calls through pointers (and references)
// into either memory reach one instance.
template <class T> int calls(T *) {
    static int n;
    return ++n;
}
template <class T, int N> int len(T (*)[N]) {
    static int n;
    return ++n * 10 + N;
}
template <class T, int N> int rlen(T (&)[N]) {
    static int n;
    return ++n * 10 + N;
}

// A parameter pointing into a memory of its own takes a pointer into that
// memory as it is.
template <class T> T from_data8(T __data8* p) {
    return *p + 1;
}

__data8 int w = 4;
int x = 1;
__data16 int y = 2;
__data16 long z = 70000L;
__data16 int b[4];
int c[4];
__data16 int m[2][3];

int main() {
    if (deref(&x) != 1 || deref(&y) != 2) return 1;
    put(&y, 5);
    put(&x, 7);
    if (x != 7 || y != 5) return 2;
    if (deref(&z) != 70000L) return 3;
    if (calls(&x) != 1 || calls(&y) != 2 || calls(&z) != 1) return 4;
    if (len(&b) != 14 || len(&c) != 24 || len(&m) != 12) return 5;
    if (rlen(c) != 14 || rlen(b) != 24 || rlen(m) != 12) return 6;
    if (from_data8(&w) != 5 || deref(&w) != 4) return 7;
    return 0;
}
