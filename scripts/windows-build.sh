#!/usr/bin/env bash
# Cross-builds the Windows program, its command-line tool and the tests with
# the prefix that scripts/windows-toolchain.sh made, then lays out
# dist/Orvane-<version>-win64/, zips it as dist/Orvane-<version>-win64.zip and
# packs it into the setup program dist/Orvane-<version>-setup.exe (NSIS).
#
#   scripts/windows-build.sh [cmake options...]
# e.g. -DORVANE_API_BASE_URL=... for a build against a local stand-in.
#   ORVANE_WIN64_BUILD   build folder (default build-win64 in the checkout)
#   ORVANE_WIN64_DIST    where the layout and the zip go (default dist)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=windows-env.sh
. "$repo/scripts/windows-env.sh"

say() { printf '==> [windows-build] %s\n' "$*"; }

if [ ! -f "$win_prefix/COMPLETE" ]; then
  echo "no complete Windows toolchain at $win_prefix; run scripts/windows-toolchain.sh first" >&2
  exit 1
fi

build="${ORVANE_WIN64_BUILD:-$repo/build-win64}"
win_need_wine
win_need_nsis
say "configuring $build"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DORVANE_WIN64_PREFIX="$win_prefix" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DORVANE_WERROR=ON "${launcher[@]}" "$@"
say "building"
cmake --build "$build" -j"${ORVANE_WIN64_JOBS:-2}"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="Orvane-$version-win64"
dist_root="${ORVANE_WIN64_DIST:-$repo/dist}"
dist="$dist_root/$name"
setup="$dist_root/Orvane-$version-setup.exe"

say "laying out $dist"
rm -rf "$dist" "$dist.zip"
mkdir -p "$dist/plugins" "$dist/translations"
cp "$build/main/orvane.exe" "$build/cli/orvane-cli.exe" "$dist/"
# the icon of the Start menu entry and of the desktop shortcut the program makes
cp "$repo/packaging/windows/logo.ico" "$dist/"
# The plugins the program loads: the window, the native style, the TLS
# back end on Windows' own Schannel, and the picture formats of avatars.
for plugin in platforms/qwindows styles/qwindowsvistastyle tls/qschannelbackend tls/qcertonlybackend \
  imageformats/qjpeg imageformats/qgif imageformats/qico; do
  if [ -f "$win_prefix/plugins/$plugin.dll" ]; then
    mkdir -p "$dist/plugins/$(dirname "$plugin")"
    cp "$win_prefix/plugins/$plugin.dll" "$dist/plugins/$plugin.dll"
  fi
done
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$dist/translations/"
# Qt looks for its plugins and translations beside the program.
printf '[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n' >"$dist/qt.conf"

# The DLLs the executables and plugins import, found by reading their import
# tables; what is not in our folders is Windows' own.
# (CMake installs some libraries' DLLs into lib/.)
search=("$win_prefix/bin" "$win_prefix/lib" "${win_runtime_dirs[@]}")
declare -A seen=()
queue=("$dist"/*.exe $(find "$dist/plugins" -name '*.dll'))
while [ ${#queue[@]} -gt 0 ]; do
  file="${queue[0]}"
  queue=("${queue[@]:1}")
  while read -r dll; do
    key="${dll,,}"
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    for dir in "${search[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$dist/"
        queue+=("$dist/$dll")
        break
      fi
    done
  done < <($win_triple-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done

( cd "$(dirname "$dist")" && zip -qr9 "$name.zip" "$name" )
say "$(du -sh "$dist" | cut -f1) in $dist, $(du -h "$dist.zip" | cut -f1) zipped: $dist.zip"

# The setup program installs exactly the files of the layout, and its
# uninstaller deletes exactly those: both lists come from the layout itself.
say "setup program"
lists="$build/packaging"
mkdir -p "$lists"
: >"$lists/files.nsh"
: >"$lists/unfiles.nsh"
# Folder names inside the layout are our own (no quotes, no dollar signs).
while read -r rel; do
  win_rel="${rel//\//\\}"
  dir="$(dirname "$rel")"
  if [ "$dir" = . ]; then out='$INSTDIR'; else out="\$INSTDIR\\${dir//\//\\}"; fi
  printf 'SetOutPath "%s"\nFile "%s"\n' "$out" "$dist/$rel" >>"$lists/files.nsh"
  printf 'Delete "$INSTDIR\\%s"\n' "$win_rel" >>"$lists/unfiles.nsh"
done < <(cd "$dist" && find . -type f | sed 's|^\./||' | sort)
while read -r rel; do
  printf 'RMDir "$INSTDIR\\%s"\n' "${rel//\//\\}" >>"$lists/unfiles.nsh"
done < <(cd "$dist" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r)
rm -f "$setup"
makensis -V2 -INPUTCHARSET UTF8 -DCONFIG="$build/packaging/setup_config.nsh" -DFILES="$lists/files.nsh" \
  -DUNFILES="$lists/unfiles.nsh" -DICON="$repo/packaging/windows/logo.ico" -DOUTFILE="$setup" \
  "$repo/packaging/windows/setup.nsi"
say "$(du -h "$setup" | cut -f1): $setup"
