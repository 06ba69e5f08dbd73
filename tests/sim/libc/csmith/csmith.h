/* Runtime header of csmith's random programs for the simulator: the CRC-32
   checksum of the program's globals, printed through putchar, and the safe
   arithmetic wrappers, taken from csmith's own headers (/usr/include/csmith,
   Debian's libcsmith-dev, on the include path after this folder). Programs
   are generated with --no-longlong, so every value hashed fits 32 bits. */
#ifndef CSMITH_SIM_H
#define CSMITH_SIM_H

#include <assert.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* The programs print more only when asked from the command line, which the
   simulator has not: main's output stays the checksum. */
static int csmith_sim_printf(const char *format, ...) {
    (void)format;
    return 0;
}
#define printf csmith_sim_printf

static uint32_t crc32_tab[256];
static uint32_t crc32_context = 0xFFFFFFFFUL;

static void crc32_gentab(void) {
    int i, j;
    for (i = 0; i < 256; i++) {
        uint32_t crc = (uint32_t)i;
        for (j = 0; j < 8; j++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320UL : crc >> 1;
        crc32_tab[i] = crc;
    }
}

static void crc32_byte(uint8_t b) {
    crc32_context = ((crc32_context >> 8) & 0x00FFFFFFUL) ^ crc32_tab[(crc32_context ^ b) & 0xFF];
}

static void transparent_crc(uint32_t val, char *vname, int flag) {
    (void)vname;
    (void)flag;
    crc32_byte((uint8_t)(val & 0xFF));
    crc32_byte((uint8_t)((val >> 8) & 0xFF));
    crc32_byte((uint8_t)((val >> 16) & 0xFF));
    crc32_byte((uint8_t)((val >> 24) & 0xFF));
}

static void transparent_crc_bytes(char *ptr, int nbytes, char *vname, int flag) {
    int i;
    (void)vname;
    (void)flag;
    for (i = 0; i < nbytes; i++)
        crc32_byte((uint8_t)ptr[i]);
}

static void platform_main_begin(void) {
}

/* "checksum = " and the value in upper-case hexadecimal, as csmith prints it. */
static void platform_main_end(uint32_t crc, int flag) {
    const char *text = "checksum = ";
    int shift, started = 0;
    (void)flag;
    while (*text)
        putchar(*text++);
    for (shift = 28; shift >= 0; shift -= 4) {
        int digit = (int)((crc >> shift) & 0xF);
        if (digit || started || shift == 0) {
            putchar("0123456789ABCDEF"[digit]);
            started = 1;
        }
    }
    putchar('\n');
}

#define COUNT(n)
#define TC
#define SAFE
#define UNDEFINED(__val) (__val)
#define LOG_INDEX
#define LOG_EXEC
#define STATIC static
/* No floating operands are generated; the float wrappers are then plain operators. */
#define UNSAFE_FLOAT
#define FUNC_NAME(x) (safe_##x)
#include <safe_math.h>
#undef FUNC_NAME

#define INT_BIT (sizeof(int) * CHAR_BIT)
#define _CSMITH_BITFIELD(x) (((x) > INT_BIT) ? ((x) % INT_BIT) : (x))

#endif
