// Prefix ++ and -- of pointers and floating values used as statements step
// by the element's size (and by one for floating values).
long arr[3] = {1, 2, 3};
const char text[] = "abc";
const long carr[3] = {4, 5, 6};

long *step_long(long *a) { ++a; --a; ++a; return a; }
const char *step_char(const char *a) { ++a; return a; }
const long *step_const_long(const long *a) { ++a; ++a; --a; return a; }
float up(float f) { ++f; return f; }
float down(float f) { --f; return f; }
long &next(long *&a) { return *++a; }

int main() {
    if (*step_long(arr) != 2)
        return 1;
    if (*step_char(text) != 'b')
        return 2;
    if (*step_const_long(carr) != 5)
        return 3;
    if (up(1.5f) != 2.5f || down(1.5f) != 0.5f)
        return 4;
    long *p = arr;
    if (next(p) != 2 || p != arr + 1)
        return 5;
    const char *s = text;
    for (int i = 0; i < 2; ++i)
        ++s;
    if (*s != 'c')
        return 6;
    return 0;
}
