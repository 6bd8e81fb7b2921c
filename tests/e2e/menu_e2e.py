#!/usr/bin/env python3
"""End-to-end runs of the menu in the real binary: the first-start gift, the road from a category
to a game and back to the same category at the same scroll position, coin unlocks with exactly
enough and too few coins, a 2-star finish after a 3-star one, the back key through the panels, and
a continued puzzle coming back to its saved list.

usage: menu_e2e.py PIECEMERE_BINARY
"""
import json
import shutil
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import (BROWSE, CATEGORY_GRID, PICTURE_LIST, SELECT, SHAPES, Game, check, drag,  # noqa: E402
                   finish, objects, pieces_by_id, play_from_menu, shown)


def centre(dump, path):
    x, y, w, h = objects(dump)[path]["rect"]
    return x + w / 2, y + h / 2


def first_start(workdir, binary):
    game = Game(binary, workdir / "gift")
    game.run(["wait 0.5", f"dump {game.dump_path('one')}"])
    ints = game.load("one")["prefs"]["ints"]
    check(ints.get("Hints") == 5 and ints.get("FirstOpen") == 1, f"first start stored {ints}")
    prefs = game.data_dir / "prefs.json"
    stored = json.loads(prefs.read_text())
    stored["ints"]["Hints"] = 2  # two hints spent since
    prefs.write_text(json.dumps(stored))
    game.run(["wait 0.5", f"dump {game.dump_path('two')}"])
    check(game.load("two")["prefs"]["ints"].get("Hints") == 2, "a second start gave hints again")


def back_to_the_same_place(workdir, binary):
    """Category → scroll → picture → slider → shape → play → leave → the same category, scrolled
    as it was."""
    game = Game(binary, workdir / "road")
    opened = ["wait 0.5", f"tap {CATEGORY_GRID}Flowers & Leaves", "frames 2"]
    # Swipe the picture list about two items to the left and let it settle.
    swipe = ["press 500 480", "frames 1"] + [f"move {500 - 60 * i} 480\nframes 1" for i in range(1, 9)]
    swipe += ["frames 10", "release", "wait 1"]  # held still before the release: no fling
    game.run(opened + swipe + [f"dump {game.dump_path('scrolled')}"])
    before = game.load("scrolled")
    items = [p for p in objects(before) if p.startswith(PICTURE_LIST) and p.count("/") == PICTURE_LIST.count("/")]
    # On screen and not behind an advertisement lock.
    visible = [p for p in items if 0 < centre(before, p)[0] < 540 and not shown(before, p + "/UnlockPicture")]
    check(bool(visible), "no picture on screen after the swipe")
    if not visible:
        return
    picked = visible[0]
    check(picked != PICTURE_LIST + "img_fresh_flower", "the swipe did not scroll the list")
    slider = SELECT + "DifficultySlider/Track"
    game.run(opened + swipe + [f"tap {picked}", "wait 0.5", f"dump {game.dump_path('select')}"])
    sel = game.load("select")
    check(shown(sel, slider), f"tapping {picked} did not open the selected-picture panel")
    if not shown(sel, slider):
        return
    x, y, w, h = objects(sel)[slider]["rect"]
    # Press the track three quarters along: the slider takes that value (4 + 0.75 × 36 → 31 on the
    # desktop, whose slider runs from 4 to 40 across).
    road = opened + swipe + [f"tap {picked}", "wait 0.5", f"press {x + w * 0.75:.1f} {y + h / 2:.1f}", "frames 1",
                             "release", "frames 1", f"tap {SELECT}ActivatePickAPuzzleType", "wait 0.5",
                             f"tap {SHAPES}Shapes/SetPuzzleType1", f"tap {SHAPES}StartGameButton", "wait 1",
                             f"dump {game.dump_path('game')}", "tap Canvas/SafeArea/TopBar/Left/ExitButton",
                             "wait 0.3", "tap Canvas/SafeArea/ExitPanel/Card/Back_To_Menu_WithoutSave", "wait 0.5",
                             f"dump {game.dump_path('back')}"]
    game.run(road)
    played = game.load("game")
    check(played["scene"] == "GameScene", f"the game did not start ({played['scene']})")
    check(played["board"]["columns"] == 31, f"the board is {played['board']['columns']} across, expected 31")
    # Under the slider: the cut's columns × rows = pieces, as the board then has them.
    pressed = next(i for i, line in enumerate(road) if line.startswith("press ") and i > len(opened + swipe))
    game.run(road[:pressed + 4] + [f"dump {game.dump_path('count')}"])
    rows = played["board"]["rows"]
    count = objects(game.load("count")).get(SELECT + "PieceCount", {}).get("text")
    check(count == f"31 \u00d7 {rows} = {31 * rows}", f"the piece count under the slider reads {count!r}")
    back = game.load("back")
    check(back["scene"] == "MainMenu", "not back in the menu")
    check(shown(back, picked), f"{picked} is not on screen back in the menu")
    check(not shown(back, BROWSE + "Categories"), "the category grid shows instead of the category")
    if shown(back, picked):
        dx = abs(centre(back, picked)[0] - centre(before, picked)[0])
        check(dx < 3, f"the list moved by {dx:.1f} px between leaving and coming back")


def coin_unlock(workdir, binary):
    for coins, unlocks in ((15, True), (14, False)):
        game = Game(binary, workdir / f"coins{coins}", prefs={"ints": {"FirstGame": 1, "FirstOpen": 1, "Coins": coins},
                                                               "strings": {}})
        game.run(["wait 0.5", f"tap {CATEGORY_GRID}Everyday", "frames 2", f"dump {game.dump_path('locked')}",
                  f"tap {BROWSE}Category/Lock/Card/OnPackPurchase", "frames 2", f"dump {game.dump_path('after')}"])
        locked, after = game.load("locked"), game.load("after")
        check(shown(locked, BROWSE + "Category/Lock"), "the priced category opened without its lock")
        ints = after["prefs"]["ints"]
        want = 0 if unlocks else coins
        check(ints.get("Coins") == want, f"{coins} coins for 15: {ints.get('Coins')} left, expected {want}")
        check(ints.get("unlock_everyday", 0) == (1 if unlocks else 0), f"{coins} coins: unlock flag {ints}")
        check(shown(after, BROWSE + "Category/Lock") != unlocks, f"{coins} coins: lock shown is wrong")
        check(shown(after, "Canvas/SafeArea/NotEnoughCoins") != unlocks, f"{coins} coins: popup shown is wrong")


def solve(d):
    cols, rows = d["board"]["columns"], d["board"]["rows"]
    pieces = pieces_by_id(d)
    lines = []
    for k in sorted(pieces):
        home = (0.5 - cols / 2 + k % cols, 0.5 - rows / 2 + k // cols)
        lines += drag(d, (pieces[k]["x"], pieces[k]["y"]), home)
    return lines


def best_stars(workdir, binary):
    """A slow finish (2 stars) of a picture that has 3 keeps 3; the same finish of a new picture
    stores 2."""
    for earlier, kept in ((3, 3), (0, 2)):
        ints = {"FirstGame": 1, "FirstOpen": 1}
        if earlier:
            ints["sunset"] = earlier
        game = Game(binary, workdir / f"stars{earlier}", prefs={"ints": ints, "strings": {}})
        start = ["wait 0.5"] + play_from_menu("Classics", "img_sunset", 4) + ["wait 3.2"]
        game.run(start + [f"dump {game.dump_path('board')}"])
        slow = start + ["wait 61"] + solve(game.load("board")) + [
            "wait 1.5", "tap Canvas/SafeArea/GameOver/Card/MenuButton", "wait 0.5", f"dump {game.dump_path('menu')}"]
        prefs = game.data_dir / "prefs.json"
        prefs.write_text(json.dumps({"ints": ints, "strings": {}}))
        game.run(slow)
        menu = game.load("menu")
        check(menu["scene"] == "MainMenu", "the finish did not return to the menu")
        got = menu["prefs"]["ints"].get("sunset")
        check(got == kept, f"after {earlier} stars and a 2-star finish the picture holds {got}, expected {kept}")
        check(shown(menu, PICTURE_LIST + "img_sunset/Stars"), "the picture's stars are not shown")


def back_key(workdir, binary):
    game = Game(binary, workdir / "back")
    lines = ["wait 0.5", f"tap {CATEGORY_GRID}Classics", "frames 2", f"tap {PICTURE_LIST}img_sunset", "wait 0.5",
             f"tap {SELECT}ActivatePickAPuzzleType", "wait 0.5", f"dump {game.dump_path('shape')}"]
    for i in range(1, 5):
        lines += ["key Escape", "wait 0.5", f"dump {game.dump_path(f'back{i}')}"]
    game.run(lines)
    expect = [("shape", "Canvas/SafeArea/PuzzleTypePanel"), ("back1", "Canvas/SafeArea/SelectPanel"),
              ("back2", PICTURE_LIST + "img_sunset"), ("back3", CATEGORY_GRID + "Classics"),
              ("back4", "Canvas/SafeArea/ExitConfirm")]
    for name, path in expect:
        check(shown(game.load(name), path), f"{name}: {path} is not shown")
    check(not shown(game.load("back1"), "Canvas/SafeArea/PuzzleTypePanel"), "back1: the shape panel stays")
    check(not shown(game.load("back3"), PICTURE_LIST + "img_sunset"), "back3: the picture list stays")


def continued_returns_to_its_list(workdir, binary):
    """A saved catalogue puzzle shows in the in-progress tab (back from the save the menu shows the
    catalogue: the puzzle was a catalogue picture's); continued from there and left, the menu opens
    that list."""
    game = Game(binary, workdir / "continue")
    page = "Canvas/SafeArea/Browse/Pages/InProgress"
    leave = ["tap Canvas/SafeArea/TopBar/Left/ExitButton", "wait 0.3",
             "tap Canvas/SafeArea/ExitPanel/Card/Back_To_Menu_WithoutSave", "wait 0.5"]
    saved = ["wait 0.5"] + play_from_menu("Classics", "img_sunset", 4) + [
        "wait 3.2", "tap Canvas/SafeArea/TopBar/Right/SaveButton", "frames 2", "waitfor Canvas/SafeArea/TopBar/Left/ExitButton"] + leave
    saved += ["tap Canvas/SafeArea/Browse/Tabs/ActivateInProgressTab", "frames 3"]
    game.run(saved + [f"dump {game.dump_path('saved')}"])
    d = game.load("saved")
    check(shown(d, page), "the in-progress tab does not open its list")
    items = [p for p in objects(d) if p.startswith(page + "/Scroll/Viewport/Content/") and p.count("/") == 8]
    check(len(items) == 1, f"the in-progress list holds {items}")
    if not items:
        return
    game.run(saved + [f"tap {items[0]}", "wait 0.5", f"dump {game.dump_path('continued')}"] + leave +
             [f"dump {game.dump_path('back')}"])
    check(game.load("continued")["scene"] == "GameScene", "tapping the saved puzzle did not continue it")
    back = game.load("back")
    check(shown(back, page) and not shown(back, BROWSE + "Categories"),
          "back from a continued puzzle the menu does not show its saved list")


def main():
    binary = sys.argv[1]
    workdir = Path(tempfile.mkdtemp(prefix="pm-menu-e2e-"))
    try:
        for run in (first_start, back_to_the_same_place, coin_unlock, best_stars, back_key,
                    continued_returns_to_its_list):
            run(workdir, binary)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    finish()
    print("the menu's roads hold")


if __name__ == "__main__":
    main()
