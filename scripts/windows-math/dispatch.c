/* The public names of the math functions: each calls the build the Linux
   C library would pick on this processor (FMA with AVX2, else FMA4 where
   there is such a build, else the plain SSE2 one). */
#include <cpuid.h>

enum variant { PLAIN = 0, FMA = 1, FMA4 = 2 };

static int avx_usable (unsigned ecx1)
{
  const unsigned osxsave = 1u << 27, avx = 1u << 28;
  if ((ecx1 & (osxsave | avx)) != (osxsave | avx))
    return 0;
  unsigned lo, hi;
  __asm__ ("xgetbv" : "=a" (lo), "=d" (hi) : "c" (0));
  (void) hi;
  return (lo & 6) == 6; /* the system saves SSE and AVX state */
}

static int detect (void)
{
  unsigned a, b, c, d;
  if (!__get_cpuid (1, &a, &b, &c, &d) || !avx_usable (c))
    return PLAIN;
  const unsigned ecx1 = c;
  if ((ecx1 >> 12) & 1) {
    if (__get_cpuid_count (7, 0, &a, &b, &c, &d) && ((b >> 5) & 1))
      return FMA;
  }
  if (__get_cpuid (0x80000001, &a, &b, &c, &d) && ((c >> 16) & 1))
    return FMA4;
  return PLAIN;
}

/* Filled on first use; racing threads compute the same value. */
static int variant = -1;

static inline int current (void)
{
  int v = __atomic_load_n (&variant, __ATOMIC_RELAXED);
  if (v < 0) {
    v = detect ();
    __atomic_store_n (&variant, v, __ATOMIC_RELAXED);
  }
  return v;
}

#define BUILD(ret, name, params, variant) ret glibc_##name##_##variant params;

/* functions with a plain and an FMA build */
#define TWO(ret, name, params, args)                                              \
  BUILD (ret, name, params, sse2)                                                 \
  BUILD (ret, name, params, fma)                                                  \
  ret name params { return (current () == FMA ? glibc_##name##_fma : glibc_##name##_sse2) args; }

/* functions with an FMA4 build as well */
#define THREE(ret, name, params, args)                                            \
  BUILD (ret, name, params, sse2)                                                 \
  BUILD (ret, name, params, fma)                                                  \
  BUILD (ret, name, params, fma4)                                                 \
  ret name params                                                                 \
  {                                                                               \
    const int v = current ();                                                     \
    return (v == FMA ? glibc_##name##_fma : v == FMA4 ? glibc_##name##_fma4 : glibc_##name##_sse2) args; \
  }

#define ONE(ret, name, params, args) \
  ret glibc_##name params;           \
  ret name params { return glibc_##name args; }

TWO (float, expf, (float x), (x))
TWO (float, exp2f, (float x), (x))
TWO (float, logf, (float x), (x))
TWO (float, log2f, (float x), (x))
TWO (float, powf, (float x, float y), (x, y))
TWO (float, sinf, (float x), (x))
TWO (float, cosf, (float x), (x))
TWO (double, log2, (double x), (x))

THREE (double, exp, (double x), (x))
THREE (double, log, (double x), (x))
THREE (double, pow, (double x, double y), (x, y))
THREE (double, sin, (double x), (x))
THREE (double, cos, (double x), (x))
THREE (double, tan, (double x), (x))
THREE (double, atan, (double x), (x))
THREE (double, atan2, (double y, double x), (y, x))

ONE (float, cbrtf, (float x), (x))
ONE (float, atanf, (float x), (x))
ONE (double, exp2, (double x), (x))
ONE (double, cbrt, (double x), (x))
ONE (double, hypot, (double x, double y), (x, y))
ONE (float, atan2f, (float y, float x), (y, x))
ONE (double, log10, (double x), (x))
