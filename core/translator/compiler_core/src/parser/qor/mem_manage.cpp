#include "parser/qor/mem_manage.h"

#include "console/MsConsole.h"

#include <cstdlib>

void* checked_malloc(size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p)
        throw MsConsole::BadAlloc();
    return p;
}

void* checked_realloc(void* p, size_t n) {
    void* q = std::realloc(p, n == 0 ? 1 : n);
    if (!q)
        throw MsConsole::BadAlloc();
    return q;
}

void free_memory(void* p) { std::free(p); }
