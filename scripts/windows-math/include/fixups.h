/* Included after <math.h>: classification values and frexp with the
   semantics the library sources were written against. */
#include <stdint.h>
#include <string.h>
#undef FP_NAN
#undef FP_INFINITE
#undef FP_ZERO
#undef FP_SUBNORMAL
#undef FP_NORMAL
#undef fpclassify
#define FP_NAN 0
#define FP_INFINITE 1
#define FP_ZERO 2
#define FP_SUBNORMAL 3
#define FP_NORMAL 4
#define fpclassify(x) __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, x)
/* frexp that leaves the exponent 0 for zero, infinity and NaN */
static inline float fixed_frexpf(float x, int* e)
{
    *e = 0;
    if (x == 0 || !__builtin_isfinite(x))
        return x + x;
    return __builtin_frexpf(x, e);
}
static inline double fixed_frexp(double x, int* e)
{
    *e = 0;
    if (x == 0 || !__builtin_isfinite(x))
        return x + x;
    return __builtin_frexp(x, e);
}
#define __frexpf fixed_frexpf
#define __frexp fixed_frexp
#define __ldexpf ldexpf
#define __ldexp ldexp
#define __ldexpf ldexpf
#define __ldexp ldexp
