#!/usr/bin/env python3
"""Takes the screenshots the AppStream data shows (packaging/screenshots/): the menu's catalogue
at 540 x 960 and a puzzle two thirds done at 1280 x 720, from the real game, headless. Run it after
the look of the game changes; the PNGs are committed and published at the addresses the
metainfo file names.

usage: tools/make_screenshots.py [PIECEMERE_BINARY]   (default build/test/src/app/piecemere)
"""
import shutil
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
from pmrun import Game, drag, pieces_by_id  # noqa: E402

OUT = REPO / "packaging" / "screenshots"


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else str(REPO / "build" / "test" / "src" / "app" / "piecemere")
    work = Path(tempfile.mkdtemp(prefix="pm-screenshots-"))
    try:
        # A returning player's menu: the first start's notice of the free hints would cover the grid.
        menu = Game(binary, work / "menu", prefs={"ints": {"FirstGame": 1, "FirstOpen": 1, "Hints": 5}, "strings": {}},
                    seed=3)
        menu.run(["wait 1.5", f"screenshot {OUT / 'menu.png'}"])

        play = Game(binary, work / "play", ["--picture", str(REPO / "data" / "pictures" / "by_the_water.jpg"),
                                            "--across", "6"], window=(1280, 720), seed=5)
        play.run(["wait 3.2", f"dump {play.dump_path('scatter')}"])
        d = play.load("scatter")
        cols, rows = d["board"]["columns"], d["board"]["rows"]
        pieces = pieces_by_id(d)
        lines = ["wait 3.2"]
        for k in sorted(pieces)[: len(pieces) * 2 // 3]:
            home = (0.5 - cols / 2 + k % cols, 0.5 - rows / 2 + k // cols)
            lines += drag(d, (pieces[k]["x"], pieces[k]["y"]), home)
        play.run(lines + ["wait 0.5", f"screenshot {OUT / 'play.png'}"])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"screenshots in {OUT}")


if __name__ == "__main__":
    main()
