#!/usr/bin/env python3
"""End-to-end check of a player's whole road through one puzzle, in the real binary: a catalogue
puzzle with turned pieces is played for 90 seconds and saved, a piece is moved, and the game is
ended by a SIGTERM in the middle of play; the puzzle is in the in-progress list, continues with the
pieces and the time it had, a hint joins its pair on the turned board, and the finished picture is
rated on all the time played: the stars are stored for the picture, the coins paid, the clock right.

usage: trust_e2e.py PIECEMERE_BINARY
"""
import json
import shutil
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import Game, check, drag, finish, pieces_by_id, play_from_menu, start, terminate, wait_for_dump  # noqa: E402

SCATTERED = 3.2  # seconds from the game scene's start: the scatter has ended by then
PLAYED = 90
SAVE = ["tap Canvas/SafeArea/TopBar/Right/SaveButton", "frames 2", "waitfor Canvas/SafeArea/TopBar/Left/ExitButton"]
HINT = "Canvas/SafeArea/TopBar/Left/Hint"
IN_PROGRESS = "Canvas/SafeArea/Browse/Pages/InProgress/Scroll/Viewport/Content/"
START_COINS, START_HINTS = 10, 3


def prefs():
    return {"ints": {"FirstGame": 1, "FirstOpen": 1, "UseRotation": 1, "Coins": START_COINS, "Hints": START_HINTS},
            "strings": {}}


def records(game):
    folder = game.data_dir / "SavedPictures"
    return sorted(folder.glob("*.jpg")) if folder.is_dir() else []


def played(d):
    return d["board"]["minutes"] * 60 + d["board"]["seconds"]


def groups(d):
    out = {}
    for p in d["pieces"]:
        out.setdefault(p["root"], set()).add(p["id"])
    return sorted(map(frozenset, out.values()), key=min)


def main():
    binary = sys.argv[1]
    workdir = tempfile.mkdtemp(prefix="pm-trust-")
    try:
        # Frames of 1/20 s: the minutes of play stay quick under the sanitizers.
        game = Game(binary, workdir, prefs=prefs(), frame=1.0 / 20.0)
        opening = ["wait 1"] + play_from_menu("Classics", "img_sunset", 4) + [f"wait {SCATTERED}"]
        game.run(opening + [f"dump {game.dump_path('scattered')}"])
        d = game.load("scattered")
        check(d["board"]["columns"] == 4, f"a board of {d['board']['columns']} columns")
        check(any(p["angle"] % 360 != 0 for p in d["pieces"]), "no piece is turned on a turned board")

        # 90 seconds of play, a save, a piece moved, and the program ended by a SIGTERM in the middle
        # of the game (the script would go on for ten minutes).
        pieces = pieces_by_id(d)
        moved = pieces[max(pieces)]
        target = (moved["x"] + 0.4, moved["y"] - 0.3)
        lines = opening + [f"wait {PLAYED}"] + SAVE + [f"dump {game.dump_path('saved')}"]
        lines += drag(d, (moved["x"], moved["y"]), target) + [f"dump {game.dump_path('moved')}", "wait 600"]
        (game.data_dir / "prefs.json").write_text(json.dumps(prefs()))
        proc = start(game, lines)
        saved = wait_for_dump(game, "saved", proc)
        wait_for_dump(game, "moved", proc)
        code, log = terminate(proc)
        check(code == 0, f"the game ended with {code} on a SIGTERM:\n{log[-2000:]}")
        check(played(saved) >= PLAYED, f"the save was made at {played(saved)} s, after {PLAYED} s of play")
        files = records(game)
        if not check(len(files) == 1, f"{len(files)} records after the SIGTERM: {[f.name for f in files]}"):
            return finish()
        item = files[0].stem

        # Continued from the in-progress list: the moved piece where it was left, the time it had.
        menu = ["wait 1", "tap Canvas/SafeArea/Browse/Tabs/ActivateInProgressTab", "frames 3",
                f"tap {IN_PROGRESS}{item}", "wait 0.5"]
        game.run(menu + [f"dump {game.dump_path('continued')}"])
        c = game.load("continued")
        if not check(c["board"] is not None, "the in-progress item started no game"):
            return finish()
        back = pieces_by_id(c)[moved["id"]]
        check(abs(back["x"] - target[0]) < 0.05 and abs(back["y"] - target[1]) < 0.05,
              f"the piece moved before the SIGTERM is at ({back['x']:.2f}, {back['y']:.2f}), "
              f"left at ({target[0]:.2f}, {target[1]:.2f})")
        check(played(c) >= PLAYED, f"the continued puzzle's clock shows {played(c)} s, {PLAYED} s were played")

        # A hint on the turned board joins the pair it chose and spends one.
        game.run(menu + [f"tap {HINT}", "wait 2", f"dump {game.dump_path('hinted')}"])
        h = game.load("hinted")
        check(len(groups(h)) == len(groups(c)) - 1, f"the hint joined nothing: {len(groups(c))} groups before, "
              f"{len(groups(h))} after")
        check(h["prefs"]["ints"].get("Hints") == START_HINTS - 1,
              f"{h['prefs']['ints'].get('Hints')} hints left, expected {START_HINTS - 1}")

        # Finished: more than 1 minute and less than 2 at 4 across rate two stars.
        game.run(menu + [f"tap {HINT}", "wait 2", "solve", "wait 1.5", f"dump {game.dump_path('end')}",
                         f"screenshot {game.workdir / 'end.png'}", "tap Canvas/SafeArea/GameOver/Card/MenuButton",
                         "wait 0.5", f"dump {game.dump_path('menu')}"])
        end, back_in_menu = game.load("end"), game.load("menu")
        check(end["board"]["complete"] is True, "the continued puzzle was not finished")
        check(PLAYED <= played(end) < 120, f"the finished puzzle's clock shows {played(end)} s")
        check(end["board"]["stars"] == 2, f"{end['board']['stars']} stars for {played(end)} s at 4 across")
        ints = back_in_menu["prefs"]["ints"]
        check(ints.get("sunset") == 2, f"the picture's stars are stored as {ints.get('sunset')}")
        check(ints.get("Coins") == START_COINS + 4, f"{ints.get('Coins')} coins, expected {START_COINS + 4}")
        check(records(game) == [], f"the finished puzzle's record is still there: {records(game)}")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    finish()
    print("the player's road through one puzzle holds")


if __name__ == "__main__":
    main()
