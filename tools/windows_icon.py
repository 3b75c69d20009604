#!/usr/bin/env python3
"""Writes the icon file of dosukoi.exe: the 16-colour 32 x 32 BMP as an icon
image (its DIB with a doubled height for the mask, the palette padded to 16
entries, an all-opaque mask), and the installed icons of the other sizes,
whole-factor scaled from the same drawings by the asset tool, as PNG images,
which Windows reads in icons since Vista.

    windows_icon.py --bmp icon.bmp --png SIZE:FILE... --out dosukoi.ico
"""

import argparse
import struct
import sys


def bmp_image(path):
    data = open(path, "rb").read()
    (pixel_offset,) = struct.unpack_from("<I", data, 10)
    header, width, height, _, bpp, compression = struct.unpack_from("<IiiHHI", data, 14)
    (colours,) = struct.unpack_from("<I", data, 46)
    if data[:2] != b"BM" or header != 40 or (width, height, bpp, compression) != (32, 32, 4, 0):
        sys.exit(f"windows_icon: {path}: expected an uncompressed 4-bit 32 x 32 BMP")
    colours = colours or 16
    row = (width * bpp + 31) // 32 * 4
    xor = row * height
    mask = (width + 31) // 32 * 4 * height
    dib = struct.pack("<IiiHHII16x", 40, width, 2 * height, 1, bpp, 0, xor + mask)
    dib += data[54 : 54 + colours * 4] + bytes((16 - colours) * 4)
    dib += data[pixel_offset : pixel_offset + xor] + bytes(mask)
    return (width, 16, bpp, dib)


def png_image(size, path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack_from(">II", data, 16) != (size, size):
        sys.exit(f"windows_icon: {path}: expected a {size} x {size} PNG")
    return (size, 0, 32, data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bmp", required=True)
    parser.add_argument("--png", action="append", default=[], help="SIZE:FILE")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    images = [bmp_image(args.bmp)]
    for spec in args.png:
        size, path = spec.split(":", 1)
        images.append(png_image(int(size), path))
    images.sort(key=lambda i: i[0])
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, colours, bpp, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bpp, len(data), offset)
        offset += len(data)
    for image in images:
        out += image[3]
    with open(args.out, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
