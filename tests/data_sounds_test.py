#!/usr/bin/env python3
"""The shipped sound effects against the script that makes them and the credits: every sound the
game plays is there, is what tools/make_sounds.py writes, lasts under 0.4 s and is credited; and
the check notices a changed, a missing and a too-long file on damaged copies.

usage: data_sounds_test.py DATA_DIR
"""
import shutil
import struct
import sys
import tempfile
import wave
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))
import make_sounds  # noqa: E402


def credited(data_dir):
    """The sound files named in the Sounds section of CREDITS."""
    text = (data_dir / "CREDITS").read_text(encoding="utf-8")
    if "Sounds (data/sounds/)" not in text:
        return set()
    section = text.split("Sounds (data/sounds/)", 1)[1]
    names = set()
    for line in section.splitlines():
        names.update(w.strip(",") for w in line.split() if w.strip(",").endswith(".wav"))
    return names


def main():
    data = Path(sys.argv[1])
    sounds = data / "sounds"
    failures = []
    problems = make_sounds.differences(sounds)
    failures += [f"shipped: {p}" for p in problems]
    expected = {f"{n}.wav" for n in make_sounds.NAMES}
    on_disk = {p.name for p in sounds.iterdir()}
    if on_disk != expected:
        failures.append(f"data/sounds holds {sorted(on_disk)}, not {sorted(expected)}")
    if not expected <= credited(data):
        failures.append(f"CREDITS does not name {sorted(expected - credited(data))}")

    # The check itself, on damaged copies: each fault must be told.
    def damaged(change, want):
        with tempfile.TemporaryDirectory() as tmp:
            copy = Path(tmp) / "sounds"
            shutil.copytree(sounds, copy)
            change(copy)
            found = make_sounds.differences(copy)
            if not any(want in p for p in found):
                failures.append(f"a copy with {want!r} expected was not told: {found}")

    def louder(copy):
        path = copy / "join.wav"
        rate, _, _, samples = make_sounds.read_samples(path)
        with wave.open(str(path), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(struct.pack(f"<{len(samples)}h", *(max(-32767, min(32767, s * 2)) for s in samples)))

    def longer(copy):
        with wave.open(str(copy / "coin.wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(make_sounds.RATE)
            w.writeframes(b"\0\0" * int(0.5 * make_sounds.RATE))

    damaged(louder, "join.wav differs")
    damaged(lambda c: (c / "drop.wav").unlink(), "drop.wav is missing")
    damaged(longer, "coin.wav lasts")
    for f in failures:
        print("FAIL: " + f)
    print("sounds: " + ("ok" if not failures else f"{len(failures)} failure(s)"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
