// Functions whose definition returns a class template instance that nothing
// used before: the instance is completed for the definition, through a
// typedef, in a member function defined in its class while the class is
// incomplete, and as a member of a namespace; arrays of instances that
// nothing completed before, whose elements the instance's default
// constructor builds. main returns 0 when every check holds, else the number
// of the first that failed.
template <class T1, class T2> struct Pair {
    T1 first;
    T2 second;
    Pair(const T1& a, const T2& b) : first(a), second(b) {}
};

template <int N> struct Arr { int m[N]; };
typedef Arr<3> Three;

Three reversed(Three p) {
    Three r;
    for (int i = 0; i < 3; ++i)
        r.m[i] = p.m[2 - i];
    return r;
}

struct Text {
    const char* data;
    int length;
    Text(const char* d, int n) : data(d), length(n) {}
    Pair<Text, Text> split(int at) const {
        return Pair<Text, Text>(Text(data, at), Text(data + at, length - at));
    }
};

namespace space {
template <class T> struct Wrap { T value; };
Wrap<long> wrapped(long v) {
    Wrap<long> w;
    w.value = v * 2;
    return w;
}
} // namespace space

template <class T> struct Cell {
    T v;
    int k;
    Cell(T a = 'x', int b = 7) : v(a), k(b) {}
};
template <class T> struct Counter {
    T n;
    Counter() : n(5) {}
};
Cell<char> cells[2];

int main() {
    Three t;
    t.m[0] = 1;
    t.m[1] = 2;
    t.m[2] = 3;
    Three r = reversed(t);
    if (r.m[0] != 3 || r.m[1] != 2 || r.m[2] != 1)
        return 1;
    Text text("abcdef", 6);
    Pair<Text, Text> halves = text.split(2);
    if (halves.first.length != 2 || halves.second.length != 4 || halves.second.data[0] != 'c')
        return 2;
    if (space::wrapped(40000L).value != 80000L)
        return 3;
    if (cells[0].v != 'x' || cells[1].v != 'x' || cells[0].k != 7 || cells[1].k != 7)
        return 4;
    Counter<long> counters[3];
    if (counters[0].n != 5 || counters[2].n != 5)
        return 5;
    return 0;
}
