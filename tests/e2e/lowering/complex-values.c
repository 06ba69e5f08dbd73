/* Complex and imaginary values lowered to structures, floating values and
   runtime calls. The types come from __typeof__ of expressions with __I__
   (no declaration specifier names them), so GNU mode is on.
REQUIRES: lowerdrive
RUN: %lowerdrive --complex --enable_gnu_compatibility -z0 %s > %t.out 2>&1; echo "exit=$?" >> %t.out
RUN: FileCheck --input-file=%t.out %s
RUN: printf 'double twice(double x) { return x * 2.0; }\n' > %t-plain.c
RUN: %lowerdrive --complex -z0 %t-plain.c > %t-plain.out 2>&1
RUN: FileCheck --check-prefix=PLAIN --input-file=%t-plain.out %s
RUN: printf 'double _Complex z;\n' > %t-keyword.c
RUN: not %yemmaxq --no_wrap_diagnostics -z0 %t-keyword.c -o %t.r66 > %t-keyword.out 2>&1
RUN: FileCheck --check-prefix=KEYWORD --input-file=%t-keyword.out %s
*/
typedef __typeof__(__I__) fimag;
typedef __typeof__(1.0f + 1.0f * __I__) fcomplex;
typedef __typeof__(1.0 + 1.0 * __I__) dcomplex;

/* The complex and imaginary types are typedefs of the structures and of
   the real types; the one complex constant used twice is one temporary. */
// CHECK-DAG: type _Complex_float
// CHECK-DAG: type _Complex_double
// CHECK-DAG: type _Imaginary_float
// CHECK: var [[K:t[0-9]+]] = {{[{][{]}}float,float{{[}][}]}}
// CHECK-NOT: var

/* Operations call the routine of their kind with both values; equality
   yields int. */
// CHECK-LABEL: routine multiply
// CHECK-NEXT: { (=s:aggr! x (call:aggr @__c99_complex_double_multiply (*:aggr x) (*:aggr y))); return; }
void multiply(dcomplex *x, dcomplex *y) { *x = *x * *y; }
// CHECK-LABEL: routine equal
// CHECK-NEXT: { return (call:int @__c99_complex_double_eq (*:aggr x) (*:aggr y)); }
int equal(dcomplex *x, dcomplex *y) { return *x == *y; }
// CHECK-LABEL: routine others
// CHECK-NEXT: { (=s:aggr! x (call:aggr @__c99_complex_float_negate (*:aggr x))); (=s:aggr! x (call:aggr @__c99_complex_float_divide (*:aggr x) (*:aggr x))); return (call:int @__c99_complex_float_ne (*:aggr x) (*:aggr x)); }
int others(fcomplex *x) { *x = -*x; *x = *x / *x; return *x != *x; }

/* Conversions: between complex kinds, from an integer (to float first),
   from an imaginary value, and to a real or an imaginary type. */
// CHECK-LABEL: routine convert
// CHECK-NEXT: { (=s:aggr! d (call:aggr @__c99_cfloat_to_cdouble (*:aggr f))); (=s:aggr! f (call:aggr @__c99_float_to_cfloat (cast:float k))); (=s:aggr! f (call:aggr @__c99_ifloat_to_cfloat i)); return; }
void convert(fcomplex *f, dcomplex *d, int k, fimag i) { *d = *f; *f = k; *f = i; }
// CHECK-LABEL: routine real_part
// CHECK-NEXT: { return (call:float @__c99_cdouble_to_double (*:aggr p)); }
double real_part(dcomplex *p) { return *p; }
// CHECK-LABEL: routine imaginary_part
// CHECK-NEXT: { return (call:float @__c99_cfloat_to_ifloat (*:aggr p)); }
fimag imaginary_part(fcomplex *p) { return *p; }
/* An imaginary value as a real or integer one is zero, its operand still
   evaluated. */
// CHECK-LABEL: routine imaginary_to_int
// CHECK-NEXT: { return (,:int i 0); }
int imaginary_to_int(fimag i) { return i; }

/* Real and imaginary added or subtracted fill a temporary's two elements,
   the real part first, without a call; the subtrahend is negated. */
// CHECK-LABEL: routine mixed
// CHECK-NEXT: { (=s:aggr! d (,:aggr (,:float! (op53:float! (op75:ptr (cast:ptr (sel:ptr &[[V1:t[0-9]+]] ._Vals)) 0) a) (op53:float (op75:ptr (cast:ptr (sel:ptr &[[V1]] ._Vals)) 1) i)) [[V1]])); (=s:aggr! d (,:aggr (,:float! (op53:float! (op75:ptr (cast:ptr (sel:ptr &[[V2:t[0-9]+]] ._Vals)) 1) i) (op53:float (op75:ptr (cast:ptr (sel:ptr &[[V2]] ._Vals)) 0) (op2:float a))) [[V2]])); (=s:aggr! d (,:aggr (,:float! (op53:float! (op75:ptr (cast:ptr (sel:ptr &[[V3:t[0-9]+]] ._Vals)) 0) a) (op53:float (op75:ptr (cast:ptr (sel:ptr &[[V3]] ._Vals)) 1) (op2:float i))) [[V3]])); return; }
// CHECK-NOT: __c99
void mixed(float a, fimag i, fcomplex *d) { *d = a + i; *d = i - a; *d = a - i; }
/* Imaginary times imaginary is the negated real product; real divided by
   imaginary the negated quotient. */
// CHECK-LABEL: routine products
// CHECK-NEXT: { return (op2:float (op43:float a b)); }
float products(fimag a, fimag b) { return a * b; }
// CHECK-LABEL: routine quotient
// CHECK-NEXT: { return (op2:float (op44:float a b)); }
fimag quotient(float a, fimag b) { return a / b; }

/* A compound assignment through a computed address evaluates it once,
   into a temporary; through a plain pointer no temporary is needed. */
// CHECK-LABEL: routine compound
// CHECK-NEXT: { (,:aggr! (op56:ptr! &[[P:t[0-9]+]] (op75:ptr p (x++:int &i))) (=s:aggr [[P]] (call:aggr @__c99_complex_double_add (*:aggr [[P]]) [[K]]))); (=s:aggr! q (call:aggr @__c99_complex_double_multiply (*:aggr q) [[K]])); return; }
void compound(dcomplex *p, int i, dcomplex *q) { p[i++] += 1.0 + 2.0 * __I__; *q *= 1.0 + 2.0 * __I__; }
// CHECK: exit=0

/* A unit that uses no complex type has none of the structures.
PLAIN-NOT: _Complex
PLAIN: routine twice
PLAIN-NOT: _Complex
*/

/* The compiler itself has no _Complex keyword.
KEYWORD: Error[Pz065]: expected a ";"
*/
