#!/bin/sh
# Renders the icon sources (*.svg, drawn for this program) to the PNG files that the program's
# resource file holds. Needs ImageMagick. Each picture is drawn eight times larger and scaled down,
# which smooths its edges; the application icon is also rendered at 256 pixels.
set -eu
cd "$(dirname "$0")"
for source in *.svg; do
    name=${source%.svg}
    size=$(sed -n 's/.*<svg[^>]* width="\([0-9]*\)".*/\1/p' "$source" | head -n 1)
    convert -density 768 -background none "$source" -resize "${size}x${size}" "PNG32:$name.png"
done
convert -density 3072 -background none corvix.svg -resize 256x256 PNG32:corvix-256.png
