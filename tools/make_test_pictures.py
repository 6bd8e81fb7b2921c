#!/usr/bin/env python3
"""Draws the game's two generated test pictures into data/pictures/ as PNG files.

sunset.png (1024 x 1024): a sky, a sun, layered hills and a lake with the sun's reflection.
mosaic.png (1000 x 700): a colourful grid of rounded tiles with rings, so every piece differs.
"""
import math
import struct
import sys
import zlib
from pathlib import Path


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(png)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def sunset(width=1024, height=1024):
    rows = []
    sun = (0.68 * width, 0.36 * height, 0.09 * width)
    horizon = 0.60 * height
    for y in range(height):
        row = bytearray()
        for x in range(width):
            if y < horizon:
                t = y / horizon
                c = mix((38, 44, 110), (250, 140, 90), t ** 1.4)
                c = mix(c, (255, 215, 130), max(0.0, t - 0.75) * 3)
                d = math.hypot(x - sun[0], y - sun[1])
                if d < sun[2]:
                    c = mix((255, 246, 200), (255, 200, 110), d / sun[2])
                else:
                    c = mix(c, (255, 230, 160), 0.5 * math.exp(-(d - sun[2]) / (0.12 * width)))
                hill1 = horizon - 110 - 60 * math.sin(x / width * 5.1 + 0.8) - 25 * math.sin(x / width * 13.0)
                hill2 = horizon - 45 - 35 * math.sin(x / width * 7.3 + 2.0)
                if y > hill1:
                    c = mix((92, 62, 120), (70, 48, 96), (y - hill1) / 120)
                if y > hill2:
                    c = mix((48, 36, 70), (30, 26, 52), (y - hill2) / 60)
            else:
                t = (y - horizon) / (height - horizon)
                c = mix((210, 120, 100), (24, 40, 86), t ** 0.7)
                ripple = math.sin(y * 0.35 + math.sin(x * 0.02) * 3) * 0.5 + 0.5
                band = abs(x - sun[0]) < sun[2] * (1.1 - 0.6 * t) * (0.6 + 0.4 * ripple)
                if band:
                    c = mix(c, (255, 222, 150), 0.75 * (1 - t))
                c = mix(c, (0, 0, 0), 0.08 * ripple)
                if y > height * 0.9:
                    reeds = math.sin(x * 0.21) + math.sin(x * 0.053)
                    if y > height * (0.97 - 0.04 * reeds):
                        c = (22, 30, 28)
            row += bytes(int(v) for v in c)
        rows.append(row)
    return width, height, rows


def mosaic(width=1000, height=700):
    palette = [(231, 76, 60), (241, 196, 15), (46, 204, 113), (52, 152, 219), (155, 89, 182),
               (230, 126, 34), (26, 188, 156), (236, 240, 241), (52, 73, 94), (233, 30, 99)]
    cell = 50
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            cx, cy = x // cell, y // cell
            base = palette[(cx * 7 + cy * 3 + (cx * cy) % 5) % len(palette)]
            lx, ly = x % cell - cell / 2 + 0.5, y % cell - cell / 2 + 0.5
            r = max(abs(lx), abs(ly))
            corner = math.hypot(max(abs(lx) - 14, 0), max(abs(ly) - 14, 0))
            if corner > 9 or r > 23:
                c = (32, 36, 44)
            else:
                ring = math.hypot(lx, ly)
                c = base
                if 8 < ring < 13:
                    c = mix(base, (255, 255, 255), 0.55)
                if ring < 4:
                    c = mix(base, (20, 20, 20), 0.6)
                shade = (lx + ly) / 46
                c = mix(c, (0, 0, 0), 0.15 * max(0.0, shade))
                c = mix(c, (255, 255, 255), 0.15 * max(0.0, -shade))
            wave = 0.5 + 0.5 * math.sin(x / width * math.pi * 2 + y / height * math.pi)
            c = mix(c, (255, 255, 255), 0.06 * wave)
            row += bytes(int(v) for v in c)
        rows.append(row)
    return width, height, rows


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "data" / "pictures")
    out.mkdir(parents=True, exist_ok=True)
    write_png(out / "sunset.png", *sunset())
    write_png(out / "mosaic.png", *mosaic())


if __name__ == "__main__":
    main()
