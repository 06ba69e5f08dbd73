/* Simulator C++ runtime: what virtual tables and type-information records
   refer to. Compiled as C. */

void abort(void);

struct __vtbl_entry {
    void (*f)(void);
};

/* The entry of a pure virtual function in a table: calling it is an error
   that ends the program. */
void __pure_virtual_called(void) {
    abort();
}

/* The destructor of class type_info: records are never destroyed. */
static void __type_info_destructor(void) {
}

/* The table of class type_info, which every type-information record points
   to: entry 0 (its own record) is left empty, entry 1 is its destructor. */
const struct __vtbl_entry __vtbl____9type_info[2] = {{0}, {__type_info_destructor}};
