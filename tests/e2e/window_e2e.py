#!/usr/bin/env python3
"""End-to-end check of the window. Headless first: a menu resized by the script (as a dragged
border or full screen does) lays its category grid out for each new width. Then the real
window on a small screen: under an X server of 1366x768 pixels
(Xvfb) the first window fits the screen, portrait, with the menu's top bar on it; moved and
resized, then closed, it opens again at that place and size; put full screen it opens full
screen; --window wins over the kept size (and keeps nothing); a kept place on no display is
dropped for one on the screen. That part skips (exit 77) where Xvfb or xdotool is not installed.

usage: window_e2e.py PIECEMERE_BINARY
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import check, finish, objects  # noqa: E402

SCREEN = (1366, 768)
SKIP = 77


def start_xvfb():
    """An X server on a display number it picks itself; returns (process, DISPLAY)."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        proc.kill()
        raise AssertionError("Xvfb did not start")
    return proc, ":" + number.decode().strip()


class Run:
    """One start of the game in a real window; the script keeps it open until it is told to end."""

    def __init__(self, binary, display, data_dir, work, name, extra=()):
        self.name = name
        self.work = work
        script = work / f"{name}.script"
        script.write_text(f"wait 1\nscreenshot {work / (name + '.png')}\ndump {work / (name + '.json')}\n"
                          "wait 120\n")
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        env.pop("SDL_VIDEODRIVER", None)
        # The system's OpenGL driver is unloaded before the sanitizers' leak check runs, and what it
        # keeps then has no module name a suppression could match: the headless runs check leaks.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":detect_leaks=0"
        # The log goes to a file: a pipe nobody reads while the game runs could fill and stop it.
        self.log = work / f"{name}.log"
        with open(self.log, "w") as sink:
            self.proc = subprocess.Popen([binary, "--data-dir", str(data_dir), "--script", str(script)] + list(extra),
                                         env=env, stdout=subprocess.DEVNULL, stderr=sink)
        self.env = env
        deadline = time.time() + 60
        while not (work / (name + ".json")).exists():
            if self.proc.poll() is not None or time.time() > deadline:
                raise AssertionError(f"{name}: the game ended or hung before its dump:\n{self.stderr()}")
            time.sleep(0.1)
        self.window = self.xdotool("search", "--name", "^Piecemere$").split()[0]

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True,
                              text=True, timeout=30).stdout

    def geometry(self):
        """(x, y, width, height) of the window's own area on the screen."""
        out = self.xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def dump(self):
        return json.loads((self.work / (self.name + ".json")).read_text())

    def end(self):
        """Ends the game the way a logout does (SIGTERM) and returns its log."""
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise AssertionError(f"{self.name}: did not end on SIGTERM")
        return self.stderr()

    def stderr(self):
        return self.log.read_text()


def on_screen(rect):
    x, y, w, h = rect
    return x >= 0 and y >= 0 and x + w <= SCREEN[0] and y + h <= SCREEN[1]


def kept(data_dir):
    return json.loads((data_dir / "window.json").read_text())


GRID = "Canvas/SafeArea/Browse/Pages/Catalogue/Categories/Viewport/Content/"


def resized_menu(binary, work):
    """The menu at 540x960, then resized to each size: the grid's first row spans the window."""
    sizes = [(1280, 720, 6), (1920, 1080, 6), (360, 640, 2), (540, 960, 2)]
    lines = ["wait 1", f"screenshot {work / 'menu-540x960.png'}", f"dump {work / 'menu-540x960.json'}"]
    for w, h, _ in sizes:
        lines += [f"resize {w} {h}", "frames 2", f"screenshot {work / f'menu-{w}x{h}.png'}",
                  f"dump {work / f'menu-{w}x{h}.json'}"]
    script = work / "resize.script"
    script.write_text("\n".join(lines) + "\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    proc = subprocess.run([binary, "--headless", "--fixed-dt", "0.016667", "--window", "540x960",
                           "--data-dir", str(work / "resize-data"), "--script", str(script)],
                          capture_output=True, text=True, env=env, timeout=300)
    if not check(proc.returncode == 0, f"the resize script ran: {proc.stderr[-2000:]}"):
        return
    for w, h, columns in [(540, 960, 2)] + sizes:
        dump = json.loads((work / f"menu-{w}x{h}.json").read_text())
        check((dump["screen"]["width"], dump["screen"]["height"]) == (w, h), f"resized to {w}x{h}: {dump['screen']}")
        tiles = [o["rect"] for path, o in objects(dump).items()
                 if path.startswith(GRID) and path.count("/") == GRID.count("/")]
        top = min(r[1] for r in tiles)
        row = [r for r in tiles if abs(r[1] - top) < 1]
        check(len(row) == columns, f"{w}x{h}: {len(row)} columns, expected {columns}")
        check(max(r[0] + r[2] for r in row) > 0.94 * w and max(r[0] + r[2] for r in tiles) <= w + 0.5,
              f"{w}x{h}: the first row spans the window: {row}")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    with tempfile.TemporaryDirectory(prefix="pm-resize-") as tmp:
        resized_menu(sys.argv[1], Path(tmp))
        if os.environ.get("PIECEMERE_KEEP_SHOTS"):
            for shot in Path(tmp).glob("menu-*.png"):
                shutil.copy(shot, os.environ["PIECEMERE_KEEP_SHOTS"])
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        finish()
        print("SKIP: Xvfb or xdotool is not installed (scripts/setup installs them)")
        return SKIP
    binary = sys.argv[1]
    xvfb, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory(prefix="pm-window-") as tmp:
            work = Path(tmp)
            data = work / "data"
            data.mkdir()
            (data / "prefs.json").write_text(json.dumps({"ints": {"FirstGame": 1}, "strings": {"Language": "en"}}))

            # The first start: a portrait window inside the screen, its top bar on screen too.
            first = Run(binary, display, data, work, "first")
            rect = first.geometry()
            check(on_screen(rect), f"the first window {rect} fits the {SCREEN} screen")
            check(rect[2] < rect[3], f"the first window {rect} is portrait")
            dump = first.dump()
            check((dump["screen"]["width"], dump["screen"]["height"]) == rect[2:],
                  f"the game draws the window's size: {dump['screen']} against {rect}")
            bar = objects(dump).get("Canvas/SafeArea/TopBar")
            check(bar is not None and bar["rect"][1] >= 0 and rect[1] + bar["rect"][1] >= 0,
                  f"the menu's top bar is on the screen: {bar and bar['rect']}, window at {rect}")
            # The player moves and resizes it, then the session ends.
            first.xdotool("windowsize", first.window, "480", "700")
            first.xdotool("windowmove", first.window, "200", "40")
            time.sleep(0.5)
            check(first.geometry() == (200, 40, 480, 700), f"moved and resized: {first.geometry()}")
            first.end()
            check(kept(data) == {"x": 200, "y": 40, "width": 480, "height": 700, "maximised": False,
                                 "fullScreen": False}, f"the place is kept: {kept(data)}")

            # The next start opens there; put full screen (F11) it is kept full screen, with the
            # place it had before for when it leaves full screen.
            second = Run(binary, display, data, work, "second")
            check(second.geometry() == (200, 40, 480, 700), f"opened where it was left: {second.geometry()}")
            check((second.dump()["screen"]["width"], second.dump()["screen"]["height"]) == (480, 700),
                  f"and drawn at that size: {second.dump()['screen']}")
            second.xdotool("key", "--window", second.window, "F11")
            time.sleep(0.5)
            second.end()
            check(kept(data).get("fullScreen") is True and kept(data).get("width") == 480,
                  f"full screen is kept, with the size before it: {kept(data)}")
            third = Run(binary, display, data, work, "third")
            log = third.end()
            check("Window: 480x700 at 200,40, full screen" in log, f"opened full screen:\n{log[-2000:]}")

            # --window wins, and a run with it keeps nothing.
            before = kept(data)
            given = Run(binary, display, data, work, "given", ["--window", "360x640"])
            check(given.geometry()[2:] == (360, 640), f"--window 360x640 opened {given.geometry()}")
            given.end()
            check(kept(data) == before, f"--window keeps no place: {kept(data)}")

            # A place on a monitor that is gone: the window comes on the screen at the kept size.
            (data / "window.json").write_text(json.dumps(
                {"x": 3000, "y": 100, "width": 500, "height": 900, "maximised": False, "fullScreen": False}))
            lost = Run(binary, display, data, work, "lost")
            rect = lost.geometry()
            check(on_screen(rect) and rect[2] == 500 and rect[3] <= SCREEN[1],
                  f"a place on no display is dropped, the size fitted: {rect}")
            lost.end()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    finish()
    return 0


if __name__ == "__main__":
    sys.exit(main())
