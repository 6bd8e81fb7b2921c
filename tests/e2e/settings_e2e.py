"""The settings screen in the real binary: music starts with the dummy audio driver without a
warning, the sound switch stores "off", the rotation switch stores 1, a background is chosen and
tapping it again stores none; the choices survive the next start. The development keys S and E
switch the language only when settings.json switches testing on."""
import sys
import shutil
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import Game  # noqa: E402

SETTINGS = "Canvas/SettingsScreen/Card/Rows/"
GRID = "Canvas/ChangeBackgroundPanel/Card/Backgrounds/"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def main():
    binary = sys.argv[1]
    workdir = Path(tempfile.mkdtemp(prefix="pm-settings-e2e-"))
    try:
        for width, height in ((360, 640), (540, 960), (1280, 720)):
            game = Game(binary, workdir / f"{width}x{height}", window=(width, height))
            _, err = game.run(["wait 0.5", "tap Canvas/SafeArea/TopBar/SettingsButton", "wait 0.6",
                               f"tap {SETTINGS}SoundRow/SoundToggle", f"tap {SETTINGS}RotationRow/RotationSwichButton",
                               f"tap {SETTINGS}BackgroundRow/ChangeBackground", "wait 0.6",
                               f"tap {GRID}Background_3", "wait 0.1", f"dump {game.dump_path('chosen')}",
                               f"tap {GRID}Background_3", "wait 0.1", f"dump {game.dump_path('none')}"])
            where = f"{width}x{height}"
            check("Music:" not in err and "Sounds:" not in err, f"{where}: the audio logged a problem: {err[-500:]}")
            prefs = game.load("chosen")["prefs"]
            check(prefs["strings"].get("Sound") == "off", f"{where}: the sound tap did not store off: {prefs}")
            check(prefs["ints"].get("UseRotation") == 1, f"{where}: the rotation tap did not store 1: {prefs}")
            check(prefs["ints"].get("Background") == 3, f"{where}: choosing a background did not store it")
            check(game.load("none")["prefs"]["ints"].get("Background") == -1,
                  f"{where}: tapping the chosen background again did not store -1")
            game.run(["wait 0.3", f"dump {game.dump_path('next')}"])
            nxt = game.load("next")["prefs"]
            check(nxt["strings"].get("Sound") == "off" and nxt["ints"].get("UseRotation") == 1,
                  f"{where}: the next start lost the settings: {nxt}")

        # The development keys S and E switch the language only with testing switched on.
        game = Game(binary, workdir / "keys")
        keys = ["wait 0.5", "key S", "frames 3", f"dump {game.dump_path('keyS')}"]
        game.run(keys)
        language = game.load("keyS")["prefs"]["strings"].get("Language")
        check(language != "sr", f"in a player's game the key S switched the language to {language}")
        (game.data_dir / "settings.json").write_text('{"debug": {"enableTesting": true}}')
        game.run(keys)
        check(game.load("keyS")["prefs"]["strings"].get("Language") == "sr",
              "with testing on, the key S did not switch to Serbian")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
