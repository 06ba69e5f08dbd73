#include "util/GeSmallBlocks.h"

#include "util/GeHugeSlab.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

constexpr size_t kGrain = 16;
constexpr size_t kClasses = kGeSmallBlockLargest / kGrain;
constexpr unsigned kRunShift = 16;
constexpr size_t kRunBytes = size_t(1) << kRunShift;
// Address space only: a page takes memory when it is first written.
constexpr size_t kReserveBytes = size_t(8) << 30;

struct FreeBlock {
    FreeBlock* next;
};

// Null with a span of 0 until the store is in use, so that no pointer lies
// inside it.
char* gBase = nullptr;
size_t gSpan = 0;
char* gFrontier = nullptr;
FreeBlock* gFree[kClasses + 1] = {};
char* gCarve[kClasses + 1] = {};
char* gCarveEnd[kClasses + 1] = {};
unsigned char gClassOfRun[kReserveBytes >> kRunShift] = {};

void* FromHeap(size_t bytes) {
    if (bytes == 0)
        bytes = 1;
    for (;;) {
        if (void* block = malloc(bytes))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

// Unused in the sanitizer build, which keeps the standard operator new.
[[maybe_unused]] void* Allocate(size_t bytes) {
    if (bytes <= kGeSmallBlockLargest && gSpan != 0) {
        size_t cls = bytes == 0 ? 1 : (bytes + kGrain - 1) / kGrain;
        if (FreeBlock* block = gFree[cls]) {
            gFree[cls] = block->next;
            return block;
        }
        size_t size = cls * kGrain;
        if (size_t(gCarveEnd[cls] - gCarve[cls]) < size &&
            size_t(gBase + gSpan - gFrontier) >= kRunBytes) {
            gClassOfRun[size_t(gFrontier - gBase) >> kRunShift] = static_cast<unsigned char>(cls);
            gCarve[cls] = gFrontier;
            gCarveEnd[cls] = gFrontier + kRunBytes;
            gFrontier += kRunBytes;
        }
        if (size_t(gCarveEnd[cls] - gCarve[cls]) >= size) {
            void* block = gCarve[cls];
            gCarve[cls] += size;
            return block;
        }
    }
    return FromHeap(bytes);
}

[[maybe_unused]] void Release(void* block) noexcept {
    size_t offset = size_t(reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(gBase));
    if (offset < gSpan) {
        size_t cls = gClassOfRun[offset >> kRunShift];
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = gFree[cls];
        gFree[cls] = freed;
        return;
    }
    free(block);
}

} // namespace

bool GeUseSmallBlockStore() {
#ifdef __SANITIZE_ADDRESS__
    return false;
#else
    if (gSpan != 0)
        return true;
    if (!GeMemoryUnlimited())
        return false;
    // Runs never straddle a huge page: the range starts on one.
    size_t mapped = kReserveBytes + kGeHugeSlabBytes;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
    char* raw = static_cast<char*>(p);
    uintptr_t misalign = reinterpret_cast<uintptr_t>(raw) & (kGeHugeSlabBytes - 1);
    char* base = misalign == 0 ? raw : raw + (kGeHugeSlabBytes - misalign);
    madvise(base, kReserveBytes, MADV_HUGEPAGE);
    gBase = base;
    gFrontier = base;
    gSpan = kReserveBytes;
    return true;
#endif
}

bool GeIsSmallBlock(const void* block) {
    return size_t(reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(gBase)) < gSpan;
}

#ifndef __SANITIZE_ADDRESS__
// The no-throw forms call these; the array forms are replaced too, which
// saves them a call.
void* operator new(size_t bytes) {
    return Allocate(bytes);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete(void* block, size_t) noexcept {
    Release(block);
}
void* operator new[](size_t bytes) {
    return Allocate(bytes);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete[](void* block, size_t) noexcept {
    Release(block);
}
#endif
