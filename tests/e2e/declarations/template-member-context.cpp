/* An error in the body of a member of a class template instance, defined
   when the member is used, names the member it was detected in.
RUN: %yemmaxq --silent --no_wrap_diagnostics --c++ %s -o %t.r66 > %t.out 2>&1; echo "exit=$?" >> %t.out
RUN: FileCheck %s --input-file=%t.out
CHECK: ,[[@LINE+10]]  Error[Pz153]: expression must have class type
CHECK-NEXT: detected during instantiation of "{{.*}}int Box::get() [with T=int]" at line [[@LINE+14]]
CHECK-NOT: Error
CHECK: exit=2
*/

template <class T> struct Box {
    T value;
    int get();
};
template <class T> int Box<T>::get() { return value.v; }

int use() {
    Box<int> b;
    return b.get();
}
