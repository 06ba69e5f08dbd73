int g;
static int f(int a) { int b = a + 5; g += b; return b; }
static int h(int x) { int y = f(x) * 3; return y - 1; }
int keep(int q) { return f(q); }
int main(void) { return h(g) + keep(1) - 41; }

// REQUIRES: elfdrive
// Bodies the inliner copies: each copy is an inlined subroutine at the
// copy's code, naming one abstract subprogram of the function it came from.
// The abstract subprograms lie in a unit of their own without code range,
// reached from the code's unit by DW_FORM_ref_addr; f's is inside h's, into
// which f was inlined. The copies' parameters and variables keep their names.
// RUN: rm -rf %t && mkdir -p %t
// RUN: python3 %S/../../elf/verify-dwarf --elfdrive %elfdrive --jobs 2 --config=-z9 "--config=--core=maxq68 -z9" --source %s --keep %t | FileCheck %s --check-prefix=VERIFY
// RUN: python3 %S/../../elf/verify-dwarf --elfdrive %elfdrive --jobs 2 --config=-z9 "--config=--core=maxq68 -z9" --files inline.c | FileCheck %s --check-prefix=VERIFY
// VERIFY: -z9 1 0 0 0
// VERIFY: --core=maxq68 -z9 1 0 0 0
// RUN: llvm-dwarfdump-14 --debug-info -v %t/inlined-calls-z9.out | FileCheck %s
// RUN: llvm-dwarfdump-14 --debug-info -v %t/inlined-calls-coremaxq68z9.out | FileCheck %s
// RUN: llvm-dwarfdump-14 --debug-info %t/inlined-calls-z9.out | FileCheck %s --check-prefix=COUNT

// The abstract-instance unit.
// CHECK: DW_TAG_compile_unit
// CHECK-NOT: DW_AT_low_pc
// CHECK: 0x[[H:[0-9a-f]+]]: DW_TAG_subprogram [{{[0-9]+}}] *
// CHECK-NEXT: DW_AT_name {{.*}}("h")
// CHECK-NEXT: DW_AT_decl_file
// CHECK-NEXT: DW_AT_decl_line {{.*}}(3)
// CHECK-NEXT: DW_AT_decl_column
// CHECK-NEXT: DW_AT_external {{.*}}(0x00)
// CHECK-NEXT: DW_AT_type {{.*}}"int"
// CHECK-NEXT: DW_AT_inline {{.*}}(DW_INL_declared_inlined)
// CHECK: 0x[[F:[0-9a-f]+]]: DW_TAG_subprogram [{{[0-9]+}}] *
// CHECK-NEXT: DW_AT_name {{.*}}("f")
// CHECK-NEXT: DW_AT_decl_file
// CHECK-NEXT: DW_AT_decl_line {{.*}}(2)
// CHECK: DW_AT_inline {{.*}}(DW_INL_declared_inlined)
// CHECK-NOT: DW_TAG
// CHECK: NULL
// CHECK-NOT: DW_TAG
// CHECK: NULL

// The code's unit: keep holds a copy of f, main one of h holding one of f.
// CHECK: DW_TAG_compile_unit
// CHECK: DW_AT_low_pc
// CHECK: DW_TAG_subprogram
// CHECK: DW_AT_name {{.*}}("keep")
// CHECK: DW_TAG_formal_parameter
// CHECK-NEXT: DW_AT_name {{.*}}("q")
// CHECK: DW_TAG_inlined_subroutine
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_abstract_origin [DW_FORM_ref_addr] (0x{{0*}}[[F]] "f")
// CHECK-NEXT: DW_AT_low_pc [DW_FORM_addr]
// CHECK-NEXT: DW_AT_high_pc [DW_FORM_addr]
// CHECK-NOT: DW_TAG
// CHECK: DW_TAG_formal_parameter
// CHECK-NEXT: DW_AT_name {{.*}}("a")
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name {{.*}}("b")
// CHECK-NEXT: DW_AT_type {{.*}}"int"
// CHECK-NEXT: DW_AT_decl_file
// CHECK-NEXT: DW_AT_decl_line {{.*}}(2)
// CHECK: DW_TAG_subprogram
// CHECK: DW_AT_name {{.*}}("main")
// CHECK: DW_TAG_inlined_subroutine
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_abstract_origin [DW_FORM_ref_addr] (0x{{0*}}[[H]] "h")
// CHECK: DW_TAG_formal_parameter
// CHECK-NEXT: DW_AT_name {{.*}}("x")
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name {{.*}}("y")
// CHECK-NEXT: DW_AT_type {{.*}}"int"
// CHECK-NEXT: DW_AT_decl_file
// CHECK-NEXT: DW_AT_decl_line {{.*}}(3)
// CHECK: DW_TAG_inlined_subroutine
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_abstract_origin [DW_FORM_ref_addr] (0x{{0*}}[[F]] "f")
// CHECK: DW_TAG_formal_parameter
// CHECK-NEXT: DW_AT_name {{.*}}("a")
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name {{.*}}("b")

// One abstract subprogram per function, no lexical blocks left.
// COUNT-COUNT-2: DW_AT_inline
// COUNT-NOT: DW_AT_inline
// COUNT-NOT: DW_TAG_lexical_block
