#!/usr/bin/env python3
"""End-to-end checks of the pictures a game is started with, in the real binary: pictures that
cannot be played stop the run with a clear error before a window opens, a transparent picture
makes whole pieces, a picture larger than the game cuts is shrunk on loading (a panorama wider than
8192 pixels too), and a photo stored sideways is cut upright by its EXIF orientation.

usage: picture_e2e.py PIECEMERE_BINARY
"""
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_dump import png_pixels  # noqa: E402
from pmrun import Game, check, finish, to_screen  # noqa: E402
from testjpeg import write_grey_jpeg  # noqa: E402


def write_png(path, width, height, pixel):
    """An 8-bit RGBA PNG whose pixel (x, y from the top) is pixel(x, y) -> (r, g, b, a)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(bytes(raw), 1)) + chunk(b"IEND", b""))
    return path


def write_flat_png(path, width, height):
    """A large opaque RGB PNG of one colour, written row by row without building it in memory."""
    row = b"\x00" + bytes((70, 120, 180)) * width
    z = zlib.compressobj(1)
    idat = b"".join(z.compress(row) for _ in range(height)) + z.flush()
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", idat) + chunk(b"IEND", b""))
    return path


def run_binary(binary, work, args):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    return subprocess.run([binary, "--headless", "--frames", "5", "--data-dir", str(work / "data")] + args,
                          capture_output=True, text=True, env=env, timeout=120)


def test_unplayable_pictures_are_refused(binary, work):
    cases = [
        ("tiny", 8, 8, 5, "pixels wide"),          # its pieces would be 0 pixels high
        ("strip", 4000, 10, 8, "no row of pieces"),
        ("narrow", 5, 700, 8, "0 pixels wide"),
        ("tower", 1400, 8192, 14, "shrunk to 700x4096): The picture is too tall"),
    ]
    for name, w, h, across, phrase in cases:
        if w * h > 4_000_000:
            path = write_flat_png(work / f"{name}.png", w, h)
        else:
            path = write_png(work / f"{name}.png", w, h, lambda x, y: (200, 80, 40, 255))
        started = time.monotonic()
        proc = run_binary(binary, work, ["--picture", str(path), "--across", str(across)])
        took = time.monotonic() - started
        check(proc.returncode == 2, f"{name}: exited {proc.returncode}, expected 2; stderr: {proc.stderr[-500:]}")
        check(f"{name}.png ({w}x{h}" in proc.stderr and phrase in proc.stderr,
              f"{name}: stderr does not say why ('{phrase}'): {proc.stderr[-500:]}")
        check(took < 30, f"{name}: the refusal took {took:.1f} s")


def test_transparent_picture_makes_whole_pieces(binary, work):
    # Left half opaque red, right half fully transparent black.
    path = write_png(work / "logo.png", 400, 400,
                     lambda x, y: (220, 30, 30, 255) if x < 200 else (0, 0, 0, 0))
    game = Game(binary, work / "logo", ["--picture", str(path), "--across", "4"])
    shot, dump = work / "logo_shot.png", game.dump_path("logo")
    # The pieces stay assembled for a second before they scatter.
    game.run(["wait 0.5", f"screenshot {shot}", f"dump {dump}"])
    d = game.load("logo")
    check(d["scene"] == "GameScene", f"logo: scene is {d['scene']}")
    check(len(d["pieces"]) == 16, f"logo: {len(d['pieces'])} pieces")
    width, height, rows = png_pixels(shot)
    for p in d["pieces"]:
        sx, sy = to_screen(d, p["x"], p["y"])
        r, g, b = rows[int(sy)][int(sx)]
        want = (220, 30, 30) if p["id"] % 4 < 2 else (128, 128, 128)
        check(all(abs(a - w) <= 12 for a, w in zip((r, g, b), want)),
              f"logo: piece {p['id']} shows {(r, g, b)} at its centre, expected about {want}")


def test_large_picture_is_shrunk_on_loading(binary, work):
    path = write_flat_png(work / "huge.png", 8192, 6144)
    game = Game(binary, work / "huge", ["--picture", str(path), "--across", "14"])
    _, stderr = game.run(["wait 0.5", f"dump {game.dump_path('huge')}"])
    d = game.load("huge")
    check("huge.png: 8192x6144, shrunk to 4096x3072" in stderr, f"huge: no shrink reported: {stderr[-500:]}")
    check(d["scene"] == "GameScene" and d["board"]["columns"] == 14 and d["board"]["rows"] == 10,
          f"huge: board {d['board']} in {d['scene']}")


def test_panorama_and_sideways_photo(binary, work):
    cases = [
        # name, the JPEG (w, h, orientation), across, the board (columns, rows), what the log says
        ("panorama", (16000, 4000, None), 8, (8, 2), "panorama.jpg: 16000x4000, shrunk to 4096x1024"),
        # Stored 1200 x 800 and shown a quarter turn clockwise: 800 x 1200, cut 4 across in 6 rows
        # (stored as it is, the picture gives 3).
        ("sideways", (1200, 800, 6), 4, (4, 6), None),
    ]
    for name, (w, h, orientation), across, board, logged in cases:
        path = write_grey_jpeg(work / f"{name}.jpg", w, h, 40, 220, orientation)
        game = Game(binary, work / name, ["--picture", str(path), "--across", str(across)])
        shot = work / f"{name}_shot.png"
        _, stderr = game.run(["wait 0.5", f"screenshot {shot}", f"dump {game.dump_path(name)}"])
        d = game.load(name)
        check(d["scene"] == "GameScene" and (d["board"]["columns"], d["board"]["rows"]) == board,
              f"{name}: board {d['board']} in {d['scene']}, expected {board}")
        if logged:
            check(logged in stderr, f"{name}: no shrink reported: {stderr[-500:]}")
        # The pieces stay assembled for a moment: dark where the stored left half belongs (the
        # left of the panorama, the top of the turned photo), light opposite.
        _, _, rows = png_pixels(shot)
        columns = board[0]
        for p in d["pieces"]:
            sx, sy = to_screen(d, p["x"], p["y"])
            grey = sum(rows[int(sy)][int(sx)]) // 3
            row_from_top = board[1] - 1 - p["id"] // columns
            dark = (p["id"] % columns < columns // 2) if orientation is None else row_from_top < board[1] // 2
            check(grey < 80 if dark else grey > 180, f"{name}: piece {p['id']} shows grey {grey}")


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="pm-picture-") as folder:
        work = Path(folder)
        for test in (test_unplayable_pictures_are_refused, test_transparent_picture_makes_whole_pieces,
                     test_large_picture_is_shrunk_on_loading, test_panorama_and_sideways_photo):
            print("==", test.__name__)
            test(binary, work)
    finish()
    print("all picture checks passed")


if __name__ == "__main__":
    main()
