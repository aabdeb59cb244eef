#!/usr/bin/env bash
# Writes the seeds of the PNG corpus with ImageMagick's encoder: a small
# picture of each colour type and bit depth, interlaced and not, with and
# without transparency, one taller than the surface, and one cut short.
#
# Run from anywhere: fuzz/make_png_seeds.sh
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/corpus/png"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sources: a 16-colour picture, a grey ramp with alpha, a 16-bit colour
# picture with alpha, and a tall narrow grey picture.
python3 - "$work" <<'PY'
import struct, sys
w = sys.argv[1]
def colour(i):
    return bytes(((i * 53) % 256, (i * 97 + 40) % 256, (255 - i * 31) % 256))
with open(w + "/colours.ppm", "wb") as f:
    f.write(b"P6\n9 7\n255\n" + b"".join(colour((x * 5 + y * 3) % 16) for y in range(7) for x in range(9)))
with open(w + "/grey.pam", "wb") as f:
    f.write(b"P7\nWIDTH 9\nHEIGHT 7\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n")
    f.write(bytes(v for y in range(7) for x in range(9) for v in ((x * 29 + y * 7) % 256, (x * 40 + y * 90) % 256)))
with open(w + "/deep.pam", "wb") as f:
    f.write(b"P7\nWIDTH 9\nHEIGHT 7\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n")
    f.write(b"".join(struct.pack(">HHHH", x * 7000 + y, y * 9000 + x, (x + y) * 4000, (x * 40 + y * 90) % 256 * 257)
                     for y in range(7) for x in range(9)))
with open(w + "/tall.pgm", "wb") as f:
    f.write(b"P5\n3 300\n255\n" + bytes((x * 80 + y) % 256 for y in range(300) for x in range(3)))
PY

# png SOURCE SEED PREFIX [OPTION...]: the seed written with the options and
# the output prefix (PNG:, PNG8:, PNG24:, ...) that chooses the kind.
png() { convert "$work/$1" -strip "${@:4}" "$3$out/$2"; }
png colours.ppm indexed1.png PNG: -define png:exclude-chunk=bKGD -colors 2 -define png:bit-depth=1 -define png:color-type=3
png colours.ppm indexed2.png PNG: -define png:exclude-chunk=bKGD -colors 4 -define png:bit-depth=2 -define png:color-type=3
png colours.ppm indexed4.png PNG: -define png:exclude-chunk=bKGD -define png:bit-depth=4 -define png:color-type=3
png colours.ppm indexed8_trns.png PNG8: -transparent "rgb(0,40,255)" -define png:exclude-chunk=bKGD
png colours.ppm indexed4_interlaced.png PNG: -interlace PNG -define png:exclude-chunk=bKGD -define png:bit-depth=4 -define png:color-type=3
png grey.pam grey1.png PNG: -alpha off -define png:bit-depth=1 -define png:color-type=0
png grey.pam grey4.png PNG: -alpha off -define png:bit-depth=4 -define png:color-type=0
png grey.pam grey16_interlaced.png PNG: -alpha off -interlace PNG -define png:bit-depth=16 -define png:color-type=0
png grey.pam grey_alpha.png PNG: -define png:bit-depth=8 -define png:color-type=4
png colours.ppm rgb8_trns.png PNG: -transparent "rgb(0,40,255)" -define png:color-type=2
png colours.ppm rgb8_interlaced.png PNG24: -interlace PNG
png deep.pam rgba16.png PNG64:
png deep.pam rgba8_interlaced.png PNG32: -interlace PNG
png tall.pgm tall.png PNG: -define png:bit-depth=8 -define png:color-type=0
head -c 60 "$out/rgba16.png" >"$out/rgba16_cut.png"
