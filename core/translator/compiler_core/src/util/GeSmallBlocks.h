#pragma once

// A store for the many small blocks the compiler makes and frees through
// operator new. The C heap pays for each of them with bin searches, merges
// of neighbours and sweeps of its fast lists; here a block of up to 512
// bytes comes from a list per size class, filled from 64 KB runs of one
// class carved from a reserved range, and a freed block goes back on its
// class's list. Larger blocks, and every block before the store is in use,
// come from the C heap as before.
//
// The compiler runs one thread at a time (a fresh stack is a thread that
// the caller joins), so the lists take no lock.

#include <cstddef>

// Puts the store in use for the rest of the process. Does nothing under an
// address-space or data size limit, and when the range cannot be reserved.
// Returns whether the store is in use.
bool GeUseSmallBlockStore();

// Makes every run of the store whose blocks are all free serve any size class
// from now on, so that a run emptied in one class need not stay with it while
// another takes fresh memory. Meant for the end of a phase that freed much (a
// function's back end); the lists are walked only when the store has grown by
// kGeTrimStep and by a quarter since the last trim. Returns the bytes made
// spare.
size_t GeTrimSmallBlocks();
// Below this the walks cost more than the runs they find save.
constexpr size_t kGeTrimStep = size_t(16) << 20;
// Trims at once and gives the memory of every spare run back to the system,
// for the end of a phase after which much of the memory is taken outside the
// store (the module's output). Does nothing while the store is smaller than
// kGeTrimStep. Returns the bytes the trim made spare.
size_t GeReleaseSmallBlocks();

// Whether the block came from the store (for tests).
bool GeIsSmallBlock(const void* block);

// The largest request the store serves.
constexpr size_t kGeSmallBlockLargest = 512;
