#!/usr/bin/env python3
"""Synthesizes the game's sound effects into data/sounds/ as short WAV files (44.1 kHz, mono,
16-bit): picking a piece up, dropping it, a join (a snap), a turn, the finished picture, a coin
of the count-up and a button press. Everything is computed from sines, decaying envelopes and a
seeded noise generator, so the files come out the same on every run.

usage: make_sounds.py [--check] [FOLDER]
  FOLDER   where the files go (default: data/sounds beside this script's tree)
  --check  write nothing; compare the files in FOLDER with what this script makes and say which
           differ (exit 1), so a hand-edited or stale file is noticed
"""
import io
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 44100
# The files, in the order of the game's Sound list (platform/audio/SoundEffects.h).
NAMES = ["pickup", "drop", "join", "turn", "finish", "coin", "button"]
MAX_SECONDS = 0.4


class Noise:
    """A small linear congruential generator: the same white noise on every machine."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def samples(seconds):
    return range(int(seconds * RATE))


def tone(freq_from, freq_to, seconds, decay, start=0.0, gain=1.0):
    """A sine gliding from freq_from to freq_to, with an attack of 2 ms and an exponential decay
    (`decay` per second), as (start sample, values)."""
    out, phase = [], 0.0
    n = int(seconds * RATE)
    for i in range(n):
        t = i / RATE
        f = freq_from + (freq_to - freq_from) * (i / max(n - 1, 1))
        phase += 2.0 * math.pi * f / RATE
        attack = min(1.0, t / 0.002)
        out.append(gain * attack * math.exp(-decay * t) * math.sin(phase))
    return int(start * RATE), out


def noise_burst(seconds, decay, seed, smooth, start=0.0, gain=1.0, high=False):
    """Decaying noise through a one-pole low-pass (`smooth` 0..1, higher = darker); `high` keeps
    what the low-pass removes instead (a bright tick)."""
    rng, out, low = Noise(seed), [], 0.0
    for i in samples(seconds):
        x = rng.next()
        low += (1.0 - smooth) * (x - low)
        v = x - low if high else low
        out.append(gain * math.exp(-decay * i / RATE) * v)
    return int(start * RATE), out


def mix(seconds, parts, peak):
    """The parts summed into `seconds` of sound, scaled to `peak` of full scale, with the last
    5 ms faded out so the end does not click."""
    total = [0.0] * int(seconds * RATE)
    for start, values in parts:
        for i, v in enumerate(values):
            if start + i < len(total):
                total[start + i] += v
    top = max(abs(v) for v in total) or 1.0
    fade = int(0.005 * RATE)
    for i in range(fade):
        total[len(total) - 1 - i] *= i / fade
    return [v * peak / top for v in total]


def make(name):
    """The samples (floats in -1..1) of one sound."""
    if name == "pickup":  # a light lift: a short rising blip over a soft tick
        return mix(0.09, [tone(620, 900, 0.09, 45.0), noise_burst(0.02, 220.0, 7, 0.5, gain=0.3, high=True)], 0.45)
    if name == "drop":  # a piece laid on the table: a low, dull thud
        return mix(0.12, [tone(190, 110, 0.12, 38.0), noise_burst(0.05, 90.0, 11, 0.93, gain=0.8)], 0.6)
    if name == "join":  # the snap: a sharp bright click, a hard wooden knock under it
        return mix(0.14, [noise_burst(0.012, 500.0, 23, 0.35, gain=1.0, high=True),
                          tone(2300, 2100, 0.05, 90.0, gain=0.7),
                          tone(760, 620, 0.14, 32.0, gain=0.8),
                          tone(380, 330, 0.10, 40.0, gain=0.4)], 0.8)
    if name == "turn":  # a quick swish of the piece going round
        swish = noise_burst(0.16, 0.0, 31, 0.75)
        shaped = [v * math.sin(math.pi * i / len(swish[1])) ** 2 for i, v in enumerate(swish[1])]
        return mix(0.16, [(0, shaped), tone(520, 700, 0.16, 14.0, gain=0.08)], 0.45)
    if name == "finish":  # the picture whole: a rising three-note chime (C, E, G and the octave)
        notes = [(1046.5, 0.0), (1318.5, 0.07), (1568.0, 0.14), (2093.0, 0.21)]
        parts = []
        for f, at in notes:
            parts.append(tone(f, f, 0.39 - at, 11.0, start=at, gain=0.6))
            parts.append(tone(2 * f, 2 * f, 0.39 - at, 22.0, start=at, gain=0.15))
        return mix(0.39, parts, 0.7)
    if name == "coin":  # a coin counted: a short bright ping
        return mix(0.08, [tone(1975.5, 1975.5, 0.08, 55.0), tone(2637.0, 2637.0, 0.08, 70.0, gain=0.5)], 0.4)
    if name == "button":  # a button pressed: a tiny dry click
        return mix(0.035, [tone(1500, 1100, 0.035, 150.0), noise_burst(0.006, 900.0, 43, 0.4, gain=0.5, high=True)],
                   0.4)
    raise ValueError(name)


def to_int16(values):
    return [max(-32767, min(32767, round(v * 32767))) for v in values]


def wav_bytes(values):
    frames = struct.pack(f"<{len(values)}h", *to_int16(values))
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    return buffer.getvalue()


def read_samples(path):
    """(rate, channels, sample width, int16 samples) of a WAV file."""
    with wave.open(str(path), "rb") as w:
        raw = w.readframes(w.getnframes())
        return w.getframerate(), w.getnchannels(), w.getsampwidth(), struct.unpack(f"<{len(raw) // 2}h", raw)


def differences(folder):
    """What in `folder` is not this script's output, as readable lines (empty: all the same).
    Samples may differ by one step: the sine of another machine's C library may round apart."""
    problems = []
    for name in NAMES:
        path = folder / f"{name}.wav"
        if not path.is_file():
            problems.append(f"{path.name} is missing")
            continue
        try:
            rate, channels, width, have = read_samples(path)
        except (wave.Error, EOFError, struct.error) as e:
            problems.append(f"{path.name} is not a readable WAV file ({e})")
            continue
        want = to_int16(make(name))
        if (rate, channels, width) != (RATE, 1, 2):
            problems.append(f"{path.name} is {rate} Hz, {channels} channel(s), {8 * width} bit, not {RATE} Hz mono 16 bit")
        elif len(have) != len(want) or any(abs(a - b) > 1 for a, b in zip(have, want)):
            problems.append(f"{path.name} differs from what tools/make_sounds.py makes")
        if len(have) / max(rate, 1) >= MAX_SECONDS:
            problems.append(f"{path.name} lasts {len(have) / rate:.3f} s, not under {MAX_SECONDS} s")
    return problems


def main():
    args = sys.argv[1:]
    check = "--check" in args
    rest = [a for a in args if a != "--check"]
    folder = Path(rest[0]) if rest else Path(__file__).resolve().parent.parent / "data" / "sounds"
    if check:
        problems = differences(folder)
        for p in problems:
            print("make_sounds: " + p, file=sys.stderr)
        return 1 if problems else 0
    folder.mkdir(parents=True, exist_ok=True)
    for name in NAMES:
        (folder / f"{name}.wav").write_bytes(wav_bytes(make(name)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
