/* Simulator C library: variable arguments. The arguments beyond the named
   ones lie on the stack in 2-byte slots, the first one at the frame base
   that __va_start stores into the list; every argument takes its size
   rounded up to a whole slot. */
#ifndef _STDARG_H
#define _STDARG_H
#pragma language=extended
typedef char *va_list;
__intrinsic void __va_start(va_list *);
#define _VA_SLOT(type) ((sizeof(type) + 1u) & ~1u)
#define va_start(ap, parm) __va_start(&(ap))
#define va_arg(ap, type) (*(type *)(((ap) += _VA_SLOT(type)) - _VA_SLOT(type)))
#define va_end(ap) ((void)0)
#define va_copy(dest, src) ((void)((dest) = (src)))
#define __va_copy(dest, src) va_copy(dest, src)
#pragma language=default
#endif
