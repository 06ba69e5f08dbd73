/* Destructions recorded through __record_needed_destruction, as the static
   initialization of C++ code records them: they run last first once main
   returns (MODE 1) or exit is called (MODE 2), and the program's status stays
   main's result or exit's argument (MODE 3 ends with status 5 when the
   destructions ran in order). The destruction run last ends the program with
   exit(0) in modes 1 and 2, and its check fails with a status of 10 and up.
   _exit (MODE 4) ends the program at once with its argument, 7: nothing
   recorded runs. */
#include <stdlib.h>

struct __dtor_rec {
    const struct __dtor_rec **next;
    void *object;
    void (*dtor)(void);
};
void __record_needed_destruction(const struct __dtor_rec *record);
void _exit(int status);
#ifdef NO_LIBRARY
void __record_needed_destruction(const struct __dtor_rec *record) {
    (void)record;
}
#endif

struct object { char name; int alive; };
static struct object a = {'a', 0}, c = {'c', 0};
static char order[8];
static int destroyed;

static void destroy(struct object *self) {
    if (!self->alive)
        exit(10); /* destroyed twice, or never built */
    self->alive = 0;
    order[destroyed++] = self->name;
}

/* A generated routine that knows its object gets no argument. */
static void destroy_b(void) {
    order[destroyed++] = 'b';
}

static void destroy_first(void *self) {
    destroy(self);
    if (destroyed != 3 || order[0] != 'c' || order[1] != 'b' || order[2] != 'a')
        exit(11);
    if (MODE != 3)
        exit(0);
}

static const struct __dtor_rec *slot_a, *slot_b, *slot_c;
static const struct __dtor_rec rec_a = {&slot_a, &a, (void (*)(void))destroy_first};
static const struct __dtor_rec rec_b = {&slot_b, 0, destroy_b};
static const struct __dtor_rec rec_c = {&slot_c, &c, (void (*)(void))destroy};

int main(void) {
    a.alive = 1;
    __record_needed_destruction(&rec_a);
    __record_needed_destruction(&rec_b);
    c.alive = 1;
    __record_needed_destruction(&rec_c);
    if (destroyed)
        return 12; /* nothing is destroyed before the end */
    if (MODE == 2)
        exit(3);
    if (MODE == 4)
        _exit(7);
    return MODE == 3 ? 5 : 3;
}
