"""Runs the real game binary on a script and reads back its state dumps.

The game is deterministic for a given seed with a fixed frame time, so a test can run it once to
learn where the pieces landed, then run it again with drags computed from those places.
"""
import json
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

FRAME = 1.0 / 60.0

# The checks of one end-to-end script: a failed one is noted and the run goes on, so a run
# reports every fault it finds; finish() then exits non-zero.
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return ok


def finish():
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)


def objects(dump):
    """The dump's active objects by path."""
    return {o["path"]: o for o in dump["objects"]}


def shown(dump, path):
    return path in objects(dump)


class Game:
    def __init__(self, binary, workdir, extra_args=(), prefs=None, window=(540, 960), seed=7, frame=FRAME):
        self.binary = binary
        # The game time of one frame: a run that plays minutes of game time takes a longer one.
        self.frame = frame
        self.workdir = Path(workdir)
        self.extra_args = list(extra_args)
        self.window = window
        self.seed = seed
        self.data_dir = self.workdir / "data"
        self.data_dir.mkdir(parents=True, exist_ok=True)
        # A player who has seen the first-game tutorial, unless a test says otherwise.
        prefs = {"ints": {"FirstGame": 1}, "strings": {}} if prefs is None else prefs
        (self.data_dir / "prefs.json").write_text(json.dumps(prefs))
        self.runs = 0

    def command(self, lines):
        """The command line and environment that run the script `lines` (written to a new file)."""
        self.runs += 1
        script = self.workdir / f"run{self.runs}.script"
        script.write_text("\n".join(lines) + "\n")
        args = [self.binary, "--headless", "--fixed-dt", repr(self.frame), "--seed", str(self.seed),
                "--window", f"{self.window[0]}x{self.window[1]}", "--data-dir", str(self.data_dir),
                "--script", str(script)] + self.extra_args
        return args, dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")

    def run(self, lines, expect_code=0):
        """Runs the script `lines`; returns (exit code, stderr)."""
        args, env = self.command(lines)
        script = args[args.index("--script") + 1]
        proc = subprocess.run(args, capture_output=True, text=True, env=env, timeout=300)
        if proc.returncode != expect_code:
            raise AssertionError(f"{' '.join(args)} exited {proc.returncode}, expected {expect_code}\n"
                                 f"script:\n{Path(script).read_text()}\nstderr:\n{proc.stderr[-4000:]}")
        return proc.returncode, proc.stderr

    def dump_path(self, name):
        return self.workdir / f"{name}.json"

    def load(self, name):
        return json.loads(self.dump_path(name).read_text())


def to_screen(dump, x, y):
    """World point → window pixels from the top-left, through the dumped camera."""
    cam = dump["camera"]
    w, h = dump["screen"]["width"], dump["screen"]["height"]
    sx = (x - cam["x"]) / (cam["size"] * cam["aspect"]) * (w / 2) + w / 2
    sy = h / 2 - (y - cam["y"]) / cam["size"] * (h / 2)
    return sx, sy


def drag(dump, from_world, to_world, steps=8):
    """Script lines that press at one world point, move to another and release there."""
    (x0, y0), (x1, y1) = to_screen(dump, *from_world), to_screen(dump, *to_world)
    lines = [f"press {x0:.2f} {y0:.2f}", "frames 1"]
    for i in range(1, steps + 1):
        t = i / steps
        lines += [f"move {x0 + (x1 - x0) * t:.2f} {y0 + (y1 - y0) * t:.2f}", "frames 1"]
    # Held past the tap time, so the drop never turns the group.
    lines += ["wait 0.25", "release", "frames 2"]
    return lines


def tap(dump, world):
    x, y = to_screen(dump, *world)
    return [f"press {x:.2f} {y:.2f}", "frames 2", "release", "frames 2"]


def pieces_by_id(dump):
    return {p["id"]: p for p in dump["pieces"]}


BROWSE = "Canvas/SafeArea/Browse/Pages/Catalogue/"
CATEGORY_GRID = BROWSE + "Categories/Viewport/Content/"
PICTURE_LIST = BROWSE + "Category/Pictures/Viewport/Content/"
SELECT = "Canvas/SafeArea/SelectPanel/Controls/"
SHAPES = "Canvas/SafeArea/PuzzleTypePanel/Card/"


def play_from_menu(category, picture_id, across, open_category=True, shape=None):
    """Script lines from the menu's catalogue to a game: the category (unless the menu has it
    open already, as it does back from a game of it), the picture, the piece count stepped down to
    4 and up to `across`, the shape panel, an optional shape, and play."""
    lines = [f"tap {CATEGORY_GRID}{category}"] if open_category else []
    lines += [f"tap {PICTURE_LIST}{picture_id}", "wait 0.4"]
    lines += [f"tap {SELECT}DecreaseDifficulty"] * 10
    lines += [f"tap {SELECT}IncreaseDifficulty"] * (across - 4)
    lines += [f"tap {SELECT}ActivatePickAPuzzleType", "wait 0.4"]
    if shape is not None:
        lines += [f"tap {SHAPES}Shapes/SetPuzzleType{shape}"]
    lines += [f"tap {SHAPES}StartGameButton", "wait 0.4"]
    return lines


# A run that goes on while the test acts on the process (a signal, as a logout sends one).
def start(game, lines):
    """Starts the script `lines` without waiting for it; returns the process. Its log goes to a
    file (proc.log), so a long run never blocks on a full pipe."""
    args, env = game.command(lines)
    log = game.workdir / f"run{game.runs}.log"
    with open(log, "w") as sink:
        proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=sink, env=env)
    proc.log = log
    return proc


def wait_for_dump(game, name, proc, timeout=120):
    """The dump `name` once it is written whole (the script goes on running after it)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            return json.loads(game.dump_path(name).read_text())
        except (OSError, ValueError):
            if proc.poll() is not None:
                raise AssertionError(f"the game ended before its dump {name}: {proc.log.read_text()[-3000:]}")
            time.sleep(0.02)
    raise AssertionError(f"no dump {name} within {timeout} s")


def terminate(proc, sig=signal.SIGTERM):
    """Sends `sig` and waits for the program to end; returns (exit code, stderr)."""
    proc.send_signal(sig)
    try:
        proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise AssertionError(f"the game did not end within 60 s of signal {sig}: {proc.log.read_text()[-3000:]}")
    return proc.returncode, proc.log.read_text()
