/* An error in the replayed definition of a class template instance names
   the instance it was detected in and where it was needed.
RUN: %yemmaxq --silent --no_wrap_diagnostics --c++ %s -o %t.r66 > %t.out 2>&1; echo "exit=$?" >> %t.out
RUN: FileCheck %s --input-file=%t.out
CHECK: ,[[@LINE+8]]  Error[Pz070]: incomplete type is not allowed
CHECK-NEXT: detected during instantiation of class "Box [with T=void]" at line [[@LINE+10]]
CHECK-NOT: Error
CHECK: exit=2
*/

template <class T> struct Box {
    int tag;
    T value;
};

Box<void> b;
