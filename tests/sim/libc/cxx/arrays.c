/* Simulator C++ runtime: the construction and destruction of arrays of class
   objects, and zero-filling, for objects in the default data memory
   (__data16). Constructors and destructors are called with the element's
   address alone; arrays are built first to last and destroyed last to
   first; arrays copied by a copy constructor are copied first to last.
   Compiled as C. */

typedef unsigned int element_size;

void *__data16_vec_construct(void *array, element_size count, element_size size,
                             void (*ctor)(void *)) {
    char *element = array;
    element_size i;
    for (i = 0; i < count; ++i, element += size)
        ctor(element);
    return array;
}

void __data16_vec_destroy(void *array, element_size count, element_size size,
                          void (*dtor)(void *)) {
    char *element = (char *)array + count * size;
    while (count-- > 0) {
        element -= size;
        dtor(element);
    }
}

void __data16_memzero(void *address, element_size size) {
    char *byte = address;
    while (size-- > 0)
        *byte++ = 0;
}

void __data16_vec_cctor(void *array, element_size count, element_size size,
                        void (*cctor)(void *, void *), void *source) {
    char *element = array;
    char *from = source;
    element_size i;
    for (i = 0; i < count; ++i, element += size, from += size)
        cctor(element, from);
}
