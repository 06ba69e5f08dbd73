#pragma once

// Memory regions of the front end, the checked heap calls and the growable
// byte buffer.
//
// Nothing the front end allocates for a compilation is freed on its own: it is
// carved out of a numbered region, a list of large blocks filled from the
// front, and given back only by releasing the whole region. Region 0 holds the
// permanent non-IL tables, region 1 the file scope of the first translation
// unit; every further region is numbered upwards in order of creation.

#include "parser/qor/fe_common.h"

#include <cstddef>
#include <cstdint>

struct a_scope;

// The front end's heap calls. Exhaustion throws MsConsole::BadAlloc, which the
// runner reports as "Out of memory" with exit code 3.
void* checked_malloc(size_t n);
void* checked_realloc(void* p, size_t n);
void free_memory(void* p);

// Header at the start of every block, followed by the usable space.
struct a_memory_block {
    a_memory_block* next; // next block of the region (newer first), or next free block
    char* start;          // first usable byte
    char* fill;           // next unallocated byte
    char* end;            // one past the last usable byte
    uint32_t heap_size;   // size of the heap allocation starting here; 0 for a split-off piece
    uint8_t trimmed;      // set once the block has been trimmed
};

// A region is a number indexing the region table.
typedef int a_memory_region;

// No region (for the region switches and copy_il_string).
inline constexpr a_memory_region no_region = -1;

// Block sizes and the trimming threshold, in bytes (headers included).
inline constexpr size_t normal_block_size = 65536;
inline constexpr size_t small_block_size = 2048;
inline constexpr size_t min_trimmed_remainder = 984;

// Size of a block header; usable space starts right after it, so allocation
// addresses stay 8-byte aligned.
extern size_t memory_block_header_size;

// Region table: newest block and owning IL scope per region number.
extern a_memory_block** region_block_lists;
extern a_scope** region_scopes;
extern a_memory_region region_table_size;
extern a_memory_region highest_region;

// One list of free blocks shared by all regions.
extern a_memory_block* free_block_list;

// File-scope region of the current translation unit (a per-unit variable) and
// the region alloc_il_entry_in_current_region uses.
extern a_memory_region file_scope_region;
extern a_memory_region curr_il_region;

// Whole blocks go back to the heap when they are freed.
extern a_boolean heap_return_allowed;

// Normal-size blocks come from huge-page slabs and are reused from a free
// stack; the sanitizer build starts with this off.
extern a_boolean region_blocks_from_slabs;

// n bytes (rounded up to a multiple of 8) from the region; the memory is not
// cleared.
void* alloc_in_region(a_memory_region region, size_t n);

a_memory_region new_memory_region();
void new_file_scope_region();
void trim_region(a_memory_region region);
void release_region(a_memory_region region);
void release_all_regions();

void mem_manage_one_time_init();
void init_memory_regions();

// Growable byte buffer (not NUL-terminated by the buffer itself).
struct a_text_buffer {
    uint32_t capacity;
    uint32_t length;
    uint32_t grain; // growth step; doubles after each growth
    char* data;
};

a_text_buffer* buffer_create(uint32_t initial);
void buffer_reserve(a_text_buffer* buf, uint32_t n);
void buffer_append(a_text_buffer* buf, const void* bytes, uint32_t n);
void buffer_clear(a_text_buffer* buf);
void buffer_set_end(a_text_buffer* buf, const char* p);
void buffer_drop_trailing_nul(a_text_buffer* buf);
