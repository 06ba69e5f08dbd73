// Qualified names where a statement, a condition or a parenthesized operand
// begins: namespace members, names with a leading "::" and class members
// (enumerators and nested types); a typedef or class reached through a
// qualifier that declares in the functional form. Locals with the same
// names make a lookup that lost its qualifier modify the wrong object.
// main returns 0 when every check holds, else the number of the first that
// failed.
#define CHECK(n, cond) if (!(cond)) return n

int level = 1;
int bump(int by) { level += by; return level; }

struct Shape {
    enum { sides = 4, corners = 4 };
    typedef int Length;
    struct Corner { int x, y; };
};

// Names of a class and with "::".
int class_members()
{
    int level = 50;
    int sides = 9;
    ::level = 5;
    ::bump(2);
    CHECK(1, ::level == 7 && level == 50);
    if (::bump(1) != 8)
        return 2;
    ::level += 2;
    ::level++;
    CHECK(3, (::level) == 11);
    CHECK(4, (::bump)(0) == 11);
    if (Shape::sides != 4)
        return 5;
    CHECK(6, (Shape::sides) * 2 == 8 && sides == 9);
    Shape::Length(len) = Shape::corners;
    Shape::Length(span);
    span = 3;
    CHECK(7, len == 4 && span == 3);
    Shape::Corner c;
    c.x = 1;
    Shape::Corner(d);
    d.y = 2;
    CHECK(8, c.x + d.y == 3 && sizeof(Shape::Corner) == 2 * sizeof(int));
    int neg = 5;
    CHECK(9, (Shape::Length)-neg == -5 && (Shape::Length(neg)) == 5);
    if (Shape::Length w = Shape::sides) {
        CHECK(10, w == 4);
    } else {
        return 11;
    }
    return 0;
}

#ifndef NO_NAMESPACES
namespace ns {
int value;
int twice(int v) { return 2 * v; }
typedef int Count;
struct Pair { int a, b; };
namespace deep {
int hits;
int add(int a, int b) { hits++; return a + b; }
}
// "::" from inside a namespace names the global entity.
int set_global(int v) { ::level = v; value = -v; return ::level; }
}

int value = 100;

int namespace_members()
{
    int value = 9;
    int hits = 0;
    ns::value = 4;
    CHECK(20, ns::value == 4 && value == 9 && ::value == 100);
    ns::value += 3;
    ns::value++;
    ns::twice(1);
    CHECK(21, ns::value == 8);
    if (ns::twice(ns::value) != 16)
        return 22;
    int loops = 0;
    while (ns::value > 5)
        ns::value--, loops++;
    CHECK(23, loops == 3 && ns::value == 5);
    int sum = 0;
    for (ns::value = 0; ns::value < 4; ns::value++)
        sum += ns::value;
    CHECK(24, sum == 6 && ns::value == 4);
    switch (ns::value) {
    case 4: break;
    default: return 25;
    }
    int doubled = (ns::value) * 2;
    CHECK(26, doubled == 8 && (ns::twice(3)) == 6);
    ns::Count(n);
    n = 5;
    ns::Count(k) = 7;
    CHECK(27, n + k == 12);
    CHECK(28, (ns::Count)-ns::value == -4 && (ns::Count(ns::value)) == 4);
    ns::Pair p;
    p.a = 1;
    ns::Pair(q);
    q.b = 2;
    CHECK(29, p.a + q.b == 3 && sizeof(ns::Pair) == 2 * sizeof(int));
    ns::deep::hits = 10;
    ns::deep::add(1, 2);
    CHECK(30, (ns::deep::add(3, 4)) == 7 && ns::deep::hits == 12 && hits == 0);
    if (ns::Count c = ns::twice(2)) {
        CHECK(31, c == 4);
    } else {
        return 32;
    }
    if (ns::Count(e) = ns::twice(0)) {
        return 33;
    } else {
        CHECK(34, e == 0);
    }
    ns::set_global(6);
    CHECK(35, ::level == 6 && ns::value == -6 && ::value == 100);
    return 0;
}
#endif

int main()
{
    int failed = class_members();
    if (failed)
        return failed;
#ifndef NO_NAMESPACES
    failed = namespace_members();
    if (failed)
        return failed;
#endif
    return 0;
}
