#!/usr/bin/env python3
"""End-to-end check of hints and the rewarded card on the real binary: a hint joins the lowest
unfinished piece to its true neighbour and spends one; with none left the get-hints popup opens;
two quick requests spend one; the card watched to its end adds 5 and every counter shows it; a card
closed at once, or one that cannot load (offline), gives nothing; a hint that finishes the picture
ends the game; in the menu the card unlocks a locked picture, which then opens. On a turned board
a hint joins its pair at one angle; on a big board zoomed in at a corner with the camera unlocked,
the view glides to the joined pair. Screenshots of the hint control, the popup, the card and a hint
landing go to $PM_SHOTS if set.

usage: hints_e2e.py PIECEMERE_BINARY
"""
import json
import os
import re
import shutil
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import CATEGORY_GRID, PICTURE_LIST, Game, drag, pieces_by_id  # noqa: E402

SCATTERED = 3.2  # seconds from the start: the scatter has ended, the card has loaded
HINT = "Canvas/SafeArea/TopBar/Left/Hint"
BADGE = HINT + "/HintBadge/HintNumber"
POPUP = "Canvas/SafeArea/GetHintsPopup"
WATCH = POPUP + "/Card/WatchButton"
CARD = "AdManager/AdCanvas/RewardedCard"
CLOSE_CARD = CARD + "/CloseButton"
UNLOCK_WATCH = "Canvas/SafeArea/UnlockPanel/Card/Buttons/UnlockButton"
INFO = "PersistantData/InfoCanvas/InfoBox/InfoText"
LOCK = "Canvas/SafeArea/TopBar/Right/LockButton"
NOT_LOADED = "We are sorry, there was a problem loading the ad. Please check your internet connection."


def prefs_with(hints):
    return {"ints": {"FirstGame": 1, "Hints": hints}, "strings": {}}


class Hints:
    def __init__(self, binary, workdir, window=(540, 960), offline=False, across=4, rotate=False):
        self.game = Game(binary, workdir, extra_args=["--picture", str(DATA / "pictures" / "autumn.jpg"),
                                                      "--across", str(across)] + (["--rotate"] if rotate else []),
                         window=window)
        if offline:
            (self.game.data_dir / "settings.json").write_text(json.dumps({"ads": {"desktop": {"failLoading": True}}}))

    def run(self, hints, lines, name="end"):
        (self.game.data_dir / "prefs.json").write_text(json.dumps(prefs_with(hints)))
        _, stderr = self.game.run(["wait %s" % SCATTERED] + lines + [f"dump {self.game.dump_path(name)}"])
        return self.game.load(name), stderr


def texts(d):
    return {o["path"]: o.get("text") for o in d["objects"]}


def active(d, path):
    return path in texts(d)


def groups(d):
    """The pieces of each group, by root id, as sets of ids."""
    out = {}
    for p in d["pieces"]:
        out.setdefault(p["root"], set()).add(p["id"])
    return sorted(map(frozenset, out.values()), key=min)


def joined_pairs(d):
    return sum(len(g) - 1 for g in groups(d))


def lowest_unfinished(d):
    return min((p for p in d["pieces"] if p["joined"] < sum(1 for s in p["states"] if s != 0)),
               key=lambda p: p["sortingOrder"])


DATA = Path(__file__).resolve().parents[2] / "data"


def main():
    binary = sys.argv[1]
    shots = os.environ.get("PM_SHOTS")
    workdir = Path(tempfile.mkdtemp(prefix="pm-hints-"))
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    try:
        h = Hints(binary, workdir / "one")
        start, _ = h.run(1, [], "start")
        check(joined_pairs(start) == 0, f"the scattered board already has joins: {groups(start)}")
        first = lowest_unfinished(start)

        # One hint: one pair joins, the balance is 0, the log names the piece and its side.
        d, log = h.run(1, [f"tap {HINT}", "wait 1"])
        check(d["prefs"]["ints"].get("Hints") == 0, f"Hints after one hint: {d['prefs']['ints'].get('Hints')}")
        check(texts(d).get(BADGE) == "0", f"the badge reads {texts(d).get(BADGE)!r} after the hint")
        check(joined_pairs(d) == 1, f"one hint made groups {groups(d)}")
        m = re.search(r"^(\d+)\|(-?\d+)$", log, re.M)
        check(m is not None, "no <id>|<offset> line in the log")
        if m:
            pid, off = int(m.group(1)), int(m.group(2))
            check(pid == first["id"], f"the hint took piece {pid}, the lowest unfinished is {first['id']}")
            check(off in (1, -1, 4, -4), f"offset {off} is no side of a 4-wide board")
            check(any({pid, pid + off} <= g for g in groups(d)), f"{pid} and {pid + off} not joined: {groups(d)}")
        check(not active(d, POPUP), "the popup opened while a hint was left")

        # The next request with none left opens the popup and moves nothing.
        d2, _ = h.run(1, [f"tap {HINT}", "wait 1", f"tap {HINT}", "wait 0.5"], "popup")
        check(active(d2, POPUP), "no popup with 0 hints")
        check(joined_pairs(d2) == 1, f"the request with 0 hints changed the board: {groups(d2)}")
        check(d2["prefs"]["ints"].get("Hints") == 0, "the balance went below 0")
        if shots:
            h.game.run([f"wait {SCATTERED}", f"screenshot {shots}/hint-540x960.png", f"tap {HINT}", "wait 1",
                        f"tap {HINT}", "wait 0.5", f"screenshot {shots}/popup-540x960.png", f"tap {WATCH}",
                        "wait 1.2", f"screenshot {shots}/card-540x960.png"])

        # Two quick requests: the second comes while the first flies and is ignored.
        d, _ = h.run(3, [f"tap {HINT}", f"tap {HINT}", "wait 1"])
        check(d["prefs"]["ints"].get("Hints") == 2, f"two quick requests left {d['prefs']['ints'].get('Hints')} of 3")
        check(joined_pairs(d) == 1, f"two quick requests made groups {groups(d)}")

        # Watched to its end: 5 more, every counter shows it, the popup closes.
        d, _ = h.run(0, [f"tap {HINT}", "wait 0.3", f"tap {WATCH}", "wait 0.5", "dump " + str(h.game.dump_path("card")),
                         "wait 5", f"tap {CLOSE_CARD}", "frames 3"])
        shown = h.game.load("card")
        check(active(shown, CARD), "the card did not open from the popup's watch control")
        check(d["prefs"]["ints"].get("Hints") == 5, f"a watched card left {d['prefs']['ints'].get('Hints')} hints")
        check(texts(d).get(BADGE) == "5", f"the badge reads {texts(d).get(BADGE)!r} after the reward")
        check(not active(d, POPUP), "the popup stayed after the reward")
        check(not active(d, CARD), "the card stayed after its close control")
        # The popup's own counter, hidden when the reward came, shows 5 when it opens again.
        d, _ = h.run(0, [f"tap {HINT}", "wait 0.3", f"tap {WATCH}", "wait 5.5", f"tap {CLOSE_CARD}", "frames 3"]
                     + [f"tap {HINT}", "wait 1"] * 5 + [f"tap {HINT}", "wait 0.3"], "again")
        check(texts(d).get(POPUP + "/Card/Balance/HintNumber") == "0" and active(d, POPUP),
              f"after spending the 5 the popup shows {texts(d).get(POPUP + '/Card/Balance/HintNumber')!r}")

        # Closed at once: nothing, the popup stays.
        d, _ = h.run(0, [f"tap {HINT}", "wait 0.3", f"tap {WATCH}", "frames 3", f"tap {CLOSE_CARD}", "wait 6"])
        check(d["prefs"]["ints"].get("Hints") == 0, f"a card closed at once gave {d['prefs']['ints'].get('Hints')}")
        check(active(d, POPUP), "the popup closed although nothing was granted")
        check(not active(d, CARD), "the card stayed open")

        # The back key while the card is up closes the card and nothing else: no exit panel opens
        # hidden under it, nothing is granted.
        d, _ = h.run(0, [f"tap {HINT}", "wait 0.3", f"tap {WATCH}", "frames 3", "key Escape", "frames 3"], "back")
        check(not active(d, CARD), "the back key left the card open")
        check(not active(d, "Canvas/SafeArea/ExitPanel"), "the back key opened the exit panel under the card")
        check(d["prefs"]["ints"].get("Hints") == 0, "the back key on the card gave a reward")

        # Offline: the message in the info box, nothing granted, the popup stays.
        off = Hints(binary, workdir / "offline", offline=True)
        d, _ = off.run(0, [f"tap {HINT}", "wait 0.3", f"tap {WATCH}", "frames 3"])
        check(texts(d).get(INFO) == NOT_LOADED, f"offline the info box reads {texts(d).get(INFO)!r}")
        check(not active(d, CARD), "offline a card opened")
        d, _ = off.run(0, [f"tap {HINT}", "wait 0.3", f"tap {WATCH}", "wait 7"])
        check(d["prefs"]["ints"].get("Hints") == 0, "offline a reward was granted")
        check(active(d, POPUP), "offline the popup closed")

        # A turned board: the hinted pair joins at one angle, and the hint is spent for it.
        turned = Hints(binary, workdir / "turned", across=5, rotate=True)
        before, _ = turned.run(2, [], "before")
        check(len({p["angle"] for p in before["pieces"]}) > 1, "the turned board's pieces stand at one angle")
        d, log = turned.run(2, [f"tap {HINT}", "wait 1"] + (
            [f"screenshot {shots}/hint-turned-540x960.png"] if shots else []))
        m = re.search(r"^(\d+)\|(-?\d+)$", log, re.M)
        check(m is not None, "no <id>|<offset> line in the log on the turned board")
        if m:
            pid, off = int(m.group(1)), int(m.group(2))
            byid = pieces_by_id(d)
            check(byid[pid]["root"] == byid[pid + off]["root"], f"turned: {pid} and {pid + off} not joined")
            check(byid[pid]["angle"] == byid[pid + off]["angle"], f"turned: {pid} and {pid + off} at two angles")
        check(d["prefs"]["ints"].get("Hints") == 1, f"turned: Hints {d['prefs']['ints'].get('Hints')} after one")

        # A big board zoomed in at a corner, the camera unlocked: the view glides to the pair.
        big = Hints(binary, workdir / "big", window=(1280, 720), across=10)
        zoom = [f"tap {LOCK}", "move 160 630", "wheel 12", "frames 2"]
        d, _ = big.run(2, zoom + ["dump " + str(big.game.dump_path("zoomed")), f"tap {HINT}", "frames 6",
                                  "dump " + str(big.game.dump_path("gliding")), "wait 1"])
        zoomed, gliding = big.game.load("zoomed"), big.game.load("gliding")

        def seen(dump, piece):
            c = dump["camera"]
            return abs(piece["x"] - c["x"]) < c["size"] * c["aspect"] and abs(piece["y"] - c["y"]) < c["size"]

        joined = [g for g in groups(d) if len(g) == 2]
        check(len(joined) == 1, f"big board: one hint made groups {[g for g in groups(d) if len(g) > 1]}")
        if joined:
            pair = [pieces_by_id(d)[k] for k in joined[0]]
            check(not all(seen(zoomed, p) for p in pair), "big board: the pair's place was in view before")
            check(all(seen(d, p) for p in pair), f"big board: the pair is out of view after the glide: {d['camera']}")
        c0, c1 = zoomed["camera"], gliding["camera"]
        check((c0["x"], c0["y"]) != (c1["x"], c1["y"]) != (d["camera"]["x"], d["camera"]["y"]),
              "big board: the view jumped instead of gliding")
        check(d["camera"]["size"] == c0["size"], "big board: the glide zoomed")
        # Locked, nothing moves.
        d, _ = big.run(2, ["move 160 630", "wheel 12", "frames 2", "dump " + str(big.game.dump_path("locked0")),
                           f"tap {HINT}", "wait 1"])
        l0 = big.game.load("locked0")["camera"]
        check((l0["x"], l0["y"], l0["size"]) == (d["camera"]["x"], d["camera"]["y"], d["camera"]["size"]),
              f"big board: a locked camera moved: {l0} -> {d['camera']}")

        # A hint that finishes the picture ends the game.
        cols, rows = start["board"]["columns"], start["board"]["rows"]
        pieces = pieces_by_id(start)
        solve = []
        last = max(pieces)
        for k in sorted(pieces):
            if k != last:
                home = (0.5 - cols / 2 + k % cols, 0.5 - rows / 2 + k // cols)
                solve += drag(start, (pieces[k]["x"], pieces[k]["y"]), home)
        d, _ = h.run(1, solve + ["dump " + str(h.game.dump_path("almost")), f"tap {HINT}", "wait 2.5"])
        almost = h.game.load("almost")
        check(len(groups(almost)) == 2, f"the drags left groups {groups(almost)}, expected all but one joined")
        check(d["board"]["complete"] or active(d, "Canvas/SafeArea/GameOver"),
              f"the finishing hint did not end the game: {d['board']}")
        check(active(d, "Canvas/SafeArea/GameOver"), "no end screen after the finishing hint")
        check(d["prefs"]["ints"].get("Hints") == 0, "the finishing hint was not spent")

        # The menu's locked picture: the card closed at once leaves it locked; watched to its end it
        # unlocks, and the picture then opens.
        menu = Game(binary, workdir / "menu", prefs={"ints": {"FirstGame": 1, "FirstOpen": 1, "Hints": 5},
                                                     "strings": {"Language": "en"}})
        locked = PICTURE_LIST + "img_picos_de_europa"
        to_panel = ["wait 1", f"tap {CATEGORY_GRID}Landscapes", "frames 2", f"tap {locked}/UnlockPicture", "wait 0.3"]
        menu.run(to_panel + [f"tap {UNLOCK_WATCH}", "frames 3", f"tap {CLOSE_CARD}", "wait 6",
                             f"dump {menu.dump_path('closed')}"])
        d = menu.load("closed")
        check(active(d, locked + "/UnlockPicture"), "the picture unlocked although the card was closed at once")
        check(d["prefs"]["ints"].get("img_picos_de_europa", 0) == 0, "a card closed at once stored the unlock")
        menu.run(to_panel + [f"tap {UNLOCK_WATCH}", "wait 0.5", f"dump {menu.dump_path('card')}", "wait 5",
                             f"tap {CLOSE_CARD}", "frames 3", f"tap {locked}", "wait 0.5",
                             f"dump {menu.dump_path('unlocked')}"])
        check(active(menu.load("card"), CARD), "the unlock panel's watch control showed no card")
        d = menu.load("unlocked")
        check(d["prefs"]["ints"].get("img_picos_de_europa") == 1, "the watched card did not store the unlock")
        check(not active(d, locked + "/UnlockPicture"), "the lock stayed over the picture")
        check(active(d, "Canvas/SafeArea/SelectPanel"), "the unlocked picture did not open")

        if shots:
            wide = Hints(binary, workdir / "wide", window=(1280, 720))
            wide.game.run([f"wait {SCATTERED}", f"screenshot {shots}/hint-1280x720.png", f"tap {HINT}", "wait 0.5",
                           f"screenshot {shots}/popup-1280x720.png", f"tap {WATCH}", "wait 1.2",
                           f"screenshot {shots}/card-1280x720.png", "wait 5", f"screenshot {shots}/earned-1280x720.png"])
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if failures:
        sys.exit(1)
    print("hints and the rewarded card behave")


if __name__ == "__main__":
    main()
