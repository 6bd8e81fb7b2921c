#!/usr/bin/env python3
"""End-to-end check of coins across games in one run of the real binary: from the menu, two
games won one after the other from 10 coins (6 across, 3 stars: 6 coins each) end at 22, and the
second game's top bar shows the balance the first one left.

usage: coins_e2e.py PIECEMERE_BINARY
"""
import json
import shutil
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import Game, drag, pieces_by_id, play_from_menu  # noqa: E402

SCATTERED = 3.2  # seconds from the game scene's start: the scatter has ended by then
COIN_TEXT = "Canvas/SafeArea/TopBar/Right/Coins/CoinText"


def start_game(open_category=True):
    return play_from_menu("Classics", "img_sunset", 6, open_category) + [f"wait {SCATTERED}"]


def solve(d):
    """Drags that put every piece of the dumped board on its own cell, piece 0 first."""
    cols, rows = d["board"]["columns"], d["board"]["rows"]
    pieces = pieces_by_id(d)
    lines = []
    for k in sorted(pieces):
        home = (0.5 - cols / 2 + k % cols, 0.5 - rows / 2 + k // cols)
        lines += drag(d, (pieces[k]["x"], pieces[k]["y"]), home)
    # The coins are stored a second after the last join; then back to the menu.
    return lines + ["wait 1.5", "tap Canvas/SafeArea/GameOver/Card/MenuButton", "wait 0.5"]


def main():
    binary = sys.argv[1]
    workdir = tempfile.mkdtemp(prefix="pm-coins-")
    failures = []
    try:
        game = Game(binary, workdir)
        prefs = game.data_dir / "prefs.json"

        def run(lines):
            # Every run starts from the same stored balance: the runs are one run, replayed.
            prefs.write_text(json.dumps({"ints": {"FirstGame": 1, "Coins": 10}, "strings": {}}))
            game.run(lines)

        # The run is the same up to each dump, so each run learns where the next board's pieces lie.
        first = ["wait 1"] + start_game()
        run(first + [f"dump {game.dump_path('first')}"])
        d1 = game.load("first")
        second = first + solve(d1) + start_game(open_category=False)
        run(second + [f"dump {game.dump_path('second')}"])
        d2 = game.load("second")
        run(second + solve(d2) + [f"dump {game.dump_path('end')}"])
        end = game.load("end")

        after_one = d2["prefs"]["ints"].get("Coins")
        if after_one != 16:
            failures.append(f"Coins after the first win: {after_one}, expected 16")
        shown = {o["path"]: o.get("text") for o in d2["objects"]}.get(COIN_TEXT)
        if shown != "16":
            failures.append(f"the second game's top bar reads {shown!r}, expected '16'")
        after_two = end["prefs"]["ints"].get("Coins")
        if after_two != 22:
            failures.append(f"Coins after the second win: {after_two}, expected 22")
        if end["scene"] != "MainMenu":
            failures.append(f"the run ended in {end['scene']}, not back in the menu")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if failures:
        sys.exit(1)
    print("coins add up across two games")


if __name__ == "__main__":
    main()
