#!/usr/bin/env python3
"""End-to-end check of the sorting helps, the fair pause and the keyboard on the real binary:
with "Edges only" on, a drag from every piece's centre moves exactly the border pieces; "Gather"
moves only the loose pieces, into the bands, and leaves a joined group where it was; the timer
stands while the pause panel is open and while the window is unfocused or minimised; + and -
zoom no further than the camera's limits and only with the lock open; R and Ctrl with the wheel
turn a held piece; the settings list the shortcuts, and the back key closes that list first.
Screenshots go to $PM_SHOTS if set.

usage: playhelps_e2e.py PIECEMERE_BINARY
"""
import os
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import Game, drag, pieces_by_id, to_screen  # noqa: E402

DATA = Path(__file__).resolve().parents[2] / "data"
SCATTERED = 3.2
TAB = "Canvas/SafeArea/PlayHelps/"
TRAY = TAB + "SortTray/"
LOCK = "Canvas/SafeArea/TopBar/Right/LockButton"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def is_edge(p):
    return 0 in p["states"]


def shots(name):
    folder = os.environ.get("PM_SHOTS")
    return [f"screenshot {Path(folder) / name}"] if folder else []


def edge_filter(binary, work):
    game = Game(binary, work / "edges", window=(1280, 720),
                extra_args=["--picture", str(DATA / "pictures" / "autumn.jpg"), "--across", "5"])
    start = ["wait %s" % SCATTERED, f"tap {TAB}SortButton", f"tap {TRAY}EdgesOnlyToggle"]
    game.run(start + [f"dump {game.dump_path('filtered')}"] + shots("edges_only_1280x720.png"))
    d = game.load("filtered")
    pieces = pieces_by_id(d)
    check(d["board"]["edgesOnly"], "the filter is on")
    check(all(p["shown"] == is_edge(p) for p in pieces.values()), "exactly the border pieces are shown")
    # A drag from every piece's centre to a spot of its own in the middle of the view, where no
    # band lies and no two spots are true neighbours' places.
    ys = sorted({round(p["y"], 3) for p in pieces.values()})
    middle = (ys[0] + ys[-1]) / 2
    half_width = d["camera"]["size"] * d["camera"]["aspect"]
    across = int((2 * half_width - 2) // 1.6)
    spots = {}
    for n, k in enumerate(sorted(pieces)):
        spots[k] = (1 - half_width + 1.6 * (n % across), middle - 0.8 + 1.6 * (n // across))
    lines = list(start)
    for k in sorted(pieces):
        lines += drag(d, (pieces[k]["x"], pieces[k]["y"]), spots[k])
    game.run(lines + [f"dump {game.dump_path('dragged')}"])
    after = pieces_by_id(game.load("dragged"))
    for k, p in pieces.items():
        moved = abs(after[k]["x"] - p["x"]) > 0.5 or abs(after[k]["y"] - p["y"]) > 0.5
        check(moved == is_edge(p), f"piece {k} ({'edge' if is_edge(p) else 'inner'}) moved={moved}")
        if is_edge(p):
            check(abs(after[k]["x"] - spots[k][0]) < 0.05 and abs(after[k]["y"] - spots[k][1]) < 0.05,
                  f"edge piece {k} lies where it was dropped")


def gather(binary, work):
    game = Game(binary, work / "gather", window=(540, 960),
                extra_args=["--picture", str(DATA / "pictures" / "autumn.jpg"), "--across", "4"])
    game.run(["wait %s" % SCATTERED, f"dump {game.dump_path('scattered')}"])
    d = game.load("scattered")
    pieces = pieces_by_id(d)
    cols, rows = d["board"]["columns"], d["board"]["rows"]
    band_rows = sorted({round(p["y"], 3) for p in pieces.values()})

    def home(k):
        return (0.5 - cols / 2 + k % cols, 0.5 - rows / 2 + k // cols)

    # Pieces 0 and 1 joined on their own cells: a group of two.
    lines = ["wait %s" % SCATTERED]
    lines += drag(d, (pieces[0]["x"], pieces[0]["y"]), home(0))
    lines += drag(d, (pieces[1]["x"], pieces[1]["y"]), home(1))
    lines += [f"dump {game.dump_path('grouped')}", f"tap {TAB}SortButton", f"tap {TRAY}GatherButton",
              "wait 0.2", f"dump {game.dump_path('sliding')}", "wait 0.6", f"dump {game.dump_path('gathered')}"]
    game.run(lines + shots("gathered_540x960.png"))
    grouped, gathered = pieces_by_id(game.load("grouped")), pieces_by_id(game.load("gathered"))
    check(grouped[0]["root"] == grouped[1]["root"], "pieces 0 and 1 form a group")
    check(game.load("sliding")["board"]["gathering"], "the pieces slide")
    for k in (0, 1):
        check((gathered[k]["x"], gathered[k]["y"]) == (grouped[k]["x"], grouped[k]["y"]),
              f"group piece {k} stays where it was")
    loose = [k for k in gathered if k not in (0, 1)]
    for k in loose:
        check(any(abs(gathered[k]["y"] - y) < 1e-3 for y in band_rows), f"loose piece {k} is on a band row")
    check(any((gathered[k]["x"], gathered[k]["y"]) != (grouped[k]["x"], grouped[k]["y"]) for k in loose),
          "the loose pieces moved")
    places = {(round(gathered[k]["x"], 3), round(gathered[k]["y"], 3)) for k in loose}
    check(len(places) == len(loose), "every loose piece has a slot of its own")


def pause(binary, work):
    game = Game(binary, work / "pause", window=(360, 640),
                extra_args=["--picture", str(DATA / "pictures" / "autumn.jpg"), "--across", "4"])
    dumps = ["start", "unfocused", "refocused", "paused", "resumed", "minimised", "restored"]
    lines = ["wait 4.5", f"dump {game.dump_path('start')}",
             "focus off", "wait 5", f"dump {game.dump_path('unfocused')}",
             "focus on", "wait 2", f"dump {game.dump_path('refocused')}",
             f"tap {TAB}PauseButton", "wait 5", f"dump {game.dump_path('paused')}"] + shots("paused_360x640.png")
    lines += ["key Escape", "wait 1", f"dump {game.dump_path('resumed')}",
              "minimise", "wait 3", f"dump {game.dump_path('minimised')}",
              "restore", "wait 1", f"dump {game.dump_path('restored')}"]
    game.run(lines)
    seconds = {name: game.load(name)["board"]["seconds"] for name in dumps}
    s = seconds["start"]
    want = {"start": s, "unfocused": s, "refocused": s + 2, "paused": s + 2, "resumed": s + 3,
            "minimised": s + 3, "restored": s + 4}
    check(seconds == want, f"the timer counts played time only: {seconds}, want {want}")
    check(game.load("paused")["board"]["paused"], "the pause panel pauses")
    check(not game.load("resumed")["board"]["paused"], "the back key closes the pause panel")


def keys(binary, work):
    game = Game(binary, work / "keys", window=(540, 960),
                extra_args=["--picture", str(DATA / "pictures" / "autumn.jpg"), "--across", "4", "--rotate"])
    game.run(["wait %s" % SCATTERED, f"dump {game.dump_path('start')}"])
    d = game.load("start")
    cam = d["camera"]
    lines = ["wait %s" % SCATTERED, "key =", f"dump {game.dump_path('locked')}", f"tap {LOCK}"]
    lines += ["key ="] * 40 + [f"dump {game.dump_path('closest')}"] + shots("zoomed_in_540x960.png")
    lines += ["key -"] * 40 + [f"dump {game.dump_path('farthest')}"]
    lines += ["key Right"] * 60 + ["key Up"] * 60 + [f"dump {game.dump_path('corner')}"]
    game.run(lines)
    check(game.load("locked")["camera"]["size"] == cam["size"], "locked: + does not zoom")
    closest, farthest = game.load("closest")["camera"], game.load("farthest")["camera"]
    check(closest["size"] == cam["minSize"], f"+ stops at the closest zoom: {closest['size']} vs {cam['minSize']}")
    check(farthest["size"] == cam["maxSize"], f"- stops at the farthest zoom: {farthest['size']} vs {cam['maxSize']}")
    corner = game.load("corner")["camera"]
    check(abs(corner["x"] - cam["maxSize"] * cam["aspect"]) < 1e-3 and abs(corner["y"] - cam["maxSize"]) < 1e-3,
          f"the arrows stop at the camera's limits: {corner}")

    # A held piece: R turns it a quarter, Ctrl with the wheel turns it back.
    pieces = pieces_by_id(d)
    top = max(pieces.values(), key=lambda p: p["sortingOrder"])
    x, y = to_screen(d, top["x"], top["y"])
    game.run(["wait %s" % SCATTERED, f"press {x:.2f} {y:.2f}", "wait 0.3",
              f"dump {game.dump_path('held')}", "key R", f"dump {game.dump_path('turned')}",
              "wheel Ctrl -1", f"dump {game.dump_path('back')}", "release", "frames 2"])
    angle = {name: pieces_by_id(game.load(name))[top["id"]]["angle"] for name in ("held", "turned", "back")}
    check(round((angle["turned"] - angle["held"]) % 360) == 90, f"R turns a quarter: {angle}")
    check(round((angle["back"] - angle["held"]) % 360) == 0, f"Ctrl and the wheel turn it back: {angle}")
    check(game.load("back")["camera"]["size"] == cam["size"], "Ctrl with the wheel does not zoom")


def shortcuts(binary, work):
    """The settings list the shortcuts; the back key closes that list before the settings."""
    game = Game(binary, work / "shortcuts", window=(360, 640))
    settings = "Canvas/SettingsScreen"
    panel = settings + "/ShortcutsPanel"
    game.run(["wait 1", "tap Canvas/SafeArea/TopBar/SettingsButton", "wait 1",
              f"tap {settings}/Card/Rows/ShortcutsRow/ShowShortcuts", "wait 0.3", f"dump {game.dump_path('open')}"]
             + shots("shortcuts_360x640.png")
             + ["key Escape", "wait 0.5", f"dump {game.dump_path('back1')}",
                "key Escape", "wait 1", f"dump {game.dump_path('back2')}"])

    def active(name):
        return {o["path"] for o in game.load(name)["objects"]}

    texts = {o["path"]: o.get("text") for o in game.load("open")["objects"]}
    check(panel in active("open"), "the shortcuts panel opens")
    check(any(t and "Ctrl + S" in t for t in texts.values()), "the list names Ctrl + S")
    check(panel not in active("back1") and settings in active("back1"), "the back key closes the list first")
    check(settings not in active("back2"), "then the settings")


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="pm-helps-") as tmp:
        work = Path(tmp)
        for part in (edge_filter, gather, pause, keys, shortcuts):
            part(binary, work)
    if failures:
        print(f"{len(failures)} failure(s)", file=sys.stderr)
        return 1
    print("play helps: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
