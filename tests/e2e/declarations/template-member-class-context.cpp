/* A nested class of a class template instance is defined when the instance
   first needs it: an error in its body names the nested class, once; the
   instance that never names it reports nothing.
RUN: %yemmaxq --silent --no_wrap_diagnostics --c++ %s -o %t.r66 > %t.out 2>&1; echo "exit=$?" >> %t.out
RUN: FileCheck %s --input-file=%t.out
CHECK: ,[[@LINE+11]]  Error[Pz276]: name followed by "::" must be a class or namespace name
CHECK-NEXT: detected during instantiation of class "Outer::In [with T=int]" at line [[@LINE+19]]
CHECK-NOT: Error
CHECK: exit=2
*/

struct HasX {
    typedef long x;
};
template <class T> struct Outer {
    struct In {
        typename T::x v;
    };
    int k;
};

int use() {
    Outer<char> c;
    Outer<HasX>::In h;
    Outer<int> a;
    Outer<int>::In b;
    return a.k + c.k + int(h.v) + int(sizeof b);
}
