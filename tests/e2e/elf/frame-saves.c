int helper(int x);
int api(int y)
{
  return helper(y) * 2 + y;
}

// REQUIRES: elfdrive
// A[8] (register 17) is pushed on the data stack, whose frame the DWARF form
// cannot name: after the push its old rule, same value, no longer holds, so
// it becomes undefined. The common entry says nothing of the resources it
// cannot describe either.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %elfdrive -r -z0 %s -o %t/t.elf > /dev/null
// RUN: llvm-objcopy-14 --rename-section '.debug_frame$$$LCODE#6=.debug_frame' %t/t.elf %t/r.elf
// RUN: llvm-dwarfdump-14 --debug-frame %t/r.elf | FileCheck %s

// CHECK: CIE
// CHECK-NOT: DW_CFA_undefined
// CHECK: DW_CFA_same_value: reg17
// CHECK-NOT: DW_CFA_undefined
// CHECK: FDE cie=00000000 pc=00000000...
// CHECK-NEXT: Format: DWARF32
// CHECK-NEXT: DW_CFA_advance_loc: 2
// CHECK-NEXT: DW_CFA_undefined: reg17
// CHECK: 0x2: CFA=unspecified: reg17=undefined, reg18=same
