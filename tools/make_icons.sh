#!/usr/bin/env bash
# Renders the game's icon (packaging/io.github.piecemere.Piecemere.svg) to the PNG sizes the
# desktop's icon theme wants (packaging/icons/<size>.png) and to the window's own icon
# (data/icon.png). Run it after changing the drawing; the PNGs are committed. Needs rsvg-convert
# (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
svg=packaging/io.github.piecemere.Piecemere.svg
mkdir -p packaging/icons
for size in 48 64 128 256 512; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "packaging/icons/$size.png"
done
cp packaging/icons/128.png data/icon.png
