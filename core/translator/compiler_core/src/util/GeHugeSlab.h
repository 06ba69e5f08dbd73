#pragma once

// Large mappings that one huge page can back. Where each small page costs a
// fault when first touched, a record pool or table that grows to megabytes
// spends much of its time in those faults; a region aligned to its size and
// advised for huge pages takes one fault per 2 MB instead.

#include <cstddef>

constexpr size_t kGeHugeSlabBytes = size_t(2) << 20;

// A zeroed mapping of `bytes` (a multiple of kGeHugeSlabBytes) aligned to
// kGeHugeSlabBytes, or null when the system refuses it.
char* GeMapHugeSlab(size_t bytes);
// Gives back a mapping of GeMapHugeSlab.
void GeUnmapHugeSlab(char* slab, size_t bytes);

// Whether neither the address space nor the data size is limited.
bool GeMemoryUnlimited();

// Lets the C heap grow into huge pages: the heap's next growth reserves a
// large range at once, which is advised for huge pages, and trimming is held
// off so that the range stays. Does nothing under an address-space or data
// size limit, where reserving ahead could make later growth fail.
void GeAdviseHeapHugePages();

// Gives the C heap's free pages back to the system, then lets its next growth
// reserve ahead as GeAdviseHeapHugePages does. For a phase boundary after
// which the heap's freed blocks are not wanted soon, while other memory grows.
void GeGiveBackHeap();
