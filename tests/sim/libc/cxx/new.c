/* Simulator C++ runtime: arrays of class objects allocated by new[] and
   freed by delete[], for objects in the default data memory (__data16).
   Such an array keeps its element count in a word right in front of its
   elements (the cookie); __data16_array_new_prefix_size is that word's
   size. Elements are built first to last and destroyed last to first;
   constructors and destructors get the element's address alone. Compiled
   as C. */

typedef unsigned int element_size;
typedef void (*element_routine)(void *);

void *__nwa__FUi(element_size size);
void __dla__FPv(void *block);

element_size __data16_array_new_prefix_size = sizeof(element_size);

static void zero_elements(char *elements, element_size count, element_size size) {
    element_size bytes = count * size;
    while (bytes-- > 0)
        *elements++ = 0;
}

static void *construct_elements(char *elements, element_size count, element_size size,
                                element_routine ctor) {
    element_size i;
    if (ctor)
        for (i = 0; i < count; ++i)
            ctor(elements + i * size);
    return elements;
}

/* The elements of a new block of count elements with its cookie, or null. */
static char *with_cookie(element_size *block, element_size count) {
    if (!block)
        return 0;
    block[0] = count;
    return (char *)(block + 1);
}

static element_size *cookie_of(void *array) {
    return (element_size *)array - 1;
}

static element_size destroy_elements(void *array, element_size count, element_size size,
                                     element_routine dtor) {
    char *element;
    if (count == (element_size)-1)
        count = *cookie_of(array);
    element = (char *)array + count * size;
    if (dtor)
        while (element != (char *)array) {
            element -= size;
            dtor(element);
        }
    return count;
}

void *__data16_vec_new(void *array, element_size count, element_size size, element_routine ctor) {
    if (!array) {
        array = with_cookie(__nwa__FUi(sizeof(element_size) + count * size), count);
        if (!array)
            return 0;
    }
    return construct_elements(array, count, size, ctor);
}

void *__data16_vec_new_eh_zero(void *array, element_size count, element_size size,
                               element_routine ctor, void (*dtor)(void *, int)) {
    (void)dtor;
    if (!array) {
        array = with_cookie(__nwa__FUi(sizeof(element_size) + count * size), count);
        if (!array)
            return 0;
    }
    zero_elements(array, count, size);
    return construct_elements(array, count, size, ctor);
}

static void *array_new(element_size count, element_size size, element_routine ctor,
                       void *(*allocate)(element_size), int zero) {
    char *elements = with_cookie(allocate(sizeof(element_size) + count * size), count);
    if (!elements)
        return 0;
    if (zero)
        zero_elements(elements, count, size);
    return construct_elements(elements, count, size, ctor);
}

void *__data16_array_new(element_size count, element_size size, element_routine ctor,
                         element_routine dtor, void *(*allocate)(element_size),
                         element_routine deallocate, int sized) {
    (void)dtor, (void)deallocate, (void)sized;
    return array_new(count, size, ctor, allocate, 0);
}

void *__data16_array_new_zero(element_size count, element_size size, element_routine ctor,
                              element_routine dtor, void *(*allocate)(element_size),
                              element_routine deallocate, int sized) {
    (void)dtor, (void)deallocate, (void)sized;
    return array_new(count, size, ctor, allocate, 1);
}

void *__data16_placement_array_new(void *array, element_size count, element_size size,
                                   element_routine ctor, element_routine dtor) {
    (void)dtor;
    *cookie_of(array) = count;
    return construct_elements(array, count, size, ctor);
}

void *__data16_placement_array_new_zero(void *array, element_size count, element_size size,
                                        element_routine ctor, element_routine dtor) {
    (void)dtor;
    *cookie_of(array) = count;
    zero_elements(array, count, size);
    return construct_elements(array, count, size, ctor);
}

void __data16_array_delete(void *array, element_size count, element_size size,
                           element_routine dtor, element_routine deallocate, int sized) {
    if (!array)
        return;
    void (*free_unsized)(void *) = sized ? 0 : deallocate;
    void (*free_sized)(void *, element_size) =
        sized ? (void (*)(void *, element_size))deallocate : 0;
    count = destroy_elements(array, count, size, dtor);
    /* Two routine pointers, so that the two calls keep their own code. */
    if (free_sized)
        free_sized(cookie_of(array), sizeof(element_size) + count * size);
    else
        free_unsized(cookie_of(array));
}

void __data16_vec_delete(void *array, element_size count, element_size size,
                         element_routine dtor, int free_block, int sized) {
    (void)sized;
    if (!array)
        return;
    destroy_elements(array, count, size, dtor);
    if (free_block)
        __dla__FPv(cookie_of(array));
}
