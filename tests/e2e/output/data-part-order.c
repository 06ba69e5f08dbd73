/* Segment parts are written in the order of their source: a data object's
   part takes its position from the object's declaration, so d0 comes before
   f, and f before d1 and the constant c2 after it.
RUN: rm -rf %t && mkdir -p %t
RUN: %yemmaxq --silent %s -o %t/a.r66 -la %t/a.s66
RUN: FileCheck --input-file=%t/a.s66 %s
*/
int d0 = 5;
int f(void) { return d0 + 1; }
int d1;
const int c2 = 7;
int g(void) { return d1 + c2; }

// CHECK: {{^}}d0:
// CHECK: {{^}}f:
// CHECK: {{^}}d1:
// CHECK: {{^}}c2:
// CHECK: {{^}}g:
