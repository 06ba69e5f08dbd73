/* Simulator C library: general utilities, compiled by yemmaxq. */
#include <stdlib.h>
#include <string.h>

int abs(int value) {
    return value < 0 ? -value : value;
}

long labs(long value) {
    return value < 0 ? -value : value;
}

/* A bump allocator over a fixed arena: each block has its size in front so
   that realloc can copy it; free gives nothing back. */
#define HEAP_BYTES 4096
static size_t heap[HEAP_BYTES / sizeof(size_t)];
static size_t heap_used;

void *malloc(size_t size) {
    size_t words = (size + sizeof(size_t) - 1) / sizeof(size_t) + 1;
    size_t *block;
    if (size > HEAP_BYTES || words > sizeof heap / sizeof heap[0] - heap_used)
        return NULL;
    block = heap + heap_used;
    heap_used += words;
    block[0] = size;
    return block + 1;
}

void *calloc(size_t count, size_t size) {
    void *block;
    if (size && count > (size_t)-1 / size)
        return NULL;
    block = malloc(count * size);
    if (block)
        memset(block, 0, count * size);
    return block;
}

void *realloc(void *block, size_t size) {
    void *moved;
    size_t old;
    if (!block)
        return malloc(size);
    old = ((size_t *)block)[-1];
    moved = malloc(size);
    if (moved)
        memcpy(moved, block, old < size ? old : size);
    return moved;
}

void free(void *block) {
    (void)block;
}
