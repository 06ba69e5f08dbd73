/* A default argument of a member of a class template, or of a function
   template, is instantiated when a call uses it: the defaults that an int
   cannot compile give no error while calls pass their own arguments, and
   the first call that uses one reports it, naming the instance. A default
   that needs itself is reported once.
RUN: %yemmaxq --silent --no_wrap_diagnostics --c++ %s -o %t.r66 > %t.out 2>&1; echo "exit=$?" >> %t.out
RUN: FileCheck %s --input-file=%t.out
CHECK: ,[[@LINE+17]]  Error[Pz153]: expression must have class type
CHECK-NEXT: detected during instantiation of "{{.*}}int Box::get(int) [with T=int]" at line [[@LINE+30]]
CHECK-NOT: Error
CHECK: ,[[@LINE+15]]  Error[Pz153]: expression must have class type
CHECK-NEXT: detected during instantiation of "{{.*}}int Box::put(int, int) [with T=int]" at line [[@LINE+27]]
CHECK-NOT: Error
CHECK: ,[[@LINE+16]]  Error[Pz153]: expression must have class type
CHECK-NEXT: detected during instantiation of "int twice<int>(int, int)" at line [[@LINE+24]]
CHECK-NOT: Error
CHECK: ,[[@LINE+25]]  Error[Pz1007]: recursive instantiation of default argument
CHECK-NEXT: detected during instantiation of "int self<int>(int, int)" at line [[@LINE+25]]
CHECK-NOT: Error
The exit code is checked at the end.
*/

template <class T> struct Box {
    T value;
    int get(int from = T().v) { return from; }
    int put(int v, int at = T().w);
};
template <class T> int Box<T>::put(int v, int at) { return v + at; }

template <class T> int twice(T x, int by = T().n) { return by * 2; }

int unused_defaults() {
    Box<int> b;
    return b.get(1) + b.put(2, 3) + twice(4, 5);
}

int used_defaults() {
    Box<int> b;
    return b.get() + b.put(2) + twice(4);
}

template <class T> int self(T x, int y = self(T())) { return y; }
int recursive() { return self(1); }

// Member templates, and a default first given by a redeclaration.
struct Walk {
    template <class T> int by(int from = T().w) { return from; }
};
template <class C> struct Run {
    template <class T> int by(int from = T().r + sizeof(C));
};
template <class C> template <class T> int Run<C>::by(int from) { return from; }
template <class T> int late(T x, int y);
template <class T> int late(T x, int y = T().l) { return y; }

int unused_member_template_defaults() {
    Walk w;
    Run<char> r;
    return w.by<int>(1) + r.by<int>(2) + late(3, 4);
}

int used_member_template_defaults() {
    Walk w;
    Run<char> r;
    return w.by<int>() + r.by<int>() + late(3);
}
/*
CHECK: ,[[@LINE-21]]  Error[Pz153]: expression must have class type
CHECK-NEXT: detected during instantiation of "int Walk::by<int>(int)" at line [[@LINE-4]]
CHECK-NOT: Error
CHECK: ,[[@LINE-21]]  Error[Pz153]: expression must have class type
CHECK-NEXT: detected during:
CHECK-NEXT: instantiation of "int Run::by(int) [with C=char, T=int]" at line [[@LINE-8]]
CHECK-NOT: Error
CHECK: ,[[@LINE-21]]  Error[Pz153]: expression must have class type
CHECK-NEXT: detected during instantiation of "int late<int>(int, int)" at line [[@LINE-11]]
CHECK-NOT: Error
CHECK: exit=2
*/
