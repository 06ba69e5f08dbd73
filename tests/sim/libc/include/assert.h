/* Simulator C library: assertions end the program through abort. */
#ifndef _ASSERT_H
#define _ASSERT_H
void abort(void);
#endif
#undef assert
#ifdef NDEBUG
#define assert(condition) ((void)0)
#else
#define assert(condition) ((condition) ? (void)0 : abort())
#endif
