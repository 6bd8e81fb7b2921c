#!/usr/bin/env python3
"""End-to-end run of the picture browser in the real binary: the player's pictures folder comes from
user-dirs.dirs under XDG_CONFIG_HOME; the browser lists its folder and pictures (not other files),
walks into the folder, a photo stored sideways has an upright thumbnail (its EXIF orientation), a
file that only looks like a picture keeps the browser open with the message, and a real JPEG opens
the picture panel at its imported size.

usage: browser_e2e.py PIECEMERE_BINARY
"""
import os
import shutil
import struct
import sys
import tempfile
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_dump import png_pixels  # noqa: E402
from pmrun import Game, check, finish, objects  # noqa: E402
from testjpeg import write_grey_jpeg  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
BROWSER = "Canvas/PictureBrowser"
TILES = BROWSER + "/Card/Grid/Viewport/Content/"


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def imported_size(w, h):
    """The import's rule: the longer side to 512, the other by the float ratio, truncated."""
    if w <= 512 and h <= 512:
        return w, h
    r = f32(w / h)
    return (512, int(f32(512 / r))) if w > h else (int(f32(r * 512)), 512)


def jpeg_size(path):
    data = path.read_bytes()
    i = 2
    while i < len(data):
        marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            return w, h
        i += 2 + length
    raise ValueError(f"no frame header in {path}")


def write_png(path, width, height):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes(v for x in range(width) for v in (x % 256, y % 256, 90)) for y in range(height))
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                     chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def main():
    binary = sys.argv[1]
    workdir = Path(tempfile.mkdtemp(prefix="pm-browser-e2e-"))
    try:
        home = workdir / "home"
        pictures = home / "Slike"
        (pictures / "Album").mkdir(parents=True)
        (home / "config").mkdir()
        (home / "config" / "user-dirs.dirs").write_text('XDG_PICTURES_DIR="$HOME/Slike"\n')
        jpeg = sorted((ROOT / "data" / "pictures").glob("*.jpg"))[0]
        shutil.copy(jpeg, pictures / "Album" / "trip.jpg")
        write_png(pictures / "Album" / "map.png", 120, 80)
        write_png(pictures / "cover.png", 64, 64)
        (pictures / "Album" / "notes.jpg").write_text("these are not pixels\n")
        # Stored landscape, dark on the left; shown a quarter turn clockwise: dark on top.
        write_grey_jpeg(pictures / "Album" / "turned.jpg", 1200, 800, 40, 220, 6)
        (pictures / "readme.txt").write_text("not a picture, not listed\n")
        os.environ["HOME"] = str(home)
        os.environ["XDG_CONFIG_HOME"] = str(home / "config")

        game = Game(binary, workdir / "run")
        game.run(["wait 0.5", "tap Canvas/SafeArea/Browse/Tabs/ActivateImportedTab", "wait 0.3",
                  "tap Canvas/SafeArea/Browse/Pages/Imported/OpenGallery", "wait 0.5", f"dump {game.dump_path('root')}",
                  f"tap {TILES}Album", "wait 1.0", f"screenshot {workdir / 'album.png'}",
                  f"dump {game.dump_path('album')}",
                  f"tap {TILES}notes.jpg", "frames 3", f"dump {game.dump_path('bogus')}",
                  f"tap {TILES}trip.jpg", "wait 0.6", f"dump {game.dump_path('picked')}"])

        root = objects(game.load("root"))
        tiles = sorted(p[len(TILES):] for p in root if p.startswith(TILES) and p.count("/") == TILES.count("/"))
        check(tiles == ["Album", "cover.png"], f"the pictures folder lists {tiles}")
        check(root.get(BROWSER + "/Card/FolderName", {}).get("text") == "Slike",
              f"the browser did not open on the folder user-dirs.dirs names: {root.get(BROWSER + '/Card/FolderName')}")

        album = objects(game.load("album"))
        tiles = sorted(p[len(TILES):] for p in album if p.startswith(TILES) and p.count("/") == TILES.count("/"))
        check(tiles == ["map.png", "notes.jpg", "trip.jpg", "turned.jpg"], f"the album lists {tiles}")
        check(BROWSER + "/Card/Up" in album, "no way up from the album")
        thumb = album.get(TILES + "turned.jpg/Frame/Thumbnail", {}).get("rect")
        if check(thumb is not None, "the sideways photo has no thumbnail on screen"):
            _, _, rows = png_pixels(workdir / "album.png")
            def grey(fx, fy):
                return sum(rows[int(thumb[1] + fy * thumb[3])][int(thumb[0] + fx * thumb[2])][:3]) // 3
            top, bottom = grey(0.5, 0.2), grey(0.5, 0.8)
            check(top < 80 and bottom > 180, f"the sideways photo's thumbnail shows {top} at the top, {bottom} below")

        bogus = game.load("bogus")
        check(BROWSER in objects(bogus), "a file that is not a picture closed the browser")
        check(any("not a picture" in o.get("text", "") for o in bogus["objects"]),
              "the player is not told the file is not a picture")
        check("selected" not in bogus["import"], f"a file that is not a picture was imported: {bogus['import']}")

        picked = game.load("picked")
        check(BROWSER not in objects(picked), "the browser stayed open over the chosen picture")
        check("Canvas/SafeArea/SelectPanel" in objects(picked), "the picture panel did not open")
        expected = imported_size(*jpeg_size(jpeg))
        selected = picked["import"].get("selected", {})
        check((selected.get("width"), selected.get("height")) == expected,
              f"the panel shows {selected}, expected {expected}")
        check(selected.get("name") == "trip", f"the panel shows {selected.get('name')}")
        check(picked["import"].get("savedCategory") == 0, "the saved category is not Imported")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    finish()


if __name__ == "__main__":
    main()
