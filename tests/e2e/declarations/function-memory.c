/* A function without a memory keyword is a __near_func function: its address
   is a __near_func pointer, and a later declaration without a keyword is the
   same function. Pointers to __near_func and __far_func functions convert to
   the plain (generic) function pointer, not to each other, and the generic one
   to neither. Only "__low_level_init" may be __far_func (Ta001); in the large
   code model the keyword is dropped with a warning (Ta011).
RUN: %yemmaxq -e --code_model=s --silent --no_wrap_diagnostics %s > %t.all 2>&1; echo "exit=$?" >> %t.all
RUN: grep -v "^ " %t.all > %t.out
RUN: FileCheck --implicit-check-not='{{(Error|Warning|Remark)\[}}' --input-file=%t.out %s
RUN: %yemmaxq -e --silent --no_wrap_diagnostics %s > %t.large.all 2>&1; echo "exit=$?" >> %t.large.all
RUN: grep -v "^ " %t.large.all > %t.large.out
RUN: FileCheck --check-prefix=LARGE --input-file=%t.large.out %s

An interrupt "__low_level_init" may not be __far_func either.
RUN: printf '#pragma vector = 1\n__interrupt __far_func void __low_level_init(void) {}\n' > %t.isr.c
RUN: not %yemmaxq -e --code_model=s --silent --no_wrap_diagnostics %t.isr.c > %t.isr.out 2>&1
RUN: FileCheck --check-prefix=ISR --input-file=%t.isr.out %s
ISR: isr.c",2  Error[Ta001]: This function cannot be declared __far_func
*/
__far_func int __low_level_init(void);
// LARGE: function-memory.c",[[# @LINE-1]]  Warning[Ta011]: Attribute __far_func has no effect in the large code model

/* Redeclarations with and without the keyword. */
void f(void);
void f(void) {}
__near_func void n(void);
void n(void) {}
void k(void);
__near_func void k(void) {}
void b(void) { void e(void); e(); }
void e(void) {}
void x(void);
__far_func void x(void);
// CHECK: function-memory.c",[[# @LINE-1]]  Error[Pz147]: declaration is incompatible with "__near_func void x(void)" (declared at line [[# @LINE-2]])
// CHECK: function-memory.c",[[# @LINE-2]]  Error[Ta001]: This function cannot be declared __far_func

int m(void) { return 0; }
void (*gp)(void) = f;
void (__near_func *np)(void) = f;
int (*gip)(void) = __low_level_init;
int (__near_func *nip)(void) = m;
int (__far_func *fip)(void) = __low_level_init;
// LARGE: function-memory.c",[[# @LINE-1]]  Error[Pz144]: a value of type "int (__near_func *)(void)" cannot be used to initialize an entity of type "int (__far_func *__data16_int)(void)"

void use(void)
{
    gp = np;
    gp = e;
    gip = nip;
    gip = fip;
    np = gp;
    // CHECK: function-memory.c",[[# @LINE-1]]  Error[Pz513]: a value of type "void (*)(void)" cannot be assigned to an entity of type "void (__near_func *)(void)"
    nip = fip;
    // CHECK: function-memory.c",[[# @LINE-1]]  Error[Pz513]: a value of type "int (__far_func *)(void)" cannot be assigned to an entity of type "int (__near_func *)(void)"
    fip = nip;
    // CHECK: function-memory.c",[[# @LINE-1]]  Error[Pz513]: a value of type "int (__near_func *)(void)" cannot be assigned to an entity of type "int (__far_func *)(void)"
    fip = gip;
    // CHECK: function-memory.c",[[# @LINE-1]]  Error[Pz513]: a value of type "int (*)(void)" cannot be assigned to an entity of type "int (__far_func *)(void)"
}

// CHECK: exit=2
// LARGE: exit=2
