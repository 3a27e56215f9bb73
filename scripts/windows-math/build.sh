#!/usr/bin/env bash
# Builds liblinuxmath.a: the Linux C library's own float and double math
# functions (Debian's glibc source), compiled for Windows. FFmpeg's DLLs link
# it ahead of the MinGW runtime, whose math functions round differently in the
# last bit: enough to change the AAC encoder's choices on one clip in three,
# so a Windows job's sound differed from the Linux build's. Functions with FMA
# (and FMA4) builds in the C library get the same builds here, and dispatch.c
# picks among them at run time as the C library does.
#
#   build.sh CC GLIBC_SOURCE OUTPUT_DIR [extra compiler flags...]
set -euo pipefail
cc="$1" src="$2" out="$3"
shift 3
here="$(cd "$(dirname "$0")" && pwd)"
flt="$src/sysdeps/ieee754/flt-32"
dbl="$src/sysdeps/ieee754/dbl-64"
rm -rf "$out/obj" "$out/root" && mkdir -p "$out/obj" "$out/root"
# The sources include each other as <sysdeps/...>; the root holds only that
# folder, so none of the library's own system headers shadow the compiler's.
ln -s "$src/sysdeps" "$out/root/sysdeps"
inc=(-I"$here/include" -I"$out/root" -I"$src/sysdeps/x86/fpu" -I"$flt" -I"$dbl")
# As the C library builds its math: no -ffast-math, rounding-mode safe folds.
base=(-O2 -std=gnu11 -frounding-math -Werror=implicit-function-declaration
  -include "$here/include/prelude.h" "$@")

# unit NAME SOURCE [flags and renames...]: one object from one source file
unit() {
  local name="$1" file="$2"
  shift 2
  printf '#include <math.h>\n#include "fixups.h"\n#include "%s"\n' "$file" >"$out/obj/$name.c"
  "$cc" "${base[@]}" "${inc[@]}" "$@" -c "$out/obj/$name.c" -o "$out/obj/$name.o"
}

# tables and error helpers, shared by all builds of a function
for f in e_exp2f_data e_log2f_data e_logf_data e_powf_log2_data math_errf; do unit "$f" "$flt/$f.c"; done
unit s_sincosf_data "$src/sysdeps/x86/fpu/s_sincosf_data.c"
for f in e_exp_data e_log_data e_log2_data e_pow_log_data math_err branred sincostab; do unit "$f" "$dbl/$f.c"; done

# functions with one build
unit cbrtf "$flt/s_cbrtf.c" -D__cbrtf=glibc_cbrtf
unit atanf "$flt/s_atanf.c" -D__atanf=glibc_atanf
unit atan2f "$flt/e_atan2f.c" -D__ieee754_atan2f=glibc_atan2f -D__atanf=atanf
unit exp2 "$dbl/e_exp2.c" -D__exp2=glibc_exp2
unit cbrt "$dbl/s_cbrt.c" -D__cbrt=glibc_cbrt
unit hypot "$dbl/e_hypot.c" -D__hypot=glibc_hypot
unit log10 "$dbl/e_log10.c" -D__ieee754_log10=glibc_log10 -D__ieee754_log=log

# functions with a plain and an FMA build, the double ones among them also FMA4
for v in sse2 fma fma4; do
  case $v in
    sse2) vf=() ;;
    fma) vf=(-mfma -mavx2) ;;
    fma4) vf=(-mfma4) ;;
  esac
  if [ $v != fma4 ]; then
    unit expf_$v "$flt/e_expf.c" "${vf[@]}" -D__expf=glibc_expf_$v
    unit exp2f_$v "$flt/e_exp2f.c" "${vf[@]}" -D__exp2f=glibc_exp2f_$v
    unit logf_$v "$flt/e_logf.c" "${vf[@]}" -D__logf=glibc_logf_$v
    unit log2f_$v "$flt/e_log2f.c" "${vf[@]}" -D__log2f=glibc_log2f_$v
    unit powf_$v "$flt/e_powf.c" "${vf[@]}" -D__powf=glibc_powf_$v
    unit sinf_$v "$flt/s_sinf.c" "${vf[@]}" -DSINF=glibc_sinf_$v
    unit cosf_$v "$flt/s_cosf.c" "${vf[@]}" -DCOSF=glibc_cosf_$v
    unit log2_$v "$dbl/e_log2.c" "${vf[@]}" -D__log2=glibc_log2_$v
  fi
  unit exp_$v "$dbl/e_exp.c" "${vf[@]}" -D__exp=glibc_exp_$v
  unit log_$v "$dbl/e_log.c" "${vf[@]}" -D__log=glibc_log_$v
  unit pow_$v "$dbl/e_pow.c" "${vf[@]}" -D__pow=glibc_pow_$v
  unit sin_$v "$dbl/s_sin.c" "${vf[@]}" -D__sin=glibc_sin_$v -D__cos=glibc_cos_$v
  unit tan_$v "$dbl/s_tan.c" "${vf[@]}" -D__tan=glibc_tan_$v
  unit atan_$v "$dbl/s_atan.c" "${vf[@]}" -D__atan=glibc_atan_$v
  unit atan2_$v "$dbl/e_atan2.c" "${vf[@]}" -D__ieee754_atan2=glibc_atan2_$v
done

"$cc" -O2 -std=gnu11 -Wall -Wextra -c "$here/dispatch.c" -o "$out/obj/dispatch.o"
rm -f "$out/liblinuxmath.a"
ar rcs "$out/liblinuxmath.a" "$out"/obj/*.o
