int dist(int a, int c) { int dx = (a + 2) >> 1; int dy = c - a; return dx * dx + dy * dy; }

// REQUIRES: elfdrive
// DWARF location lists end a register range where the register takes another
// value once the variable is dead: dx (A[1]) from the shift to the first
// multiply routine's call, dy (A[3]) from the subtraction to the second call;
// a call may write any register. Neither covers the code after it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %elfdrive --code_model=s -r -z9 %s -o %t/t.elf > /dev/null
// RUN: llvm-dwarfdump-14 --debug-info %t/t.elf | FileCheck %s

// CHECK: DW_AT_name ("dx")
// CHECK: DW_AT_location
// CHECK-NEXT: [0x0000000c, 0x00000016): DW_OP_reg10 R10
// CHECK-NEXT: [0x00000016, 0x00000028): <empty>)
// CHECK: DW_AT_name ("dy")
// CHECK: DW_AT_location
// CHECK-NEXT: [0x00000010, 0x00000020): DW_OP_reg12 R12
// CHECK-NEXT: [0x00000020, 0x00000028): <empty>)
