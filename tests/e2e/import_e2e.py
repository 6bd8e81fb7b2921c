#!/usr/bin/env python3
"""End-to-end runs of the player's own pictures in the real binary: --import shrinks a picture to
512 pixels on its longer side and opens the selected-picture panel with it, its saved game goes to
the imported list, a file that is not a picture leaves the menu where it was with a message, and
of two imports in a row only the second picture stays alive. A phone's panorama (wider than 8192
pixels) imports, a strip too thin to cut is refused in the player's language, and a photo stored
sideways with its EXIF orientation opens upright.

usage: import_e2e.py PIECEMERE_BINARY
"""
import shutil
import struct
import sys
import tempfile
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_dump import png_pixels  # noqa: E402
from pmrun import BROWSE, SELECT, SHAPES, Game, check, finish, objects, shown  # noqa: E402
from testjpeg import write_grey_jpeg  # noqa: E402

SELECT_PANEL = "Canvas/SafeArea/SelectPanel"
SELECTED_IMAGE = SELECT_PANEL + "/PictureBox/SelectedImage"
INFO = "Canvas/InfoBox"


def write_png(path, width, height):
    """A real RGB picture: a gradient, so the resize has something to blend."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes(v for x in range(width)
                                     for v in (x * 255 // max(1, width - 1), y * 255 // max(1, height - 1), 90))
                    for y in range(height))
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                     chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write_rows_png(path, width, height, left, right):
    """An RGB PNG whose every row is the same, grey `left` on the left half and `right` on the
    rest: quick to write at a panorama's size."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\x00" + bytes([left] * 3) * (width // 2) + bytes([right] * 3) * (width - width // 2)
    z = zlib.compressobj(1)
    idat = b"".join(z.compress(row) for _ in range(height)) + z.flush()
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                     chunk(b"IDAT", idat) + chunk(b"IEND", b""))
    return path


def grey_at(shot, rect, fx, fy):
    """The median grey of a small patch of the screenshot at fractions (fx, fy) of `rect` (window
    pixels from the top-left), so a cut line drawn over the picture does not decide it."""
    _, _, rows = png_pixels(shot)
    x0, y0 = rect[0] + fx * rect[2], rect[1] + fy * rect[3]
    values = sorted(sum(rows[int(y0) + dy][int(x0) + dx][:3]) // 3 for dy in range(-3, 4) for dx in range(-3, 4))
    return values[len(values) // 2]


def panoramas_and_strips(workdir, binary):
    # Wider than 8192 pixels, as phones make them: decoded reduced, shown at 512 on the longer side.
    for picture, expected in [(write_grey_jpeg(workdir / "pano_jpeg.jpg", 16000, 4000, 40, 220), (512, 128)),
                              (write_rows_png(workdir / "pano_png.png", 12000, 3000, 40, 220), (512, 128))]:
        game = Game(binary, workdir / picture.stem, extra_args=["--import", str(picture)], window=(360, 640))
        shot = workdir / f"{picture.stem}.png"
        game.run(["wait 1.0", f"screenshot {shot}", f"dump {game.dump_path('opened')}"])
        d = game.load("opened")
        selected = d["import"].get("selected", {})
        check(shown(d, SELECT_PANEL), f"{picture.name}: the picture panel did not open")
        check((selected.get("width"), selected.get("height")) == expected,
              f"{picture.name}: the panel shows {selected}, expected {expected}")
        rect = objects(d).get(SELECTED_IMAGE, {}).get("rect")
        if check(rect is not None, f"{picture.name}: no selected picture on screen"):
            dark, light = grey_at(shot, rect, 0.25, 0.5), grey_at(shot, rect, 0.75, 0.5)
            check(dark < 80 and light > 180, f"{picture.name}: the panel shows {dark} on the left, {light} on the right")
    # A strip that the import would make 0 (or too few) pixels high cannot be cut: refused, in
    # the player's language, the menu left where it was.
    for name, (w, h), language, words in [
            ("strip", (8000, 10), "en", "This picture is too wide to cut into pieces."),
            ("ribbon", (8000, 900), "sr", "Slika je preširoka da bi se isekla na delove."),
            ("needle", (10, 3000), "en", "This picture is too tall to cut into pieces.")]:
        picture = write_rows_png(workdir / f"{name}.png", w, h, 90, 90)
        game = Game(binary, workdir / name, extra_args=["--import", str(picture)],
                    prefs={"ints": {"FirstGame": 1}, "strings": {"Language": language}})
        _, stderr = game.run(["wait 1.0", f"dump {game.dump_path('menu')}"])
        d = game.load("menu")
        check(not shown(d, SELECT_PANEL), f"{name} ({w}x{h}): the picture panel opened")
        check(shown(d, BROWSE + "Categories"), f"{name}: the menu moved")
        texts = [o.get("text", "") for o in d["objects"]]
        check(words in texts, f"{name}: the player is not told '{words}': {[t for t in texts if t][:12]}")
        check(d["import"]["alive"] == [], f"{name}: a picture is alive: {d['import']['alive']}")
        check(f"{w}x{h}, imported at" in stderr, f"{name}: the log does not say why: {stderr[-400:]}")


def sideways_photo(workdir, binary):
    # Stored landscape, dark on the left; orientation 6 shows it a quarter turn clockwise: portrait,
    # dark on top.
    for orientation, expected, dark_at in [(6, (341, 512), (0.5, 0.25)), (1, (512, 341), (0.25, 0.5))]:
        picture = write_grey_jpeg(workdir / f"photo{orientation}.jpg", 1200, 800, 40, 220, orientation)
        game = Game(binary, workdir / picture.stem, extra_args=["--import", str(picture)], window=(360, 640))
        shot = workdir / f"{picture.stem}.png"
        game.run(["wait 1.0", f"screenshot {shot}", f"dump {game.dump_path('opened')}"])
        d = game.load("opened")
        selected = d["import"].get("selected", {})
        check((selected.get("width"), selected.get("height")) == expected,
              f"orientation {orientation}: the panel shows {selected}, expected {expected}")
        rect = objects(d).get(SELECTED_IMAGE, {}).get("rect")
        if check(rect is not None, f"orientation {orientation}: no selected picture on screen"):
            fx, fy = dark_at
            dark, light = grey_at(shot, rect, fx, fy), grey_at(shot, rect, 1 - fx, 1 - fy)
            check(dark < 80 and light > 180,
                  f"orientation {orientation}: {dark} where the dark half belongs, {light} opposite")


def sizes(workdir, binary):
    # A side over 512 is a resize, whichever side it is: 600x400 comes down to 512x341 (512 / 1.5).
    for (w, h), expected in [((1024, 768), (512, 384)), ((768, 1024), (384, 512)), ((600, 400), (512, 341)),
                             ((1024, 512), (512, 256))]:
        picture = workdir / f"photo_{w}x{h}.png"
        write_png(picture, w, h)
        game = Game(binary, workdir / f"size{w}x{h}", extra_args=["--import", str(picture)])
        game.run(["wait 1.0", f"dump {game.dump_path('opened')}"])
        d = game.load("opened")
        selected = d["import"].get("selected", {})
        check(shown(d, SELECT_PANEL), f"{w}x{h}: the picture panel did not open")
        check((selected.get("width"), selected.get("height")) == expected,
              f"{w}x{h}: the panel shows {selected}, expected {expected}")
        check(selected.get("name") == picture.stem, f"{w}x{h}: the panel shows {selected.get('name')}")
        check(d["import"].get("savedCategory") == 0, f"{w}x{h}: the saved category is not Imported")


def saved_to_imported(workdir, binary):
    picture = workdir / "holiday.png"
    write_png(picture, 1024, 768)
    game = Game(binary, workdir / "save", extra_args=["--import", str(picture)])
    leave = ["tap Canvas/SafeArea/TopBar/Left/ExitButton", "wait 0.3",
             "tap Canvas/SafeArea/ExitPanel/Card/Back_To_Menu_WithoutSave", "wait 0.5"]
    game.run(["wait 1.0", f"tap {SELECT}ActivatePickAPuzzleType", "wait 0.4", f"tap {SHAPES}StartGameButton",
              "wait 3.2", "tap Canvas/SafeArea/TopBar/Right/SaveButton", "frames 2", "waitfor Canvas/SafeArea/TopBar/Left/ExitButton"] + leave +
             ["tap Canvas/SafeArea/Browse/Tabs/ActivateImportedTab", "frames 3", f"dump {game.dump_path('menu')}"])
    imported = sorted(p.name for p in (game.data_dir / "ImportedPictures").glob("*")) \
        if (game.data_dir / "ImportedPictures").is_dir() else []
    in_progress = sorted(p.name for p in (game.data_dir / "SavedPictures").glob("*")) \
        if (game.data_dir / "SavedPictures").is_dir() else []
    check(len(imported) >= 1, f"the imported folder holds {imported}")
    check(in_progress == [], f"the in-progress folder holds {in_progress}")
    page = "Canvas/SafeArea/Browse/Pages/Imported"
    items = [p for p in objects(game.load("menu")) if p.startswith(page + "/Scroll/Viewport/Content/")
             and p.count("/") == 8]
    check(len(items) == 1, f"the imported list holds {items}")


def not_a_picture(workdir, binary):
    bogus = workdir / "notes.png"
    bogus.write_text("these are not pixels\n")
    game = Game(binary, workdir / "bogus", extra_args=["--import", str(bogus)])
    game.run(["wait 1.0", f"dump {game.dump_path('menu')}"])
    d = game.load("menu")
    check(not shown(d, SELECT_PANEL), "a file that is not a picture opened the picture panel")
    check(shown(d, BROWSE + "Categories"), "a file that is not a picture moved the menu")
    texts = [o.get("text", "") for o in d["objects"]]
    check(any("not a picture" in t for t in texts), "the player is not told why nothing opened")
    check(d["import"]["alive"] == [], f"a picture is alive: {d['import']['alive']}")


def two_in_a_row(workdir, binary):
    first, second = workdir / "first.png", workdir / "second.png"
    write_png(first, 300, 200)
    write_png(second, 200, 300)
    game = Game(binary, workdir / "two", extra_args=["--import", str(first)])
    # The second arrives as a dropped file would, through the same inbox: a second --import.
    game.extra_args += ["--import", str(second)]
    game.run(["wait 1.0", f"dump {game.dump_path('two')}"])
    alive = game.load("two")["import"]["alive"]
    check([a["name"] for a in alive] == ["second"], f"alive after two imports: {alive}")


def main():
    binary = sys.argv[1]
    workdir = Path(tempfile.mkdtemp(prefix="pm-import-e2e-"))
    try:
        for run in (sizes, saved_to_imported, not_a_picture, two_in_a_row, panoramas_and_strips, sideways_photo):
            run(workdir, binary)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    finish()


if __name__ == "__main__":
    main()
