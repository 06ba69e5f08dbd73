// A class that the first file only declares and the second defines, a
// namespace of the second file only, and a member function that the second
// file defines. Returns 0 when every check holds, else the number of the
// first that fails.
struct S;
S* make();
int value(S*);
namespace only2 {
int f();
}
struct Node {
    int v;
    Node* next;
    int total() const;
};
int main() {
    S* s = make();
    if (value(s) != 7)
        return 1;
    if (only2::f() != 3)
        return 2;
    Node b = {2, 0}, a = {1, &b};
    if (a.total() != 3)
        return 3;
    return 0;
}
