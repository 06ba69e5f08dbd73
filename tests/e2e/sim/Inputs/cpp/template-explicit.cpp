// Explicit specializations and instantiations: instances the program gives
// its own definitions, instances defined before any use, and explicit
// arguments for a name with several function templates. Returns 0 when
// every result holds, else the number of the first check that failed.

template<int N> struct Fact { enum { v = N * Fact<N - 1>::v }; };
template<> struct Fact<0> { enum { v = 1 }; };

template<int N> long fact() { return N * fact<N - 1>(); }
template<> long fact<0>() { return 1; }

template<class T> int tag(T) { return 1; }
template<> int tag<long>(long) { return 2; }
template<> int tag(char) { return 3; }

template<class T> struct Stack {
    static int made;
    T a[4];
    int n;
    void push(T x);
    T pop();
    int size() { return n; }
};
template<class T> void Stack<T>::push(T x) { a[n++] = x; }
template<class T> T Stack<T>::pop() { return a[--n]; }
template<class T> int Stack<T>::made = 0;
template<> int Stack<char>::made = 9;
// Stack<short> pushes each value twice.
template<> void Stack<short>::push(short x) {
    a[n++] = x;
    a[n++] = x;
}

// A specialization with members of its own, unlike the template's.
template<class T> struct Box { T v; int kind() { return 1; } };
template<> struct Box<double> {
    long whole;
    int kind() { return 2; }
    long twice() { return whole * 2; }
};

template<class T> T max2(T a, T b) { return a > b ? a : b; }

template struct Stack<long>;
template int max2<int>(int, int);
#pragma instantiate Stack<unsigned>
#pragma can_instantiate Stack<signed char>

// Several templates of one name named with explicit arguments.
template<int N, class T> int pick(T) { return N + 1; }
template<int N, class T> int pick(T *) { return N + 2; }
template<class T> int pick(T) { return 100; }
template<class T, class U> long conv(U u) { return long(sizeof(T)) * 10 + u; }
template<class T> long conv(T) { return 7; }
// An integer argument names no pointer parameter.
template<void *P> int which(int) { return 1; }
template<unsigned I> int which(int j) { return int(I) + j; }
// Overload sets as template arguments and as addresses: the parameter or
// target type picks the function, the explicit arguments the templates'
// parameters.
int inc(int a) { return a + 1; }
int inc(long) { return 2; }
template<class T> int triple(T a) { return a * 3; }
template<class T> int triple(T *) { return 0; }
template<int (*F)(int)> struct Call { int at4() { return F(4); } };

int main() {
    if (Fact<7>::v != 5040)
        return 1;
    if (fact<10>() != 3628800L)
        return 2;
    if (tag(5) != 1 || tag(5L) != 2 || tag('c') != 3)
        return 3;
    if (Stack<char>::made != 9 || Stack<int>::made != 0)
        return 4;
    Stack<long> sl;
    sl.n = 0;
    sl.push(70000L);
    sl.push(3);
    if (sl.pop() != 3 || sl.pop() != 70000L)
        return 5;
    Stack<short> ss;
    ss.n = 0;
    ss.push(4);
    if (ss.size() != 2 || ss.pop() != 4 || ss.pop() != 4)
        return 6;
    Stack<unsigned> su;
    su.n = 0;
    su.push(40000u);
    if (su.pop() != 40000u)
        return 7;
    Stack<signed char> sc;
    sc.n = 0;
    sc.push(-5);
    if (sc.pop() != -5)
        return 8;
    Box<int> bi;
    Box<double> bd;
    bd.whole = 21;
    if (bi.kind() != 1 || bd.kind() != 2 || bd.twice() != 42)
        return 9;
    if (max2(3, 4) != 4 || max2<int>(9, 2) != 9)
        return 10;
    int x = 0;
    if (pick<3>(x) != 4 || pick<3>(&x) != 5 || pick<int>(x) != 100)
        return 11;
    if (conv<long>(2) != 42)
        return 12;
    if (which<3>(7) != 10)
        return 13;
    Call<inc> ci;
    Call<&inc> cai;
    Call<triple> ct;
    Call<&triple<int> > cat;
    if (ci.at4() != 5 || cai.at4() != 5 || ct.at4() != 12 || cat.at4() != 12)
        return 14;
    int (*by_value)(int) = &triple<int>;
    int (*by_pointer)(int *) = &triple<int>;
    if (by_value(2) != 6 || by_pointer(&x) != 0)
        return 15;
    return 0;
}
