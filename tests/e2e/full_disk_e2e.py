#!/usr/bin/env python3
"""End-to-end check of the real binary on a data folder whose disk is full: the player is told
once, in their language, that progress cannot be stored; a saved puzzle finished there earns its
coins in memory; leaving it deletes its record, which frees the space, and the coins are on disk
when the game has ended.

The disk is a small tmpfs filled to the last byte, mounted in a mount namespace of its own
(`unshare`, as root or in a user namespace). Where the machine allows neither, the test builds'
full-disk seam stands in: PIECEMERE_TEST_DISK_FULL names the record, and the data folder counts as
full while it is there.

usage: full_disk_e2e.py PIECEMERE_BINARY
"""
import errno
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import Game, check, finish, objects  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
SUNSET = REPO / "data" / "pictures" / "sunset.png"
NOTICE = "Progress cannot be stored on this device."
INFO_TEXT = "InfoBox/InfoText"
SAVE = ["tap Canvas/SafeArea/TopBar/Right/SaveButton", "frames 2", "waitfor Canvas/SafeArea/TopBar/Left/ExitButton"]
NAMESPACES = (["unshare", "--mount"], ["unshare", "--user", "--map-root-user", "--mount"])


def info_box(dump):
    """The info box's text when it is shown, else None."""
    for path, o in objects(dump).items():
        if path.endswith(INFO_TEXT):
            return o.get("text")
    return None


def mount_tmpfs(folder, size):
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(folder)], check=True)


def fill(folder):
    """Writes into folder until the disk has no byte left."""
    fd = os.open(folder / "filler", os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        block = b"\0" * 4096
        while True:
            if os.write(fd, block) == 0:
                break
    except OSError as e:
        if e.errno != errno.ENOSPC:
            raise
    finally:
        os.close(fd)


def play(binary, workdir, record, mode):
    """The run on a full disk; `mode` is "tmpfs" (mounted here: this process is in its own mount
    namespace) or "seam"."""
    disk = workdir / "disk"
    disk.mkdir()
    if mode == "tmpfs":
        mount_tmpfs(disk, record.stat().st_size + (1 << 20))
    # The data folder on the disk; the scripts, dumps and the log stay off it.
    game = Game(binary, workdir / "run")
    game.data_dir = disk / "data"
    game.data_dir.mkdir()
    # The menu's first start stores the first hints: the first write that fails.
    game.data_dir.joinpath("prefs.json").write_text(json.dumps(
        {"ints": {"FirstGame": 1, "MajorUpdate1.0.4": 1, "Coins": 10}, "strings": {"Language": "sr"}}))
    saved = game.data_dir / "SavedPictures"
    saved.mkdir()
    kept = saved / record.name
    shutil.copyfile(record, kept)
    if mode == "tmpfs":
        fill(disk)
    else:
        os.environ["PIECEMERE_TEST_DISK_FULL"] = str(kept)
    dump = lambda name: f"dump {workdir / (name + '.json')}"  # noqa: E731
    _, err = game.run(["wait 1", dump("start"),
                       "tap Canvas/SafeArea/Browse/Tabs/ActivateInProgressTab", "frames 3",
                       f"tap Canvas/SafeArea/Browse/Pages/InProgress/Scroll/Viewport/Content/{kept.stem}",
                       "wait 0.5", "solve", "wait 1.5", dump("over"),
                       "waitfor Canvas/SafeArea/GameOver/Card/MenuButton",
                       "tap Canvas/SafeArea/GameOver/Card/MenuButton", "wait 0.5", dump("menu")])
    load = lambda name: json.loads((workdir / (name + ".json")).read_text())  # noqa: E731
    start, over, menu = load("start"), load("over"), load("menu")
    table = json.loads((REPO / "data" / "localization.json").read_text())["TextDictionary"]

    check(info_box(start) == table["sr"][NOTICE],
          f"{mode}: the menu's failed write told {info_box(start)!r}, not the notice in Serbian")
    failed = err.count(f"cannot save {game.data_dir / 'prefs.json'}")
    check(failed >= 2, f"{mode}: {failed} failed writes of the preferences before the space came back")
    coins = over["prefs"]["ints"].get("Coins", 0)
    check(over["board"] is not None and over["board"]["complete"] and coins > 10,
          f"{mode}: the continued puzzle was not won on the full disk (coins {coins})")
    check(info_box(over) is None, f"{mode}: the second failed write told the player again: {info_box(over)!r}")
    check(menu["scene"] == "MainMenu" and not kept.exists(),
          f"{mode}: leaving the finished puzzle did not delete its record")
    stored = json.loads((game.data_dir / "prefs.json").read_text())["ints"]
    check(stored.get("Coins") == coins and stored.get("Hints") == 5,
          f"{mode}: the disk holds {stored} after the space came back, not the {coins} coins and 5 hints")


def namespace():
    """The command prefix that gives this test a mount namespace where it may mount a tmpfs,
    or None."""
    probe = tempfile.mkdtemp(prefix="pm-mount-probe-")
    try:
        for prefix in NAMESPACES:
            try:
                done = subprocess.run(prefix + ["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", probe],
                                      capture_output=True)
            except OSError:
                return None
            if done.returncode == 0:
                return prefix
        return None
    finally:
        os.rmdir(probe)


def main():
    binary = sys.argv[1]
    if len(sys.argv) == 5 and sys.argv[2] == "--inside":
        play(binary, Path(sys.argv[3]), Path(sys.argv[4]), "tmpfs")
        finish()
        return
    workdir = Path(tempfile.mkdtemp(prefix="pm-full-disk-e2e-"))
    try:
        maker = Game(binary, workdir / "make", ["--picture", str(SUNSET), "--across", "4"])
        maker.run(["wait 3.2"] + SAVE)
        records = sorted((maker.data_dir / "SavedPictures").iterdir())
        if not check(len(records) == 1, f"{len(records)} records after one save"):
            finish()
        prefix = namespace()
        if prefix is None:
            print("mounting a tmpfs is not allowed here: the full-disk seam stands in")
            play(binary, workdir, records[0], "seam")
        else:
            print(f"a real full disk: a tmpfs in a mount namespace ({' '.join(prefix)})")
            inside = subprocess.run(prefix + [sys.executable, __file__, binary, "--inside", str(workdir),
                                              str(records[0])], capture_output=True, text=True, timeout=300)
            print(inside.stdout, end="")
            check(inside.returncode == 0, f"the run on the tmpfs failed:\n{inside.stderr[-4000:]}")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    finish()
    print("a full disk is told once and loses no coins once the space is back")


if __name__ == "__main__":
    main()
