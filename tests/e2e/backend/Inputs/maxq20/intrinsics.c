/* Intrinsics declared __intrinsic expand inline. */
__intrinsic void __no_operation(void);
__intrinsic unsigned int __swap_bytes(unsigned int);
/* Here fabs takes and returns float, where the standard library's takes and returns double. */
__intrinsic float fabs(float);
void nop(void) { __no_operation(); }
unsigned swap(unsigned x) { return __swap_bytes(x); }
float absf(float x) { return fabs(x); }
