#!/usr/bin/env bash
# Makes the small fixtures of ImageMagick's default BMP output, with their
# decodes (RGBA, top row first), in tests/data/imagemagick. Run once by hand
# with Debian's imagemagick (scripts/install-deps.sh imagemagick); the tests
# need only the files.
set -euo pipefail
out=tests/data/imagemagick
mkdir -p "$out"
# From 17 to 256 colours: RLE8 by default.
convert rose: -colors 200 "$out/rle8-default.bmp"
# With alpha: a V5 header and 32-bit bit fields by default.
convert -size 13x7 gradient:'rgba(255,0,0,0.2)-rgba(0,128,255,0.9)' "$out/v5-alpha-default.bmp"
for file in rle8-default v5-alpha-default; do
  convert "$out/$file.bmp" -depth 8 "rgba:$out/$file.rgba"
done
