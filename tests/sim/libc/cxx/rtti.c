/* Simulator C++ runtime: the dynamic type of objects. Entry 0 of an
   object's table holds the record of its complete class; a record lists the
   class's direct, virtual and repeated bases with their offsets (for a
   virtual base, the offset of the pointer to it) and flags. Compiled as C. */

void abort(void);

struct __vtbl_entry {
    void (*f)(void);
};

struct __type_info {
    const struct __vtbl_entry* __vptr;
};

struct __base_class_spec_type;

struct __xxx_type_info {
    struct __type_info base;
    const char* name;
    char* id;
    const struct __base_class_spec_type* bc;
};

struct __base_class_spec_type {
    const struct __xxx_type_info* tinfo;
    int offset;
    unsigned char flags;
};

#define BASE_VIRTUAL 0x01
#define BASE_LAST 0x02
#define BASE_PUBLIC 0x04
#define BASE_DIRECT 0x10

/* The record of the class of the object whose table is given. Entry 0
   holds the record's address converted to a routine address: the word
   address, with bit 15 marking the upper half of the data space. */
struct __type_info* __get_typeid(const struct __vtbl_entry* vptr) {
    unsigned int word;
    if (vptr == 0)
        abort();
    word = (unsigned int)vptr[0].f;
    if (word & 0x8000u)
        return (struct __type_info*)(((word & 0x7FFFu) << 1) | 0x8000u);
    return (struct __type_info*)(word << 1);
}

/* Records of one class: the same record, or the same identity object. */
#define SAME_TYPE(a, b) ((a) == (b) || ((a)->id != 0 && (a)->id == (b)->id))

/* The record named by entry 0 of a table, decoded as __get_typeid does. */
#define RECORD_OF(vptr)                                                                            \
    ((const struct __xxx_type_info*)((((unsigned int)(vptr)[0].f) & 0x8000u)                       \
                                         ? (((((unsigned int)(vptr)[0].f) & 0x7FFFu) << 1) |       \
                                            0x8000u)                                               \
                                         : (((unsigned int)(vptr)[0].f) << 1)))

/* Whether the table pointer at the address belongs to an object whose
   complete class is the record's. */
#define HAS_COMPLETE_CLASS(address, dynamic)                                                       \
    (*(const struct __vtbl_entry**)(address) != 0 &&                                               \
     SAME_TYPE(RECORD_OF(*(const struct __vtbl_entry**)(address)), (dynamic)))

/* The subobjects of a class found below an object: their addresses,
   distinct, and whether a public path reaches each. */
#define MOST_FOUND 16

struct found {
    int count;
    char* address[MOST_FOUND];
    int public_path[MOST_FOUND];
};

/* While set, a pointer to a virtual base that leads outside
   [lowest_base, highest_base] is not followed, and out_of_bounds is set. */
static char* lowest_base;
static char* highest_base;
static int out_of_bounds;

/* The walk keeps its pending subobjects in an array rather than recursing:
   MAXQ20 return addresses live on a hardware stack of 16 entries, and a
   cast may be made from code that is already nested deeply. */
#define MOST_PENDING 32

struct pending {
    const struct __xxx_type_info* record;
    char* address;
    int public_path;
};

/* Walks the object of class record at address through its bases. Unless
   known is set, the object's address is not known (offsets are then taken
   from 0) and the virtual bases, which only the object's pointers locate,
   are left out. */
static void find_subobjects(const struct __xxx_type_info* record, char* address, int known,
                            const struct __xxx_type_info* wanted, int public_path,
                            struct found* result) {
    struct pending stack[MOST_PENDING];
    int depth = 1;
    stack[0].record = record;
    stack[0].address = address;
    stack[0].public_path = public_path;
    while (depth > 0) {
        const struct __base_class_spec_type* b;
        struct pending at = stack[--depth];
        if (SAME_TYPE(at.record, wanted)) {
            int i;
            for (i = 0; i < result->count && result->address[i] != at.address; ++i)
                ;
            if (i < result->count) {
                if (at.public_path)
                    result->public_path[i] = 1;
            } else {
                if (result->count == MOST_FOUND)
                    abort();
                result->address[i] = at.address;
                result->public_path[i] = at.public_path;
                ++result->count;
            }
        }
        if (at.record->bc == 0)
            continue;
        for (b = at.record->bc;; ++b) {
            if (b->flags & BASE_DIRECT) {
                int public_step = at.public_path && (b->flags & BASE_PUBLIC) != 0;
                char* base = 0;
                if (!(b->flags & BASE_VIRTUAL))
                    base = at.address + b->offset;
                else if (known) {
                    base = *(char**)(at.address + b->offset);
                    if (highest_base != 0 && (base < lowest_base || base > highest_base)) {
                        out_of_bounds = 1;
                        base = 0;
                    }
                }
                if (base != 0 || !(b->flags & BASE_VIRTUAL)) {
                    if (depth == MOST_PENDING)
                        abort();
                    stack[depth].record = b->tinfo;
                    stack[depth].address = base;
                    stack[depth].public_path = public_step;
                    ++depth;
                }
            }
            if (b->flags & BASE_LAST)
                break;
        }
    }
}

/* The offsets from the complete object of its pointers to virtual bases,
   of the bases its non-virtual bases reach. */
struct offsets {
    int count;
    int offset[MOST_FOUND];
};

static void virtual_base_pointers(const struct __xxx_type_info* record, struct offsets* result) {
    struct pending stack[MOST_PENDING];
    int depth = 1;
    stack[0].record = record;
    stack[0].address = 0;
    while (depth > 0) {
        const struct __base_class_spec_type* b;
        struct pending at = stack[--depth];
        if (at.record->bc == 0)
            continue;
        for (b = at.record->bc;; ++b) {
            if (b->flags & BASE_DIRECT) {
                if (!(b->flags & BASE_VIRTUAL)) {
                    if (depth == MOST_PENDING)
                        abort();
                    stack[depth].record = b->tinfo;
                    stack[depth].address = at.address + b->offset;
                    ++depth;
                } else if (result->count < MOST_FOUND)
                    result->offset[result->count++] = (int)(at.address - (char*)0) + b->offset;
            }
            if (b->flags & BASE_LAST)
                break;
        }
    }
}

/* How far from a source object reached only through virtual bases its
   complete object is looked for. */
#define NEAR 512

/* The complete object of a source object that only virtual bases reach.
   The nearest words around the source object (below first, then above)
   that point near it are taken, as each of the complete class's pointers
   to virtual bases in turn, for the one whose walk, through pointers that
   stay near, places the source object. Virtual bases usually follow the
   rest of the object; in an object under construction as a base of a
   larger one, they may come before it. */
static char* complete_object_around_virtual_base(const struct __xxx_type_info* dynamic,
                                                 char* original,
                                                 const struct __xxx_type_info* source) {
    struct offsets pointers;
    struct found below;
    int distance, side, i, j;
    int last_pointer = 0;
    pointers.count = 0;
    virtual_base_pointers(dynamic, &pointers);
    for (i = 0; i < pointers.count; ++i) {
        if (pointers.offset[i] > last_pointer)
            last_pointer = pointers.offset[i];
    }
    for (distance = 2; distance <= NEAR; distance += 2) {
        for (side = 0; side < 2; ++side) {
            char* slot = side ? original + distance : original - distance;
            char* base = *(char**)slot;
            if (base == 0 || base == slot || (unsigned int)(base - (original - NEAR)) > 2 * NEAR)
                continue;
            for (i = 0; i < pointers.count; ++i) {
                char* complete = slot - pointers.offset[i];
                char* word;
                /* The object carries a table pointer of its class among
                   the words up to its last pointer to a virtual base: an
                   object of a larger class that holds the same pointers
                   carries its own class's. */
                for (word = complete; word <= complete + last_pointer; word += 2) {
                    if (HAS_COMPLETE_CLASS(word, dynamic))
                        break;
                }
                if (word > complete + last_pointer)
                    continue;
                below.count = 0;
                lowest_base = original - NEAR;
                highest_base = original + NEAR;
                out_of_bounds = 0;
                find_subobjects(dynamic, complete, 1, source, 1, &below);
                lowest_base = highest_base = 0;
                if (out_of_bounds)
                    continue;
                for (j = 0; j < below.count; ++j) {
                    if (below.address[j] == original)
                        return complete;
                }
            }
        }
    }
    return 0;
}

/* The address of the complete object of class dynamic that the subobject
   of class source at original (its table pointer at object) is part of;
   null when it cannot be told. With a repeated source class, the one
   complete object for which every subobject of that class carries a table
   pointer of the complete class is taken. */
static char* complete_object(const struct __xxx_type_info* dynamic, const struct __vtbl_entry* vptr,
                             char* object, char* original, const struct __xxx_type_info* source) {
    struct found at;
    int i, j, chosen = -1;
    int vptr_offset = 0;
    at.count = 0;
    find_subobjects(dynamic, (char*)0, 0, source, 1, &at);
    if (at.count == 0)
        return complete_object_around_virtual_base(dynamic, original, source);
    if (at.count == 1)
        return original - (at.address[0] - (char*)0);
    /* Where the source object holds its table pointer. */
    while (vptr_offset < 64 && *(const struct __vtbl_entry**)(object + vptr_offset) != vptr)
        vptr_offset += 2;
    if (vptr_offset == 64)
        return 0;
    vptr_offset += (int)(object - original);
    for (i = 0; i < at.count; ++i) {
        char* candidate = original - (at.address[i] - (char*)0);
        int all = 1;
        for (j = 0; j < at.count && all; ++j)
            all = HAS_COMPLETE_CLASS(candidate + (at.address[j] - (char*)0) + vptr_offset, dynamic);
        if (all) {
            if (chosen >= 0)
                return 0;
            chosen = i;
        }
    }
    return chosen < 0 ? 0 : original - (at.address[chosen] - (char*)0);
}

/* How the subobject of class source at original lies below the object of
   class record at address: 0 not at all, 1 through a base that is not
   public, 2 through public bases only. */
static int part_of(const struct __xxx_type_info* record, char* address, char* original,
                   const struct __xxx_type_info* source) {
    struct found below;
    int i;
    below.count = 0;
    find_subobjects(record, address, 1, source, 1, &below);
    for (i = 0; i < below.count; ++i) {
        if (below.address[i] == original)
            return below.public_path[i] ? 2 : 1;
    }
    return 0;
}

static void* cast(void* object, const struct __vtbl_entry* vptr,
                  const struct __xxx_type_info* target, void* original,
                  const struct __xxx_type_info* source) {
    const struct __xxx_type_info* dynamic;
    if (vptr == 0)
        abort();
    dynamic = RECORD_OF(vptr);
    char* complete = complete_object(dynamic, vptr, (char*)object, (char*)original, source);
    struct found to;
    int i, chosen = -1, ambiguous = 0;
    if (complete == 0)
        return 0;
    if (target == 0)
        return complete;
    to.count = 0;
    find_subobjects(dynamic, complete, 1, target, 1, &to);
    /* Down: the one object of class target that the source object is a
       public part of. */
    for (i = 0; i < to.count; ++i) {
        if (part_of(target, to.address[i], (char*)original, source) != 0) {
            if (chosen >= 0)
                ambiguous = 1;
            chosen = i;
        }
    }
    if (chosen >= 0 && !ambiguous &&
        part_of(target, to.address[chosen], (char*)original, source) == 2)
        return to.address[chosen];
    /* Across: the source object a public part of the complete object, which
       holds one public part of class target. */
    if (to.count == 1 && to.public_path[0] &&
        part_of(dynamic, complete, (char*)original, source) == 2)
        return to.address[0];
    return 0;
}

/* dynamic_cast of a pointer: the subobject of class target (the complete
   object when target is null) of the complete object that original, of
   class source, is part of, or null. */
void* __dynamic_cast(void* object, const struct __vtbl_entry* vptr,
                     const struct __xxx_type_info* target, void* original,
                     const struct __xxx_type_info* source) {
    return cast(object, vptr, target, original, source);
}

/* The same for a reference, which cannot be null: a failed cast ends the
   program. */
void* __dynamic_cast_ref(void* object, const struct __vtbl_entry* vptr,
                         const struct __xxx_type_info* target, void* original,
                         const struct __xxx_type_info* source) {
    void* result = cast(object, vptr, target, original, source);
    if (result == 0)
        abort();
    return result;
}
