#include "util/GeSmallBlocks.h"

#include "util/GeHugeSlab.h"

#include <algorithm>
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
constexpr size_t kRuns = kReserveBytes >> kRunShift;
unsigned char gClassOfRun[kRuns] = {};
// Runs whose blocks were all free at a trim: they serve any class before the
// frontier moves on.
uint32_t gSpareRuns[kRuns];
size_t gSpareCount = 0;
// The frontier's offset at the last trim.
size_t gTrimmedAt = 0;
// Free blocks per run, counted by a trim.
uint16_t gFreeInRun[kRuns];

static_assert(kRunBytes / kGrain <= UINT16_MAX);

char* NewRun() {
    if (gSpareCount != 0)
        return gBase + (size_t(gSpareRuns[--gSpareCount]) << kRunShift);
    if (size_t(gBase + gSpan - gFrontier) < kRunBytes)
        return nullptr;
    char* run = gFrontier;
    gFrontier += kRunBytes;
    return run;
}

size_t RunOf(const void* block) {
    return size_t(static_cast<const char*>(block) - gBase) >> kRunShift;
}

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
        if (size_t(gCarveEnd[cls] - gCarve[cls]) < size) {
            if (char* run = NewRun()) {
                gClassOfRun[size_t(run - gBase) >> kRunShift] = static_cast<unsigned char>(cls);
                gCarve[cls] = run;
                gCarveEnd[cls] = run + kRunBytes;
            }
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

namespace {

size_t Trim() {
    size_t used = size_t(gFrontier - gBase);
    gTrimmedAt = used;
    // Count the free blocks of every run carved so far; a run none of whose
    // blocks is in use becomes spare.
    size_t runs = used >> kRunShift;
    std::fill(gFreeInRun, gFreeInRun + runs, 0);
    for (size_t cls = 1; cls <= kClasses; ++cls) {
        for (FreeBlock* block = gFree[cls]; block; block = block->next)
            ++gFreeInRun[RunOf(block)];
    }
    constexpr uint16_t kSpare = UINT16_MAX;
    size_t spared = 0;
    bool classSpared[kClasses + 1] = {};
    for (size_t run = 0; run < runs; ++run) {
        size_t cls = gClassOfRun[run];
        if (cls == 0 || gFreeInRun[run] != kRunBytes / (cls * kGrain))
            continue;
        // Every block of the run is carved: what its class still carves from
        // it is less than a block.
        if (gCarveEnd[cls] == gBase + ((run + 1) << kRunShift))
            gCarve[cls] = gCarveEnd[cls] = nullptr;
        gFreeInRun[run] = kSpare;
        gClassOfRun[run] = 0;
        classSpared[cls] = true;
        gSpareRuns[gSpareCount++] = static_cast<uint32_t>(run);
        ++spared;
    }
    if (spared == 0)
        return 0;
    // The lists keep the order of the blocks that stay on them.
    for (size_t cls = 1; cls <= kClasses; ++cls) {
        if (!classSpared[cls])
            continue;
        FreeBlock** link = &gFree[cls];
        while (FreeBlock* block = *link) {
            if (gFreeInRun[RunOf(block)] == kSpare)
                *link = block->next;
            else
                link = &block->next;
        }
    }
    // Lowest address first.
    std::reverse(gSpareRuns + gSpareCount - spared, gSpareRuns + gSpareCount);
    return spared * kRunBytes;
}

} // namespace

size_t GeTrimSmallBlocks() {
    size_t used = size_t(gFrontier - gBase);
    if (gSpan == 0 || used - gTrimmedAt < std::max(kGeTrimStep, gTrimmedAt / 4))
        return 0;
    return Trim();
}

size_t GeReleaseSmallBlocks() {
    if (gSpan == 0 || size_t(gFrontier - gBase) < kGeTrimStep)
        return 0;
    size_t spared = Trim();
    // Neighbouring runs lie next to each other on the stack, in either order.
    for (size_t i = 0; i < gSpareCount;) {
        size_t low = gSpareRuns[i], high = low;
        size_t j = i + 1;
        for (; j < gSpareCount; ++j) {
            if (gSpareRuns[j] + 1 == low)
                low = gSpareRuns[j];
            else if (gSpareRuns[j] == high + 1)
                high = gSpareRuns[j];
            else
                break;
        }
        madvise(gBase + (low << kRunShift), (high - low + 1) << kRunShift, MADV_DONTNEED);
        i = j;
    }
    return spared;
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
