// The entries and tables of exception handling beyond plain try blocks:
// exception specifications, region flags with their array and guard
// entries, function try blocks and caught class objects.
// REQUIRES: lowerdrive
// RUN: %lowerdrive --exceptions --c++ -z0 %s > %t.out 2>&1; echo "exit=$?" >> %t.out
// RUN: FileCheck --input-file=%t.out %s
// RUN: not %yemmaxq --c++ --no_wrap_diagnostics -z0 %s -o %t.r66 > %t-off.out 2>&1
// RUN: FileCheck --check-prefix=OFF --input-file=%t-off.out %s

// The compiler itself refuses every try and exception specification.
// OFF-COUNT-7: Error[Pz540]: support for exception handling is disabled
// OFF: Errors: 7

struct D { D(); ~D(); int v; };
struct E { E(); E(const E &); ~E(); int w; };
int g(int);

// The catch entries of throw(int, D *): int, then a pointer (0x01) to D,
// the last marked 0x20.
// CHECK-DAG: var [[SPEC:t[0-9]+]] = {{[{][{]}}&c,0,0},{&c,33,0}}

// A throw() list pushes a kind-2 entry whose list holds a catch entry for
// each listed type (null for an empty list); each return pops it.
// CHECK-LABEL: routine specified
// CHECK-NEXT: { (op56:ptr! (sel:ptr &[[S:t[0-9]+]] .next) (cast:ptr __curr_eh_stack_entry)); (op56:ptr! &__curr_eh_stack_entry &[[S]]); (=:int2! (sel:ptr &[[S]] .kind) (cast:int2 2)); (op56:ptr! (sel:ptr (sel:ptr &[[S]] .variant) .throw_spec) (cast:ptr (cast:ptr &[[SPEC]]))); if ((!=:bool k 0)) { { (=:int! &[[V:t[0-9]+]] (call:int @g__Fi k)); (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[S]] .next))); return [[V]]; } } { (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[S]] .next))); return 0; } }
int specified(int k) throw(int, D *) {
    if (k)
        return g(k);
    return 0;
}
// CHECK-LABEL: routine nothing
// CHECK-NEXT: { (op56:ptr! (sel:ptr &[[S:t[0-9]+]] .next) (cast:ptr __curr_eh_stack_entry)); (op56:ptr! &__curr_eh_stack_entry &[[S]]); (=:int2! (sel:ptr &[[S]] .kind) (cast:int2 2)); (op56:ptr! (sel:ptr (sel:ptr &[[S]] .variant) .throw_spec) (cast:ptr 0)); (call:int! @g__Fi 2); { (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[S]] .next))); return; } }
void nothing() throw() { g(2); }

// With cleanups too, the throw() list's entry is pushed first; a return
// restores the region and pops both at once (the first entry's next).
// CHECK-LABEL: routine specified_with_cleanups
// CHECK-NEXT: static
// CHECK-NEXT: { (op56:ptr! (sel:ptr &[[S:t[0-9]+]] .next) (cast:ptr __curr_eh_stack_entry)); (op56:ptr! &__curr_eh_stack_entry &[[S]]); (=:int2! (sel:ptr &[[S]] .kind) (cast:int2 2)); (op56:ptr! (sel:ptr (sel:ptr &[[S]] .variant) .throw_spec) (cast:ptr 0)); (op56:ptr! (sel:ptr &[[F:t[0-9]+]] .next) (cast:ptr __curr_eh_stack_entry)); (op56:ptr! &__curr_eh_stack_entry &[[F]]); (=:int2! (sel:ptr &[[F]] .kind) (cast:int2 1));
// CHECK-SAME: { (=:int4! &__eh_curr_region (*:int4 (sel:ptr (sel:ptr (sel:ptr &[[F]] .variant) .function) .saved_region_number))); (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[S]] .next))); return; } } }
void specified_with_cleanups() throw() {
    D d;
    g(d.v);
}

// An array object's region has the array flag (0x08) and names its entry
// in the array table: the object-table index, the element size and count;
// __vec_new_eh gets the destructor for the elements built before a throw.
// CHECK-LABEL: routine array
// CHECK-NEXT: static [[REGIONS:t[0-9]+]] = {{[{][{]}}&c,0,65535,8}}
// CHECK-NEXT: static [[ARRAYS:t[0-9]+]] = {{[{][{]}}0,2,6}}
// CHECK-NEXT: {{.*}} (op56:ptr! (sel:ptr (sel:ptr (sel:ptr &[[F:t[0-9]+]] .variant) .function) .array_table) (cast:ptr (cast:ptr &[[ARRAYS]])));
// CHECK-SAME: (call:ptr! @__data16_vec_new_eh (cast:ptr (op75:ptr (cast:ptr &a) 0)) 6 2 (cast:ptr @__ct__1DFv) (cast:ptr @__dt__1DFv)); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS:t[0-9]+]]) 0) (cast:ptr &a)); (=:int4! &__eh_curr_region 0);
void array() {
    D a[2][3];
    g(a[1][2].v);
}

// A conditionally built temporary: its region is conditional (0x02) and is
// followed by an entry whose handle is the slot of its constructed flag.
// CHECK-LABEL: routine conditional
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,0,65535,2},{0,1,65535,0}}
// CHECK-NEXT: {{.*}} (?::int (!=:bool k 0) (,:int (,:aggr! (call:void! @__ct__1DFv &[[T:t[0-9]+]]) (,:aggr (=:int! &[[FLAG:t[0-9]+]] 1) (,:aggr (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS:t[0-9]+]]) 0) (cast:ptr &[[T]])) (,:aggr (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 1) (cast:ptr &[[FLAG]])) (,:aggr (=:int4! &__eh_curr_region 0) [[T]]))))) 1) 2)
int conditional(int k) { return k ? (D(), 1) : 2; }

// A local static's guard has a guard region (0x80) while the object is
// built: a throw clears the guard. The region ends with the construction.
// CHECK-LABEL: routine local_static
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}0,0,65535,128}}
// CHECK-NEXT: {{.*}} if ((==:bool (cast:int __LSG__s) 0)) { (=:bool! &__LSG__s 1); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS:t[0-9]+]]) 0) (cast:ptr &__LSG__s)); (=:int4! &__eh_curr_region 0); (call:void! @__ct__1DFv &s); (call:void! @__record_needed_destruction (cast:ptr &{{t[0-9]+}})); (=:int4! &__eh_curr_region 65535); }
int local_static() {
    static D s;
    return s.v;
}

// A return from inside a try block pops its entry.
// CHECK-LABEL: routine returns_from_try
// CHECK-NEXT: { { (op56:ptr! (sel:ptr &[[T:t[0-9]+]] .next) (cast:ptr __curr_eh_stack_entry)); {{.*}} if ((==:int (call:int @setjmp {{.*}} 0)) { if ((!=:bool k 0)) { { (=:int! &[[V:t[0-9]+]] (call:int @g__Fi k)); (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); return [[V]]; } } } else { (call:void! @__exception_caught); (call:void! @__free_thrown_object); } (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); } return 0; }
int returns_from_try(int k) {
    try {
        if (k)
            return g(k);
    } catch (...) {
    }
    return 0;
}

// A class object is caught by its copy constructor from the caught
// object; leaving the handler, at its end or by a return, destroys the copy
// and frees the thrown object (a return pops the try entry too).
// CHECK-LABEL: routine caught_copy
// CHECK-NEXT: {{.*}} else if ((==:int __catch_clause_number 1)) { (call:void! @__ct__1EFRC1E (cast:ptr &e) (cast:ptr __caught_object_address)); (call:void! @__exception_caught); if ((!=:bool (*:int (sel:ptr &e .w)) 0)) { { (call:void! @__dt__1EFv (cast:ptr &e)); (call:void! @__free_thrown_object); (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &{{t[0-9]+}} .next))); return 1; } } (call:int! @g__Fi (*:int (sel:ptr &e .w))); (call:void! @__dt__1EFv (cast:ptr &e)); (call:void! @__free_thrown_object); }
int caught_copy() {
    try {
        g(1);
    } catch (E e) {
        if (e.w)
            return 1;
        g(e.w);
    }
    return 0;
}

// The allocating constructor of a class that records a deallocation
// routine frees the memory when the constructor throws: a deallocation
// region (0x04) whose slot holds the allocated address is current while
// the constructor runs.
void deleted(D *p) { delete p; }
D *allocated() { return new D; }
// CHECK-LABEL: routine new __ct__1DFv
// CHECK-NEXT: static [[REGIONS:t[0-9]+]] = {{[{][{]}}&c,0,65535,4}}
// CHECK-NEXT: { (op56:ptr! (sel:ptr &[[F:t[0-9]+]] .next) (cast:ptr __curr_eh_stack_entry)); {{.*}} (=:int4! &__eh_curr_region 65535); { (op56:ptr! &[[R:t[0-9]+]] (?::ptr (op78:int (op56:ptr &[[P:t[0-9]+]] (cast:ptr (call:ptr @__nw__FUi 2))) 0) (,:ptr (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS:t[0-9]+]]) 0) (cast:ptr [[P]])) (,:ptr (=:int4! &__eh_curr_region 0) (,:ptr (call:void! @__ct__1DFv [[P]]) (,:ptr (=:int4! &__eh_curr_region 65535) [[P]])))) 0)); {{.*}} return [[R]]; } }

// The bases and members a constructor built are destroyed by a throw from
// the rest of it: each gets a region when built (0x40 for a base, an array
// entry for an array member), enclosing the next one and the objects of
// the body; members without destructors get none.
struct B { B(); ~B(); };
struct G : B { D d; D e[2]; int k; G(); };
// CHECK-LABEL: routine G
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,0,65535,64},{&c,1,0,0},{&c,0,1,8},{&c,3,2,0}}
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}2,2,2}}
// CHECK-NEXT: {{.*}} (=:int4! &__eh_curr_region 65535); (call:void! @__ct__1BFv (cast:ptr [[THIS:t[0-9]+]])); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS:t[0-9]+]]) 0) (cast:ptr (cast:ptr [[THIS]]))); (=:int4! &__eh_curr_region 0); (call:void! @__ct__1DFv (sel:ptr [[THIS]] .d)); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 1) (cast:ptr (sel:ptr [[THIS]] .d))); (=:int4! &__eh_curr_region 1);
// CHECK-SAME: (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 2) (cast:ptr (sel:ptr [[THIS]] .e))); (=:int4! &__eh_curr_region 2); (=:int! (sel:ptr [[THIS]] .k) 1); { } (call:void! @__ct__1DFv &local); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 3) (cast:ptr &local)); (=:int4! &__eh_curr_region 3); (call:int! @g__Fi (*:int (sel:ptr [[THIS]] .k))); { (=:int4! &__eh_curr_region 2); (call:void! @__dt__1DFv &local);
G::G() : k(1) {
    D local;
    g(k);
}

struct F { D d; F(); ~F(); };
// A constructor's function try block builds the members inside it, each
// with its region.
// CHECK-LABEL: routine F
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,0,65535,0}}
// CHECK-NEXT: {{.*}} if ((==:int (call:int @setjmp {{.*}} 0)) { (call:void! @__ct__1DFv (sel:ptr [[THIS:t[0-9]+]] .d)); (op56:ptr! (op75:ptr (cast:ptr &{{t[0-9]+}}) 0) (cast:ptr (sel:ptr [[THIS]] .d))); (=:int4! &__eh_curr_region 0); (call:int! @g__Fi 6); { (op56:ptr! &[[R:t[0-9]+]] (cast:ptr [[THIS]])); (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[TRY:t[0-9]+]] .next))); { (=:int4! &__eh_curr_region {{.*}}; return [[R]]; } } } else {
F::F() try : d() {
    g(6);
} catch (...) {
}
// A destructor's function try block holds its epilogue: the members (each
// with its region from the start) are destroyed inside the try block, a
// return goes to them, and the try entry is popped before the final
// return.
// CHECK-LABEL: routine ~F
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,0,65535,0}}
// CHECK-NEXT: { (op56:ptr! (sel:ptr &[[F:t[0-9]+]] .next) (cast:ptr __curr_eh_stack_entry)); {{.*}} (op56:ptr! (sel:ptr &[[T:t[0-9]+]] .next) (cast:ptr __curr_eh_stack_entry)); {{.*}} if ((==:int (call:int @setjmp {{.*}} 0)) { (op56:ptr! (op75:ptr (cast:ptr &{{t[0-9]+}}) 0) (cast:ptr (sel:ptr [[THIS:t[0-9]+]] .d))); (=:int4! &__eh_curr_region 0); if ((!=:bool (call:int @g__Fi 4) 0)) { goto; } (call:int! @g__Fi 9); label: (=:int4! &__eh_curr_region 65535); (call:void! @__dt__1DFv (sel:ptr [[THIS]] .d)); { (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); { {{.*}} (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[F]] .next))); return; } } } else { (call:void! @__exception_caught); (call:int! @g__Fi 5);
F::~F() try {
    if (g(4))
        return;
    g(9);
} catch (...) {
    g(5);
}
// CHECK: exit=0
