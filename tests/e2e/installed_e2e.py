#!/usr/bin/env python3
"""The game as a player installs it: the .deb is unpacked into an empty temporary root and the
installed binary is run from there by a user who is not root (as root, the run switches to
`nobody`), headless, with only HOME and XDG_DATA_HOME set to a fresh home of that user's. As root,
where the system lets it, the game runs in a mount namespace with an empty folder mounted over
the source tree, so that nothing of it can be read. It must read its files from the installed tree
(its "Assets:" line names the folder; the source tree is never mentioned), keep its preferences under $XDG_DATA_HOME/piecemere, reach the menu, and play one
game from the menu's catalogue to the end.

usage: installed_e2e.py PIECEMERE_DEB
"""
import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import FRAME, check, drag, finish, pieces_by_id, play_from_menu  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
APP_ID = "io.github.piecemere.Piecemere"
SCATTERED = 3.2  # seconds from the game scene's start: the scatter has ended by then


class Player:
    """Runs the installed binary as the player: as `nobody` when this script runs as root."""

    def __init__(self, root, work):
        self.binary = root / "usr" / "games" / "piecemere"
        self.work = work
        self.home = work / "home"
        self.xdg = self.home / "xdg-data"  # not there yet: the game makes it
        self.xdg_state = self.home / "xdg-state"
        self.xdg_cache = self.home / "xdg-cache"
        self.home.mkdir(mode=0o700)
        self.prefix = []
        self.uid = os.geteuid()
        self.source_hidden = False
        if os.geteuid() == 0:
            user = pwd.getpwnam("nobody")
            self.uid = user.pw_uid
            self.prefix = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups"]
            for path in (work, self.home):
                os.chown(path, user.pw_uid, user.pw_gid)
            hide = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                    'mount -t tmpfs -o size=1m,mode=0755 none "$0" && exec "$@"', str(REPO)]
            probe = subprocess.run(hide + ["test", "!", "-e", str(REPO / "data")], capture_output=True)
            if probe.returncode == 0:
                self.prefix = hide + self.prefix
                self.source_hidden = True
                print(f"the game runs with {REPO} hidden from it")
            else:
                print("note: no mount namespace here; the source tree stays visible, the log is checked")
        self.runs = 0
        self.version = "?"

    def run(self, args, lines=None, extra_env=None):
        """Runs the game with `args` (and a script of `lines`); returns (exit code, stdout, stderr)."""
        if lines is not None:
            self.runs += 1
            script = self.work / f"run{self.runs}.script"
            script.write_text("\n".join(lines) + "\n")
            args = ["--headless", "--fixed-dt", repr(FRAME), "--seed", "7", "--window", "540x960",
                    "--script", str(script)] + args
        env = {"PATH": "/usr/bin:/bin", "HOME": str(self.home), "XDG_DATA_HOME": str(self.xdg),
               "XDG_STATE_HOME": str(self.xdg_state), "XDG_CACHE_HOME": str(self.xdg_cache),
               "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy", "LANG": "C.UTF-8"}
        env.update(extra_env or {})
        proc = subprocess.run(self.prefix + [str(self.binary)] + args, capture_output=True, text=True,
                              env=env, cwd=self.work, timeout=300)
        return proc.returncode, proc.stdout, proc.stderr

    def dump(self, name):
        return self.work / f"{name}.json"


def check_layout(root):
    usr = root / "usr"
    check(sorted(p.name for p in root.iterdir()) == ["usr"], f"the package holds more than usr/: {list(root.iterdir())}")
    check(os.access(usr / "games" / "piecemere", os.X_OK), "no /usr/games/piecemere")
    share = usr / "share"
    for path in ["piecemere/catalogue.json", "piecemere/localization.json", "piecemere/icon.png",
                 "piecemere/CREDITS", f"applications/{APP_ID}.desktop",
                 f"metainfo/{APP_ID}.metainfo.xml", f"icons/hicolor/scalable/apps/{APP_ID}.svg",
                 "man/man6/piecemere.6.gz", "doc/piecemere/copyright", "doc/piecemere/changelog.Debian.gz"]:
        check((share / path).is_file(), f"the package has no /usr/share/{path}")
    for size in (48, 64, 128, 256, 512):
        check((share / f"icons/hicolor/{size}x{size}/apps/{APP_ID}.png").is_file(), f"no {size} px icon")
    # No copies of the system's fonts (the package depends on fonts-dejavu-core) and no test data.
    fonts = sorted(str(p.relative_to(root)) for p in root.rglob("*.ttf"))
    check(not fonts, f"the package carries fonts of its own: {fonts}")
    test_data = sorted(str(p.relative_to(root)) for p in root.rglob("*") if "Test" in p.name or p.name == "fonts")
    check(not test_data, f"the package carries test data: {test_data}")


def check_control_and_hardening(deb, root):
    """The package's dependencies, and the binary built with Debian's hardening flags."""
    depends = subprocess.run(["dpkg-deb", "-f", str(deb), "Depends"], capture_output=True, text=True,
                             check=True).stdout
    names = {d.strip().split()[0] for d in depends.replace("|", ",").split(",") if d.strip()}
    check("fonts-dejavu-core" in names, f"the package does not depend on fonts-dejavu-core: {depends.strip()}")
    check("libsdl2-2.0-0" in names, f"the libraries' dependencies are missing: {depends.strip()}")
    binary = root / "usr" / "games" / "piecemere"
    dynamic = subprocess.run(["readelf", "-d", "-W", str(binary)], capture_output=True, text=True, check=True).stdout
    check("BIND_NOW" in dynamic or "Flags: NOW" in dynamic, "the binary is not linked with -z now (bind-now)")
    headers = subprocess.run(["readelf", "-l", "-W", str(binary)], capture_output=True, text=True, check=True).stdout
    check("GNU_RELRO" in headers, "the binary has no read-only relocations (relro)")
    symbols = subprocess.run(["readelf", "--dyn-syms", "-W", str(binary)], capture_output=True, text=True,
                             check=True).stdout
    check("__stack_chk_fail" in symbols, "the binary is built without the stack protector")
    check(any(w.endswith("_chk") or "_chk@" in w for w in symbols.split()),
          "the binary calls no fortified libc function (_FORTIFY_SOURCE)")


def check_plain_run(player, stderr, label):
    assets = player.binary.parent.parent / "share" / "piecemere"
    check(f"Assets: {assets}\n" in stderr, f"{label}: the game did not read its files from {assets}:\n{stderr[-2000:]}")
    check(str(REPO) not in stderr, f"{label}: the run mentions the source tree {REPO}:\n{stderr[-2000:]}")
    check("No window icon" not in stderr, f"{label}: the window icon was not found")


def test_version(player):
    code, out, _ = player.run(["--version"])
    check(code == 0 and out.startswith("piecemere ") and len(out.split()) == 2, f"--version gave {code} {out!r}")
    player.version = out.split()[-1] if out.split() else "?"
    code, out, _ = player.run(["--help"])
    check(code == 0 and "--version" in out, "--help does not mention --version")


def test_first_start_reaches_the_menu(player):
    code, _, err = player.run([], ["wait 1.5", f"screenshot {player.work / 'menu.png'}",
                                   f"dump {player.dump('menu')}"])
    if not check(code == 0, f"the menu run exited {code}:\n{err[-3000:]}"):
        return
    check_plain_run(player, err, "menu run")
    menu = json.loads(player.dump("menu").read_text())
    check(menu["scene"] == "MainMenu", f"the first start shows {menu['scene']}, not the menu")
    texts = {o.get("text") for o in menu["objects"]}
    check("Classics" in texts, "the menu's catalogue has no Classics category")
    check((player.work / "menu.png").stat().st_size > 0, "no screenshot of the menu")
    prefs = player.xdg / "piecemere" / "prefs.json"
    if check(prefs.is_file(), f"no preferences at {prefs}"):
        check(prefs.stat().st_uid == player.uid and player.uid != 0, "the game did not run as the player")
    check(not (player.home / ".local").exists(), "with XDG_DATA_HOME set the game still wrote to ~/.local")


def test_one_game_from_the_menu(player):
    prefs_path = player.xdg / "piecemere" / "prefs.json"
    prefs = json.loads(prefs_path.read_text())
    prefs.setdefault("ints", {}).update({"FirstGame": 1, "Coins": 10})  # past the first-game tutorial
    stat = prefs_path.stat()
    prefs_path.write_text(json.dumps(prefs))
    os.chown(prefs_path, stat.st_uid, stat.st_gid)

    start = ["wait 1"] + play_from_menu("Classics", "img_sunset", 6) + [f"wait {SCATTERED}"]
    # The same seed and frame times give the same scatter, so a second run can drag to it.
    code, _, err = player.run([], start + [f"dump {player.dump('scatter')}"])
    if not check(code == 0, f"the scatter run exited {code}:\n{err[-3000:]}"):
        return
    d = json.loads(player.dump("scatter").read_text())
    if not check(d["scene"] == "GameScene", f"the game did not start ({d['scene']})"):
        return
    cols, rows = d["board"]["columns"], d["board"]["rows"]
    pieces = pieces_by_id(d)
    lines = list(start)
    for k in sorted(pieces):
        home = (0.5 - cols / 2 + k % cols, 0.5 - rows / 2 + k // cols)
        lines += drag(d, (pieces[k]["x"], pieces[k]["y"]), home)
    lines += ["wait 1.5", f"dump {player.dump('end')}", "tap Canvas/SafeArea/GameOver/Card/MenuButton",
              "wait 0.5", f"dump {player.dump('back')}"]
    code, _, err = player.run([], lines)
    if not check(code == 0, f"the game run exited {code}:\n{err[-3000:]}"):
        return
    check_plain_run(player, err, "game run")
    end = json.loads(player.dump("end").read_text())
    check(end["board"]["complete"] is True, "the board was not completed")
    check(json.loads(player.dump("back").read_text())["scene"] == "MainMenu", "not back in the menu after the game")
    coins = json.loads(prefs_path.read_text())["ints"].get("Coins")
    check(isinstance(coins, int) and coins > 10, f"the won coins were not kept under XDG_DATA_HOME (Coins {coins})")


def test_log_file_and_the_crash_line(player):
    """The runs so far left their logs under $XDG_STATE_HOME (three kept); a SIGSEGV sent to a
    running game leaves the signal and a backtrace at the end of its log, and ends it by that
    signal."""
    folder = player.xdg_state / "piecemere"
    log = folder / "piecemere.log"
    if not check(log.is_file(), f"no log file at {log}"):
        return
    check(log.stat().st_uid == player.uid, "the log file is not the player's")
    kept = sorted(p.name for p in folder.iterdir())
    check(kept == ["piecemere.log", "piecemere.log.1", "piecemere.log.2"], f"the log folder holds {kept}")
    # The first start (the menu run, two runs back) found the language; later ones took it stored.
    first, last = (folder / "piecemere.log.2").read_text(), log.read_text()
    check(first.splitlines()[0].endswith(" piecemere " + player.version) and
          "Language: en (LANG is C.UTF-8)\n" in first,
          f"the first start's log does not open with the version and tell the language:\n{first[:1500]}")
    check("Language: en (the stored choice)\n" in last, f"the last run's log does not tell the language:\n{last[:1500]}")
    check(not (player.home / ".local").exists() and not (player.home / ".cache").exists(),
          "with the XDG folders set the game still wrote to ~/.local or ~/.cache")
    bundles = player.xdg_cache / "piecemere" / "bundles"
    check(bundles.is_dir() and any(bundles.iterdir()), f"the shipped packs' bundles are not cached in {bundles}")
    check(not (player.xdg / "piecemere" / "BundleCache").exists(), "a bundle cache is still in the data folder")

    script = player.work / "long.script"
    script.write_text("wait 120\n")  # real time: no --fixed-dt
    env = {"PATH": "/usr/bin:/bin", "HOME": str(player.home), "XDG_DATA_HOME": str(player.xdg),
           "XDG_STATE_HOME": str(player.xdg_state), "XDG_CACHE_HOME": str(player.xdg_cache),
           "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy", "LANG": "C.UTF-8"}
    proc = subprocess.Popen(player.prefix + [str(player.binary), "--headless", "--script", str(script)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env,
                            cwd=player.work)
    try:
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and "Language: " not in (log.read_text() if log.exists() else ""):
            time.sleep(0.1)
        time.sleep(0.5)
        os.kill(proc.pid, signal.SIGSEGV)
        _, err = proc.communicate(timeout=60)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    check(proc.returncode == -signal.SIGSEGV, f"the crashed game ended with {proc.returncode}, not by SIGSEGV")
    text = log.read_text()
    at = text.find("crash: signal 11 (SIGSEGV)\n")
    if check(at >= 0, f"no crash line in the log:\n{text[-2000:]}"):
        frames = [line for line in text[at:].splitlines()[1:] if "[0x" in line]
        check(len(frames) >= 3, f"the crash line has no backtrace:\n{text[at:]}")
        check(text.endswith("(end of the backtrace)\n"), f"the backtrace is cut short:\n{text[at:]}")
    check("crash: signal 11 (SIGSEGV)" in err, "the crash line is not on stderr too")


def main():
    deb = Path(sys.argv[1]).resolve()
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda signum, frame: sys.exit(128 + signum))
    # As root the player is `nobody`, who must reach the folder: /tmp, whatever TMPDIR says.
    work = Path(tempfile.mkdtemp(prefix="pm-installed-", dir="/tmp" if os.geteuid() == 0 else None))
    try:
        root = work / "root"
        subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
        os.chmod(work, 0o755)
        check_layout(root)
        check_control_and_hardening(deb, root)
        player = Player(root, work)
        for test in (test_version, test_first_start_reaches_the_menu, test_one_game_from_the_menu,
                     test_log_file_and_the_crash_line):
            print("==", test.__name__, flush=True)
            test(player)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    finish()
    print("the installed game passed")


if __name__ == "__main__":
    main()
