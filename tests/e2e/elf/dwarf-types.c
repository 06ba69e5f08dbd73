// REQUIRES: elfdrive
// Type entries of the module's unit and the macro table.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %elfdrive -r -z0 %s -o %t/t.elf > /dev/null
// RUN: readelf --debug-dump=info %t/t.elf 2>/dev/null | FileCheck %s
// RUN: readelf --debug-dump=macro %t/t.elf | FileCheck %s --check-prefix=MACRO

// CHECK: DW_TAG_array_type
// CHECK: DW_TAG_subrange_type
// CHECK-NEXT: DW_AT_upper_bound : 9
// CHECK: DW_TAG_enumeration_type
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_name : color
// CHECK: DW_TAG_enumerator
// CHECK-NEXT: DW_AT_name : red
// CHECK-NEXT: DW_AT_const_value : 0
// CHECK: DW_TAG_enumerator
// CHECK-NEXT: DW_AT_name : green
// CHECK-NEXT: DW_AT_const_value : 5
// CHECK: DW_TAG_volatile_type
// CHECK: DW_TAG_const_type
// CHECK: <[[UINT:[0-9a-f]+]]>: Abbrev Number: {{[0-9]+}} (DW_TAG_base_type)
// CHECK-NEXT: DW_AT_name : unsigned int
// A chain of typedefs refers to the final type.
// CHECK: DW_TAG_typedef
// CHECK-NEXT: DW_AT_name : count
// CHECK-NEXT: DW_AT_type : {{.*}}<0x[[UINT]]>
// CHECK: DW_TAG_structure_type
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_name : s
// CHECK-NEXT: DW_AT_byte_size : 6
// CHECK: DW_AT_name : y
// CHECK: DW_AT_data_member_location
// CHECK-NEXT: DW_AT_byte_size : 1
// CHECK-NEXT: DW_AT_bit_size : 3
// CHECK-NEXT: DW_AT_bit_offset : 3
// CHECK: DW_AT_name : next
// CHECK: DW_TAG_subprogram
// CHECK-NEXT: DW_AT_sibling
// CHECK-NEXT: DW_AT_name : f1

// MACRO: DW_MACINFO_start_file - lineno: 0 filenum: 1
// MACRO-NEXT: DW_MACINFO_define - lineno : [[#@LINE+4]] macro : N(x) x+1
// MACRO-NEXT: DW_MACINFO_define - lineno : [[#@LINE+6]] macro : A 1
// MACRO-NEXT: DW_MACINFO_undef - lineno : [[#@LINE+14]] macro : A
// MACRO-NEXT: DW_MACINFO_end_file
#define N(x) x+1
typedef unsigned int word;
typedef word count;
#define A 1
enum color { red, green = 5 };
struct s { unsigned char x : 2; unsigned char y : 3; int z; struct s *next; };
int arr[10];
const volatile int cv;
count k;
enum color c;
struct s v;
int f1(int a) { return N(a) + A; }
#undef A
int f2(int a) { return a + 2; }
int f3(int step)
{
  static int total;
  {
    int twice = step * 2;
    total += twice;
  }
  return total;
}

// A static local lives at its label; a variable of an inner block is one of
// the function's.
// CHECK: DW_AT_name : f3
// CHECK: DW_TAG_formal_parameter
// CHECK-NEXT: DW_AT_name : step
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name : total
// CHECK: DW_AT_location : 5 byte block: 3 {{.*}}(DW_OP_addr
// CHECK: DW_TAG_variable
// CHECK-NEXT: DW_AT_name : twice
