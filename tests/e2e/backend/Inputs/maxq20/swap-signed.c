/* With a signed parameter __swap_bytes is no intrinsic: an ordinary call. */
__intrinsic int __swap_bytes(int);
int swap(int x) { return __swap_bytes(x); }
