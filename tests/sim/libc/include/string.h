/* Simulator C library: strings and memory blocks. */
#ifndef _STRING_H
#define _STRING_H
#include <stddef.h>
/* When to lies inside the source block above from, use memmove: memcpy copies upward and would
   overwrite bytes not yet read. */
void *memcpy(void *to, const void *from, size_t size);
void *memmove(void *to, const void *from, size_t size);
void *memset(void *to, int value, size_t size);
int memcmp(const void *left, const void *right, size_t size);
void *memchr(const void *block, int value, size_t size);
size_t strlen(const char *text);
int strcmp(const char *left, const char *right);
int strncmp(const char *left, const char *right, size_t size);
char *strcpy(char *to, const char *from);
/* Leaves to without a terminating zero when from has size or more characters. */
char *strncpy(char *to, const char *from, size_t size);
char *strcat(char *to, const char *from);
char *strchr(const char *text, int c);
char *strrchr(const char *text, int c);
#endif
