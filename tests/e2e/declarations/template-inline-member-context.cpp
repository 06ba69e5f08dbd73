/* An error in the body of a member function that a class template defines
   in its class names the member when an instance uses it.
RUN: %yemmaxq --silent --no_wrap_diagnostics --c++ %s -o %t.r66 > %t.out 2>&1; echo "exit=$?" >> %t.out
RUN: FileCheck %s --input-file=%t.out
CHECK: ,[[@LINE+8]]  Error[Pz153]: expression must have class type
CHECK-NEXT: detected during instantiation of "{{.*}}int Box::get() [with T=int]" at line [[@LINE+13]]
CHECK-NOT: Error
CHECK: exit=2
*/

template <class T> struct Box {
    T value;
    int get() { return value.v; }
};

int use() {
    Box<int> b;
    return b.get();
}
