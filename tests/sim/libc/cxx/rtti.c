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

/* The search below a class's object for subobjects of a class: how many
   distinct ones were found, the first one's address, and whether every
   step to it was public. */
struct found {
    int count;
    char *address;
    int public_path;
};

static void note(struct found *result, char *address, int public_path) {
    if (result->count != 0 && result->address == address) {
        if (public_path)
            result->public_path = 1;
        return;
    }
    if (result->count == 0) {
        result->address = address;
        result->public_path = public_path;
    }
    ++result->count;
}

/* Walks the direct bases of the object of class record at address (null
   when only the non-virtual paths are known, the object's address being
   unknown; offsets are then relative to 0). */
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
            else if (known)
                find_subobjects(b->tinfo, *(char **)(address + b->offset), known, wanted,
                                public_step, result);
        }
        if (b->flags & BASE_LAST)
            break;
    }
}

/* The address of the complete object, found from the subobject of class
   source at original; null when it cannot be told. */
static char *complete_object(const struct __xxx_type_info *dynamic, char *original,
                             const struct __xxx_type_info *source) {
    struct found at;
    at.count = 0;
    find_subobjects(dynamic, (char *)0, 0, source, 1, &at);
    if (at.count != 1)
        return 0;
    return original - (at.address - (char *)0);
}

static void *cast(const struct __vtbl_entry *vptr, const struct __xxx_type_info *target,
                  void *original, const struct __xxx_type_info *source) {
    const struct __xxx_type_info *dynamic =
        (const struct __xxx_type_info *)__get_typeid(vptr);
    char *object = complete_object(dynamic, (char *)original, source);
    struct found to;
    if (object == 0)
        return 0;
    if (target == 0)
        return object;
    to.count = 0;
    find_subobjects(dynamic, object, 1, target, 1, &to);
    if (to.count == 1 && to.public_path)
        return to.address;
    return 0;
}

/* dynamic_cast of a pointer: the subobject of class target of the complete
   object that original (of class source) is part of, or null. */
void *__dynamic_cast(void *object, const struct __vtbl_entry *vptr,
                     const struct __xxx_type_info *target, void *original,
                     const struct __xxx_type_info *source) {
    (void)object;
    return cast(vptr, target, original, source);
}

/* The same for a reference, which cannot be null: a failed cast ends the
   program. */
void *__dynamic_cast_ref(void *object, const struct __vtbl_entry *vptr,
                         const struct __xxx_type_info *target, void *original,
                         const struct __xxx_type_info *source) {
    void *result = cast(vptr, target, original, source);
    (void)object;
    if (result == 0)
        abort();
    return result;
}
