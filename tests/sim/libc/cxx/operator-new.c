/* Simulator C++ runtime: the global operator new, delete, new[] and
   delete[] for the default data memory, under their mangled names, over
   the C library's malloc and free. A program that defines its own is run
   without this file (run-cxxrt.sh: -DOWN_OPERATOR_NEW). Compiled as C. */

#include <stdlib.h>

void *__nw__FUi(size_t size) {
    return malloc(size ? size : 1);
}

void *__nwa__FUi(size_t size) {
    return malloc(size ? size : 1);
}

void __dl__FPv(void *block) {
    free(block);
}

void __dla__FPv(void *block) {
    free(block);
}
