"""The game played from the keyboard alone in the real binary: from the menu through a category,
a picture, the piece count (the slider's arrows), the shape panel and a game to the finished
game's card, closed by Return, back in the menu; the script's solve is the one step that is not a
key. Then the settings card: Tab stays on it, Space flips the sound switch, Escape closes it and
the focus goes back to the gear."""
import sys
import shutil
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import Game, check, finish, shown  # noqa: E402

BROWSE = "Canvas/SafeArea/Browse/"
SELECT = "Canvas/SafeArea/SelectPanel/Controls/"
SHAPES = "Canvas/SafeArea/PuzzleTypePanel/Card/"


def main():
    binary = sys.argv[1]
    workdir = Path(tempfile.mkdtemp(prefix="pm-keys-e2e-"))
    try:
        game = Game(binary, workdir / "play")
        steps = []  # (name, lines): a dump named after each step follows its keys

        def step(name, *lines):
            steps.append((name, list(lines)))

        step("first", "key Tab")
        step("tabs", "key Down")
        step("category", "key Down")
        step("opened", "key Return", "wait 0.5")
        step("selected", "key Return", "wait 0.5")
        step("slider", "key Right")
        # Down to 4 across (the slider stops there) and one up: 5.
        step("across", *(["key Left"] * 12), "key Right")
        step("shape", "key Tab", "key Tab", "key Return", "wait 0.5")
        step("start", *(["key Tab"] * 5))
        step("wrapped", "key Tab")
        step("back", "key Shift+Tab")
        step("loading", "key Return")
        step("game", "wait 3")
        step("finished", "solve", "wait 6")
        step("menu", "key Return", "wait 1")
        lines = ["wait 1"]
        for name, keys in steps:
            lines += keys + ["frames 2", f"dump {game.dump_path(name)}"]
        lines += [f"screenshot {workdir / 'menu.png'}"]
        game.run(lines)
        d = {name: game.load(name) for name, _ in steps}

        def focus(name):
            return d[name]["focus"]["object"] or ""

        check(d["first"]["focus"]["shown"] and focus("first").endswith("TopBar/BackButton"),
              f"the first Tab did not show the ring on the back button: {d['first']['focus']}")
        check(focus("category").startswith(BROWSE + "Pages/Catalogue/Categories/Viewport/Content/"),
              f"Down did not reach the category grid: {focus('category')}")
        check(shown(d["opened"], BROWSE + "Pages/Catalogue/Category"), "Return did not open the category")
        check(focus("opened").startswith(BROWSE + "Pages/Catalogue/Category/Pictures/Viewport/Content/"),
              f"the opened category's pictures did not take the focus: {focus('opened')}")
        check(shown(d["selected"], "Canvas/SafeArea/SelectPanel"), "Return did not select the picture")
        check(focus("selected") == SELECT + "DecreaseDifficulty",
              f"the selected-picture panel did not take the focus: {focus('selected')}")
        check(focus("slider") == SELECT + "DifficultySlider", f"Right did not reach the slider: {focus('slider')}")
        value = [o.get("text") for o in d["across"]["objects"] if o["path"] == SELECT + "DifficultyText/Value"]
        check(value == ["2"], f"the slider's arrows did not set 5 across (level 2): {value}")
        check(shown(d["shape"], "Canvas/SafeArea/PuzzleTypePanel"), "Return did not open the shape panel")
        check(focus("shape") == SHAPES + "Shapes/SetPuzzleType0",
              f"the shape panel did not take the focus: {focus('shape')}")
        check(focus("start") == SHAPES + "StartGameButton", f"Tab did not reach the start button: {focus('start')}")
        check(focus("wrapped") != SHAPES + "StartGameButton", "Tab past the last control stayed on it")
        check(focus("back") == SHAPES + "StartGameButton", f"Shift+Tab did not go back: {focus('back')}")
        check(shown(d["loading"], "PersistantData/LoadingCanvas/Loading") and not focus("loading"),
              f"the keys reach controls under the loading screen: {focus('loading')}")
        check(d["game"]["scene"] == "GameScene", f"Return on the start button did not start: {d['game']['scene']}")
        check(d["game"]["board"]["columns"] == 5, f"the game is not 5 across: {d['game']['board']['columns']}")
        check(shown(d["finished"], "Canvas/SafeArea/GameOver"), "no end card after the solve")
        check(focus("finished") == "Canvas/SafeArea/GameOver/Card/MenuButton" and d["finished"]["focus"]["shown"],
              f"the finished game's card did not take the focus: {d['finished']['focus']}")
        check(d["menu"]["scene"] == "MainMenu" and not shown(d["menu"], "Canvas/SafeArea/GameOver"),
              f"Return on the end card did not close it into the menu: {d['menu']['scene']}")
        check(d["menu"]["focus"]["shown"], "the menu reached by keys hides the ring")

        # The settings card keeps the focus; Space flips the sound switch; Escape closes the card.
        game = Game(binary, workdir / "settings")
        settings = ["wait 1", "key Tab", "key Tab", "frames 2", f"dump {game.dump_path('gear')}", "key Return",
                    "wait 0.8"]
        for i in range(12):
            settings += ["key Tab", "frames 1", f"dump {game.dump_path(f'tab{i}')}"]
        game.run(settings)
        path = "Canvas/SettingsScreen/Card/Rows/SoundRow/SoundToggle"
        tabs = [game.load(f"tab{i}")["focus"]["object"] or "" for i in range(12)]
        check(game.load("gear")["focus"]["object"] == "Canvas/SafeArea/TopBar/SettingsButton",
              f"two Tabs did not reach the gear: {game.load('gear')['focus']}")
        check(all(t.startswith("Canvas/SettingsScreen/") for t in tabs), f"Tab left the settings card: {tabs}")
        check(len(set(tabs)) >= 6, f"Tab did not walk the settings card: {tabs}")
        check(path in tabs, f"Tab never reached the sound switch: {tabs}")
        if path in tabs:
            n = tabs.index(path) + 1
            game.run(settings[:7] + ["key Tab"] * n + ["frames 1", "key Space", "frames 2", "key Escape", "wait 0.8",
                                                        f"dump {game.dump_path('closed')}"])
            closed = game.load("closed")
            check(closed["prefs"]["strings"].get("Sound") == "off", "Space on the sound switch did not store off")
            check(not shown(closed, "Canvas/SettingsScreen"), "Escape did not close the settings card")
            check(closed["focus"]["object"] == "Canvas/SafeArea/TopBar/SettingsButton",
                  f"closing the card did not give the focus back to the gear: {closed['focus']}")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    finish()


if __name__ == "__main__":
    main()
