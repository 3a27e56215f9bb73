#pragma once

#include <cstddef>

// A double-precision sine that gives the same bits on every platform. The C
// runtimes differ: Windows' sin is off in the last bits for a few percent of
// the carrier's arguments, where glibc's is correctly rounded, and the mirror
// track must come out byte for byte the same from every build.
//
// Only IEEE 754 additions, multiplications and comparisons are used, each
// rounded on its own (compile without floating-point contraction).
//
// The reference path reduces the argument with pi/2 held to 154 bits and sums
// the series in double-double, so its result is the correctly rounded sine
// except in cases rarer than one in many millions. Arguments of magnitude 2^31
// or more (far beyond any sound track's carrier) fall back to the C runtime's
// sin.
//
// portable_sin gives exactly the reference's bits, faster: a table-based
// evaluation with a proven error bound answers when that bound shows the
// reference must round to the same double, and the reference answers the rest
// (one or two arguments in a hundred).
double portable_sin(double x);

// sin of `count` arguments, out[i] = portable_sin(x[i]); `x` and `out` may be
// the same array.
void portable_sin(const double* x, double* out, std::size_t count);

// The double-double path on its own: what portable_sin must always agree with.
double portable_sin_reference(double x);
