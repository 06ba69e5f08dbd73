#include "util/GeHugeSlab.h"

#include <cstdint>
#include <sys/mman.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

char* GeMapHugeSlab(size_t bytes) {
    if (bytes == 0 || bytes % kGeHugeSlabBytes != 0)
        return nullptr;
    // One alignment more than asked for holds an aligned start; the ends
    // that stick out are given back.
    size_t mapped = bytes + kGeHugeSlabBytes;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    char* raw = static_cast<char*>(p);
    char* rawEnd = raw + mapped;
    uintptr_t misalign = reinterpret_cast<uintptr_t>(raw) & (kGeHugeSlabBytes - 1);
    char* slab = misalign == 0 ? raw : raw + (kGeHugeSlabBytes - misalign);
    if (slab != raw)
        munmap(raw, size_t(slab - raw));
    if (slab + bytes != rawEnd)
        munmap(slab + bytes, size_t(rawEnd - (slab + bytes)));
    madvise(slab, bytes, MADV_HUGEPAGE);
#ifdef __SANITIZE_ADDRESS__
    // What is stored here may point into the C heap: the leak checker must
    // see it.
    __lsan_register_root_region(slab, bytes);
#endif
    return slab;
}

void GeUnmapHugeSlab(char* slab, size_t bytes) {
    if (!slab)
        return;
#ifdef __SANITIZE_ADDRESS__
    __lsan_unregister_root_region(slab, bytes);
#endif
    munmap(slab, bytes);
}
