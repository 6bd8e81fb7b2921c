#!/usr/bin/env python3
"""End-to-end check of closing the real binary in the middle of a game: a catalogue puzzle played
for a while and then sent SIGTERM is saved before the program ends (the record in SavedPictures,
its time played and picture kept beside it); continued from the in-progress list it starts at its
time, and finished it earns its picture's stars and the coins; the record and what was kept beside
it go when the player leaves the finished puzzle. A SIGTERM while the pieces are being scattered,
or once the picture is whole, saves nothing. Closing the window (its close button) in play saves
the puzzle as the signal does.

usage: close_e2e.py PIECEMERE_BINARY
"""
import json
import signal
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import Game, check, finish, objects, play_from_menu, start, terminate, wait_for_dump  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
SUNSET = REPO / "data" / "pictures" / "sunset.png"
SCATTERED = 3.2
LISTS = "Canvas/SafeArea/Browse/Pages/"
TIMER = "Canvas/SafeArea/TopBar/Timer"


def records(game):
    folder = game.data_dir / "SavedPictures"
    return sorted(folder.iterdir()) if folder.is_dir() else []


def prefs(game):
    return json.loads((game.data_dir / "prefs.json").read_text())


def played_then_terminated(binary, work):
    game = Game(binary, work / "played")
    # 40 s of play on the game clock; the long wait keeps the game running until the signal.
    lines = ["wait 1"] + play_from_menu("Classics", "img_sunset", 6) + [
        f"wait {SCATTERED + 40}", f"dump {game.dump_path('playing')}", "wait 3000"]
    proc = start(game, lines)
    playing = wait_for_dump(game, "playing", proc)
    code, err = terminate(proc)
    check(code == 0, f"the program ended with {code} after SIGTERM: {err[-2000:]}")
    check("Asked to end by a signal" in err and "saving the puzzle first" in err,
          "the log does not tell of the save before the end")
    files = records(game)
    if not check(len(files) == 1, f"{len(files)} records after a SIGTERM in play"):
        return
    record_id = files[0].stem
    kept = prefs(game)
    seconds = kept["ints"].get(f"TimePlayed.{record_id}")
    before = playing["board"]["secondsPlayed"]
    check(seconds is not None and seconds >= before >= 39,
          f"time played kept beside the record: {seconds}, {before} s when dumped")
    check(kept["strings"].get(f"Picture.{record_id}") == "img_sunset",
          f"the picture kept beside the record: {kept['strings'].get(f'Picture.{record_id}')}")
    check(not list((game.data_dir / "SavedPictures").glob("*.tmp*")), "a temporary file was left behind")

    # Continued from the in-progress list: its time and picture come back; finished it earns the
    # picture's stars and the coins; leaving removes the record and what was kept beside it.
    open_list = ["wait 1", "tap Canvas/SafeArea/Browse/Tabs/ActivateInProgressTab", "frames 3",
                 f"tap {LISTS}InProgress/Scroll/Viewport/Content/{record_id}", "wait 0.5"]
    game.run(open_list + [f"dump {game.dump_path('continued')}", f"wait {SCATTERED}", "solve", "wait 1.5",
                          f"dump {game.dump_path('finished')}", "tap Canvas/SafeArea/GameOver/Card/MenuButton",
                          "wait 0.5", f"dump {game.dump_path('menu')}"])
    continued, finished, menu = game.load("continued"), game.load("finished"), game.load("menu")
    board = continued["board"]
    if check(board is not None, "tapping the saved puzzle started no game"):
        check(board["secondsPlayed"] == seconds, f"continued at {board['secondsPlayed']} s, saved at {seconds} s")
        check(objects(continued)[TIMER].get("text") == f"{seconds // 60}:{seconds % 60:02d}",
              f"the timer reads {objects(continued)[TIMER].get('text')}")
        check(board["picture"] == "img_sunset", f"the continued puzzle's picture: {board['picture']}")
    end = finished["board"]
    check(end is not None and end["complete"] and end["stars"] == 3, f"the finish: {end}")
    check(finished["prefs"]["ints"].get("sunset") == 3,
          f"the picture's stars: {finished['prefs']['ints'].get('sunset')}")
    check(finished["prefs"]["ints"].get("Coins") == 6, f"coins: {finished['prefs']['ints'].get('Coins')}")
    check(menu["scene"] == "MainMenu" and records(game) == [], "the finished puzzle's record is still there")
    check(f"TimePlayed.{record_id}" not in menu["prefs"]["ints"] and
          f"Picture.{record_id}" not in menu["prefs"]["strings"], "what was kept beside the record stayed")


def terminated_while_scattering_or_finished(binary, work):
    game = Game(binary, work / "scatter", ["--picture", str(SUNSET), "--across", "4"])
    proc = start(game, ["frames 20", f"dump {game.dump_path('scattering')}", "wait 3000"])
    scattering = wait_for_dump(game, "scattering", proc)
    check(scattering["board"]["blockInput"], "the board was not scattering when dumped")
    code, _ = terminate(proc)
    check(code == 0 and records(game) == [], f"a SIGTERM while scattering: code {code}, {records(game)}")

    proc = start(game, [f"wait {SCATTERED}", "solve", f"dump {game.dump_path('whole')}", "wait 3000"])
    whole = wait_for_dump(game, "whole", proc)
    check(whole["board"]["complete"], "the board was not whole when dumped")
    code, _ = terminate(proc, signal.SIGINT)
    check(code == 0 and records(game) == [], f"a SIGINT once whole: code {code}, {records(game)}")


def closed_window_in_play(binary, work):
    game = Game(binary, work / "window", ["--picture", str(SUNSET), "--across", "5", "--rotate"])
    _, err = game.run([f"wait {SCATTERED + 12}", f"dump {game.dump_path('playing')}", "close",
                       f"dump {game.dump_path('never')}"])
    files = records(game)
    check("The window was closed" in err and len(files) == 1, f"closing the window in play: {files}")
    check(not game.dump_path("never").exists(), "the script went on after the window closed")
    if files:
        seconds = prefs(game)["ints"].get(f"TimePlayed.{files[0].stem}")
        before = game.load("playing")["board"]["secondsPlayed"]
        check(seconds == before, f"time played kept beside the record: {seconds}, {before} s when closed")
        # Its own picture: nothing kept for a card.
        check(f"Picture.{files[0].stem}" not in prefs(game)["strings"], "a picture kept for a command-line game")


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="pm-close-e2e-") as root:
        for test in (played_then_terminated, terminated_while_scattering_or_finished, closed_window_in_play):
            print("==", test.__name__, flush=True)
            work = Path(root) / test.__name__
            work.mkdir()
            try:
                test(binary, work)
            except AssertionError as error:
                check(False, f"{test.__name__}: {error}")
    finish()
    print("closing mid-game keeps the puzzle")


if __name__ == "__main__":
    main()
