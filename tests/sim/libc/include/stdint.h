/* Simulator C library: exact-width integers (16-bit int, 32-bit long; no
   64-bit type). */
#ifndef _STDINT_H
#define _STDINT_H
/* The typedefs map to int, long and char because those have the exact widths of this target. */
typedef signed char int8_t;
typedef unsigned char uint8_t;
typedef int int16_t;
typedef unsigned int uint16_t;
typedef long int32_t;
typedef unsigned long uint32_t;
typedef int intptr_t;
typedef unsigned int uintptr_t;
typedef long intmax_t;
typedef unsigned long uintmax_t;
#define INT8_MIN (-128)
#define INT8_MAX 127
#define UINT8_MAX 255
/* 32768 does not fit a 16-bit int, so -32768 would have type long; the subtraction keeps the macro
   an int. */
#define INT16_MIN (-32767 - 1)
#define INT16_MAX 32767
#define UINT16_MAX 65535U
#define INT32_MIN (-2147483647L - 1)
#define INT32_MAX 2147483647L
#define UINT32_MAX 4294967295UL
#define INTPTR_MIN INT16_MIN
#define INTPTR_MAX INT16_MAX
#define UINTPTR_MAX UINT16_MAX
#define SIZE_MAX 65535U
#endif
