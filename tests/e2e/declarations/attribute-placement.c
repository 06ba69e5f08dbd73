/* GNU attributes written before the declaration, among the specifiers or
   after a declarator reach the variables they belong to: the specifiers'
   ones every declarator, a declarator's own ones only it. An attribute's
   alignment is what __alignof__ of the variable gives.
RUN: %yemmaxq --enable_gnu_compatibility --silent --no_wrap_diagnostics %s > %t.all 2>&1; echo "exit=$?" >> %t.all
RUN: grep -v "^ " %t.all > %t.out
RUN: FileCheck --implicit-check-not='{{(Error|Warning|Remark)\[}}' --input-file=%t.out %s
*/
__attribute__((unused)) static int lead_a, lead_b;
static __attribute__((unused)) int mid_a, mid_b;
static int own_a __attribute__((unused)), own_b;

__attribute__((aligned(4))) int al_lead;
int __attribute__((aligned(4))) al_mid;
int al_own __attribute__((aligned(4))), al_none;
char check_align[__alignof__(al_lead) == 4 && __alignof__(al_mid) == 4 &&
                 __alignof__(al_own) == 4 && __alignof__(al_none) == 2 ? 1 : -1];

__attribute__((deprecated)) int old_api;
__attribute__((noreturn)) int not_a_function; // CHECK: attribute-placement.c",[[# @LINE]]  Warning[Pz1142]: attribute does not apply to non-function type "int"

int use(void)
{
    __attribute__((unused)) int scratch;
    return old_api; // CHECK: attribute-placement.c",[[# @LINE]]  Warning[Pz1215]: use of variable "old_api" (declared at line {{[0-9]+}}) is deprecated
}
// Unreferenced variables are reported at the end of the unit: only own_b.
// CHECK: attribute-placement.c",11  Warning[Pz177]: variable "own_b" was declared but never referenced
// CHECK: exit=0
