// Exception handling lowered on the run-time stack of entries, with the
// front end's switch on (the compiler itself refuses try, throw and
// exception specifications with Pz540).
// REQUIRES: lowerdrive
// RUN: %lowerdrive --exceptions --c++ -z0 %s > %t.out 2>&1; echo "exit=$?" >> %t.out
// RUN: FileCheck --input-file=%t.out %s
// RUN: printf 'int g(); int f() { try { g(); } catch (...) { return 1; } catch (int) { return 2; } return 0; }\n' > %t-ellipsis.cpp
// RUN: not %lowerdrive --exceptions --c++ -z0 --no_wrap_diagnostics %t-ellipsis.cpp > %t-ellipsis.out 2>&1
// RUN: FileCheck --check-prefix=ELLIPSIS --input-file=%t-ellipsis.out %s
// RUN: printf 'struct D { D(); ~D(); };\n#define B1 { D d; }\n#define B4 B1 B1 B1 B1\n#define B16 B4 B4 B4 B4\n#define B64 B16 B16 B16 B16\n#define B256 B64 B64 B64 B64\n#define B1K B256 B256 B256 B256\n#define B4K B1K B1K B1K B1K\n#define B16K B4K B4K B4K B4K\nvoid f() { B16K B16K B16K B16K }\n' > %t-regions.cpp
// RUN: not %lowerdrive --exceptions --c++ -z0 --no_wrap_diagnostics %t-regions.cpp > %t-regions.out 2>&1
// RUN: FileCheck --check-prefix=REGIONS --input-file=%t-regions.out %s
// RUN: not %yemmaxq --c++ --no_wrap_diagnostics -z0 %s -o %t.r66 > %t-off.out 2>&1
// RUN: FileCheck --check-prefix=OFF --input-file=%t-off.out %s

// An ellipsis handler must be the last.
// ELLIPSIS: Internal error: [Front end]: lower_try_block: ellipsis clause not last

// A routine reaching the no-region value (65535 with a 16-bit short) in its
// count of regions is too complicated.
// REGIONS: Fatal error[Pz143]: program too large or complicated to compile

// OFF-COUNT-12: Error[Pz540]: support for exception handling is disabled
// OFF: Errors: 12

struct D { D(); ~D(); int v; };
struct E { E(); E(const E &); };
int g(int);

// The catch entries of a try block: int, a reference (0x08) and the
// ellipsis (0x10), the last marked 0x20; the pointer-qualifier array of
// const int ** has one level for each pointer, the last marked.
// CHECK-DAG: var [[INT_INFO:t[0-9]+]] = {{[{][{]}}&c},&c,&c,0}
// CHECK-DAG: var [[CATCHES:t[0-9]+]] = {{[{][{]}}&c,0,0},{&c,8,0},{0,48,0}}
// CHECK-DAG: var [[LEVELS:t[0-9]+]] = {0,34}

// The try block pushes a kind-0 entry that records the catch entries and
// the current region; setjmp on its buffer compared with 0 selects the
// body, else the handler whose number matched, the ellipsis last; each
// handler takes the caught object and calls __exception_caught, and a
// return from it frees the thrown object and pops the entry after the
// value is computed; the entry is popped after the statement.
// CHECK-LABEL: routine handlers
// CHECK-NEXT: { { (op56:ptr! (sel:ptr &[[T:t[0-9]+]] .next) (cast:ptr __curr_eh_stack_entry)); (op56:ptr! &__curr_eh_stack_entry &[[T]]); (=:int2! (sel:ptr &[[T]] .kind) (cast:int2 0)); (op56:ptr! (sel:ptr (sel:ptr (sel:ptr &[[T]] .variant) .try_block) .catch_entries) (cast:ptr (cast:ptr &[[CATCHES]]))); (op56:ptr! (sel:ptr (sel:ptr (sel:ptr &[[T]] .variant) .try_block) .rtinfo) (cast:ptr 0)); (=:int4! (sel:ptr (sel:ptr (sel:ptr &[[T]] .variant) .try_block) .region_number) (cast:int4 __eh_curr_region)); if ((==:int (call:int @setjmp (cast:ptr (sel:ptr (sel:ptr (sel:ptr &[[T]] .variant) .try_block) .setjmp_buffer))) 0)) { (call:int! @g__Fi k); } else if ((==:int __catch_clause_number 1)) { (=:int! &e (*:int (cast:ptr __caught_object_address))); (call:void! @__exception_caught); { (=:int! &[[E:t[0-9]+]] e); (call:void! @__free_thrown_object); (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); return [[E]]; } } else if ((==:int __catch_clause_number 2)) { (op56:ptr! &d (cast:ptr __caught_object_address)); (call:void! @__exception_caught); { (=:int! &[[DV:t[0-9]+]] (*:int (sel:ptr (*:ptr^ &d) .v))); (call:void! @__free_thrown_object); (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); return [[DV]]; } } else { (call:void! @__exception_caught); { (call:void! @__free_thrown_object); (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); return -1; } } (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); } return 0; }
int handlers(int k) {
    try {
        g(k);
    } catch (int e) {
        return e;
    } catch (D &d) {
        return d.v;
    } catch (...) {
        return -1;
    }
    return 0;
}

// A handler that ends by falling through frees the thrown object.
// CHECK-LABEL: routine falls_through
// CHECK-NEXT: { { {{.*}} else { (call:void! @__exception_caught); (call:int! @g__Fi 2); (call:void! @__free_thrown_object); } {{.*}} } return; }
void falls_through() {
    try {
        g(1);
    } catch (...) {
        g(2);
    }
}

// CHECK-LABEL: routine rethrow
// CHECK-NEXT: { (call:void! @__rethrow); }
void rethrow() { throw; }

// The set-up call gets the type's record and size, then the flags, the
// destructor of a class that has one, or the pointer-qualifier array; the
// object is built in its memory, then __throw is called.
// CHECK-LABEL: routine scalar
// CHECK-NEXT: { (,:void! (op56:ptr! &[[P:t[0-9]+]] (cast:ptr (call:ptr @__throw_setup &[[INT_INFO]] 2 0))) (,:void (=:int! [[P]] (cast:int k)) (call:void @__throw))); }
void scalar(int k) { throw k; }
// CHECK-LABEL: routine with_destructor
// CHECK-NEXT: { (,:void! (op56:ptr! &[[P:t[0-9]+]] (cast:ptr (call:ptr @__throw_setup_dtor &__T_1D 2 0 @__dt__1DFv))) (,:void (=s:aggr! [[P]] (*:aggr d)) (call:void @__throw))); }
void with_destructor(D *d) { throw *d; }
// CHECK-LABEL: routine pointer_to_pointer
// CHECK-NEXT: { (,:void! (op56:ptr! &[[P:t[0-9]+]] (cast:ptr (call:ptr @__throw_setup_ptr &[[INT_INFO]] 2 (cast:ptr &[[LEVELS]])))) (,:void (op56:ptr! [[P]] p) (call:void @__throw))); }
void pointer_to_pointer(const int **p) { throw p; }
// A copy constructor builds the object; the exception then starts.
// CHECK-LABEL: routine copied
// CHECK-NEXT: { (,:void! (op56:ptr! &[[P:t[0-9]+]] (cast:ptr (call:ptr @__throw_setup &__T_1E 1 0))) (,:void (call:void! @__ct__1EFRC1E [[P]] (cast:ptr e)) (,:void (call:void! @__exception_started) (call:void @__throw)))); }
void copied(E *e) { throw *e; }

// A routine with cleanups: its region table (destructor, object-table
// index, enclosing region, flags), a kind-1 entry pushed with its tables
// and the saved region, the region state cleared; each object's address
// goes to its slot and its region becomes current; leaving it restores the
// enclosing one; before each return, after the value is computed, the
// saved region is restored and the entry popped.
// CHECK-LABEL: routine cleanups
// CHECK-NEXT: static [[RTABLE:t[0-9]+]] = {{[{][{]}}&c,0,65535,0},{&c,1,0,0}}
// CHECK-NEXT: { (op56:ptr! (sel:ptr &[[F:t[0-9]+]] .next) (cast:ptr __curr_eh_stack_entry)); (op56:ptr! &__curr_eh_stack_entry &[[F]]); (=:int2! (sel:ptr &[[F]] .kind) (cast:int2 1)); (op56:ptr! (sel:ptr (sel:ptr (sel:ptr &[[F]] .variant) .function) .regions) (cast:ptr (cast:ptr &[[RTABLE]]))); (op56:ptr! (sel:ptr (sel:ptr (sel:ptr &[[F]] .variant) .function) .obj_table) (cast:ptr (cast:ptr &[[OBJECTS:t[0-9]+]]))); (op56:ptr! (sel:ptr (sel:ptr (sel:ptr &[[F]] .variant) .function) .array_table) (cast:ptr 0)); (=:int4! (sel:ptr (sel:ptr (sel:ptr &[[F]] .variant) .function) .saved_region_number) (cast:int4 __eh_curr_region)); (=:int4! &__eh_curr_region 65535);
// CHECK-SAME: (call:void! @__ct__1DFv &a); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 0) (cast:ptr &a)); (=:int4! &__eh_curr_region 0);
// CHECK-SAME: { (=:int! &[[V:t[0-9]+]] (call:int @g__Fi k)); (=:int4! &__eh_curr_region 65535); (call:void! @__dt__1DFv &a); { (=:int4! &__eh_curr_region (*:int4 (sel:ptr (sel:ptr (sel:ptr &[[F]] .variant) .function) .saved_region_number))); (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[F]] .next))); return [[V]]; } }
// CHECK-SAME: (call:void! @__ct__1DFv &b); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 1) (cast:ptr &b)); (=:int4! &__eh_curr_region 1); { (=:int4! &__eh_curr_region 0); (call:void! @__dt__1DFv &b); (=:int4! &__eh_curr_region 65535); (call:void! @__dt__1DFv &a); { (=:int4! &__eh_curr_region (*:int4 (sel:ptr (sel:ptr (sel:ptr &[[F]] .variant) .function) .saved_region_number))); (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[F]] .next))); return 0; } } }
int cleanups(int k) {
    D a;
    if (k)
        return g(k);
    D b;
    return 0;
}

// A routine without objects to destroy pushes no entry.
// CHECK-LABEL: routine plain
// CHECK-NEXT: { return (call:int @g__Fi k); }
int plain(int k) { return g(k); }

// An exception specification is accepted.
// CHECK-LABEL: routine specified
void specified() throw(int) { g(3); }

// A break, continue or goto out of a try block pops its entry before the
// jump; out of a handler it also frees the thrown object; a jump that
// stays inside (the inner loop's break) is left alone.
// CHECK-LABEL: routine jumps
// CHECK-NEXT: { for (null null; null) { { (op56:ptr! (sel:ptr &[[T:t[0-9]+]] .next) (cast:ptr __curr_eh_stack_entry)); {{.*}} if ((==:int (call:int @setjmp {{.*}} 0)) { if ((==:bool k 1)) { { (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); goto; } } if ((==:bool k 2)) { { (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); goto; } } for (init i = 0; (<:bool i k); (++x:int! &i)) { if ((!=:bool (call:int @g__Fi i) 0)) { goto; } } label: if ((==:bool k 3)) { { (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); goto; } } }
// CHECK-SAME: else if ((==:int __catch_clause_number 1)) { (=:int! &{{t[0-9]+}} (*:int (cast:ptr __caught_object_address))); (call:void! @__exception_caught); if ((==:bool k 4)) { { (call:void! @__free_thrown_object); (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); goto; } } { (call:void! @__free_thrown_object); (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); goto; } } (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); } label: } label: label: (call:int! @g__Fi 0); return; }
void jumps(int k) {
    for (;;) {
        try {
            if (k == 1)
                break;
            if (k == 2)
                continue;
            for (int i = 0; i < k; ++i)
                if (g(i))
                    break;
            if (k == 3)
                goto out;
        } catch (int) {
            if (k == 4)
                break;
            goto out;
        }
    }
out:
    g(0);
}

// A plain new frees its memory when the initialization throws: the
// pointer's slot and a deallocation region (0x04) naming the operator
// delete while the object is initialized.
// CHECK-LABEL: routine make_i
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,0,65535,4}}
// CHECK-NEXT: {{.*}} (=:int4! &__eh_curr_region 65535); { (op56:ptr! &[[R:t[0-9]+]] (?::ptr (op78:int (op56:ptr &[[P:t[0-9]+]] (cast:ptr (call:ptr @__nw__FUi 2))) 0) (,:ptr (op56:ptr! (op75:ptr (cast:ptr &{{t[0-9]+}}) 0) (cast:ptr [[P]])) (,:ptr (=:int4! &__eh_curr_region 0) (,:ptr (=:int! [[P]] (call:int @g__Fi k)) (,:ptr (=:int4! &__eh_curr_region 65535) [[P]])))) 0)); {{.*}} return [[R]]; } }
int *make_i(int k) { return new int(g(k)); }

// A handler that ends in a throw leaves through it: nothing is freed after
// the rethrow.
// CHECK-LABEL: routine handler_rethrows
// CHECK-NEXT: { { {{.*}} else { (call:void! @__exception_caught); (call:int! @g__Fi 8); (call:void! @__rethrow); } (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &{{t[0-9]+}} .next))); } return; }
void handler_rethrows() {
    try {
        g(7);
    } catch (...) {
        g(8);
        throw;
    }
}

// A placement new whose operator delete takes the same further parameters:
// the initialization runs under an entry of its own whose failure path
// calls that operator delete with the placement arguments, then
// __internal_rethrow.
struct Arena { int used; };
void *operator new(unsigned int, Arena &);
void operator delete(void *, Arena &);
void *operator new[](unsigned int, Arena &);
void operator delete[](void *, Arena &);
struct P { P(int); int v; };
// CHECK-LABEL: routine placed
// CHECK-NEXT: { return (?::ptr (op78:int (op56:ptr &[[P:t[0-9]+]] (cast:ptr (call:ptr @__nw__FUiR5Arena 2 (*:ptr^ &a)))) 0) (,:ptr (,:ptr! (op56:ptr! (sel:ptr &[[T:t[0-9]+]] .next) (cast:ptr __curr_eh_stack_entry)) (,:ptr (op56:ptr! &__curr_eh_stack_entry &[[T]]) (,:ptr (=:int2! (sel:ptr &[[T]] .kind) (cast:int2 0)) (,:ptr (op56:ptr! (sel:ptr (sel:ptr (sel:ptr &[[T]] .variant) .try_block) .catch_entries) (cast:ptr 0)) (,:ptr (op56:ptr! (sel:ptr (sel:ptr (sel:ptr &[[T]] .variant) .try_block) .rtinfo) (cast:ptr 0)) (,:ptr (=:int4! (sel:ptr (sel:ptr (sel:ptr &[[T]] .variant) .try_block) .region_number) (cast:int4 __eh_curr_region))
// CHECK-SAME: (?::void! (==:int (call:int @setjmp (cast:ptr (sel:ptr (sel:ptr (sel:ptr &[[T]] .variant) .try_block) .setjmp_buffer))) 0) (,:void! (call:void! @__ct__1PFi [[P]] (call:int @g__Fi 1)) 0) (,:void! (call:void! @__dl__FPvR5Arena (cast:ptr [[P]]) (*:ptr^ &a)) (,:void! (call:void! @__internal_rethrow) 0))) (op56:ptr &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next)))))))))) [[P]]) 0); }
P *placed(Arena &a) { return new (a) P(g(1)); }
// An array of class objects placed in an arena: the construction is
// guarded the same way, freeing the block from its start.
// CHECK-LABEL: routine placed_array
// CHECK-NEXT: { return (cast:ptr (?::ptr (op78:int (op56:ptr &[[P:t[0-9]+]] (call:ptr @__nwa__FUiR5Arena (+:int6 6 __data16_array_new_prefix_size) (*:ptr^ &a))) 0) (,:ptr (op56:ptr! &[[P]] (cast:ptr (op54:ptr (cast:ptr [[P]]) __data16_array_new_prefix_size))) (,:ptr (,:ptr! (op56:ptr! (sel:ptr &[[T:t[0-9]+]] .next) (cast:ptr __curr_eh_stack_entry))
// CHECK-SAME: (?::void! (==:int (call:int @setjmp (cast:ptr (sel:ptr (sel:ptr (sel:ptr &[[T]] .variant) .try_block) .setjmp_buffer))) 0) (cast:void! (call:ptr @__data16_placement_array_new [[P]] 3 2 (cast:ptr @__ct__1DFv) (cast:ptr @__dt__1DFv))) (,:void! (call:void! @__dla__FPvR5Arena (cast:ptr (op55:ptr (cast:ptr [[P]]) __data16_array_new_prefix_size)) (*:ptr^ &a)) (,:void! (call:void! @__internal_rethrow) 0))) (op56:ptr &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next)))))))))) [[P]])) 0)); }
D *placed_array(Arena &a) { return new (a) D[3]; }

// Array new of objects with a destructor: the class's operator delete[]
// goes to __array_new; without one the runtime's __vec_new_eh gets the
// destructor, as do an array object's construction and the copy of an
// array member.
struct Q { Q(); ~Q(); void *operator new[](unsigned int); void operator delete[](void *); };
// CHECK-LABEL: routine new_q
// CHECK-NEXT: { return (cast:ptr (call:ptr @__data16_array_new 4 1 (cast:ptr @__ct__1QFv) (cast:ptr @__dt__1QFv) (cast:ptr @__nwa__1QSFUi) (cast:ptr @__dla__1QSFPv) 0)); }
Q *new_q() { return new Q[4]; }
// CHECK-LABEL: routine new_d
// CHECK-NEXT: { return (cast:ptr (call:ptr @__data16_vec_new_eh 0 (cast:int6 n) 2 (cast:ptr @__ct__1DFv) (cast:ptr @__dt__1DFv))); }
D *new_d(int n) { return new D[n]; }
struct K { K(); K(const K &); ~K(); };
struct H { D d[2]; K k[2]; };
// CHECK-LABEL: routine arrays
// CHECK: (call:ptr! @__data16_vec_new_eh (cast:ptr (op75:ptr (cast:ptr &local) 0)) 2 2 (cast:ptr @__ct__1DFv) (cast:ptr @__dt__1DFv));
void arrays(H *h) {
    D local[2];
    H copy(*h);
}

// A temporary built for a new's initializer is destroyed by a throw from
// the constructor it is passed to.
struct T2 { T2(const D &); int v; };
// CHECK-LABEL: routine temp_in_new
T2 *temp_in_new() { return new T2(D()); }
// With an operator new called in the routine, the temporary's region
// leads to the deallocation region while the object is initialized; a
// copy of its entry that does not free the memory takes over after it.
// CHECK-LABEL: routine temp_in_scalar_new
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,0,1,0},{&c,1,65535,4},{&c,0,65535,0}}
// CHECK-NEXT: {{.*}} (?::ptr (op78:int (op56:ptr &[[P:t[0-9]+]] (cast:ptr (call:ptr @__nw__FUi 2))) 0) (,:ptr (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS:t[0-9]+]]) 1) (cast:ptr [[P]])) (,:ptr (=:int4! &__eh_curr_region 1) (,:ptr (=:int! [[P]] (op108:int (,:aggr (call:void! @__ct__1DFv &[[D:t[0-9]+]]) (,:aggr (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 0) (cast:ptr &[[D]])) (,:aggr (=:int4! &__eh_curr_region 0) [[D]]))) .v)) (,:ptr (=:int4! &__eh_curr_region 2) [[P]])))) 0)) (=:int4 &__eh_curr_region 65535)) (call:void! @__dt__1DFv &[[D]])
int *temp_in_scalar_new() { return new int(D().v); }
struct T3 { T3(const D &, const D &); void *operator new(unsigned int); void operator delete(void *); };
// CHECK-LABEL: routine temps_in_new
T3 *temps_in_new() { return new T3(D(), D()); }

// The temporaries of one full expression are built last argument first
// (a pointer-to-member call's object before its arguments), the table
// lists them as lowered: each region leads to that of the temporary built
// just before it, a conditional operand's through both of its branches.
void h2(const D &, const D &);
void h3(const D &, const D &, const D &);
struct C2 { C2(const D &, const D &); };
void *operator new(unsigned int, const D &, const D &);
struct DM { ~DM(); void f(const D &); };
// CHECK-LABEL: routine call_args
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,0,1,0},{&c,1,2,0},{&c,2,65535,0}}
void call_args() { h3(D(), D(), D()); }
// CHECK-LABEL: routine ctor_args
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,0,1,0},{&c,1,65535,0}}
// CHECK-NEXT: {{.*}} (call:void! @__ct__2C2FRC1DT1 &c (cast:ptr (,:ptr (call:void! @__ct__1DFv &[[A:t[0-9]+]]) {{.*}} (cast:ptr (,:ptr (call:void! @__ct__1DFv &[[B:t[0-9]+]]) {{.*}}; (=:int4! &__eh_curr_region 1); (call:void! @__dt__1DFv &[[A]]); (=:int4! &__eh_curr_region 65535); (call:void! @__dt__1DFv &[[B]]);
void ctor_args() { C2 c((D()), D()); }
// CHECK-LABEL: routine placement_args
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,0,1,0},{&c,1,65535,0}}
int *placement_args() { return new (D(), D()) int(0); }
// CHECK-LABEL: routine member_pointer_call
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,0,65535,0},{&c,1,0,0}}
void member_pointer_call(void (DM::*pm)(const D &)) { (DM().*pm)(D()); }
// CHECK-LABEL: routine beside_conditional
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,0,3,0},{&c,1,65535,2},{0,2,65535,0},{&c,3,1,2},{0,4,1,0}}
void beside_conditional(int k) { h2(D(), k ? D() : D()); }

// A complete object's virtual bases: most_derived keeps the test, and a
// virtual base's region is conditional on it (0x42, then the flag's entry).
// CHECK-LABEL: routine transfer __dt__2TBFv
// CHECK-NEXT: { (op56:ptr! (sel:ptr [[SELF:t[0-9]+]] .__vptr) (cast:ptr {{t[0-9]+}})); (call:void! @__dt__2TBFv [[SELF]] 0); }
// The copy constructor of H copies the array member by __vec_cctor_eh.
// CHECK-LABEL: routine H
// CHECK: (call:void! @__data16_vec_cctor_eh (cast:ptr (sel:ptr [[THIS:t[0-9]+]] .k)) 2 1 (cast:ptr @__ct__1KFRC1K) (cast:ptr (sel:ptr (cast:ptr {{t[0-9]+}}) .k)) (cast:ptr @__dt__1KFv));
// CHECK-LABEL: routine W
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,1,65535,66},{0,0,65535,0},{&c,2,0,0}}
// CHECK-NEXT: {{.*}} (=:int4! &__eh_curr_region 65535); (=:int! &[[MD:t[0-9]+]] (op77:int {{t[0-9]+}} 0)); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS:t[0-9]+]]) 0) (cast:ptr &[[MD]])); if ((!=:int [[MD]] 0)) { {{.*}} (call:void! @__ct__1VFv (sel:ptr [[THIS:t[0-9]+]] .__v_V)); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 1) (cast:ptr (sel:ptr [[THIS]] .__v_V))); (=:int4! &__eh_curr_region 0); } else { {{.*}} } (call:void! @__ct__1DFv (sel:ptr [[THIS]] .d)); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 2) (cast:ptr (sel:ptr [[THIS]] .d))); (=:int4! &__eh_curr_region 2);
// The implicit destructor: the virtual base's region is conditional on
// the flags.
// CHECK-LABEL: routine ~W
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,1,65535,66},{0,0,65535,0},{&c,2,0,0}}
// CHECK-NEXT: {{.*}} (=:int4! &__eh_curr_region 65535); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS:t[0-9]+]]) 0) (cast:ptr &[[FLAGS:t[0-9]+]])); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 1) (cast:ptr (sel:ptr [[THIS:t[0-9]+]] .__v_V))); (=:int4! &__eh_curr_region 0); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 2) (cast:ptr (sel:ptr [[THIS]] .d))); (=:int4! &__eh_curr_region 2); (=:int4! &__eh_curr_region 0); (call:void! @__dt__1DFv (sel:ptr [[THIS]] .d)); if ((!=:int [[FLAGS]] 0)) { (=:int4! &__eh_curr_region 65535); (call:void! @__dt__1VFv (sel:ptr [[THIS]] .__v_V)); }
struct V { V(); ~V(); };
struct W : virtual V { W(); D d; };
W::W() {}

// The members a destructor destroys are regions from its start, in
// construction order; each destruction first makes the rest current.
// CHECK-LABEL: routine ~M
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,0,65535,0},{&c,1,0,0}}
// CHECK-NEXT: {{.*}} (=:int4! &__eh_curr_region 65535); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS:t[0-9]+]]) 0) (cast:ptr (sel:ptr [[THIS:t[0-9]+]] .a))); (=:int4! &__eh_curr_region 0); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 1) (cast:ptr (sel:ptr [[THIS]] .b))); (=:int4! &__eh_curr_region 1); (call:int! @g__Fi 5); (=:int4! &__eh_curr_region 0); (call:void! @__dt__1DFv (sel:ptr [[THIS]] .b)); (=:int4! &__eh_curr_region 65535); (call:void! @__dt__1DFv (sel:ptr [[THIS]] .a)); {
struct M { ~M(); D a; D b; };
M::~M() { g(5); }

// A base that takes construction tables is destroyed by a transfer
// routine that first hands it its table (0x60, then the table's entry).
// (The transfer routine is checked above, where it is printed.)
// CHECK-LABEL: routine TC
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,1,65535,96},{0,2,65535,0}}
// CHECK-NEXT: {{.*}} (call:void! @__ct__2TBFv (cast:ptr (sel:ptr [[THIS:t[0-9]+]] .__b_TB)) {{t[0-9]+}}); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS:t[0-9]+]]) 1) (cast:ptr (sel:ptr [[THIS]] .__b_TB))); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 2) (cast:ptr (op54:ptr [[TP:t[0-9]+]] 1))); (=:int4! &__eh_curr_region 0);
// CHECK-LABEL: routine ~TC
// CHECK-NEXT: static {{t[0-9]+}} = {{[{][{]}}&c,0,65535,96},{0,1,65535,0}}
// CHECK-NEXT: {{.*}} (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS:t[0-9]+]]) 0) (cast:ptr (sel:ptr [[THIS:t[0-9]+]] .__b_TB))); (op56:ptr! (op75:ptr (cast:ptr &[[OBJECTS]]) 1) (cast:ptr (op54:ptr [[TP:t[0-9]+]] 1))); (=:int4! &__eh_curr_region 0); (=:int4! &__eh_curr_region 65535); (op56:ptr! (sel:ptr (sel:ptr [[THIS]] .__b_TB) .__vptr) (cast:ptr (op54:ptr [[TP]] 1))); (call:void! @__dt__2TBFv (cast:ptr (sel:ptr [[THIS]] .__b_TB)) 0);
struct TA { virtual int f(); int a; };
struct TB : virtual TA { TB(); ~TB(); int f(); int b; };
struct TC : TB { TC(); int f(); int c; };
TC::TC() {}

// A return from a try block in a destructor's body pops the try entry
// before it goes to the destruction of the members.
struct DR { D d; ~DR(); };
// CHECK-LABEL: routine ~DR
// CHECK-NEXT: static
// CHECK-NEXT: {{.*}} if ((==:int (call:int @setjmp {{.*}} 0)) { if ((!=:bool (call:int @g__Fi 1) 0)) { { (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T:t[0-9]+]] .next))); goto; } } (call:int! @g__Fi 2); } else {{.*}} (op56:ptr! &__curr_eh_stack_entry (*:ptr (sel:ptr &[[T]] .next))); } label: (=:int4! &__eh_curr_region 65535); (call:void! @__dt__1DFv
DR::~DR() {
    try {
        if (g(1))
            return;
        g(2);
    } catch (...) {
    }
}

// CHECK: exit=0
