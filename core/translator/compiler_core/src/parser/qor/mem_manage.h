#pragma once

#include <cstddef>

// The front end's heap calls. Exhaustion throws MsConsole::BadAlloc, which the
// runner reports as "Out of memory" with exit code 3.
void* checked_malloc(size_t n);
void* checked_realloc(void* p, size_t n);
void free_memory(void* p);
