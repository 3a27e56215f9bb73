/* Prints a checksum of each math function's results over a sweep of
   inputs, one line per function and input range. windows-test.sh builds it
   for Linux and for Windows (with liblinuxmath.a) and compares the lines. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Shared by the add functions and report; start must run before each new line's values. */
static uint64_t sum;
/* The multiplication wraps modulo 2^64 and makes the order of the values count, not just the
   values. */
static void add (uint64_t v) { sum = (sum ^ v) * 0x100000001b3ULL; }
/* Every NaN is folded into one pattern, as its sign and payload may differ between libraries.
   Other results count bit for bit, so -0.0 differs from +0.0. */
static void add_float (float f) { uint32_t u; memcpy (&u, &f, 4); add (f != f ? 0x7fc00000u : u); }
static void add_double (double d) { uint64_t u; memcpy (&u, &d, 8); add (d != d ? 0x7ff8000000000000ull : u); }
/* A nonzero start matters: from 0, leading +0.0 results would leave the sum at 0 and go uncounted. */
static void start (void) { sum = 0xcbf29ce484222325ULL; }
static void report (const char *name, int range) { printf ("%s %d %016llx\n", name, range, (unsigned long long) sum); }

static uint64_t state;
/* The state must be seeded nonzero, since zero would only ever yield zero. */
static uint64_t next (void) { state ^= state << 13; state ^= state >> 7; state ^= state << 17; return state; }
/* The top 53 bits divided by 2^53 fit a double exactly, so the result is in [0, 1) and never
   rounds up to 1. */
static double unit (void) { return (double) (next () >> 11) / 9007199254740992.0; }

typedef float (*float1) (float);
typedef double (*double1) (double);
typedef float (*float2) (float, float);
typedef double (*double2) (double, double);
#define F(name) { #name, name }

int main (void)
{
  static const struct { const char *name; float1 f; } floats[] = {
    F (expf), F (exp2f), F (logf), F (log2f), F (sinf), F (cosf), F (cbrtf), F (atanf)
  };
  static const struct { const char *name; double1 f; } doubles[] = {
    F (exp), F (exp2), F (log), F (log2), F (log10), F (sin), F (cos), F (tan), F (atan), F (cbrt)
  };
  static const struct { const char *name; float2 f; } floats2[] = { F (powf), F (atan2f) };
  static const struct { const char *name; double2 f; } doubles2[] = { F (pow), F (atan2), F (hypot) };

  /* every 97th float, positive and negative, in eight ranges of bit patterns */
  for (size_t k = 0; k < sizeof floats / sizeof floats[0]; ++k)
    for (int range = 0; range < 8; ++range) {
      start ();
      /* 64 bits are needed because range 7 ends at 2^32. Ranges 0 to 3 are positive, 4 to 7
         negative; 3 and 7 include infinity and NaNs. */
      const uint64_t from = (uint64_t) range << 29, to = from + (1ull << 29);
      for (uint64_t bits = from; bits < to; bits += 97) {
        float x;
        uint32_t b = (uint32_t) bits;
        memcpy (&x, &b, 4);
        add_float (floats[k].f (x));
      }
      report (floats[k].name, range);
    }
  /* doubles: [0, 1), [-100, 100), [0, 1e6) and multiples of pi/2048 */
  for (size_t k = 0; k < sizeof doubles / sizeof doubles[0]; ++k)
    for (int range = 0; range < 4; ++range) {
      start ();
      /* Seeded afresh per line, so a function's inputs do not depend on its place in the table. */
      state = 0x9e3779b97f4a7c15ULL + range;
      for (int i = 0; i < 1000000; ++i) {
        const double u = unit ();
        /* In range 3, u = 0.5 gives 4096 steps, which is 2 pi; the largest is 8191 steps, just
           under 4 pi. */
        const double x = range == 0 ? u : range == 1 ? 200 * u - 100 : range == 2 ? 1e6 * u
                                                     : (int) (u * 8192) * (3.14159265358979323846 / 2048);
        add_double (doubles[k].f (x));
      }
      report (doubles[k].name, range);
    }
  /* pairs: small and large magnitudes, both signs */
  for (int range = 0; range < 2; ++range) {
    const double scale = range ? 1000 : 1;
    for (size_t k = 0; k < sizeof floats2 / sizeof floats2[0]; ++k) {
      start ();
      state = 0x1234567ULL + range;
      for (int i = 0; i < 1000000; ++i) {
        /* a is never negative, so powf gets no negative base with a fractional exponent. */
        const float a = (float) (scale * unit ()), b = (float) (8 * unit () - 4);
        add_float (floats2[k].f (a, b));
      }
      report (floats2[k].name, range);
    }
    for (size_t k = 0; k < sizeof doubles2 / sizeof doubles2[0]; ++k) {
      start ();
      state = 0x7654321ULL + range;
      for (int i = 0; i < 1000000; ++i) {
        const double a = scale * (2 * unit () - 1), b = k == 0 ? 8 * unit () - 4 : scale * (2 * unit () - 1);
        /* Entry 0 must stay pow: the index selects its non-negative base and its exponent in [-4,
           4). */
        add_double (doubles2[k].f (k == 0 ? fabs (a) : a, b));
      }
      report (doubles2[k].name, range);
    }
  }
  return 0;
}
