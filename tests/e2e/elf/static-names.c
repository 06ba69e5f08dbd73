static int hidden = 4;
int shown = 5;
static int helper(int x)
{
  static int calls;
  calls++;
  return x + calls + hidden;
}
int api(int y)
{
  return helper(y) * 2 + shown;
}

// REQUIRES: elfdrive
// Only names the unit exports are external: a static function and a
// block-scope static are not, nor is a file-scope static, which is
// described at the top of its section's unit and located at its own label.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %elfdrive -r -z0 %s -o %t/t.elf > /dev/null
// RUN: llvm-dwarfdump-14 --debug-info %t/t.elf | FileCheck %s
// RUN: readelf -rW %t/t.elf | FileCheck %s --check-prefix=RELOC

// The data parts come first, in source order, then the code.
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name ("hidden")
// CHECK-NOT: DW_TAG
// CHECK: DW_AT_external (0x00)
// CHECK-NEXT: DW_AT_location (DW_OP_addr 0x0)
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name ("shown")
// CHECK-NOT: DW_TAG
// CHECK: DW_AT_external (0x01)
// CHECK: DW_TAG_subprogram
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_name ("helper")
// CHECK-NOT: DW_TAG
// CHECK: DW_AT_external (0x00)
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name ("calls")
// CHECK-NOT: DW_TAG
// CHECK: DW_AT_external (0x00)
// CHECK: DW_TAG_subprogram
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_name ("api")
// CHECK-NOT: DW_TAG
// CHECK: DW_AT_external (0x01)

// hidden's location is at its own label, shown's at its public one.
// RELOC: Relocation section '.rel.debug_info'
// RELOC: R_ARM_ABS32 {{.*}} ??hidden
// RELOC-NEXT: R_ARM_ABS32 {{.*}} shown
// RELOC: Relocation section '.relLCODE'
