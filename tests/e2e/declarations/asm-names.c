/* A GNU asm name is the name the object gives the variable or routine: the
   definition, the references and the call records use it; the source name
   stays what diagnostics and debug records show. A block-scope extern takes
   the name too; a conflicting later asm name keeps the first with Pz1306.
RUN: rm -rf %t && mkdir -p %t
RUN: %yemmaxq --enable_gnu_compatibility --silent --no_wrap_diagnostics %s -o %t/a.r66 -la %t/a.s66 > %t/msg.txt 2>&1
RUN: FileCheck --input-file=%t/a.s66 %s
RUN: FileCheck --check-prefix=MSG --input-file=%t/msg.txt %s
*/
int v __asm__("vv");
int f(void) __asm__("gg");
int h(void) { return f() + v; }
int w __asm__("ww") = 3;
int w __asm__("xx");
static int hidden(void) __asm__("quiet");
static int hidden(void) { return w; }
int k(void) { extern int e __asm__("ee"); return e + hidden(); }

// CHECK-NOT: {{\<(v|f|w|hidden|e)\>}}:
// CHECK-DAG: PUBLIC vv
// CHECK-DAG: PUBLIC ww
// CHECK-DAG: EXTERN gg
// CHECK-DAG: EXTERN ee
// CHECK-DAG: LCALL   gg
// CHECK-DAG: W:vv
// CHECK-DAG: SCALL   ??quiet
// CHECK-DAG: {{^}}vv:
// CHECK-DAG: {{^}}ww:
// CHECK-DAG: {{^}}??quiet:
// MSG: Warning[Pz1306]: asm name ignored because it conflicts with a previous declaration
