// GNU C++: __typeof__ of variables as the type of class members (the
// variable's memory is not part of the member's type), inside a statement
// expression as well. Returns 0 when every check holds, else the number of
// the first that failed.
long wide = 70000;

struct Holder {
    __typeof__(wide) value;
};

int main() {
    int stat_loc = 5;
    int low = __extension__({
        union {
            __typeof__(stat_loc) in;
            int i;
        } u;
        u.in = stat_loc;
        u.i;
    });
    if (low != 5)
        return 1;
    struct Local {
        __typeof__(stat_loc) a;
        __typeof__(wide) b;
    } local = {stat_loc, wide};
    if (local.a != 5 || local.b != 70000 || sizeof(local.b) != sizeof(long))
        return 2;
    Holder holder = {wide};
    if (holder.value != 70000)
        return 3;
    return 0;
}
