#!/usr/bin/env python3
# Decodes an 8-bit RGBA PNG with nothing but zlib and struct, and checks its size and that every pixel is the
# given colour within 1. Usage: check_png.py <file> <width> <height> <r> <g> <b> <a>
import struct
import sys
import zlib


def read_png(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG file')
    pos, idat, width, height = 8, b'', None, None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour_type = struct.unpack('>IIBB', body[:10])
            if depth != 8 or colour_type != 6:
                raise ValueError('not 8-bit RGBA')
        elif kind == b'IDAT':
            idat += body
    raw = zlib.decompress(idat)
    stride, rows, prev, p = width * 4, [], bytearray(width * 4), 0
    for _ in range(height):
        kind, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else (b if pb <= pc else c))) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def main():
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    colour = [int(v) for v in sys.argv[4:8]]
    w, h, rows = read_png(path)
    if (w, h) != (width, height):
        print(f'{path}: {w}x{h}, expected {width}x{height}')
        return 1
    for y, row in enumerate(rows):
        for x in range(w):
            pixel = row[x * 4:x * 4 + 4]
            if any(abs(pixel[i] - colour[i]) > 1 for i in range(4)):
                print(f'{path}: pixel ({x}, {y}) is {tuple(pixel)}, expected {tuple(colour)}')
                return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
