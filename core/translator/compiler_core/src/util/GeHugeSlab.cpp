#include "util/GeHugeSlab.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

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

bool GeMemoryUnlimited() {
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY)
            return false;
    }
    return true;
}

void GeAdviseHeapHugePages() {
#ifndef __SANITIZE_ADDRESS__
    constexpr size_t kReserve = size_t(256) << 20;
    if (!GeMemoryUnlimited())
        return;
    char* before = static_cast<char*>(sbrk(0));
    if (before == reinterpret_cast<char*>(-1))
        return;
    // Blocks up to 32 MB come from the heap too, so they reuse its pages
    // instead of faulting in a fresh mapping each time.
    if (mallopt(M_TOP_PAD, int(kReserve)) != 1 || mallopt(M_TRIM_THRESHOLD, int(2 * kReserve)) != 1 ||
        mallopt(M_MMAP_THRESHOLD, 32 << 20) != 1)
        return;
    // A block larger than the free space at the heap's top makes it grow
    // once; freed, the block joins that space, which then holds the reserve.
    // (Through a volatile pointer: a compiler may drop an unused pair.)
    void* volatile block = malloc(size_t(16) << 20);
    free(block);
    char* after = static_cast<char*>(sbrk(0));
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t start = (reinterpret_cast<uintptr_t>(before) + page - 1) & ~(page - 1);
    if (reinterpret_cast<uintptr_t>(after) > start)
        madvise(reinterpret_cast<void*>(start), reinterpret_cast<uintptr_t>(after) - start,
                MADV_HUGEPAGE);
#endif
}

void GeGiveBackHeap() {
#ifndef __SANITIZE_ADDRESS__
    if (!GeMemoryUnlimited())
        return;
    malloc_trim(0);
    GeAdviseHeapHugePages();
#endif
}
