/* Simulator C library: output. putchar is a simulator trap. */
#ifndef _STDIO_H
#define _STDIO_H
#include <stddef.h>
#define EOF (-1)
int putchar(int c);
int puts(const char *text);
#endif
