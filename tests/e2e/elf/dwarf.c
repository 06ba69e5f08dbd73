#define N 3
int g;
int add(int a, int b)
{
  int s = a + b;
  return s;
}
int main(void)
{
  g = add(1, N);
  return g;
}

// REQUIRES: elfdrive
// DWARF 2 debug information: units, subprograms with parameters and locals,
// a variable at its address, public names, line tables, frame tables and
// the macro table.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %elfdrive --code_model=s -r -z0 %s -o %t/t.elf > /dev/null
// RUN: readelf -S -W %t/t.elf | FileCheck %s --check-prefix=SECTIONS
// RUN: llvm-dwarfdump-14 --debug-info %t/t.elf | FileCheck %s --check-prefix=INFO
// RUN: readelf --debug-dump=pubnames %t/t.elf | FileCheck %s --check-prefix=PUB
// RUN: llvm-dwarfdump-14 --debug-macro %t/t.elf | FileCheck %s --check-prefix=MACRO
// RUN: llvm-objcopy-14 --rename-section '.debug_line$$$.text#7=.debug_line' --rename-section '.debug_frame$$$.text#7=.debug_frame' %t/t.elf %t/r.elf
// The module table's padding after its unit makes readelf warn and fail.
// RUN: { readelf --debug-dump=rawline %t/r.elf 2>/dev/null || true; } | FileCheck %s --check-prefix=LINES0
// RUN: readelf --debug-dump=frames %t/r.elf | FileCheck %s --check-prefix=FRAMES
// RUN: %elfdrive --code_model=s -r -z9 %s -o %t/t9.elf > /dev/null
// RUN: llvm-objcopy-14 --rename-section '.debug_line$$$.text#7=.debug_line' %t/t9.elf %t/r9.elf
// RUN: { readelf --debug-dump=rawline %t/r9.elf 2>/dev/null || true; } | FileCheck %s --check-prefix=LINES9

// SECTIONS-COUNT-1: .debug_abbrev
// SECTIONS: .debug_line$$$.text#7

// The module's unit with the types, then one unit per section, in the
// order of the source: g's data, then the code.
// INFO: Compile Unit: {{.*}} version = 0x0002
// INFO: DW_TAG_compile_unit
// INFO: DW_AT_language (DW_LANG_C89)
// INFO: DW_TAG_base_type
// INFO-NEXT: DW_AT_name ("int")
// INFO-NEXT: DW_AT_byte_size (2)
// INFO-NEXT: DW_AT_encoding (DW_ATE_signed)
// INFO: Compile Unit: {{.*}} version = 0x0002
// INFO: DW_TAG_variable
// INFO-NEXT: DW_AT_name ("g")
// INFO: DW_AT_location (DW_OP_addr 0x0)
// INFO: Compile Unit: {{.*}} version = 0x0002
// INFO: DW_AT_low_pc
// INFO: DW_AT_high_pc
// INFO: DW_TAG_subprogram
// INFO: DW_AT_name ("add")
// INFO: DW_AT_decl_line (3)
// INFO: DW_AT_external (0x01)
// INFO: DW_AT_type ({{.*}} "int")
// INFO: DW_AT_low_pc (0x00000000)
// INFO: DW_AT_high_pc
// INFO: DW_TAG_formal_parameter
// INFO-NEXT: DW_AT_name ("a")
// INFO: DW_TAG_formal_parameter
// INFO-NEXT: DW_AT_name ("b")
// INFO: DW_TAG_variable
// INFO-NEXT: DW_AT_name ("s")
// INFO: DW_TAG_subprogram
// INFO: DW_AT_name ("main")

// PUB-DAG: add
// PUB-DAG: main
// PUB-DAG: g

// MACRO: DW_MACINFO_define - lineno: 1 macro: N 3

// LINES0: Minimum Instruction Length: 2
// LINES0: Line Base: 0
// LINES0: Line Range: 5
// LINES0: Opcode Base: 10
// LINES0: Opcode 9 has 0 args
// LINES0: Line by {{[0-9]+}} to 3
// LINES0: to 5
// LINES0: to 6
// LINES0: to 8
// LINES0: to 10
// LINES0: to 11
// LINES0: End of Sequence

// LINES9: Line Number Statements
// LINES9: to 3
// LINES9: to 6
// LINES9: End of Sequence

// FRAMES: CIE
// FRAMES-NEXT: Version: 1
// FRAMES-NEXT: Augmentation: ""
// FRAMES: FDE cie=
// FRAMES: FDE cie=
