/* Simulator C++ runtime: the dynamic type of objects. Entry 0 of an
   object's table holds the record of its complete class; a record lists the
   class's direct, virtual and repeated bases with their offsets (for a
   virtual base, the offset of the pointer to it) and flags. Compiled as C. */

void abort(void);

struct __vtbl_entry {
    void (*f)(void);
};

struct __type_info {
    const struct __vtbl_entry *__vptr;
};

struct __base_class_spec_type;

struct __xxx_type_info {
    struct __type_info base;
    const char *name;
    char *id;
    const struct __base_class_spec_type *bc;
};

struct __base_class_spec_type {
    const struct __xxx_type_info *tinfo;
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
struct __type_info *__get_typeid(const struct __vtbl_entry *vptr) {
    unsigned int word;
    if (vptr == 0)
        abort();
    word = (unsigned int)vptr[0].f;
    if (word & 0x8000u)
        return (struct __type_info *)(((word & 0x7FFFu) << 1) | 0x8000u);
    return (struct __type_info *)(word << 1);
}

/* Records of one class: the same record, or the same identity object. */
static int same_type(const struct __xxx_type_info *a, const struct __xxx_type_info *b) {
    return a == b || (a->id != 0 && a->id == b->id);
}

/* The subobjects of a class found below an object: their addresses,
   distinct, and whether a public path reaches each. */
#define MOST_FOUND 16

struct found {
    int count;
    char *address[MOST_FOUND];
    int public_path[MOST_FOUND];
};

static void note(struct found *result, char *address, int public_path) {
    int i;
    for (i = 0; i < result->count; ++i) {
        if (result->address[i] == address) {
            if (public_path)
                result->public_path[i] = 1;
            return;
        }
    }
    if (result->count == MOST_FOUND)
        abort();
    result->address[result->count] = address;
    result->public_path[result->count] = public_path;
    ++result->count;
}

/* Walks the object of class record at address through its direct bases.
   Unless known is set, the object's address is not known (offsets are
   then taken from 0) and the virtual bases, which only the object's
   pointers locate, are left out. */
/* While set, a pointer to a virtual base that leads outside these bounds
   is not followed, and out_of_bounds is set. */
static char *lowest_base;
static char *highest_base;
static int out_of_bounds;

static void find_subobjects(const struct __xxx_type_info *record, char *address, int known,
                            const struct __xxx_type_info *wanted, int public_path,
                            struct found *result) {
    const struct __base_class_spec_type *b;
    if (same_type(record, wanted))
        note(result, address, public_path);
    if (record->bc == 0)
        return;
    for (b = record->bc;; ++b) {
        if (b->flags & BASE_DIRECT) {
            int public_step = public_path && (b->flags & BASE_PUBLIC) != 0;
            if (!(b->flags & BASE_VIRTUAL))
                find_subobjects(b->tinfo, address + b->offset, known, wanted, public_step,
                                result);
            else if (known) {
                char *base = *(char **)(address + b->offset);
                if (highest_base != 0 && (base <= lowest_base || base > highest_base))
                    out_of_bounds = 1;
                else
                    find_subobjects(b->tinfo, base, known, wanted, public_step, result);
            }
        }
        if (b->flags & BASE_LAST)
            break;
    }
}

/* The offsets from the complete object of its pointers to virtual bases,
   of the bases its non-virtual bases reach. */
struct offsets {
    int count;
    int offset[MOST_FOUND];
};

static void virtual_base_pointers(const struct __xxx_type_info *record, int at,
                                  struct offsets *result) {
    const struct __base_class_spec_type *b;
    if (record->bc == 0)
        return;
    for (b = record->bc;; ++b) {
        if (b->flags & BASE_DIRECT) {
            if (!(b->flags & BASE_VIRTUAL))
                virtual_base_pointers(b->tinfo, at + b->offset, result);
            else if (result->count < MOST_FOUND)
                result->offset[result->count++] = at + b->offset;
        }
        if (b->flags & BASE_LAST)
            break;
    }
}

/* Whether the walk of the complete object at the address, through
   pointers to virtual bases that stay inside it, reaches the source object
   at original. */
static int places_source(const struct __xxx_type_info *dynamic, char *complete, char *original,
                         const struct __xxx_type_info *source) {
    struct found below;
    int i;
    below.count = 0;
    lowest_base = complete;
    highest_base = original + 512;
    out_of_bounds = 0;
    find_subobjects(dynamic, complete, 1, source, 1, &below);
    lowest_base = highest_base = 0;
    if (out_of_bounds)
        return 0;
    for (i = 0; i < below.count; ++i) {
        if (below.address[i] == original)
            return 1;
    }
    return 0;
}

/* The complete object of a source object that only virtual bases reach.
   Virtual bases follow the rest of the object, whose pointers to them lie
   below them: the nearest word below the source object that points at or
   below it is taken, as each of the complete class's pointers to virtual
   bases in turn, for the one that places the source object. */
static char *complete_object_above_virtual_base(const struct __xxx_type_info *dynamic,
                                                char *original,
                                                const struct __xxx_type_info *source) {
    struct offsets pointers;
    int distance, i;
    pointers.count = 0;
    virtual_base_pointers(dynamic, 0, &pointers);
    for (distance = 2; distance <= 512; distance += 2) {
        char *slot = original - distance;
        char *base = *(char **)slot;
        if (base <= slot || base > original)
            continue;
        for (i = 0; i < pointers.count; ++i) {
            char *complete = slot - pointers.offset[i];
            if (places_source(dynamic, complete, original, source))
                return complete;
        }
    }
    return 0;
}

/* Whether the table pointer at the address belongs to an object whose
   complete class is the record's. */
static int has_complete_class(char *address, const struct __xxx_type_info *dynamic) {
    const struct __vtbl_entry *vptr = *(const struct __vtbl_entry **)address;
    return vptr != 0 && same_type((const struct __xxx_type_info *)__get_typeid(vptr), dynamic);
}

/* The address of the complete object of class dynamic that the subobject
   of class source at original (its table pointer at object) is part of;
   null when it cannot be told. With a repeated source class, the one
   complete object for which every subobject of that class carries a table
   pointer of the complete class is taken. */
static char *complete_object(const struct __xxx_type_info *dynamic,
                             const struct __vtbl_entry *vptr, char *object, char *original,
                             const struct __xxx_type_info *source) {
    struct found at;
    int i, j, chosen = -1;
    int vptr_offset = 0;
    at.count = 0;
    find_subobjects(dynamic, (char *)0, 0, source, 1, &at);
    if (at.count == 0)
        return complete_object_above_virtual_base(dynamic, original, source);
    if (at.count == 1)
        return original - (at.address[0] - (char *)0);
    /* Where the source object holds its table pointer. */
    while (vptr_offset < 64 && *(const struct __vtbl_entry **)(object + vptr_offset) != vptr)
        vptr_offset += 2;
    if (vptr_offset == 64)
        return 0;
    vptr_offset += (int)(object - original);
    for (i = 0; i < at.count; ++i) {
        char *candidate = original - (at.address[i] - (char *)0);
        int all = 1;
        for (j = 0; j < at.count && all; ++j)
            all = has_complete_class(candidate + (at.address[j] - (char *)0) + vptr_offset,
                                     dynamic);
        if (all) {
            if (chosen >= 0)
                return 0;
            chosen = i;
        }
    }
    return chosen < 0 ? 0 : original - (at.address[chosen] - (char *)0);
}

/* How the subobject of class source at original lies below the object of
   class record at address: 0 not at all, 1 through a base that is not
   public, 2 through public bases only. */
static int part_of(const struct __xxx_type_info *record, char *address, char *original,
                   const struct __xxx_type_info *source) {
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

static void *cast(void *object, const struct __vtbl_entry *vptr,
                  const struct __xxx_type_info *target, void *original,
                  const struct __xxx_type_info *source) {
    const struct __xxx_type_info *dynamic =
        (const struct __xxx_type_info *)__get_typeid(vptr);
    char *complete = complete_object(dynamic, vptr, (char *)object, (char *)original, source);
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
        if (part_of(target, to.address[i], (char *)original, source) != 0) {
            if (chosen >= 0)
                ambiguous = 1;
            chosen = i;
        }
    }
    if (chosen >= 0 && !ambiguous &&
        part_of(target, to.address[chosen], (char *)original, source) == 2)
        return to.address[chosen];
    /* Across: the source object a public part of the complete object, which
       holds one public part of class target. */
    if (to.count == 1 && to.public_path[0] &&
        part_of(dynamic, complete, (char *)original, source) == 2)
        return to.address[0];
    return 0;
}

/* dynamic_cast of a pointer: the subobject of class target (the complete
   object when target is null) of the complete object that original, of
   class source, is part of, or null. */
void *__dynamic_cast(void *object, const struct __vtbl_entry *vptr,
                     const struct __xxx_type_info *target, void *original,
                     const struct __xxx_type_info *source) {
    return cast(object, vptr, target, original, source);
}

/* The same for a reference, which cannot be null: a failed cast ends the
   program. */
void *__dynamic_cast_ref(void *object, const struct __vtbl_entry *vptr,
                         const struct __xxx_type_info *target, void *original,
                         const struct __xxx_type_info *source) {
    void *result = cast(object, vptr, target, original, source);
    if (result == 0)
        abort();
    return result;
}
