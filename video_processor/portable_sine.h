#pragma once

// A double-precision sine that gives the same bits on every platform. The C
// runtimes differ: Windows' sin is off in the last bits for a few percent of
// the carrier's arguments, where glibc's is correctly rounded, and the mirror
// track must come out byte for byte the same from every build.
//
// Only IEEE 754 additions, multiplications and comparisons are used, each
// rounded on its own (compile without floating-point contraction): the
// argument is reduced with pi/2 held to 154 bits and the series is summed in
// double-double, so the result is the correctly rounded sine except in cases
// rarer than one in many millions. Arguments of magnitude 2^31 or more (far
// beyond any sound track's carrier) fall back to the C runtime's sin.
double portable_sin(double x);
