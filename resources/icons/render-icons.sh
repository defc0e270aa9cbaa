#!/bin/sh
# Renders the icon sources (*.svg, drawn for this program) to the PNG files that the program's
# resource file holds. Needs ImageMagick and its SVG reader (Debian: librsvg2-bin). Each picture is drawn eight times larger and scaled down,
# which smooths its edges; each is also rendered at twice its size as name@2x.png, for screens
# scaled to 150 % and more, and the application icon at 256 pixels.
set -eu
cd "$(dirname "$0")"
for source in *.svg; do
    name=${source%.svg}
    size=$(sed -n 's/.*<svg[^>]* width="\([0-9]*\)".*/\1/p' "$source" | head -n 1)
    convert -density 768 -background none "$source" -resize "${size}x${size}" "PNG32:$name.png"
    # The application icon has its 256-pixel picture; the pointer is drawn at its own size.
    case $name in corvix | pointer) continue ;; esac
    double=$((size * 2))
    convert -density 1536 -background none "$source" -resize "${double}x${double}" \
        "PNG32:$name@2x.png"
done
convert -density 3072 -background none corvix.svg -resize 256x256 PNG32:corvix-256.png
