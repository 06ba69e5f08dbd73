/* The GNU noreturn attribute reaches the routine wherever it is written
   (before the declaration, among the specifiers, after the declarator of a
   declaration) and an earlier declaration's mark stays with the definition;
   a noreturn routine that can return is then diagnosed once.
RUN: %yemmaxq --enable_gnu_compatibility --remarks --silent --no_wrap_diagnostics %s > %t.all 2>&1; echo "exit=$?" >> %t.all
RUN: grep -v "^ " %t.all > %t.out
RUN: FileCheck --implicit-check-not='{{(Error|Warning|Remark)\[}}' --input-file=%t.out %s
*/
__attribute__((noreturn)) void halt(void);
__attribute__((noreturn)) void fail(int code);
void fail(int code)
{
    if (code > 3)
        return; // CHECK: noreturn.c",[[# @LINE]]  Warning[Pz1305]: function declared with "noreturn" does return
    halt();
}
void __attribute__((noreturn)) spin(void) { for (;;) { } }
__attribute__((noreturn)) void viahalt(void) { halt(); }

/* The specifiers' attribute applies to each declarator, a declarator's own
   attribute only to it. */
__attribute__((noreturn)) void a1(void), a2(void);
void a1(void) { } // CHECK: noreturn.c",[[# @LINE]]  Warning[Pz1305]
void a2(void) { } // CHECK: noreturn.c",[[# @LINE]]  Warning[Pz1305]
void b1(void) __attribute__((noreturn)), b2(void);
void b1(void) { } // CHECK: noreturn.c",[[# @LINE]]  Warning[Pz1305]
void b2(void) { }

/* Definitions: leading, among the specifiers, with other attributes, old
   style after an unprototyped declaration, and a value-returning one. */
__attribute__((noreturn)) void d1(void) { } // CHECK: noreturn.c",[[# @LINE]]  Warning[Pz1305]
static __attribute__((unused, noreturn)) void d2(int x) { while (x) { } } // CHECK: noreturn.c",[[# @LINE]]  Warning[Pz1305]
__attribute__((noreturn)) void k1();
void k1(a) int a; { (void)a; } // CHECK: noreturn.c",[[# @LINE]]  Warning[Pz1305]
__attribute__((noreturn)) int r1(void) { return 1; } // CHECK: noreturn.c",[[# @LINE]]  Warning[Pz1305]

/* Attributes after the declarator of a definition are refused. */
void t1(void) __attribute__((noreturn)) { } // CHECK: noreturn.c",[[# @LINE]]  Error[Pz1113]: attributes are not permitted in a function definition
// CHECK: noreturn.c",[[# @LINE-1]]  Warning[Pz1305]

/* A call of a routine marked before its declaration ends the flow: no
   missing return is reported after it (the remark is on in the run). */
int after_halt(int x) { if (x) return 1; halt(); }
int no_mark(void);
int after_plain(int x) { if (x) return 1; no_mark(); } // CHECK: noreturn.c",[[# @LINE]]  Remark[Pz940]: missing return statement at end of non-void function "after_plain"

int main(void) { fail(1); return 0; }
// CHECK: exit=2
