#include "parser/qor/mem_manage.h"

#include "console/MsConsole.h"
#include "parser/qor/error.h"
#include "parser/qor/trans_unit.h"
#include "util/GeHugeSlab.h"

#include <climits>
#include <cstdlib>
#include <cstring>

void* checked_malloc(size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p)
        throw MsConsole::BadAlloc();
    return p;
}

void* checked_realloc(void* p, size_t n) {
    void* q = std::realloc(p, n == 0 ? 1 : n);
    if (!q)
        throw MsConsole::BadAlloc();
    return q;
}

void free_memory(void* p) {
    std::free(p);
}

// ---------------------------------------------------------------------------
// The heap under the regions

// Blocks of the normal size come from 2 MiB slabs that ask the kernel for huge
// pages, and go back onto a stack of free blocks for reuse: the IL of a large
// unit touches tens of megabytes, and a page fault per 4 KiB page cost a fifth
// of the front end's time. Slabs are kept for the life of the process, as the
// C heap keeps its arenas. Other sizes use the C heap. The sanitizer build
// takes every block from the C heap, where it sees overruns past a block's end
// and where its memory limit makes allocations fail as exhaustion.
#ifdef __SANITIZE_ADDRESS__
a_boolean region_blocks_from_slabs = FALSE;
#else
a_boolean region_blocks_from_slabs = TRUE;
#endif

namespace {

constexpr size_t slab_size = kGeHugeSlabBytes;
static_assert(slab_size % normal_block_size == 0);

struct a_free_heap_block {
    a_free_heap_block* next;
};

a_free_heap_block* free_heap_blocks = nullptr;
char* slab_fill = nullptr;
char* slab_end = nullptr;
// Every slab mapped, so that a block can tell where it came from.
char** slabs = nullptr;
size_t slab_count = 0;

a_boolean in_a_slab(const void* p) {
    uintptr_t base = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(slab_size - 1);
    for (size_t i = 0; i < slab_count; ++i)
        if (reinterpret_cast<uintptr_t>(slabs[i]) == base)
            return TRUE;
    return FALSE;
}

// A new slab aligned to its size (so one huge page can back it), or null when
// the system refuses the mapping.
char* map_slab() {
    char* slab = GeMapHugeSlab(slab_size);
    if (slab == nullptr)
        return nullptr;
    void* grown = std::realloc(slabs, (slab_count + 1) * sizeof(char*));
    if (grown == nullptr) {
        GeUnmapHugeSlab(slab, slab_size);
        return nullptr;
    }
    slabs = static_cast<char**>(grown);
    slabs[slab_count++] = slab;
    return slab;
}

void* heap_block_alloc(size_t size) {
    if (size != normal_block_size || !region_blocks_from_slabs)
        return checked_malloc(size);
    if (free_heap_blocks != nullptr) {
        a_free_heap_block* block = free_heap_blocks;
        free_heap_blocks = block->next;
        return block;
    }
    if (slab_fill == slab_end) {
        char* slab = map_slab();
        if (slab == nullptr)
            return checked_malloc(size);
        slab_fill = slab;
        slab_end = slab + slab_size;
    }
    char* block = slab_fill;
    slab_fill += normal_block_size;
    return block;
}

// A block carved from a slab goes onto the free stack, any other back to the
// C heap.
void heap_block_free(a_memory_block* block) {
    if (block->heap_size != normal_block_size || !in_a_slab(block)) {
        free_memory(block);
        return;
    }
    auto* free_block = reinterpret_cast<a_free_heap_block*>(block);
    free_block->next = free_heap_blocks;
    free_heap_blocks = free_block;
}

} // namespace

// ---------------------------------------------------------------------------
// Regions

size_t memory_block_header_size = (sizeof(a_memory_block) + 7) & ~size_t(7);

a_memory_block** region_block_lists = nullptr;
a_scope** region_scopes = nullptr;
a_memory_region region_table_size = 0;
a_memory_region highest_region = 0;
a_memory_block* free_block_list = nullptr;
a_memory_region file_scope_region = 1;
a_memory_region curr_il_region = 0;
a_boolean heap_return_allowed = TRUE;

// Rounds n up to a multiple of 8; sizes that cannot be represented count as
// exhausted memory.
static size_t round_up_to_8(size_t n) {
    if (n > SIZE_MAX - 7)
        throw MsConsole::BadAlloc();
    return (n + 7) & ~size_t(7);
}

static void grow_region_table(a_memory_region region) {
    if (region < region_table_size)
        return;
    a_memory_region new_size = region > INT_MAX - 500 ? INT_MAX : region + 500;
    if (region >= new_size)
        catastrophe(143);
    region_block_lists = static_cast<a_memory_block**>(
        checked_realloc(region_block_lists, size_t(new_size) * sizeof(a_memory_block*)));
    region_scopes =
        static_cast<a_scope**>(checked_realloc(region_scopes, size_t(new_size) * sizeof(a_scope*)));
    for (a_memory_region r = region_table_size; r < new_size; ++r) {
        region_block_lists[r] = nullptr;
        region_scopes[r] = nullptr;
    }
    region_table_size = new_size;
}

static a_boolean block_is_whole(const a_memory_block* block) {
    return block->heap_size != 0 &&
           block->heap_size == size_t(block->end - reinterpret_cast<const char*>(block));
}

static void push_on_region(a_memory_region region, a_memory_block* block) {
    block->next = region_block_lists[region];
    region_block_lists[region] = block;
}

// Gives a block of region `region` at least `needed` usable bytes: first fit
// from the free list, else from the heap. In small mode only free blocks of at
// most small_block_size bytes qualify and a new block is a small one.
static a_memory_block* get_block(a_memory_region region, size_t needed, a_boolean small) {
    size_t header = memory_block_header_size;
    if (needed > SIZE_MAX - header)
        throw MsConsole::BadAlloc();
    size_t wanted_total = needed + header;
    for (a_memory_block** link = &free_block_list; *link; link = &(*link)->next) {
        a_memory_block* block = *link;
        size_t total = size_t(block->end - block->start) + header;
        if (total >= wanted_total && (!small || total <= small_block_size)) {
            *link = block->next;
            block->fill = block->start;
            block->trimmed = 0;
            push_on_region(region, block);
            return block;
        }
    }
    size_t size = wanted_total;
    size_t minimum = small ? small_block_size : normal_block_size;
    if (size < minimum)
        size = minimum;
    size = round_up_to_8(size);
    if (size > UINT32_MAX)
        throw MsConsole::BadAlloc();
    char* memory = static_cast<char*>(heap_block_alloc(size));
    auto* block = reinterpret_cast<a_memory_block*>(memory);
    block->heap_size = uint32_t(size);
    block->start = memory + header;
    block->fill = block->start;
    block->end = memory + size;
    block->trimmed = 0;
    push_on_region(region, block);
    return block;
}

// Puts a block on the free list, merging it with free neighbours that belong
// to the same heap allocation; a block that is whole again goes back to the
// heap.
static void free_block(a_memory_block* block) {
    if (heap_return_allowed && block_is_whole(block)) {
        heap_block_free(block);
        return;
    }
    for (a_memory_block** link = &free_block_list; *link;) {
        a_memory_block* q = *link;
        if (q->end == reinterpret_cast<char*>(block) && block->heap_size == 0) {
            *link = q->next;
            q->end = block->end;
            block = q;
        } else if (block->end == reinterpret_cast<char*>(q) && q->heap_size == 0) {
            *link = q->next;
            block->end = q->end;
        } else {
            link = &q->next;
            continue;
        }
        if (heap_return_allowed && block_is_whole(block)) {
            heap_block_free(block);
            return;
        }
    }
    block->next = free_block_list;
    free_block_list = block;
}

// Gives the unused tail of a block to the free list when it is worth keeping
// and marks the block trimmed.
static void trim_block(a_memory_block* block) {
    size_t rest = size_t(block->end - block->fill);
    if (rest >= min_trimmed_remainder) {
        char* at = block->fill;
        auto* piece = reinterpret_cast<a_memory_block*>(at);
        piece->next = nullptr;
        piece->start = at + memory_block_header_size;
        piece->fill = piece->start;
        piece->end = block->end;
        piece->heap_size = 0;
        piece->trimmed = 0;
        block->end = at;
        free_block(piece);
    }
    block->trimmed = 1;
}

void* alloc_in_region(a_memory_region region, size_t n) {
    fe_assert(region >= 0 && region <= highest_region && region < region_table_size);
    n = round_up_to_8(n);
    if (n > SIZE_MAX - 8)
        throw MsConsole::BadAlloc();
    a_memory_block* block = region_block_lists[region];
    if (block == nullptr) {
        block = get_block(region, n + 8, FALSE);
    } else if (size_t(block->end - block->fill) < n + 8) {
        a_boolean was_trimmed = block->trimmed;
        if (!was_trimmed)
            trim_block(block);
        block = get_block(region, n + 8, was_trimmed);
    }
    void* p = block->fill;
    block->fill += n;
    return p;
}

static void create_region(a_memory_region region) {
    grow_region_table(region);
    region_block_lists[region] = nullptr;
    region_scopes[region] = nullptr;
    get_block(region, 0, FALSE);
}

a_memory_region new_memory_region() {
    if (highest_region == INT_MAX)
        catastrophe(143);
    a_memory_region region = highest_region + 1;
    create_region(region);
    highest_region = region;
    return region;
}

void new_file_scope_region() {
    if (is_primary_translation_unit)
        return;
    file_scope_region = new_memory_region();
}

void trim_region(a_memory_region region) {
    fe_assert(region >= 0 && region <= highest_region && region < region_table_size);
    if (region_block_lists[region] != nullptr)
        trim_block(region_block_lists[region]);
}

void release_region(a_memory_region region) {
    fe_assert(region >= 0 && region <= highest_region && region < region_table_size);
    a_memory_block* block = region_block_lists[region];
    region_block_lists[region] = nullptr;
    region_scopes[region] = nullptr;
    while (block) {
        a_memory_block* next = block->next;
        free_block(block);
        block = next;
    }
}

void release_all_regions() {
    if (region_table_size == 0)
        return;
    for (a_memory_region region = highest_region; region >= 1; --region)
        release_region(region);
    release_region(0);
}

void mem_manage_one_time_init() {
    free_memory(region_block_lists);
    free_memory(region_scopes);
    region_block_lists = nullptr;
    region_scopes = nullptr;
    region_table_size = 0;
    highest_region = 0;
    free_block_list = nullptr;
    heap_return_allowed = TRUE;
    f_register_trans_unit_variable(&file_scope_region, sizeof file_scope_region, 0);
}

void init_memory_regions() {
    highest_region = 0;
    file_scope_region = 1;
    create_region(0);
    create_region(1);
    highest_region = 1;
}

// ---------------------------------------------------------------------------
// Growable byte buffer

a_text_buffer* buffer_create(uint32_t initial) {
    auto* buf = static_cast<a_text_buffer*>(checked_malloc(sizeof(a_text_buffer)));
    buf->data = static_cast<char*>(checked_malloc(initial));
    buf->capacity = initial;
    buf->grain = initial;
    buf->length = 0;
    return buf;
}

void buffer_reserve(a_text_buffer* buf, uint32_t n) {
    if (n <= buf->capacity)
        return;
    uint64_t grain = buf->grain != 0 ? buf->grain : n;
    uint64_t capacity = (uint64_t(n) + grain - 1) / grain * grain;
    if (capacity > UINT32_MAX)
        throw MsConsole::BadAlloc();
    buf->data = static_cast<char*>(checked_realloc(buf->data, size_t(capacity)));
    buf->capacity = uint32_t(capacity);
    buf->grain = grain * 2 > UINT32_MAX ? uint32_t(grain) : uint32_t(grain * 2);
}

void buffer_append(a_text_buffer* buf, const void* bytes, uint32_t n) {
    if (n > UINT32_MAX - buf->length)
        throw MsConsole::BadAlloc();
    buffer_reserve(buf, buf->length + n);
    if (n != 0)
        std::memcpy(buf->data + buf->length, bytes, n);
    buf->length += n;
}

void buffer_clear(a_text_buffer* buf) {
    buf->length = 0;
}

void buffer_set_end(a_text_buffer* buf, const char* p) {
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    uintptr_t data = reinterpret_cast<uintptr_t>(buf->data);
    fe_assert(at >= data && at - data <= buf->capacity);
    buf->length = uint32_t(at - data);
}

void buffer_drop_trailing_nul(a_text_buffer* buf) {
    if (buf->length != 0 && buf->data[buf->length - 1] == '\0')
        buf->length -= 1;
}
