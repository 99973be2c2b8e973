#!/usr/bin/env python3
"""Draws the installer's own artwork: the side bitmap of the start and
licence dialogs (8-bit BMP) and the program icon (ICO with 16 and 32
pixel images, 32-bit with alpha). Everything is computed here from a few
shapes, so the build needs no image files and no third-party art.

    generate_images.py OUTPUT_FOLDER   -> side.bmp, moqsfx.ico
"""
import os
import struct
import sys

SAMPLES = 4  # per axis: 16 samples per pixel smooth the edges


def inside(polygon, x, y):
    result = False
    j = len(polygon) - 1
    for i in range(len(polygon)):
        xi, yi = polygon[i]
        xj, yj = polygon[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def mix(a, b, t):
    return tuple(a[k] + (b[k] - a[k]) * t for k in range(len(a)))


def render(width, height, background, shapes):
    """RGBA pixels, top row first. background(x, y) gives an RGBA colour for a
    point in unit coordinates; shapes are (polygon in unit coordinates,
    RGBA colour), painted in order over it."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / width
                    y = (py + (sy + 0.5) / SAMPLES) / height
                    colour = background(x, y)
                    for polygon, fill in shapes:
                        if inside(polygon, x, y):
                            alpha = fill[3]
                            colour = (
                                colour[0] * (1 - alpha) + fill[0] * alpha,
                                colour[1] * (1 - alpha) + fill[1] * alpha,
                                colour[2] * (1 - alpha) + fill[2] * alpha,
                                max(colour[3], alpha),
                            )
                    for k in range(4):
                        total[k] += colour[k]
            n = SAMPLES * SAMPLES
            row.append(tuple(min(255, int(round(c / n))) for c in total[:3]) + (min(1.0, total[3] / n),))
        rows.append(row)
    return rows


NAVY = (18, 38, 74, 1.0)
TEAL = (22, 128, 128, 1.0)
BOX_TOP = (246, 206, 120, 1.0)
BOX_LEFT = (222, 160, 70, 1.0)
BOX_RIGHT = (186, 124, 48, 1.0)
ARROW = (255, 255, 255, 0.92)


def box_shapes(cx, top, size, aspect):
    """An open carton seen from above-front, with an arrow falling into it:
    the picture of things being put in place. Unit coordinates; `aspect` is
    height / width of the image so that the box keeps its proportions."""
    w = size
    h = size / aspect
    d = h * 0.28
    left, right = cx - w / 2, cx + w / 2
    y0 = top + h * 0.45
    front_left = [(left, y0), (cx, y0 + d), (cx, y0 + d + h * 0.5), (left, y0 + h * 0.5)]
    front_right = [(cx, y0 + d), (right, y0), (right, y0 + h * 0.5), (cx, y0 + d + h * 0.5)]
    opening = [(left, y0), (cx, y0 - d), (right, y0), (cx, y0 + d)]
    shaft = w * 0.09
    arrow = [
        (cx - shaft, top), (cx + shaft, top), (cx + shaft, y0 - d * 0.2),
        (cx + shaft * 2.6, y0 - d * 0.2), (cx, y0 + d * 0.55),
        (cx - shaft * 2.6, y0 - d * 0.2), (cx - shaft, y0 - d * 0.2),
    ]
    return [
        (opening, (96, 62, 26, 1.0)),
        (arrow, ARROW),
        (front_left, BOX_LEFT),
        (front_right, BOX_RIGHT),
        ([(left, y0), (cx, y0 + d), (cx, y0 + d * 1.12), (left, y0 + d * 0.12)], BOX_TOP),
        ([(cx, y0 + d), (right, y0), (right, y0 + d * 0.12), (cx, y0 + d * 1.12)], BOX_TOP),
    ]


def side_bitmap():
    width, height = 92, 302

    def background(x, y):
        base = mix(NAVY, TEAL, y)
        # Soft diagonal bands give the plain gradient some depth.
        band = ((x * 0.6 + y * 1.4) * 6.0) % 1.0
        light = 0.06 if band < 0.5 else 0.0
        return mix(base, (255, 255, 255, 1.0), light)

    return width, height, render(width, height, background, box_shapes(0.5, 0.56, 0.7, height / width))


def icon_image(size):
    radius = 0.18

    def background(x, y):
        # A rounded square; outside it the icon is transparent.
        cx = min(max(x, radius), 1 - radius)
        cy = min(max(y, radius), 1 - radius)
        if (x - cx) ** 2 + (y - cy) ** 2 > radius * radius:
            return (0, 0, 0, 0.0)
        return mix(NAVY, TEAL, y)

    return render(size, size, background, box_shapes(0.5, 0.1, 0.72, 1.0))


def palette_of(rows):
    """At most 256 colours: channels are rounded ever coarser until the
    picture fits, which keeps the gradient's steps too small to see."""
    step = 2
    while True:
        seen = {}
        for row in rows:
            for r, g, b, _ in row:
                key = (r // step * step, g // step * step, b // step * step)
                seen[key] = seen.get(key, 0) + 1
        if len(seen) <= 256:
            return step, sorted(seen)
        step += 1


def rle8_row(indices):
    """One row in BI_RLE8: runs of a repeated index as (count, index),
    other stretches in absolute mode (0, count, indices, padded to even)."""
    out = bytearray()
    i = 0
    n = len(indices)
    while i < n:
        run = 1
        while i + run < n and run < 255 and indices[i + run] == indices[i]:
            run += 1
        if run >= 3 or n - i < 3:
            out += bytes((run, indices[i]))
            i += run
            continue
        start = i
        while i < n and i - start < 255:
            if i + 2 < n and indices[i] == indices[i + 1] == indices[i + 2]:
                break
            i += 1
        literal = indices[start:i]
        if len(literal) < 3:
            for value in literal:
                out += bytes((1, value))
        else:
            out += bytes((0, len(literal))) + bytes(literal)
            if len(literal) % 2:
                out += b"\0"
    return out + b"\0\0"


def bmp_file(width, height, rows):
    """8-bit run-length coded: a fraction of the 24-bit picture's size in the
    stub, and every Windows version reads it."""
    step, colours = palette_of(rows)
    index = {colour: i for i, colour in enumerate(colours)}
    pixels = bytearray()
    for row in reversed(rows):
        pixels += rle8_row([index[(r // step * step, g // step * step, b // step * step)] for r, g, b, _ in row])
    pixels[-2:] = b"\0\1"  # the last end of line becomes the end of the bitmap
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(pixels), 2835, 2835, len(colours), 0)
    offset = 14 + len(header) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + header + palette + pixels


def icon_entry(size):
    rows = icon_image(size)
    xor = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            xor += bytes((b, g, r, int(round(a * 255))))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 0.5:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def ico_file(sizes):
    images = [icon_entry(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    width, height, rows = side_bitmap()
    with open(os.path.join(folder, "side.bmp"), "wb") as f:
        f.write(bmp_file(width, height, rows))
    with open(os.path.join(folder, "moqsfx.ico"), "wb") as f:
        f.write(ico_file([16, 32]))


if __name__ == "__main__":
    main()
