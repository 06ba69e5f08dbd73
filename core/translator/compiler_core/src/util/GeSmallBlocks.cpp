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

constexpr size_t kRuns = kReserveBytes >> kRunShift;
constexpr uint32_t kNoRun = ~uint32_t(0);

// A run's own free list and count of blocks in use. A run with free blocks
// is on its class's list of such runs (doubly linked); a run whose blocks
// are all free goes back to the runs any class may take, so that memory one
// phase freed serves the sizes of the next.
struct Run {
    FreeBlock* free;
    uint32_t prev;
    uint32_t next;
    uint16_t live;
    bool listed;
};

// Null with a span of 0 until the store is in use, so that no pointer lies
// inside it.
char* gBase = nullptr;
size_t gSpan = 0;
char* gFrontier = nullptr;
uint32_t gWithFree[kClasses + 1];
uint32_t gCarveRun[kClasses + 1];
char* gCarve[kClasses + 1] = {};
char* gCarveEnd[kClasses + 1] = {};
uint32_t gEmptyRuns = kNoRun;
unsigned char gClassOfRun[kRuns] = {};
Run gRuns[kRuns];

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

void Unlink(size_t cls, uint32_t r) {
    Run& run = gRuns[r];
    if (run.prev != kNoRun)
        gRuns[run.prev].next = run.next;
    else
        gWithFree[cls] = run.next;
    if (run.next != kNoRun)
        gRuns[run.next].prev = run.prev;
    run.listed = false;
}

// A run for the class to carve from: an emptied one, else a fresh one.
bool NewRun(size_t cls) {
    uint32_t r = gEmptyRuns;
    if (r != kNoRun) {
        gEmptyRuns = gRuns[r].next;
    } else {
        if (size_t(gBase + gSpan - gFrontier) < kRunBytes)
            return false;
        r = static_cast<uint32_t>(size_t(gFrontier - gBase) >> kRunShift);
        gFrontier += kRunBytes;
    }
    gRuns[r] = Run{nullptr, kNoRun, kNoRun, 0, false};
    gClassOfRun[r] = static_cast<unsigned char>(cls);
    gCarveRun[cls] = r;
    gCarve[cls] = gBase + (size_t(r) << kRunShift);
    gCarveEnd[cls] = gCarve[cls] + kRunBytes;
    return true;
}

// Unused in the sanitizer build, which keeps the standard operator new.
[[maybe_unused]] void* Allocate(size_t bytes) {
    if (bytes <= kGeSmallBlockLargest && gSpan != 0) {
        size_t cls = bytes == 0 ? 1 : (bytes + kGrain - 1) / kGrain;
        // Freed blocks first, then the run being carved, then a new run.
        uint32_t r = gWithFree[cls];
        if (r != kNoRun) {
            Run& run = gRuns[r];
            FreeBlock* block = run.free;
            run.free = block->next;
            ++run.live;
            if (!run.free)
                Unlink(cls, r);
            return block;
        }
        size_t size = cls * kGrain;
        if (size_t(gCarveEnd[cls] - gCarve[cls]) >= size || NewRun(cls)) {
            if (size_t(gCarveEnd[cls] - gCarve[cls]) >= size) {
                void* block = gCarve[cls];
                gCarve[cls] += size;
                ++gRuns[gCarveRun[cls]].live;
                return block;
            }
        }
    }
    return FromHeap(bytes);
}

[[maybe_unused]] void Release(void* block) noexcept {
    size_t offset = size_t(reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(gBase));
    if (offset < gSpan) {
        uint32_t r = static_cast<uint32_t>(offset >> kRunShift);
        size_t cls = gClassOfRun[r];
        Run& run = gRuns[r];
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = run.free;
        run.free = freed;
        --run.live;
        if (run.live == 0 && r != gCarveRun[cls]) {
            if (run.listed)
                Unlink(cls, r);
            run.next = gEmptyRuns;
            gEmptyRuns = r;
            return;
        }
        if (!run.listed) {
            run.prev = kNoRun;
            run.next = gWithFree[cls];
            if (run.next != kNoRun)
                gRuns[run.next].prev = r;
            gWithFree[cls] = r;
            run.listed = true;
        }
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
    for (size_t cls = 0; cls <= kClasses; ++cls) {
        gWithFree[cls] = kNoRun;
        gCarveRun[cls] = kNoRun;
    }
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
