#!/usr/bin/env bash
# Builds, once, the Windows libraries the cross build links against: Qt (qtbase),
# libsndfile, libqrencode, the C library's math functions (glibc's, for FFmpeg),
# FFmpeg's libraries as DLLs, OpenSSL for Qt's optional TLS backend, and a static
# ffmpeg.exe for the tests. Every source comes from Debian's own source
# packages and every tool from Debian packages.
#
# The prefix lives outside the checkout (default ~/.cache/orvane-win64/<recipe>)
# and counts as usable only once the file COMPLETE exists in it, which is
# written last. Each step leaves a stamp, so a re-run after a failure or an
# interruption goes on from the step that did not finish.
#
#   ORVANE_WIN64_PREFIX   where to build (overrides the default)
#   ORVANE_WIN64_JOBS     parallel jobs (default 2)
#
#   scripts/windows-toolchain.sh [STEP...]
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
# the recipe name, the triple and the prefix are shared with the other Windows scripts
. "$repo/scripts/windows-env.sh"
recipe="$win_recipe"
triple="$win_triple"
root="$win_prefix"
jobs="${ORVANE_WIN64_JOBS:-2}"
prefix="$root"          # installed libraries, headers, Qt, tools/ffmpeg.exe
work="$root/.work"      # sources, build trees and step stamps
toolchain_file="$repo/cmake/mingw-w64-x86_64.cmake"

say() { printf '==> [windows-toolchain %s] %s\n' "$(date -u +%H:%M:%S)" "$*"; }

if [ -f "$root/COMPLETE" ]; then
  say "prefix $root is complete; nothing to do"
  exit 0
fi
mkdir -p "$work/src" "$work/build" "$work/stamps"

# step NAME FUNCTION: runs FUNCTION unless NAME finished in an earlier run.
step() {
  local name="$1" fn="$2" started
  if [ -f "$work/stamps/$name" ]; then
    say "$name: done before, skipped"
    return
  fi
  say "$name: starting"
  started=$(date +%s)
  "$fn"
  echo "$(( $(date +%s) - started )) s" >"$work/stamps/$name"
  say "$name: finished in $(( $(date +%s) - started )) s"
}

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# Source lines for the archive apt already uses, so `apt-get source` fetches
# from the same place as the binary packages.
add_deb_src() {
  local list=/etc/apt/sources.list.d/orvane-deb-src.sources
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    [ -f /etc/apt/sources.list.d/debian.sources ] || { echo "no debian.sources to mirror" >&2; exit 1; }
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$list" >/dev/null
  fi
  $sudo apt-get update -qq
}

install_tools() {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    dpkg-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools \
    cmake ninja-build make perl python3 pkg-config zip nasm wine wine64 nsis \
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
}

# fetch PACKAGE [VERSION]: unpacks the Debian source of PACKAGE (the newest
# one, or VERSION) in $work/src/PACKAGE.
fetch() {
  local pkg="$1" dir="$work/src/$1" spec="$1${2:+=$2}"
  rm -rf "$dir" && mkdir -p "$dir"
  ( cd "$dir" && apt-get source -qq "$spec" ) || {
    # The Debian part of a source package can be missing from the archive;
    # the original upstream tarball is then enough for what we build.
    say "apt-get source $pkg failed; unpacking its original tarball"
    rm -rf "$dir" && mkdir -p "$dir"
    ( cd "$dir" && apt-get source -qq --download-only "$spec" || true )
    local orig
    orig=$(ls "$dir"/*.orig.tar.* 2>/dev/null | head -n1)
    [ -n "$orig" ] || { echo "no source for $pkg" >&2; exit 1; }
    tar -C "$dir" -xf "$orig"
  }
  # the unpacked tree is the only directory there
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1 >"$dir.path"
}
src_of() { cat "$work/src/$1.path"; }

fetch_sources() {
  for p in qt6-base libsndfile qrencode ffmpeg openssl; do
    say "fetching the Debian source of $p"
    fetch "$p"
  done
  # The math functions of the C library this machine's Linux build runs on;
  # the archive's newest glibc when that version is no longer there.
  local libc
  libc="$(dpkg-query -W -f='${source:Version}' libc6)"
  say "fetching the Debian source of glibc $libc"
  ( fetch glibc "$libc" ) || { say "glibc $libc is not in the archive; fetching its newest source"; fetch glibc; }
}

cmake_cross() { # SOURCE BUILD [cmake options...]
  local s="$1" b="$2"
  shift 2
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DORVANE_WIN64_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$b" -j"$jobs"
  cmake --install "$b"
}

# Qt needs only OpenSSL's headers to build its OpenSSL backend (it loads the
# libraries at run time), so the slow library build can come after Qt.
openssl_configure() {
  local b="$work/build/openssl"
  rm -rf "$b" && cp -a "$(src_of openssl)" "$b"
  ( cd "$b" && ./Configure mingw64 --cross-compile-prefix=$triple- --prefix="$prefix" --libdir=lib \
      shared no-tests no-engine no-legacy no-module && make -s build_generated )
  mkdir -p "$prefix/include"
  cp -a "$b/include/openssl" "$prefix/include/"
}

openssl_build() {
  ( cd "$work/build/openssl" && make -s -j"$jobs" && make -s install_sw )
}

qtbase() {
  # Debian's "+dfsg" tree drops wintab.h, which only the tablet support needs.
  # Qt Gui builds its DirectWrite 3 font database only with Direct2D (off
  # here), yet the windows plugin asks for it whenever directwrite3 is on.
  cmake_cross "$(src_of qt6-base)" "$work/build/qtbase" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_icu=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_direct2d=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_directwrite3=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_schannel=ON -DFEATURE_openssl=ON -DFEATURE_openssl_linked=OFF \
    -DOPENSSL_ROOT_DIR="$prefix" -DOPENSSL_INCLUDE_DIR="$prefix/include" \
    -DFEATURE_style_windowsvista=ON
}

sndfile() {
  cmake_cross "$(src_of libsndfile)" "$work/build/libsndfile" \
    -DBUILD_SHARED_LIBS=ON -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF
}

qrencode() {
  cmake_cross "$(src_of qrencode)" "$work/build/qrencode" \
    -DBUILD_SHARED_LIBS=ON -DWITH_TOOLS=OFF -DWITH_TESTS=OFF
  # Its CMake install writes no pkg-config file; the project looks it up that way.
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$prefix/lib/pkgconfig/libqrencode.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: libqrencode
Description: A QR Code encoding library
Version: 4.1.1
Libs: -L\${libdir} -lqrencode
Cflags: -I\${includedir}
EOF
}

# The Linux C library's math functions, built for Windows, for FFmpeg to link
# instead of the MinGW runtime's (see windows-math/build.sh).
linux_math() {
  bash "$repo/scripts/windows-math/build.sh" "$triple-gcc" "$(src_of glibc)" "$work/build/linux-math"
  mkdir -p "$prefix/lib"
  cp "$work/build/linux-math/liblinuxmath.a" "$prefix/lib/"
}

# With nasm the libraries carry the same hand-written SIMD paths as Debian's
# Linux build, picked at run time by the processor: the decoders and the AAC
# encoder run the code the Linux build runs, at its speed.
ffmpeg_common=(--enable-cross-compile --cross-prefix=$triple- --arch=x86_64 --target-os=mingw32
  --pkg-config=false --disable-autodetect --x86asmexe=nasm --disable-doc --disable-debug --disable-network
  # Every float and double function call goes to the Linux C library's math
  # (MinGW's math.h would otherwise inline expf and powf through the double
  # functions), so the AAC encoder makes the Linux build's choices.
  --extra-cflags=-D__CRT__NO_INLINE --extra-ldflags=-L"$prefix/lib" --extra-libs=-llinuxmath)

# The libraries the engine and the thumbnails run on, as DLLs: reading the
# add dialog's containers and their codecs, AAC out, MP4 written, sound
# resampled, pictures scaled. The same component lists as ffmpeg.exe below.
ffmpeg_parts=(
  --enable-protocol=file,pipe
  --enable-demuxer=mov,matroska,avi,asf,flv,wav,mp3,aac,h264,hevc
  --enable-muxer=mp4,ipod,mov
  --enable-decoder=h264,hevc,mpeg4,msmpeg4v2,msmpeg4v3,h263,vp8,vp9,wmv1,wmv2,wmv3,vc1,flv,mjpeg,png,rawvideo,ffv1
  --enable-decoder=aac,aac_latm,mp3,mp3float,opus,vorbis,wmav1,wmav2,ac3,eac3,flac,alac
  --enable-decoder='pcm_s16le,pcm_s16be,pcm_s24le,pcm_s32le,pcm_f32le,pcm_u8,adpcm_ima_wav,adpcm_ms'
  --enable-encoder=aac
  --enable-parser=h264,hevc,aac,aac_latm,mpeg4video,mpegaudio,vp8,vp9,vc1,opus,vorbis,ac3,flac,mjpeg
  --enable-bsf=h264_mp4toannexb,hevc_mp4toannexb,aac_adtstoasc,vp9_superframe,extract_extradata
)
ffmpeg_libs() {
  local b="$work/build/ffmpeg-libs"
  rm -rf "$b" && mkdir -p "$b"
  ( cd "$b" && "$(src_of ffmpeg)/configure" "${ffmpeg_common[@]}" --prefix="$prefix" \
      --enable-shared --disable-static --disable-programs --disable-everything \
      --disable-avdevice --disable-avfilter --disable-postproc \
      --enable-avformat --enable-avcodec --enable-swresample --enable-swscale "${ffmpeg_parts[@]}" \
      && make -s -j"$jobs" && make -s install )
}

# A static ffmpeg.exe for the tests only (the program itself never runs it):
# the containers and codecs of the add dialog's extensions, AAC and PCM out,
# MPEG-4 and lavfi's sources (pictures, tones, noise, expressions) for the
# tests' clips and reference outputs;
# ffprobe.exe beside it lets the tests read streams back.
ffmpeg_exe() {
  local b="$work/build/ffmpeg-exe"
  rm -rf "$b" && mkdir -p "$b"
  ( cd "$b" && "$(src_of ffmpeg)/configure" "${ffmpeg_common[@]}" --prefix="$b/install" \
      --enable-static --disable-shared --disable-ffplay --disable-everything \
      --enable-protocol=file,pipe \
      --enable-demuxer=mov,matroska,avi,asf,flv,wav,mp3,aac,h264,hevc,image2,mjpeg,lavfi,srt,mpegts,pcm_s16le \
      --enable-muxer=mp4,ipod,mov,wav,matroska,image2,mjpeg,null,avi,pcm_s16le,adts,srt,mpegts \
      --enable-decoder=h264,hevc,mpeg4,msmpeg4v2,msmpeg4v3,h263,vp8,vp9,wmv1,wmv2,wmv3,vc1,flv,mjpeg,png,rawvideo,ffv1 \
      --enable-decoder=aac,aac_latm,mp3,mp3float,opus,vorbis,wmav1,wmav2,ac3,eac3,flac,alac \
      --enable-decoder='pcm_s16le,pcm_s16be,pcm_s24le,pcm_s32le,pcm_f32le,pcm_u8,adpcm_ima_wav,adpcm_ms' \
      --enable-encoder=aac,pcm_s16le,mjpeg,mpeg4,ffv1,rawvideo,srt,subrip --enable-decoder=subrip,pcm_f64le,pcm_s64le \
      --enable-parser=h264,hevc,aac,aac_latm,mpeg4video,mpegaudio,vp8,vp9,vc1,opus,vorbis,ac3,flac,mjpeg \
      --enable-bsf=h264_mp4toannexb,hevc_mp4toannexb,aac_adtstoasc,vp9_superframe,extract_extradata \
      --enable-indev=lavfi \
      --enable-filter=buffer,buffersink,abuffer,abuffersink,format,aformat,scale,aresample,null,anull \
      --enable-filter=testsrc,testsrc2,sine,anullsrc,trim,atrim,setpts,asetpts,fps,select,thumbnail,pad,crop \
      --enable-filter=amerge,pan,volume,concat,split,asplit,copy,acopy \
      --enable-filter=aevalsrc,anoisesrc,color,amix,drawbox,mandelbrot,apad,adelay \
      --enable-swscale --enable-swresample --enable-avfilter --enable-avdevice \
      --extra-ldflags=-static && make -s -j"$jobs" && make -s install )
  mkdir -p "$prefix/tools"
  for tool in ffmpeg ffprobe; do
    cp "$b/install/bin/$tool.exe" "$prefix/tools/"
    $triple-strip "$prefix/tools/$tool.exe"
  done
}

steps=(apt-sources:add_deb_src apt-tools:install_tools sources:fetch_sources openssl-headers:openssl_configure
  qtbase:qtbase libsndfile:sndfile libqrencode:qrencode linux-math:linux_math ffmpeg-libs:ffmpeg_libs ffmpeg-exe:ffmpeg_exe
  openssl:openssl_build)

# With step names as arguments only those run (e.g. one that is independent
# of Qt, in a second process while Qt builds); the prefix is not marked
# complete then.
if [ $# -gt 0 ]; then
  for wanted in "$@"; do
    found=""
    for s in "${steps[@]}"; do
      if [ "${s%%:*}" = "$wanted" ]; then step "${s%%:*}" "${s#*:}"; found=1; fi
    done
    [ -n "$found" ] || { echo "unknown step $wanted" >&2; exit 2; }
  done
  exit 0
fi

started_all=$(date +%s)
say "prefix: $prefix (jobs: $jobs)"
for s in "${steps[@]}"; do step "${s%%:*}" "${s#*:}"; done

{
  echo "recipe $recipe"
  echo "finished $(date -u +%FT%TZ)"
  echo "this run: $(( $(date +%s) - started_all )) s"
  for s in "$work"/stamps/*; do echo "$(basename "$s"): $(cat "$s")"; done
} >"$root/COMPLETE"
say "complete: $root"
cat "$root/COMPLETE"
