#include "util/GeFreshStack.h"

#include "util/GeHugeSlab.h"

#include <cstdint>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Start {
    void (*call)(void*);
    void* data;
};

void* Run(void* data) {
    auto* start = static_cast<Start*>(data);
    start->call(start->data);
    return nullptr;
}

// The lowest usable address of the running thread's stack; 0 until read,
// 1 when it cannot be read.
thread_local uintptr_t tStackLow = 0;

uintptr_t ReadStackLow() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 1;
    void* address = nullptr;
    size_t size = 0;
    size_t guard = 0;
    bool known = pthread_attr_getstack(&attributes, &address, &size) == 0 &&
                 pthread_attr_getguardsize(&attributes, &guard) == 0;
    pthread_attr_destroy(&attributes);
    return known ? reinterpret_cast<uintptr_t>(address) + guard : 1;
}

} // namespace

bool GeStackRoomBelow(size_t bytes) {
    if (tStackLow == 0)
        tStackLow = ReadStackLow();
    char here = 0;
    uintptr_t top = reinterpret_cast<uintptr_t>(&here);
    return tStackLow == 1 || top < tStackLow || top - tStackLow < bytes;
}

bool GeRunOnFreshStack(void (*call)(void*), void* data, size_t stackBytes) {
    // A thread of its own would get a heap of its own: memory it allocates
    // and frees later would not be reused by the rest of the compilation.
    static const bool oneHeap = mallopt(M_ARENA_MAX, 1) == 1;
    (void)oneHeap;
    Start start{call, data};
    // A deep walk writes the stack once from top to bottom: on huge pages
    // that takes one fault per 2 MB instead of one per page. The stack is the
    // top of a mapping with room for a guard page below it.
    size_t pageBytes = size_t(sysconf(_SC_PAGESIZE));
    size_t usable = (stackBytes + pageBytes - 1) / pageBytes * pageBytes;
    size_t slabBytes =
        (usable + pageBytes + kGeHugeSlabBytes - 1) / kGeHugeSlabBytes * kGeHugeSlabBytes;
    char* slab = GeMapHugeSlab(slabBytes);
    char* stack = slab ? slab + slabBytes - usable : nullptr;
    if (slab && mprotect(stack - pageBytes, pageBytes, PROT_NONE) != 0) {
        GeUnmapHugeSlab(slab, slabBytes);
        slab = stack = nullptr;
    }
    pthread_attr_t attributes;
    pthread_t thread;
    bool started = pthread_attr_init(&attributes) == 0 &&
                   (stack ? pthread_attr_setstack(&attributes, stack, usable)
                          : pthread_attr_setstacksize(&attributes, stackBytes)) == 0 &&
                   pthread_create(&thread, &attributes, Run, &start) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_join(thread, nullptr);
    GeUnmapHugeSlab(slab, slabBytes);
    return started;
}
