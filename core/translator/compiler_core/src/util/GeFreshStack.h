#pragma once

// Deep recursion without a deep machine stack: a walk that recurses once per
// nesting level of its input hops to a fresh stack every so many levels, so
// that its depth is bounded by memory only.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

// Runs the call on a new stack of the given size and waits for it; what it
// throws is thrown again here. False when no stack could be made (the call
// did not run). The call allocates from the same heap as its caller.
bool GeRunOnFreshStack(void (*call)(void*), void* data, size_t stackBytes);

// Whether less than `bytes` of the running thread's stack is left below the
// caller's frame; true when the stack's bounds cannot be read.
bool GeStackRoomBelow(size_t bytes);

template <class Fn> bool GeRunOnFreshStack(Fn& fn, size_t stackBytes) {
    struct Job {
        Fn* fn;
        std::exception_ptr failure;
    } job{&fn, nullptr};
    auto body = [](void* data) {
        auto* j = static_cast<Job*>(data);
        try {
            (*j->fn)();
        } catch (...) {
            j->failure = std::current_exception();
        }
    };
    if (!GeRunOnFreshStack(body, &job, stackBytes))
        return false;
    if (job.failure)
        std::rethrow_exception(job.failure);
    return true;
}

// One level deeper in such a walk: `depth` counts the levels entered, and fn
// runs here, or on a fresh stack of the given size at every levelsPerStack-th
// level. False when that stack could not be made (fn did not run).
template <class Fn>
bool GeRunOneLevelDeeper(int32_t& depth, int32_t levelsPerStack, size_t stackBytes, Fn& fn) {
    struct Level {
        int32_t& depth;
        explicit Level(int32_t& d) : depth(d) { ++depth; }
        ~Level() { --depth; }
    } level(depth);
    if (depth % levelsPerStack != 0) {
        fn();
        return true;
    }
    return GeRunOnFreshStack(fn, stackBytes);
}
