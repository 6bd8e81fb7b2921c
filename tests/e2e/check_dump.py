#!/usr/bin/env python3
"""Checks a scripted run's state dump and screenshot: the menu scene is up, frames have run,
objects are listed with well-formed entries, and the screenshot is a PNG of the window's size
with something drawn on it.

usage: check_dump.py DUMP.json SHOT.png WIDTH HEIGHT
"""
import json
import struct
import sys
import zlib


def fail(message):
    print(f"check_dump: {message}", file=sys.stderr)
    sys.exit(1)


def png_pixels(path):
    """(width, height, rows of pixel tuples) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    if depth != 8 or colour not in (2, 6):
        fail(f"{path}: expected 8-bit RGB or RGBA, got depth {depth} colour type {colour}")
    bpp = 3 if colour == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up, upleft = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else upleft)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def main():
    if len(sys.argv) != 5:
        fail(__doc__.strip().splitlines()[-1])
    dump_path, png_path, want_w, want_h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    dump = json.load(open(dump_path))
    if dump.get("scene") != "MainMenu":
        fail(f"scene is {dump.get('scene')!r}, expected 'MainMenu'")
    if not isinstance(dump.get("frame"), int) or dump["frame"] <= 0:
        fail(f"frame is {dump.get('frame')!r}")
    if not dump.get("time", 0) > 0:
        fail(f"time is {dump.get('time')!r}")
    if dump.get("screen") != {"width": want_w, "height": want_h}:
        fail(f"screen is {dump.get('screen')!r}")
    if not isinstance(dump.get("prefs"), dict):
        fail("prefs missing")
    objects = dump.get("objects")
    if not objects:
        fail("no objects listed")
    for o in objects:
        if not isinstance(o.get("path"), str) or not o["path"] or o.get("active") is not True:
            fail(f"bad object entry {o}")
        rect = o.get("rect")
        if rect is not None and (len(rect) != 4 or rect[2] < 0 or rect[3] < 0):
            fail(f"bad rect in {o}")
    width, height, rows = png_pixels(png_path)
    if (width, height) != (want_w, want_h):
        fail(f"screenshot is {width}x{height}, expected {want_w}x{want_h}")
    colours = {p for row in rows[::8] for p in row[::8]}
    if len(colours) < 2:
        fail(f"the screenshot is one flat colour {colours}")
    print(f"check_dump: {dump_path}: {len(objects)} objects at frame {dump['frame']}; "
          f"{png_path}: {width}x{height}, {len(colours)} colours sampled")


if __name__ == "__main__":
    main()
