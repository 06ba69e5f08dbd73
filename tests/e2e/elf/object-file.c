// REQUIRES: elfdrive
// The ELF object file: header, fixed sections first, code and data sections,
// relocations of the code, and the symbol table with locals first.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %elfdrive --code_model=s %s -o %t/t.elf | FileCheck %s --check-prefix=SIZE
// RUN: readelf -h -S -r -s -W %t/t.elf | FileCheck %s
// RUN: readelf -S -W %t/t.elf | FileCheck %s --check-prefix=NODEBUG
// RUN: readelf -s -W %t/t.elf | FileCheck %s --check-prefix=ORDER
// SIZE: 30 bytes of CODE memory

// CHECK: Class: ELF32
// CHECK: Data: 2's complement, little endian
// CHECK: Type: REL (Relocatable file)
// CHECK: Machine: ARM
// CHECK: Flags: 0x4000000
// CHECK: [ 1] .shstrtab STRTAB
// CHECK-NEXT: [ 2] .symtab SYMTAB
// CHECK-NEXT: [ 3] .strtab STRTAB
// CHECK-NEXT: [ 4] .comment PROGBITS
// CHECK: DATA16_Z PROGBITS {{[0-9a-f]+}} {{[0-9a-f]+}} 000002 00 WA
// CHECK: .text PROGBITS {{[0-9a-f]+}} {{[0-9a-f]+}} 00001e 00 AX
// CHECK: Relocation section '.rel.text'
// CHECK: R_ARM_ABS32 {{[0-9a-f]+}} g
// CHECK-NOT: R_ARM_{{[^A]}}
// CHECK: Symbol table '.symtab'
// CHECK-NEXT: Num
// CHECK-NEXT: 0: 00000000 0 NOTYPE LOCAL DEFAULT UND
// CHECK-NEXT: 1: 00000000 0 FILE LOCAL DEFAULT ABS {{.*}}object-file.c
// CHECK-DAG: FUNC GLOBAL DEFAULT {{[0-9]+}} add
// CHECK-DAG: FUNC GLOBAL DEFAULT {{[0-9]+}} main
// CHECK-DAG: 2 OBJECT GLOBAL DEFAULT {{[0-9]+}} g
// NODEBUG-NOT: .debug
// ORDER: GLOBAL
// ORDER-NOT: LOCAL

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
