#!/usr/bin/env python3
"""Draws tagwright.ico: a blue specimen label with a white band for the name and two lines
below it. Run from this folder after changing the drawing; the .ico is kept in the repository
so that the build needs no Python."""
import struct
import zlib

BLUE = (0x0B, 0x5E, 0xD7)
WHITE = (0xFF, 0xFF, 0xFF)


def inside_rounded(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def colour_at(u, v):
    """(r, g, b, a) of the drawing at (u, v) in 0..1."""
    if not inside_rounded(u, v, 0.04, 0.16, 0.96, 0.84, 0.10):
        return None
    if inside_rounded(u, v, 0.14, 0.28, 0.86, 0.48, 0.04):  # the name band
        return WHITE
    if 0.14 <= u <= 0.62 and 0.56 <= v <= 0.63:  # date of birth
        return WHITE
    if 0.14 <= u <= 0.76 and 0.69 <= v <= 0.75:  # clinic
        return WHITE
    return BLUE


def render(size, samples=4):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((x + (sx + 0.5) / samples) / size,
                                  (y + (sy + 0.5) / samples) / size)
                    if c:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 255
            n = samples * samples
            a = acc[3] // n
            if a:
                cover = acc[3] // 255
                row.append((acc[0] // cover, acc[1] // cover, acc[2] // cover, a))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def bmp_entry(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def png_entry(size, rows):
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    sizes = [16, 24, 32, 48, 256]
    images = [(s, png_entry(s, render(s, 2)) if s >= 256 else bmp_entry(s, render(s)))
              for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open("tagwright.ico", "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
