void use(int *p);
int f(int n)
{
  int buf[4];
  int k = n * 3;
  static int calls;
  calls++;
  buf[0] = k;
  use(buf);
  use(&n);
  return buf[1] + k + n;
}

// REQUIRES: elfdrive
// Where parameters and locals live: a frame variable relative to the frame
// base (the canonical frame address: n is at CFA - 10, buf at CFA - 8 in the
// 12-byte frame), a register variable by its register, a static at its
// address. The frame base is that CFA, the data stack pointer (register 3)
// plus what the function has allocated so far, not the hardware stack's.
// The function is described once, from its entry to its end.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %elfdrive --code_model=s -r -z0 %s -o %t/t.elf > /dev/null
// RUN: llvm-dwarfdump-14 --debug-info %t/t.elf | FileCheck %s
// RUN: %elfdrive --code_model=s -r -z9 %s -o %t/t9.elf > /dev/null
// RUN: llvm-dwarfdump-14 --debug-info %t/t9.elf | FileCheck %s

// CHECK: DW_TAG_subprogram
// CHECK: DW_AT_name ("f")
// CHECK: DW_AT_frame_base
// CHECK-NEXT: DW_OP_breg3 R3+0
// CHECK-NEXT: DW_OP_breg3 R3+10
// CHECK-NEXT: DW_OP_breg3 R3+12)
// CHECK: DW_AT_low_pc (0x00000000)
// CHECK-NEXT: DW_AT_high_pc
// CHECK: DW_TAG_formal_parameter
// CHECK-NEXT: DW_AT_name ("n")
// CHECK: DW_AT_location (DW_OP_fbreg -10)
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name ("calls")
// CHECK: DW_AT_location (DW_OP_addr 0x0)
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name ("buf")
// CHECK: DW_AT_location (DW_OP_fbreg -8)
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name ("k")
// CHECK: DW_AT_location
// CHECK-SAME: DW_OP_reg
// CHECK-NOT: DW_AT_name ("f")
