/* Simulator C++ runtime: the global operator new, delete, new[] and
   delete[] for the default data memory, under their mangled names. The
   runtime links on its own, without the C library, so they allocate from
   an arena of their own (in __data16, also in the small data model);
   delete gives nothing back. A program that defines
   its own is run without this file (run-cxxrt.sh: -DOWN_OPERATOR_NEW).
   Compiled as C. */

typedef unsigned int size_t;

#define ARENA_WORDS 512
static __data16 size_t arena[ARENA_WORDS];
static size_t arena_used;

static void *allocate(size_t size) {
    size_t words = (size + sizeof(size_t) - 1) / sizeof(size_t);
    void *block;
    if (words == 0)
        words = 1;
    if (words > ARENA_WORDS - arena_used)
        return 0;
    block = arena + arena_used;
    arena_used += words;
    return block;
}

void *__nw__FUi(size_t size) {
    return allocate(size);
}

void *__nwa__FUi(size_t size) {
    return allocate(size);
}

void __dl__FPv(void *block) {
    (void)block;
}

void __dla__FPv(void *block) {
    (void)block;
}
