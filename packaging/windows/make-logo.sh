#!/usr/bin/env bash
# Draws the program's icon, logo.ico (16 to 256 pixels), with ImageMagick: a
# blue tile with a play mark and a sound wave mirrored about its middle line.
# The icon is committed; run this only to change it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

convert -size 256x256 xc:none \
  \( -size 256x256 gradient:'#6db0ff-#2a64c8' \) \
  \( -size 256x256 xc:none -fill white -draw 'roundrectangle 8,8 247,247 56,56' \) \
  -compose over -delete 0 -alpha off -compose copy_opacity -composite \
  -fill white -draw 'polygon 70,64 70,192 170,128' \
  -draw 'roundrectangle 189,88 203,168 7,7' -draw 'roundrectangle 217,106 231,150 7,7' \
  "$work/logo-256.png"

sizes=()
for s in 16 24 32 48 64 128 256; do
  convert "$work/logo-256.png" -filter Lanczos -resize "${s}x${s}" "$work/logo-$s.png"
  sizes+=("$work/logo-$s.png")
done
convert "${sizes[@]}" -depth 8 "$here/logo.ico"
echo "wrote $here/logo.ico"
