/* Simulator C++ runtime: the construction and destruction of arrays of class
   objects, and zero-filling, for objects in the default data memory
   (__data16) and, for programs of the small data model, in __data8. Each
   memory's routines take its pointers and its size type. Constructors and
   destructors are called with the element's address alone, as a pointer of
   the default memory; arrays are built first to last and destroyed last to
   first; arrays copied by a copy constructor are copied first to last.
   Compiled as C. */

#define ARRAY_ROUTINES(memory, prefix, element_size)                                   \
    void memory *prefix##vec_construct(void memory *array, element_size count,        \
                                       element_size size, void (*ctor)(void *)) {     \
        char memory *element = array;                                                 \
        element_size i;                                                               \
        for (i = 0; i < count; ++i, element += size)                                  \
            ctor((void *)element);                                                    \
        return array;                                                                 \
    }                                                                                 \
                                                                                      \
    void prefix##vec_destroy(void memory *array, element_size count, element_size size, \
                             void (*dtor)(void *)) {                                  \
        char memory *element = (char memory *)array + count * size;                   \
        while (count-- > 0) {                                                         \
            element -= size;                                                          \
            dtor((void *)element);                                                    \
        }                                                                             \
    }                                                                                 \
                                                                                      \
    void prefix##memzero(void memory *address, element_size size) {                   \
        char memory *byte = address;                                                  \
        while (size-- > 0)                                                            \
            *byte++ = 0;                                                              \
    }                                                                                 \
                                                                                      \
    void prefix##vec_cctor(void memory *array, element_size count, element_size size, \
                           void (*cctor)(void *, void *), void memory *source) {      \
        char memory *element = array;                                                 \
        char memory *from = source;                                                   \
        element_size i;                                                               \
        for (i = 0; i < count; ++i, element += size, from += size)                    \
            cctor((void *)element, (void *)from);                                     \
    }

ARRAY_ROUTINES(__data16, __data16_, unsigned int)
ARRAY_ROUTINES(__data8, __data8_, unsigned char)
