"""Sound and feel in the real binary: the sound effects load on SDL's dummy audio driver without a
word in the log; a hint's join glows along its seam at 540x960 (a screenshot is taken mid-glow) and
the glow is gone half a second later; and with no audio device the game says so once and is
played to its end in silence."""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import FRAME, Game, check, finish, objects  # noqa: E402

PICTURE = Path(__file__).resolve().parents[2] / "data" / "pictures" / "sunset.png"


def main():
    binary = sys.argv[1]
    workdir = Path(tempfile.mkdtemp(prefix="pm-sound-e2e-"))
    game = Game(binary, workdir / "glow", extra_args=["--picture", str(PICTURE), "--across", "6"],
                prefs={"ints": {"FirstGame": 1, "FirstOpen": 1, "Hints": 5}, "strings": {}})
    # The hint flies for a third of a second, then joins: 25 frames after the key the seam glows.
    _, err = game.run(["wait 3", "key H", "frames 25", f"screenshot {workdir / 'mid-glow.png'}",
                       f"dump {game.dump_path('mid')}", "wait 0.5", f"dump {game.dump_path('after')}",
                       "solve 4", "wait 6", f"dump {game.dump_path('end')}"])
    check("Sounds:" not in err and "Music:" not in err, f"the sounds logged a problem: {err[-600:]}")
    check("JoinGlow" in objects(game.load("mid")), "no glow along the hint's seam")
    check((workdir / "mid-glow.png").stat().st_size > 0, "no screenshot mid-glow")
    check("JoinGlow" not in objects(game.load("after")), "the glow did not end")
    check(game.load("end")["board"].get("blockInput") is True, "the game did not end")

    # No audio device: one line says so, and the game goes on silent to its end.
    data_dir = workdir / "nodevice"
    data_dir.mkdir()
    (data_dir / "prefs.json").write_text('{"ints": {"FirstGame": 1}, "strings": {}}')
    script = workdir / "nodevice.script"
    script.write_text("wait 3\nsolve 4\nwait 6\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="no-such-driver")
    proc = subprocess.run([binary, "--fixed-dt", repr(FRAME), "--seed", "7", "--data-dir", str(data_dir),
                           "--picture", str(PICTURE), "--across", "5", "--script", str(script)],
                          capture_output=True, text=True, env=env, timeout=300)
    check(proc.returncode == 0, f"without a device the game failed ({proc.returncode}): {proc.stderr[-600:]}")
    told = [line for line in proc.stderr.splitlines() if "no audio" in line or "did not open" in line]
    check(len(told) == 1 and "goes on silent" in told[0], f"the missing device was not told once: {told}")
    finish()


if __name__ == "__main__":
    main()
