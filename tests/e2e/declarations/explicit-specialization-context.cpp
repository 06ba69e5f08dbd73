/* The members of an explicitly specialized class are the program's own: an
   error in an inline member's body names no instantiation, also for a class
   nested in the specialization, while the same error in a member of an
   instance does.
RUN: %yemmaxq --silent --no_wrap_diagnostics --c++ %s -o %t.r66 > %t.out 2>&1; echo "exit=$?" >> %t.out
RUN: FileCheck %s --input-file=%t.out
CHECK: ,[[@LINE+12]]  Error[Pz020]: identifier "nosuch" is undefined
CHECK-NOT: detected during
CHECK: ,[[@LINE+12]]  Error[Pz020]: identifier "nosuch2" is undefined
CHECK-NOT: detected during
CHECK: ,[[@LINE+6]]  Error[Pz276]: name followed by "::" must be a class or namespace name
CHECK-NEXT: detected during instantiation of "{{.*}}S::g() [with T=long]" at line [[@LINE+16]]
CHECK-NOT: Error
CHECK: exit=2
*/

template <class T> struct S { int g() { return T::v; } };
template <> struct S<int> {
    int f() { return nosuch; }
    struct In {
        int h() { return nosuch2; }
    };
};

int use() {
    S<long> s;
    return s.g();
}
