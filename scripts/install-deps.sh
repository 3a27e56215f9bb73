#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent; uses sudo when not root.
set -euo pipefail

packages=(
  # compiler and build tools
  build-essential g++ cmake ninja-build pkg-config git
  # the fuzz build (libFuzzer comes with clang); the format check
  clang clang-format
  # clang's sanitizer and libFuzzer runtimes (not pulled in without recommends)
  libclang-rt-14-dev
  # libraries
  qt6-base-dev qt6-base-dev-tools libqt6network6 libsndfile1-dev libqrencode-dev libswscale-dev libavutil-dev
  libavformat-dev libavcodec-dev libswresample-dev
  libgl-dev
  # the ffmpeg program (tests' fixtures and references only); run time: fonts with Chinese
  # and emoji, monochrome symbols for the marks
  ffmpeg fonts-noto-cjk fonts-noto-color-emoji fonts-symbola qt6-translations-l10n
  # the local sign-in service stand-in and its certificates
  python3 openssl libssl3 ca-certificates
  # tests and screenshots: a real QR reader, a virtual display
  zbar-tools xvfb xauth imagemagick xdotool
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
