/* GNU extensions across files, compiled with -e --enable_gnu_compatibility:
   gnu-b.c alone works on a packed struct whose double is not aligned for it,
   and aliases an object; a _Bool and an unsigned char are two types. */
extern int counter;
extern _Bool flag;
extern unsigned char byte;
int packed_checks(void);
void bump(void);
int read_alias(void);

int main(void) {
    int failed = packed_checks();
    if (failed != 0) return failed;
    bump();
    bump();
    if (counter != 2 || read_alias() != 2) return 3;
    flag = 5;
    byte = 5;
    if (flag != 1 || byte != 5) return 4;
    return 0;
}
