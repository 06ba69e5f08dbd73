int g;
static int f(int a) { int b = a + 5; g += b; return b; }
int main(void)
{
  int s = 0;
  if (g > 2) {
    int t = g * 2;
    s = f(t);
  }
  return s;
}

// REQUIRES: elfdrive
// A call inlined inside a block: the inlined subroutine is a child of the
// block's lexical block, after the block's variables.
// RUN: rm -rf %t && mkdir -p %t
// RUN: python3 %S/../../elf/verify-dwarf --elfdrive %elfdrive --jobs 2 --config=-z9 "--config=--core=maxq68 -z9" --source %s --keep %t | FileCheck %s --check-prefix=VERIFY
// VERIFY: -z9 1 0 0 0
// VERIFY: --core=maxq68 -z9 1 0 0 0
// RUN: llvm-dwarfdump-14 --debug-info %t/inlined-block-z9.out | FileCheck %s
// RUN: llvm-dwarfdump-14 --debug-info %t/inlined-block-coremaxq68z9.out | FileCheck %s

// CHECK: 0x[[F:[0-9a-f]+]]: DW_TAG_subprogram
// CHECK-NEXT: DW_AT_name ("f")
// CHECK: DW_AT_inline (DW_INL_declared_inlined)
// CHECK: DW_TAG_subprogram
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_name ("main")
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name ("s")
// CHECK: DW_TAG_lexical_block
// CHECK-NOT: NULL
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name ("t")
// CHECK-NOT: NULL
// CHECK: DW_TAG_inlined_subroutine
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_abstract_origin (0x{{0*}}[[F]] "f")
// CHECK-NEXT: DW_AT_low_pc
// CHECK-NEXT: DW_AT_high_pc
// CHECK-NOT: NULL
// CHECK: DW_TAG_formal_parameter
// CHECK-NEXT: DW_AT_name ("a")
// CHECK-NOT: NULL
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name ("b")
