/* Simulator C library: variable arguments. va_start, va_arg, va_end and
   va_copy are operators of the compiler; the list points at the next
   argument's stack slot. */
#ifndef _STDARG_H
#define _STDARG_H
typedef char *va_list;
#endif
