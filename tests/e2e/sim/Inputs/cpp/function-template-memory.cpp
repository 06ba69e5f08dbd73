// With the maker's extensions: a function template called with pointers
// into the default memory and into __data16 deduces one type, without a
// memory attribute, and both calls reach the one instance.
template <class T> T deref(T *p) { return *p; }
template <class T> void put(T *p, T v) { *p = v; }

int x = 1;
__data16 int y = 2;
__data16 long z = 70000L;

int main() {
    if (deref(&x) != 1 || deref(&y) != 2) return 1;
    put(&y, 5);
    put(&x, 7);
    if (x != 7 || y != 5) return 2;
    if (deref(&z) != 70000L) return 3;
    return 0;
}
