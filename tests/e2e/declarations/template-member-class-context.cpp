/* A nested class of a class template instance is defined when the instance
   first needs it: an error in its body names the nested class, once; the
   instance that never names it reports nothing. The same for a class nested
   two deep and for one declared before its definition.
RUN: %yemmaxq --silent --no_wrap_diagnostics --c++ %s -o %t.r66 > %t.out 2>&1; echo "exit=$?" >> %t.out
RUN: FileCheck %s --input-file=%t.out
CHECK: ,[[@LINE+17]]  Error[Pz276]: name followed by "::" must be a class or namespace name
CHECK-NEXT: detected during instantiation of class "Outer::In [with T=int]" at line [[@LINE+34]]
CHECK-NOT: Error
CHECK: ,[[@LINE+18]]  Error[Pz276]: name followed by "::" must be a class or namespace name
CHECK-NEXT: detected during instantiation of class "Outer<int>::Mid::Deep" at line [[@LINE+34]]
CHECK-NOT: Error
CHECK: ,[[@LINE+19]]  Error[Pz276]: name followed by "::" must be a class or namespace name
CHECK-NEXT: detected during instantiation of class "Outer<char>::Mid::Later" at line [[@LINE+32]]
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
    struct Mid {
        struct Deep {
            typename T::x d;
        };
        struct Later;
        struct Later {
            typename T::x e;
        };
    };
    int k;
};

int use() {
    Outer<char> c;
    Outer<HasX>::In h;
    Outer<int> a;
    Outer<int>::In b;
    Outer<HasX>::Mid::Deep hd;
    Outer<HasX>::Mid::Later hl;
    Outer<int>::Mid::Deep d;
    Outer<char>::Mid::Later l;
    return a.k + c.k + int(h.v) + int(sizeof b) + int(hd.d + hl.e) + int(sizeof d + sizeof l);
}
