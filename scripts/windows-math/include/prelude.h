/* Definitions the library sources expect from their own build. */
#include <errno.h>
#ifndef __GNUC_PREREQ
#define __GNUC_PREREQ(maj, min) ((__GNUC__ << 16) + __GNUC_MINOR__ >= ((maj) << 16) + (min))
#endif
#define attribute_hidden
#ifndef __glibc_likely
#define __glibc_likely(c) __builtin_expect((c), 1)
#define __glibc_unlikely(c) __builtin_expect((c), 0)
#endif
#define __always_inline __inline __attribute__((__always_inline__))
#define strong_alias(a, b)
#define weak_alias(a, b)
#define libm_alias_finite(a, b)
#define libm_alias_float(a, b)
#define libm_alias_float_other(a, b)
#define libm_alias_double(a, b)
#define libm_alias_double_other(a, b)
#define versioned_symbol(lib, local, symbol, version)
#define libm_hidden_def(x)
#define libm_hidden_proto(x)
#define SET_RESTORE_ROUND(m)
#define SET_RESTORE_ROUND_53BIT(m)
#define SET_RESTORE_ROUNDF(m)
#define __set_errno(e) (errno = (e))
/* signalling NaNs are not told apart from quiet ones */
#define issignaling(x) 0
