// Objects are built and destroyed where their lifetimes begin and end: each
// construction and destruction is logged (an A numbers itself as its
// constructor builds it; its destructor logs 100 + that number) and the log
// is checked against the order the language gives. main returns 0 when
// every order holds, else the number of the first check that failed.

int events[64];
int count;
int ids;

void note(int v) { events[count++] = v; }

struct A {
    int id;
    A() { id = ++ids; note(id); }
    ~A() { note(100 + id); }
};

// TRUE when the log holds exactly the expected events; starts a new log.
int logged(const int* expected, int n) {
    int same = count == n;
    for (int i = 0; same && i < n; ++i)
        same = events[i] == expected[i];
    count = 0;
    ids = 0;
    return same;
}

int value(int x) { note(50 + x); return x; }

// The returned value is computed before the locals die.
int returns(int x) { A a; A b; return value(x); }

void jumps() {
    { A a; { A b; goto out; } }
out:
    note(60);
}

int loops() {
    int k = 0;
    for (int i = 0; i < 3; ++i) {
        A a;
        if (i == 0) continue;
        if (i == 2) break;
        k += 1;
    }
    return k;
}

// A return from an inner loop leaves both loop bodies.
int nested(int k) {
    for (int i = 0; i < 2; ++i) {
        A a;
        for (int j = 0; j < 2; ++j) {
            A b;
            if (j == k) return 10 + j;
        }
    }
    return 0;
}

void do_while() {
    int i = 0;
    do { A a; if (i++ == 0) continue; note(8); } while (i < 2);
}

int switches(int k) {
    switch (k) {
    case 1: { A a; if (k) break; note(9); }
    case 2: { A b; return 2; }
    }
    return 0;
}

// An object declared directly in the last clause of a switch.
int last_clause(int k) {
    switch (k) {
    case 1:
        note(5);
    case 2:
        A a;
        note(6);
        if (k == 1) break;
        note(7);
    }
    return 0;
}

// A jump back to a label leaves what was built since.
void backwards(int k) {
    A a;
again:
    if (k-- > 0) { A c; goto again; }
    A b;
    if (k > -5) goto out;
    note(80);
out:
    note(70);
}

// A jump back to a label in the same block destroys what was built since
// the label, the object of the labelled declaration too, whether it jumps
// from a nested block or from the block itself.
void same_block(int k) {
again:
    A b;
    { A c; if (k-- > 1) goto again; }
    if (k-- == 0) goto again;
    note(60);
}

// The same in a clause of a switch, where the label follows the case label
// or a statement of the clause, and the jump is the then-part of an if.
void clause_label(int k) {
    switch (k) {
    case 1:
    again:
        A b;
        if (k-- > 0) goto again;
        note(60);
    }
}
void clause_statement_label(int k) {
    switch (k) {
    case 1:
        note(50);
    again:
        A b;
        if (k-- > 0) goto again;
        note(60);
    }
}

int for_scope() {
    int n = 0;
    for (A a; a.id < 3; ++a.id) n += 1;
    return n;
}

// Members are built in declaration order and destroyed in reverse, also
// when the destructor returns early.
struct P { A x; A y; };
// An array member, and a member a braced list leaves out.
struct W { int k; A arr[2]; };
struct V { int n; A m; };
struct Q {
    int k;
    A x;
    A y;
    Q() : k(3) { note(40); }
    ~Q() { note(41); if (k == 3) return; note(42); }
};

// The elements of an array are built first to last with the constructor's
// default argument, and destroyed last to first.
struct D {
    int v;
    D(int a = 3) { v = a + ids++; note(v); }
    ~D() { note(100 + v); }
};

// Temporaries of one full expression die in the reverse order of their
// construction, whatever order the operands run in: an A numbers itself as
// it is built, so the log reads 1, 2, ... then the same numbers backwards.
int two(const A& a, const A& b) { return a.id + b.id; }
struct Pair { int sum; Pair(const A& a, const A& b) : sum(a.id + b.id) {} };
struct Member { int twice(const A& b) const { return 2 * b.id; } };
struct AM : A { int twice(const A& b) const { return id + b.id; } };
void* operator new(unsigned int, void* place, int, int) { return place; }
int yes = 1;

int temporaries(int k) {
    static int place[2];
    int (AM::*pm)(const A&) const = &AM::twice;
    switch (k) {
    case 0: return two(A(), A());
    case 1: { Pair* p = new Pair(A(), A()); int sum = p->sum; delete p; return sum; }
    case 2: return A().id + A().id;
    case 3: return two(A(), A()) + A().id;
    case 4: return *new (place, A().id, A().id) int(A().id);
    case 5: return (AM().*pm)(A());
    case 6: return A().id + (yes ? A().id : A().id);
    case 7: return (yes ? A().id : A().id) + A().id;
    case 8: return (!yes ? A().id : A().id) + A().id + (yes ? A().id : A().id);
    }
    return 0;
}

// Objects with static storage: built before main (s, then v[0] to v[2]),
// a local static on the first call only; their destructions are recorded
// and run here, last recorded first.
extern "C" void __run_needed_destructions(void);
A s;
A v[3];
int built() { static A t; return t.id; }

int main() {
    static const int statics[] = {1, 2, 3, 4};
    if (!logged(statics, 4)) return 1;
    { A a; }
    static const int block[] = {1, 101};
    if (!logged(block, 2)) return 2;
    if (returns(7) != 7) return 3;
    static const int returned[] = {1, 2, 57, 102, 101};
    if (!logged(returned, 5)) return 4;
    jumps();
    static const int jumped[] = {1, 2, 102, 101, 60};
    if (!logged(jumped, 5)) return 5;
    if (loops() != 1) return 6;
    static const int looped[] = {1, 101, 2, 102, 3, 103};
    if (!logged(looped, 6)) return 7;
    if (nested(1) != 11) return 23;
    static const int inner[] = {1, 2, 102, 3, 103, 101};
    if (!logged(inner, 6)) return 24;
    do_while();
    static const int repeated[] = {1, 101, 2, 8, 102};
    if (!logged(repeated, 5)) return 25;
    if (switches(1) != 0) return 8;
    static const int switched[] = {1, 101};
    if (!logged(switched, 2)) return 9;
    backwards(1);
    static const int back[] = {1, 2, 102, 3, 70, 103, 101};
    if (!logged(back, 7)) return 10;
    same_block(2);
    static const int relabelled[] = {1, 2, 102, 101, 3, 4, 104, 103, 5, 6, 106, 60, 105};
    if (!logged(relabelled, 13)) return 26;
    clause_label(1);
    static const int in_clause[] = {1, 101, 2, 60, 102};
    if (!logged(in_clause, 5)) return 27;
    clause_statement_label(1);
    static const int after_statement[] = {50, 1, 101, 2, 60, 102};
    if (!logged(after_statement, 6)) return 28;
    if (for_scope() != 2) return 11;
    static const int scoped[] = {1, 103};
    if (!logged(scoped, 2)) return 12;
    { P p; }
    static const int members[] = {1, 2, 102, 101};
    if (!logged(members, 4)) return 13;
    { Q q; }
    static const int early[] = {1, 2, 40, 41, 102, 101};
    if (!logged(early, 6)) return 14;
    { D d[3]; }
    static const int elements[] = {3, 4, 5, 105, 104, 103};
    if (!logged(elements, 6)) return 18;
    last_clause(1);
    last_clause(2);
    static const int clauses[] = {5, 1, 6, 101, 2, 6, 7, 102};
    if (!logged(clauses, 8)) return 19;
    { W w; }
    static const int array_member[] = {1, 2, 102, 101};
    if (!logged(array_member, 4)) return 20;
    { V v = { 1 }; if (v.n != 1) return 21; }
    static const int left_out[] = {1, 101};
    if (!logged(left_out, 2)) return 22;
    // Case, number of temporaries.
    static const int built_together[][2] = {
        {0, 2}, {1, 2}, {2, 2}, {3, 3}, {4, 3}, {5, 2}, {6, 2}, {7, 2}, {8, 3},
    };
    for (int i = 0; i < int(sizeof built_together / sizeof built_together[0]); ++i) {
        int n = built_together[i][1];
        int expected[6];
        for (int j = 0; j < n; ++j) {
            expected[j] = j + 1;
            expected[n + j] = 100 + n - j;
        }
        temporaries(built_together[i][0]);
        if (!logged(expected, 2 * n)) return 30 + built_together[i][0];
    }
    ids = 4;
    if (built() != 5 || built() != 5) return 15;
    static const int once[] = {5};
    if (!logged(once, 1)) return 16;
    __run_needed_destructions();
    static const int ended[] = {105, 104, 103, 102, 101};
    if (!logged(ended, 5)) return 17;
    return 0;
}
