/* The word access and helpers the sources take from their own build, on
   plain C and compiler built-ins. */
#ifndef _MATH_PRIVATE_H_
#define _MATH_PRIVATE_H_
#include <stdint.h>
#include <string.h>
/* The bits are copied with memcpy because reading a float through an integer pointer would break
   the aliasing rules. The argument is evaluated once, into __f, and must not name a variable
   called __f or __u, since the macro's own locals would hide it. 1.0f gives 0x3f800000. If i is a
   signed 32-bit variable, a set sign bit makes it negative, so -0.0f gives the smallest int. */
#define GET_FLOAT_WORD(i, d)                                                                                           \
    do {                                                                                                               \
        float __f = (d);                                                                                               \
        uint32_t __u;                                                                                                  \
        memcpy(&__u, &__f, 4);                                                                                         \
        (i) = __u;                                                                                                     \
    } while (0)
/* The word is converted to uint32_t before the copy, so a signed value computed by the caller
   keeps its bit pattern. 0x7f800000 gives infinity. d is only written, so it may be uninitialised
   before. */
#define SET_FLOAT_WORD(d, i)                                                                                           \
    do {                                                                                                               \
        uint32_t __u = (i);                                                                                            \
        float __f;                                                                                                     \
        memcpy(&__f, &__u, 4);                                                                                         \
        (d) = __f;                                                                                                     \
    } while (0)
/* The halves come from shifting a 64-bit integer, so this does not depend on the order of the
   words in memory. The high half holds the sign, 11 exponent bits and the top 20 mantissa bits.
   -2.5 gives hi 0xc0040000 and lo 0. d is read in full before hi or lo is assigned. */
#define EXTRACT_WORDS(hi, lo, d)                                                                                       \
    do {                                                                                                               \
        double __d = (d);                                                                                              \
        uint64_t __u;                                                                                                  \
        memcpy(&__u, &__d, 8);                                                                                         \
        (hi) = __u >> 32;                                                                                              \
        (lo) = (uint32_t)__u;                                                                                          \
    } while (0)
/* Enough to test sign and magnitude with integer comparisons when the last 32 mantissa bits do not
   matter. The double nearest pi, 0x400921fb54442d18, gives 0x400921fb. */
#define GET_HIGH_WORD(i, d)                                                                                            \
    do {                                                                                                               \
        double __d = (d);                                                                                              \
        uint64_t __u;                                                                                                  \
        memcpy(&__u, &__d, 8);                                                                                         \
        (i) = __u >> 32;                                                                                               \
    } while (0)
/* The cast drops the upper half, leaving the last 32 mantissa bits. The double nearest pi gives
   0x54442d18. */
#define GET_LOW_WORD(i, d)                                                                                             \
    do {                                                                                                               \
        double __d = (d);                                                                                              \
        uint64_t __u;                                                                                                  \
        memcpy(&__u, &__d, 8);                                                                                         \
        (i) = (uint32_t)__u;                                                                                           \
    } while (0)
/* Both halves pass through uint32_t before they are widened. Without that a negative lo would be
   sign-extended and fill the high half with ones. hi 0x3ff00000 with lo 1 gives 1 + 2^-52, the
   next double above 1. */
#define INSERT_WORDS(d, hi, lo)                                                                                        \
    do {                                                                                                               \
        uint64_t __u = ((uint64_t)(uint32_t)(hi) << 32) | (uint32_t)(lo);                                              \
        double __d;                                                                                                    \
        memcpy(&__d, &__u, 8);                                                                                         \
        (d) = __d;                                                                                                     \
    } while (0)
/* d is both read and written, so it must be an initialised variable, and its low word is kept.
   Since the exponent sits in the high word, changing that word can scale a number exactly:
   0x400921fb54442d18 (pi) with v 0x3ff921fb becomes pi/2. */
#define SET_HIGH_WORD(d, v)                                                                                            \
    do {                                                                                                               \
        double __d = (d);                                                                                              \
        uint64_t __u;                                                                                                  \
        memcpy(&__u, &__d, 8);                                                                                         \
        __u = (__u & 0xffffffffu) | ((uint64_t)(uint32_t)(v) << 32);                                                   \
        memcpy(&__d, &__u, 8);                                                                                         \
        (d) = __d;                                                                                                     \
    } while (0)
/* Sign, exponent and the top 20 mantissa bits stay as they were. With v 0 at most 21 significant
   bits remain in a normal number, so the product of two such values needs at most 42 bits and fits
   a double's 53 exactly, barring overflow and underflow. */
#define SET_LOW_WORD(d, v)                                                                                             \
    do {                                                                                                               \
        double __d = (d);                                                                                              \
        uint64_t __u;                                                                                                  \
        memcpy(&__u, &__d, 8);                                                                                         \
        __u = (__u & 0xffffffff00000000ull) | (uint32_t)(v);                                                           \
        memcpy(&__d, &__u, 8);                                                                                         \
        (d) = __d;                                                                                                     \
    } while (0)
/* The copy goes straight into i, so i must be a 64-bit integer variable, signed or unsigned. A
   32-bit one would be written past its end. */
#define EXTRACT_WORDS64(i, d)                                                                                          \
    do {                                                                                                               \
        double __d = (d);                                                                                              \
        memcpy(&(i), &__d, 8);                                                                                         \
    } while (0)
/* i may be any integer expression, as it is converted to uint64_t first, but d must be a double
   variable because eight bytes are written into it. 0x3ff0000000000000 gives 1.0. */
#define INSERT_WORDS64(d, i)                                                                                           \
    do {                                                                                                               \
        uint64_t __u = (i);                                                                                            \
        memcpy(&(d), &__u, 8);                                                                                         \
    } while (0)
/* These names expand where they are used, so the including source needs <math.h> for the
   declarations. */
#define __scalbn scalbn
#define __scalbnf scalbnf
/* The built-in takes any floating type, so one macro serves both float and double. */
#define __isnan(x) __builtin_isnan(x)
/* Gives 1 for +infinity, -1 for -infinity and 0 otherwise. Plain isinf promises only a nonzero
   value, which would lose the sign. */
#define __isinf(x) __builtin_isinf_sign(x)
#define __fabs fabs
#endif
