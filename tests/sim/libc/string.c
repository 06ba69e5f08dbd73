/* Simulator C library: strings and memory blocks, compiled by yemmaxq. */
#include <string.h>

void *memcpy(void *to, const void *from, size_t size) {
    unsigned char *d = to;
    const unsigned char *s = from;
    /* The test uses the count before the decrement, so size 0 copies nothing. */
    while (size--)
        *d++ = *s++;
    return to;
}

void *memmove(void *to, const void *from, size_t size) {
    unsigned char *d = to;
    const unsigned char *s = from;
    /* Copying upward is right when the target lies below the source: each byte is read before the
       write position reaches it. Moving 4 bytes from offset 2 to offset 0 writes offsets 2 and 3
       only after both were read. */
    if (d <= s) {
        while (size--)
            *d++ = *s++;
    } else {
        /* Overlap with the target above: copy from the end. */
        d += size;
        s += size;
        while (size--)
            *--d = *--s;
    }
    return to;
}

void *memset(void *to, int value, size_t size) {
    unsigned char *d = to;
    while (size--)
        *d++ = (unsigned char)value;
    return to;
}

int memcmp(const void *left, const void *right, size_t size) {
    /* Bytes compare as unsigned, so 0x80 ranks above 0x7F. */
    const unsigned char *l = left;
    const unsigned char *r = right;
    for (; size; --size, ++l, ++r)
        if (*l != *r)
            return *l < *r ? -1 : 1;
    return 0;
}

void *memchr(const void *block, int value, size_t size) {
    const unsigned char *p = block;
    for (; size; --size, ++p)
        if (*p == (unsigned char)value)
            return (void *)p;
    return NULL;
}

size_t strlen(const char *text) {
    const char *p = text;
    while (*p)
        ++p;
    return (size_t)(p - text);
}

int strcmp(const char *left, const char *right) {
    const unsigned char *l = (const unsigned char *)left;
    const unsigned char *r = (const unsigned char *)right;
    /* Testing only *l for the end is enough: when the bytes are equal and *l is not zero, *r is
       not zero either. */
    while (*l && *l == *r)
        ++l, ++r;
    return *l < *r ? -1 : *l > *r;
}

int strncmp(const char *left, const char *right, size_t size) {
    const unsigned char *l = (const unsigned char *)left;
    const unsigned char *r = (const unsigned char *)right;
    for (; size; --size, ++l, ++r) {
        if (*l != *r)
            return *l < *r ? -1 : 1;
        /* Both bytes are equal here, so a zero ends both strings; bytes behind it must not be
           compared. */
        if (!*l)
            break;
    }
    return 0;
}

char *strcpy(char *to, const char *from) {
    char *d = to;
    /* The assignment comes before the test, so the terminating zero is copied too. */
    while ((*d++ = *from++) != 0)
        ;
    return to;
}

/* Pads with zeros up to size, as the C library does. */
char *strncpy(char *to, const char *from, size_t size) {
    char *d = to;
    for (; size && *from; --size)
        *d++ = *from++;
    for (; size; --size)
        *d++ = 0;
    return to;
}

char *strcat(char *to, const char *from) {
    /* The buffer at to must have room for both strings and one zero. */
    strcpy(to + strlen(to), from);
    return to;
}

char *strchr(const char *text, int c) {
    for (;; ++text) {
        /* The match is tested before the end, so searching for 0 finds the terminator. */
        if (*text == (char)c)
            return (char *)text;
        if (!*text)
            return NULL;
    }
}

char *strrchr(const char *text, int c) {
    const char *found = NULL;
    for (;; ++text) {
        /* Later matches replace earlier ones; for c equal to 0 the terminator itself is the
           result. */
        if (*text == (char)c)
            found = text;
        if (!*text)
            return (char *)found;
    }
}
