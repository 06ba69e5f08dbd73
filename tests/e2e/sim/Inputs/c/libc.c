/* The simulator's C library: the block and string functions at their edges
   (overlap, zero sizes, bytes above 127, a terminator inside the size), the
   absolute values, the allocator, and GNU built-ins that are calls of them. */
#include <stdlib.h>
#include <string.h>

static char buffer[24];
static volatile size_t zero;

int main(void) {
    char *p;
    int *q;

    memset(buffer, 'x', sizeof buffer);
    if (memcpy(buffer + 2, "abcdef", 6) != buffer + 2 || buffer[1] != 'x' || buffer[8] != 'x')
        return 1;
    if (memcmp(buffer + 2, "abcdef", 6) != 0 || memcmp(buffer + 2, "abcdeg", 6) >= 0)
        return 2;
    /* Bytes compare unsigned. */
    if (memcmp("\x80", "\x7f", 1) <= 0 || strcmp("a\xff", "a\x01") <= 0)
        return 3;
    memmove(buffer + 4, buffer + 2, 6); /* upwards over itself */
    if (memcmp(buffer + 2, "ababcdef", 8) != 0)
        return 4;
    memmove(buffer + 2, buffer + 4, 6); /* downwards over itself */
    if (memcmp(buffer + 2, "abcdefef", 8) != 0)
        return 5;
    if (memset(buffer, 0, zero) != buffer || buffer[0] != 'x' || memcmp("a", "b", zero) != 0)
        return 6;
    strcpy(buffer, "hello");
    if (strlen(buffer) != 5 || strlen("") != 0 || strcmp(buffer, "hello") != 0)
        return 7;
    if (strcmp("abc", "abd") >= 0 || strcmp("abd", "abc") <= 0 || strcmp("ab", "abc") >= 0)
        return 8;
    if (strncmp("abcx", "abcy", 3) != 0 || strncmp("ab", "ab\0z", 4) != 0 ||
        strncmp("abcx", "abcy", 4) >= 0)
        return 9;
    /* strncpy pads with zeros; strcat appends. */
    memset(buffer, 'x', sizeof buffer);
    if (strncpy(buffer, "ab", 5) != buffer || memcmp(buffer, "ab\0\0\0x", 6) != 0)
        return 10;
    strcat(buffer, "cd");
    if (strcmp(buffer, "abcd") != 0)
        return 11;
    if (strchr(buffer, 'c') != buffer + 2 || strchr(buffer, 0) != buffer + 4 ||
        strchr(buffer, 'z') != 0 || strcmp(strrchr("abcabc", 'b'), "bc") != 0 ||
        strrchr("abc", 'z') != 0)
        return 12;
    if (abs(-7) != 7 || abs(7) != 7 || labs(-100000L) != 100000L)
        return 13;
    p = malloc(10);
    q = calloc(4, sizeof *q);
    if (!p || !q || (char *)q < p + 10 || q[0] != 0 || q[3] != 0)
        return 14;
    strcpy(p, "kept");
    p = realloc(p, 20);
    if (!p || strcmp(p, "kept") != 0 || malloc(60000u) != 0)
        return 15;
    __builtin_memset(buffer, 'y', 3);
    __builtin_memcpy(buffer + 3, "z", 2);
    if (__builtin_strlen(buffer) != 4 || __builtin_memcmp(buffer, "yyyz", 5) != 0 ||
        __builtin_strcmp(buffer, "yyyz") != 0)
        return 16;
    if (__builtin_abs(-3) != 3)
        __builtin_abort();
    return 0;
}
