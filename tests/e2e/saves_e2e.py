#!/usr/bin/env python3
"""End-to-end checks of saving and continuing in the real binary: a saved board continued with
--continue comes back piece for piece with its groups joined again; saving twice keeps one file;
a finished continued puzzle's record goes when the player leaves; a full disk shows its popup and
keeps the previous record.

usage: saves_e2e.py PIECEMERE_BINARY
"""
import math
import os
import signal
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import Game, drag, pieces_by_id, to_screen  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
SUNSET = REPO / "data" / "pictures" / "sunset.png"  # 1024 x 1024
SCATTERED = 3.2
# The save's file is written on a worker after its three frames: half a second is ample.
LISTS = "Canvas/SafeArea/Browse/Pages/"  # the menu's saved lists, one tab each
SAVE = ["tap Canvas/SafeArea/TopBar/Right/SaveButton", "frames 2", "waitfor Canvas/SafeArea/TopBar/Left/ExitButton"]
failures = []
workroot = None


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


def workdir(name):
    path = Path(workroot) / name
    path.mkdir()
    return path


def records(game, folder="SavedPictures"):
    path = game.data_dir / folder
    return sorted(path.iterdir()) if path.is_dir() else []


def shown(dump):
    return {o["path"] for o in dump["objects"]}


def same_board(a, b, label):
    pa, pb = pieces_by_id(a), pieces_by_id(b)
    check(sorted(pa) == sorted(pb), f"{label}: other pieces {sorted(pa)} vs {sorted(pb)}")
    for k in pa:
        if k not in pb:
            continue
        p, q = pa[k], pb[k]
        ok = abs(p["x"] - q["x"]) < 1e-4 and abs(p["y"] - q["y"]) < 1e-4 and \
            abs(((p["angle"] - q["angle"] + 180) % 360) - 180) < 1e-3
        check(ok, f"{label}: piece {k} at ({q['x']:.4f}, {q['y']:.4f}, {q['angle']}), "
              f"saved at ({p['x']:.4f}, {p['y']:.4f}, {p['angle']})")


def test_saved_board_continues_as_it_was(binary):
    game = Game(binary, workdir("continue"), ["--picture", str(SUNSET), "--across", "4", "--rotate"])
    game.run([f"wait {SCATTERED}", f"dump {game.dump_path('scatter')}"])
    d = game.load("scatter")
    cols = d["board"]["columns"]
    pieces = pieces_by_id(d)
    w, h = d["screen"]["width"], d["screen"]["height"]

    def target_of(k):
        turn = math.radians(pieces[k]["angle"])
        return pieces[k]["x"] + math.cos(turn), pieces[k]["y"] + math.sin(turn)

    def on_screen(point):
        x, y = to_screen(d, *point)
        return 40 < x < w - 40 and 200 < y < h - 40

    # Two neighbours of one angle, the right one dropped beside the left one, in view.
    pair = next(((k, k + 1) for k in sorted(pieces) if k % cols < cols - 1 and k + 1 in pieces
                 and pieces[k]["angle"] == pieces[k + 1]["angle"] and on_screen(target_of(k))), None)
    if not check(pair is not None, "no two neighbours share an angle"):
        return
    b = pieces[pair[1]]
    target = target_of(pair[0])
    lines = [f"wait {SCATTERED}"] + drag(d, (b["x"], b["y"]), target)
    lines += SAVE + [f"dump {game.dump_path('saved1')}"] + SAVE + [f"dump {game.dump_path('saved2')}",
                                                                  f"screenshot {game.workdir / 'saved.png'}"]
    game.run(lines)
    saved = game.load("saved2")
    sp = pieces_by_id(saved)
    check(sp[pair[0]]["root"] == sp[pair[1]]["root"], f"pieces {pair} did not join before the save")
    check("PersistantData/InfoCanvas/InfoBox" in shown(saved), "no info box after the save")
    files = records(game)
    check(len(files) == 1, f"two saves left {len(files)} files: {[f.name for f in files]}")
    if not files:
        return
    record = files[0]

    game2 = Game(binary, game.workdir, ["--continue", str(record)])
    game2.run(["frames 3", f"dump {game.dump_path('continued')}"])
    c = game.load("continued")
    same_board(saved, c, "continued")
    cp = pieces_by_id(c)
    check(cp[pair[0]]["root"] == cp[pair[1]]["root"], f"pieces {pair} are not joined again")
    check(sum(1 for p in cp.values() if p["joined"]) == 2, "other pieces joined on continuing")
    check(c["board"]["blockInput"] is False, "input blocked on a continued board")

    # Moved and saved from the continued game: the same file holds the new place.
    other = next(k for k in sorted(cp) if k not in pair)
    o = cp[other]
    game2.run(["frames 3"] + drag(c, (o["x"], o["y"]), (o["x"] + 0.3, o["y"] - 0.6)) + SAVE + ["frames 2"])
    check(records(game) == [record], f"the continued save wrote {[f.name for f in records(game)]}")
    game2.run(["frames 3", f"dump {game.dump_path('again')}"])
    moved = pieces_by_id(game.load("again"))[other]
    check(abs(moved["x"] - (o["x"] + 0.3)) < 0.05 and abs(moved["y"] - (o["y"] - 0.6)) < 0.05,
          f"the continued save did not keep the move: {moved}")


def test_finished_continued_puzzle_loses_its_record(binary):
    game = Game(binary, workdir("finish"), ["--picture", str(SUNSET), "--across", "4"])
    game.run([f"wait {SCATTERED}"] + SAVE)
    files = records(game)
    if not check(len(files) == 1, f"{len(files)} records after one save"):
        return
    game2 = Game(binary, game.workdir, ["--continue", str(files[0])])
    game2.run(["frames 3", f"dump {game.dump_path('start')}"])
    d = game.load("start")
    cols, rows = d["board"]["columns"], d["board"]["rows"]
    pieces = pieces_by_id(d)
    lines = ["frames 3"]
    for k in sorted(pieces):
        home = (0.5 - cols / 2 + k % cols, 0.5 - rows / 2 + k // cols)
        lines += drag(d, (pieces[k]["x"], pieces[k]["y"]), home)
    lines += [f"dump {game.dump_path('solved')}", "wait 6", "tap Canvas/SafeArea/GameOver/Card/MenuButton",
              "frames 3", f"dump {game.dump_path('menu')}"]
    _, err = game2.run(lines)
    check(game.load("solved")["board"]["complete"] is True, "the continued board was not completed")
    check(records(game) == [], f"the finished puzzle's record is still there: {records(game)}")
    check("Deleted" in err, "no \"Deleted\" line")
    check(game.load("menu")["board"] is None, "not back in the menu")


def test_full_disk_keeps_the_previous_record(binary):
    game = Game(binary, workdir("full"), ["--picture", str(SUNSET), "--across", "4"])
    game.run([f"wait {SCATTERED}"] + SAVE)
    files = records(game)
    if not check(len(files) == 1, f"{len(files)} records after one save"):
        return
    before = files[0].read_bytes()
    game2 = Game(binary, game.workdir, ["--continue", str(files[0])])
    os.environ["PIECEMERE_TEST_DISK_FULL"] = "1"
    try:
        game2.run(["frames 3", "press 270 900", "frames 2", "move 200 700", "frames 2", "release", "frames 2"]
                  + SAVE + [f"dump {game.dump_path('stay')}", f"screenshot {game.workdir / 'full-stay.png'}",
                            "tap Canvas/SafeArea/NotEnoughSpacePopupNoBack/Card/OkButton", "frames 2",
                            "key Escape", "frames 2", "tap Canvas/SafeArea/ExitPanel/Card/BackToMenu", "wait 0.5",
                            f"dump {game.dump_path('leave')}", f"screenshot {game.workdir / 'full-leave.png'}"])
    finally:
        del os.environ["PIECEMERE_TEST_DISK_FULL"]
    stay, leave = game.load("stay"), game.load("leave")
    check("Canvas/SafeArea/NotEnoughSpacePopupNoBack" in shown(stay), "no full-disk popup after a save")
    check("Canvas/SafeArea/TopBar" in shown(stay), "the interface stays hidden after a full disk")
    check("Canvas/SafeArea/NotEnoughSpacePopup" in shown(leave), "no full-disk popup after save-and-leave")
    check(leave["board"] is not None, "a save-and-leave on a full disk left the game")
    check(records(game) == files and files[0].read_bytes() == before, "the previous record changed")


def test_each_list_continues_into_its_own_file(binary):
    game = Game(binary, workdir("lists"), ["--picture", str(SUNSET), "--across", "4"])
    game.run([f"wait {SCATTERED}"] + SAVE)
    files = records(game)
    if not check(len(files) == 1, f"{len(files)} records after one save"):
        return
    saved = files[0]
    # The same record under another name in the imported folder, and a damaged file beside it.
    imported_dir = game.data_dir / "ImportedPictures"
    imported_dir.mkdir(exist_ok=True)
    imported = imported_dir / "1b4e28ba-2fa1-41d2-883f-0016d3cca427.jpg"
    imported.write_bytes(saved.read_bytes())
    (game.data_dir / "SavedPictures" / "damaged.jpg").write_bytes(b"\x00\x01\x00\x00\x00\xff" * 10)
    item = saved.stem
    for opener, panel, own, other in (("ActivateInProgressTab", "InProgress", saved, imported),
                                      ("ActivateImportedTab", "Imported", imported, saved)):
        menu = Game(binary, game.workdir)
        open_list = ["wait 1", f"tap Canvas/SafeArea/Browse/Tabs/{opener}", "frames 3"]
        _, err = menu.run(open_list + [f"dump {game.dump_path('list')}",
                                       f"screenshot {game.workdir / (panel + '.png')}"])
        listed = [p for p in shown(game.load("list")) if p.startswith(f"{LISTS}{panel}/Scroll/Viewport/Content/")
                  and p.count("/") == 8]
        check(len(listed) == 1 and listed[0].endswith(item), f"{panel} lists {listed}")
        if opener == "ActivateInProgressTab":
            check("damaged.jpg" in err, "the damaged record is not named in the log")
        start = open_list + [f"tap {LISTS}{panel}/Scroll/Viewport/Content/{item}", "wait 0.5"]
        menu.run(start + [f"dump {game.dump_path('game')}"])
        d = game.load("game")
        if not check(d["board"] is not None, f"tapping the {panel} item started no game"):
            continue
        p = pieces_by_id(d)[0]
        before_own, before_other = own.read_bytes(), other.read_bytes()
        menu.run(start + drag(d, (p["x"], p["y"]), (p["x"] + 0.4, p["y"] + 0.3)) + SAVE)
        check(own.read_bytes() != before_own, f"the save from {panel} did not write over {own.name}")
        check(other.read_bytes() == before_other, f"the save from {panel} touched {other.name}")
        check(sorted(x.name for x in records(game)) == sorted([saved.name, "damaged.jpg"]) and
              records(game, "ImportedPictures") == [imported], f"the save from {panel} made another file")


def main():
    global workroot
    binary = sys.argv[1]
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda signum, frame: sys.exit(128 + signum))
    with tempfile.TemporaryDirectory(prefix="pm-saves-e2e-") as root:
        workroot = root
        for test in (test_saved_board_continues_as_it_was, test_finished_continued_puzzle_loses_its_record,
                     test_full_disk_keeps_the_previous_record, test_each_list_continues_into_its_own_file):
            print("==", test.__name__, flush=True)
            try:
                test(binary)
            except AssertionError as error:
                check(False, f"{test.__name__}: {error}")
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)
    print("all save checks passed")


if __name__ == "__main__":
    main()
