#!/usr/bin/env python3
"""End-to-end runs of the player's own pictures in the real binary: --import shrinks a picture to
512 pixels on its longer side and opens the selected-picture panel with it, its saved game goes to
the imported list, a file that is not a picture leaves the menu where it was with a message, and
of two imports in a row only the second picture stays alive.

usage: import_e2e.py PIECEMERE_BINARY
"""
import shutil
import struct
import sys
import tempfile
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import BROWSE, SELECT, SHAPES, Game, check, finish, objects, shown  # noqa: E402

SELECT_PANEL = "Canvas/SafeArea/SelectPanel"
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
        for run in (sizes, saved_to_imported, not_a_picture, two_in_a_row):
            run(workdir, binary)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    finish()


if __name__ == "__main__":
    main()
