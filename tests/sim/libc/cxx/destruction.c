/* Simulator C++ runtime: the destruction of objects with static storage.
   Each such object is recorded once, right after its construction; when main
   returns or exit is called, the simulator calls __run_needed_destructions,
   which destroys the recorded objects last first. Compiled as C. */

struct __dtor_rec {
    const struct __dtor_rec **next;
    void *object;   /* null when dtor is a routine that knows its object */
    void (*dtor)(void);
};

/* The record received last; each record's own next slot holds the record
   received before it, so recording needs no memory of its own. */
const struct __dtor_rec *__needed_destructions;

void __record_needed_destruction(const struct __dtor_rec *record) {
    *record->next = __needed_destructions;
    __needed_destructions = record;
}

/* Each record leaves the list before its destructor runs, so a destructor
   that calls exit does not destroy its object twice. */
void __run_needed_destructions(void) {
    while (__needed_destructions) {
        const struct __dtor_rec *record = __needed_destructions;
        __needed_destructions = *record->next;
        if (record->object)
            ((void (*)(void *))record->dtor)(record->object);
        else
            record->dtor();
    }
}
