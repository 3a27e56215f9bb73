# Sourced by the Windows scripts: where the cross toolchain's prefix lives and
# how Windows programs of this project run under Wine here.
# shellcheck shell=bash

win_recipe="qt6.4.2-r3"
win_triple=x86_64-w64-mingw32
win_prefix="${ORVANE_WIN64_PREFIX:-$HOME/.cache/orvane-win64/$win_recipe}"
# the mingw runtime DLLs (posix threads flavour) every program of ours loads
win_runtime_dirs=("/usr/lib/gcc/$win_triple/12-posix" "/usr/$win_triple/lib")

# A Unix path as Wine's Z: drive sees it.
win_path() { local p="$1"; p="${p//\//\\}"; printf 'Z:%s' "$p"; }

# Installs Wine when it is missing: the cross build's tests run under it
# (the configure step looks for it).
win_need_wine() {
  command -v wine >/dev/null && return
  echo "==> installing Wine"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends wine wine64 >/dev/null
}

# Installs NSIS when it is missing: it packs the setup program.
win_need_nsis() {
  command -v makensis >/dev/null && return
  echo "==> installing NSIS"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nsis >/dev/null
}

# Sets up Wine for running our programs: a Wine prefix of our own (not the
# user's ~/.wine), no debug chatter, no offer to install Mono or Gecko, and
# the DLL folders on the Windows search path.
win_wine_env() {
  win_need_wine
  export WINEPREFIX="${ORVANE_WINEPREFIX:-$HOME/.cache/orvane-win64/wineprefix}"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="mscoree,mshtml="
  local dirs=("$win_prefix/bin" "$win_prefix/lib" "${win_runtime_dirs[@]}") p winepath=""
  for p in "${dirs[@]}"; do winepath+="$(win_path "$p");"; done
  export WINEPATH="${winepath%;}${WINEPATH:+;$WINEPATH}"
  export QT_PLUGIN_PATH
  QT_PLUGIN_PATH="$(win_path "$win_prefix/plugins")"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "==> creating the Wine prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
    wineserver --wait || true
  fi
}

# Points Wine at a new scratch prefix DIR/wineprefix, with nothing of the
# toolchain on its path, for installing and running the setup program in.
win_scratch_prefix() {
  win_need_wine
  export WINEPREFIX="$1/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset WINEPATH QT_PLUGIN_PATH
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait
}
