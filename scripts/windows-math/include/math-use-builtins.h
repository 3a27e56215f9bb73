/* which operations the sources may leave to the compiler, as on x86-64 */
#include <sysdeps/generic/math-use-builtins-ceil.h>
#include <sysdeps/generic/math-use-builtins-copysign.h>
#include <sysdeps/generic/math-use-builtins-fabs.h>
#include <sysdeps/generic/math-use-builtins-floor.h>
#include <sysdeps/generic/math-use-builtins-fma.h>
#include <sysdeps/generic/math-use-builtins-fmax.h>
#include <sysdeps/generic/math-use-builtins-fmin.h>
#include <sysdeps/generic/math-use-builtins-nearbyint.h>
#include <sysdeps/generic/math-use-builtins-rint.h>
#include <sysdeps/generic/math-use-builtins-round.h>
#include <sysdeps/generic/math-use-builtins-roundeven.h>
#include <sysdeps/generic/math-use-builtins-trunc.h>
#include <sysdeps/x86_64/fpu/math-use-builtins-sqrt.h>
