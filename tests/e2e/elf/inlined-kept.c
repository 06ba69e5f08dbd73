int g;
#pragma inline=forced
static int before(int v) { int r = v * v; g += r; return r; }
static int after(int v);
int (*keep[2])(int) = { before, after };
int main(void) { return before(g) + after(g) - 4; }
#pragma inline=forced
static int after(int v) { int s = v + 3; g -= s; return s; }

// REQUIRES: elfdrive
// A function inlined and kept out of line, its body written before the
// copy (before) or after it (after): the copy names the out-of-line
// subprogram, and no abstract instance is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: python3 %S/../../elf/verify-dwarf --elfdrive %elfdrive --jobs 2 --config=-z9 "--config=--core=maxq68 -z9" --source %s --keep %t | FileCheck %s --check-prefix=VERIFY
// VERIFY: -z9 1 0 0 0
// VERIFY: --core=maxq68 -z9 1 0 0 0
// The entry each copy names, looked up by its offset: the out-of-line
// subprogram of the same name.
// RUN: for o in z9 coremaxq68z9; do for n in before after; do llvm-dwarfdump-14 --debug-info=$(llvm-dwarfdump-14 --name=$n %t/inlined-kept-$o.out | sed -n "s/.*DW_AT_abstract_origin.*(\(0x[0-9a-f]*\) \"$n\")/\1/p") %t/inlined-kept-$o.out; done; done | FileCheck %s
// RUN: llvm-dwarfdump-14 --debug-info %t/inlined-kept-z9.out | FileCheck %s --check-prefix=MAIN
// RUN: llvm-dwarfdump-14 --debug-info %t/inlined-kept-coremaxq68z9.out | FileCheck %s --check-prefix=MAIN

// CHECK: DW_TAG_subprogram
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_name ("before")
// CHECK-NOT: DW_AT_inline
// CHECK: DW_AT_low_pc
// CHECK-NOT: DW_AT_inline
// CHECK: DW_TAG_subprogram
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_name ("after")
// CHECK-NOT: DW_AT_inline
// CHECK: DW_AT_low_pc
// CHECK-NOT: DW_AT_inline
// CHECK: DW_TAG_subprogram
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_name ("before")
// CHECK-NOT: DW_AT_inline
// CHECK: DW_AT_low_pc
// CHECK-NOT: DW_AT_inline
// CHECK: DW_TAG_subprogram
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_name ("after")
// CHECK-NOT: DW_AT_inline
// CHECK: DW_AT_low_pc
// CHECK-NOT: DW_AT_inline

// MAIN-NOT: DW_AT_inline
// MAIN: DW_AT_name ("main")
// MAIN-NOT: DW_AT_inline
// MAIN: DW_TAG_inlined_subroutine
// MAIN-NEXT: DW_AT_sibling
// MAIN-NEXT: DW_AT_abstract_origin ({{.*}} "before")
// MAIN: DW_TAG_variable
// MAIN-NEXT: DW_AT_name ("r")
// MAIN: DW_TAG_inlined_subroutine
// MAIN-NEXT: DW_AT_sibling
// MAIN-NEXT: DW_AT_abstract_origin ({{.*}} "after")
// MAIN: DW_TAG_variable
// MAIN-NEXT: DW_AT_name ("s")
// MAIN-NOT: DW_AT_inline
