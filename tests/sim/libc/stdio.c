/* Simulator C library: output through the putchar trap, compiled by yemmaxq. */
#include <stdio.h>

int puts(const char *text) {
    while (*text)
        putchar(*text++);
    putchar('\n');
    return 0;
}
