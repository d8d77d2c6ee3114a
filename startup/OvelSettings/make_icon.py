#!/usr/bin/env python3
"""Writes the suite's icon, the main program's and its tools': 16x16 and
32x32, 32-bit, a blue rounded square with a white ring."""
import math
import struct
import sys


def image(size):
    rows = []
    c = (size - 1) / 2.0
    for y in range(size - 1, -1, -1):  # bottom-up
        row = b''
        for x in range(size):
            dx, dy = abs(x - c), abs(y - c)
            corner = max(dx - size * 0.30, 0) ** 2 + max(dy - size * 0.30, 0) ** 2
            inside = corner <= (size * 0.18) ** 2
            r = math.hypot(x - c, y - c)
            ring = size * 0.20 <= r <= size * 0.32
            if not inside:
                row += b'\0\0\0\0'
            elif ring:
                row += bytes((255, 255, 255, 255))
            else:
                row += bytes((0xC0, 0x70, 0x20, 255))  # BGRA
        rows.append(row)
    pixels = b''.join(rows)
    mask = b'\0' * (((size + 31) // 32) * 4 * size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def main(out):
    sizes = (16, 32)
    images = [image(s) for s in sizes]
    data = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, img in zip(sizes, images):
        data += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(out, 'wb') as f:
        f.write(data + b''.join(images))


if __name__ == '__main__':
    main(sys.argv[1])
