#!/usr/bin/env python3
"""End-to-end checks of the board in the real binary: what the scatter must give (every piece on
a slot of its own in the two bands, in view and below the top bar, rows one pitch apart, quarter
turns), the scatter's worked examples, joining a true neighbour, refusing a wrong or differently
turned one, tap turns, solving a whole board, and finding one's way on the widest board with the
wheel, F, the FitView button and the lock.

Every run works in one temporary folder, removed at the end, also when a check fails or the run
is stopped. Screenshots of the big board's navigation go to $PM_SHOTS if set.

usage: board_e2e.py PIECEMERE_BINARY
"""
import math
import os
import signal
import sys
import tempfile
from collections import defaultdict
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import Game, check, drag, finish, pieces_by_id, tap, to_screen  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
SUNSET = REPO / "data" / "pictures" / "sunset.png"  # 1024 x 1024
MOSAIC = REPO / "data" / "pictures" / "mosaic.png"  # 1000 x 700
SCATTERED = 3.2  # seconds from the start: the scatter has ended by then
PITCH = 1.115  # slot pitch of the bands, also their row pitch
REACH = 0.5 + 8 / 30  # how far a scattered piece reaches from its centre, at any quarter turn
EPS = 1e-3
TOP_BAR = "Canvas/SafeArea/TopBar"
LOCK = "Canvas/SafeArea/TopBar/Right/LockButton"
FIT = "Canvas/SafeArea/PlayHelps/FitView"
workroot = None  # the one temporary folder of this run


def workdir(name):
    path = Path(workroot) / name
    path.mkdir()
    return path


def scatter_dump(game, at=SCATTERED, name="scatter"):
    game.run([f"wait {at}", f"dump {game.dump_path(name)}"])
    return game.load(name)


def bands(d):
    """The two bands as lists of rows, each row (y, [pieces left to right]); the top band's rows
    from its first row down, the bottom band's from its first row up."""
    rows = defaultdict(list)
    for p in d["pieces"]:
        rows[round(p["y"] / EPS)].append(p)
    top = sorted((k for k in rows if k > 0), reverse=True)
    bottom = sorted(k for k in rows if k < 0)
    as_rows = lambda keys: [(rows[k][0]["y"], sorted(rows[k], key=lambda p: p["x"])) for k in keys]  # noqa: E731
    return as_rows(top), as_rows(bottom)


def check_scatter(d, label, rotate):
    """What every scatter must give, whatever the board and the window."""
    n = len(d["pieces"])
    cam = d["camera"]
    half_w, half_h = cam["size"] * cam["aspect"], cam["size"]
    check(d["board"]["blockInput"] is False, f"{label}: input is still blocked after the scatter")
    check(n == d["board"]["columns"] * d["board"]["rows"], f"{label}: {n} pieces for the grid")
    check(sorted(p["id"] for p in d["pieces"]) == list(range(n)), f"{label}: piece ids are not 0..{n - 1}")
    for p in d["pieces"]:
        check(p["root"] == p["id"] and p["joined"] == 0, f"{label}: piece {p['id']} is joined after the scatter")
        # The whole cell in view, not only its centre.
        check(abs(p["x"] - cam["x"]) + 0.5 <= half_w + EPS and abs(p["y"] - cam["y"]) + 0.5 <= half_h + EPS,
              f"{label}: piece {p['id']} at ({p['x']:.3f}, {p['y']:.3f}) is out of the "
              f"{2 * half_w:.2f} x {2 * half_h:.2f} view")
        if rotate:
            check(p["angle"] in (0, 90, 180, 270), f"{label}: piece {p['id']} turned to {p['angle']}")
        else:
            check(p["angle"] == 0, f"{label}: piece {p['id']} turned to {p['angle']} without turning on")
    if rotate and n >= 12:
        check(len({p["angle"] for p in d["pieces"]}) > 1, f"{label}: every piece has the same angle")
    # The top band's pieces lie wholly below the top bar, in window pixels.
    bar = next(o["rect"] for o in d["objects"] if o["path"] == TOP_BAR)
    highest = min(to_screen(d, p["x"], p["y"] + REACH)[1] for p in d["pieces"])
    check(highest >= bar[1] + bar[3], f"{label}: a piece reaches to row {highest:.1f}, under the top bar "
          f"(to row {bar[1] + bar[3]:.1f})")

    top, bottom = bands(d)
    ntop = sum(len(r) for _, r in top)
    check(ntop == n // 2, f"{label}: the top band holds {ntop} of {n} pieces, not {n // 2}")
    x0 = min(p["x"] for p in d["pieces"])
    pitch = None
    for name, band, sign in (("top", top, -1), ("bottom", bottom, 1)):
        if not band:
            continue
        first_y = band[0][0]
        for k, (y, row) in enumerate(band):
            check(abs(y - (first_y + sign * k * PITCH)) < EPS,
                  f"{label}: {name} row {k} at y {y:.4f}, not {k} pitches from the first row {first_y:.4f}")
            xs = [p["x"] for p in row]
            check(abs(xs[0] - x0) < EPS, f"{label}: {name} row {k} starts at x {xs[0]:.4f}, not at {x0:.4f}")
            check(xs[-1] <= -x0 + EPS, f"{label}: {name} row {k} runs past x {-x0:.4f} to {xs[-1]:.4f}")
            for a, b in zip(xs, xs[1:]):
                pitch = b - a if pitch is None else pitch
                check(abs((b - a) - pitch) < EPS, f"{label}: slots {a:.4f} and {b:.4f} are not one pitch apart")
        if pitch is not None:
            check(pitch >= PITCH - EPS, f"{label}: slot pitch {pitch:.4f} is below {PITCH}: pieces overlap")
            full = int((-2 * x0) / pitch + 1e-6) + 1
            lengths = [len(r) for _, r in band]
            check(all(k == full for k in lengths[:-1]) and 0 < lengths[-1] <= full,
                  f"{label}: {name} rows hold {lengths}; every row but the last should hold {full}")
    # The pieces take the slots in a random order, not in id order.
    in_slot_order = [p["id"] for _, row in top + bottom for p in row]
    if n >= 8:
        check(in_slot_order != sorted(in_slot_order), f"{label}: the slots are filled in id order")
    return top, bottom, x0, pitch


def test_scatter_properties_in_every_window(binary):
    cases = [
        ((540, 960), SUNSET, 8, True),
        ((360, 640), SUNSET, 10, False),  # 110 pieces in a small portrait window
        ((1280, 720), MOSAIC, 6, True),
        ((1280, 720), MOSAIC, 4, False),  # few pieces: the rows are centred
    ]
    for window, picture, across, rotate in cases:
        label = f"{picture.stem} {across} across at {window[0]}x{window[1]}" + (" turned" if rotate else "")
        args = ["--picture", str(picture), "--across", str(across)] + (["--rotate"] if rotate else [])
        game = Game(binary, workdir(f"scatter-{window[0]}x{window[1]}-{across}"), args, window=window)
        d = scatter_dump(game)
        check(d["scene"] == "GameScene", f"{label}: scene is {d['scene']}")
        check_scatter(d, label, rotate)


def test_scatter_worked_examples(binary):
    # 48 pieces (the 1000 x 700 picture cut 8 across: 6 rows) in a window of aspect 0.5: the
    # camera size is 8 x 1.115 + 8 / 2.25, about 12.48; half the visible width less half a pitch
    # is B, about 5.68, too little for 24 slots at the plain pitch, so the rows start at
    # 0.25 - B, about -5.43; 10 slots fit a row, 1.20 apart; each band holds rows of 10, 10, 4.
    label = "48 pieces at aspect 0.5"
    game = Game(binary, workdir("example-48"), ["--picture", str(MOSAIC), "--across", "8"], window=(540, 1080))
    d = scatter_dump(game)
    cam = d["camera"]
    check(abs(cam["size"] - (8 * 1.115 + 8 / 2.25)) < EPS and cam["aspect"] == 0.5,
          f"{label}: camera size {cam['size']}, aspect {cam['aspect']}")
    top, bottom, x0, pitch = check_scatter(d, label, rotate=False)
    b = cam["size"] * cam["aspect"] - PITCH / 2
    check(abs(b - 5.68) < 0.005, f"{label}: B is {b:.4f}")
    check(abs(x0 - (0.25 - b)) < EPS and abs(x0 + 5.43) < 0.005, f"{label}: the rows start at x {x0:.4f}")
    check(pitch is not None and abs(pitch - (2 * cam["size"] * cam["aspect"] - 0.5) / 10) < EPS
          and abs(pitch - 1.20) < 0.005, f"{label}: slot pitch {pitch}")
    check([len(r) for _, r in top] == [10, 10, 4], f"{label}: top rows {[len(r) for _, r in top]}")
    check([len(r) for _, r in bottom] == [10, 10, 4], f"{label}: bottom rows {[len(r) for _, r in bottom]}")

    # An odd count: 35 pieces (7 across, 5 rows) put 17 in the top band, 18 in the bottom one.
    label = "35 pieces"
    game = Game(binary, workdir("example-35"), ["--picture", str(MOSAIC), "--across", "7", "--rotate"])
    d = scatter_dump(game)
    top, bottom, _, _ = check_scatter(d, label, rotate=True)
    check(len(d["pieces"]) == 35, f"{label}: {len(d['pieces'])} pieces")
    check(sum(len(r) for _, r in top) == 17 and sum(len(r) for _, r in bottom) == 18,
          f"{label}: bands of {sum(len(r) for _, r in top)} and {sum(len(r) for _, r in bottom)}")

    # Few pieces in a wide window: half of them fit one row at the plain pitch, so the rows start
    # at 0.5575 - n x 0.25 x 1.115 (12 pieces: -2.7875) and hold 5 slots each.
    label = "12 pieces at 1280x720"
    game = Game(binary, workdir("example-12"), ["--picture", str(MOSAIC), "--across", "4"], window=(1280, 720))
    d = scatter_dump(game)
    top, bottom, x0, _ = check_scatter(d, label, rotate=False)
    check(abs(x0 - (0.5575 - 12 * 0.25 * PITCH)) < EPS, f"{label}: the rows start at x {x0:.4f}")
    check([len(r) for _, r in top] == [5, 1] and [len(r) for _, r in bottom] == [5, 1],
          f"{label}: rows {[len(r) for _, r in top]} and {[len(r) for _, r in bottom]}")


def test_scatter_keeps_input_blocked_until_it_ends(binary):
    # Half a second in, the assembled picture shows (every piece in its own cell); during the
    # slide input stays blocked; after it every piece lies exactly on a slot (checked above).
    game = Game(binary, workdir("timeline"), ["--picture", str(MOSAIC), "--across", "6", "--rotate"])
    game.run(["wait 0.5", f"dump {game.dump_path('assembled')}", "wait 1.1", f"dump {game.dump_path('sliding')}"])
    assembled, sliding = game.load("assembled"), game.load("sliding")
    cols, rows = assembled["board"]["columns"], assembled["board"]["rows"]
    check(assembled["board"]["blockInput"] is True, "input is not blocked before the scatter")
    for p in assembled["pieces"]:
        home = (0.5 - cols / 2 + p["id"] % cols, 0.5 - rows / 2 + p["id"] // cols)
        check(abs(p["x"] - home[0]) < EPS and abs(p["y"] - home[1]) < EPS and p["angle"] == 0,
              f"piece {p['id']} left its cell before the scatter began")
    check(sliding["board"]["blockInput"] is True, "input was released while the pieces were still sliding")
    moved = sum(1 for a, s in zip(assembled["pieces"], sliding["pieces"]) if abs(a["x"] - s["x"]) > EPS)
    check(moved > 0, "nothing moved 1.6 s in: the dump is not from the slide")


def test_true_neighbour_joins_and_others_do_not(binary):
    game = Game(binary, workdir("join"), ["--picture", str(MOSAIC), "--across", "6"])
    d = scatter_dump(game)
    pieces = pieces_by_id(d)
    p0, p1, p2 = pieces[0], pieces[1], pieces[2]
    # Piece 1 to the right of piece 0 (its true neighbour); piece 2 dropped on the other side
    # of piece 0, where a wrong piece sits next to it.
    lines = [f"wait {SCATTERED}"]
    lines += drag(d, (p1["x"], p1["y"]), (p0["x"] + 1.0, p0["y"] + 0.05))
    lines += drag(d, (p2["x"], p2["y"]), (p0["x"], p0["y"] + 1.0))
    lines += [f"dump {game.dump_path('joined')}", f"screenshot {game.workdir / 'joined.png'}"]
    game.run(lines)
    j = pieces_by_id(game.load("joined"))
    check(j[0]["root"] == j[1]["root"], f"pieces 0 and 1 not in one group: roots {j[0]['root']}, {j[1]['root']}")
    check(j[0]["joined"] == 1 and j[1]["joined"] == 1, f"joined sides {j[0]['joined']}, {j[1]['joined']}")
    check(abs(j[1]["x"] - j[0]["x"] - 1.0) < 1e-4 and abs(j[1]["y"] - j[0]["y"]) < 1e-4,
          "piece 1 did not snap exactly beside piece 0")
    check(j[2]["root"] != j[0]["root"] and j[2]["joined"] == 0, "a wrong piece joined piece 0")


def test_turns_and_turned_neighbours(binary):
    game = Game(binary, workdir("turn"), ["--picture", str(MOSAIC), "--across", "6", "--rotate"])
    d = scatter_dump(game)
    pieces = pieces_by_id(d)
    # A pair of neighbours at different angles, and one piece to tap.
    pair = next((a, a + 1) for a in range(len(pieces) - 1)
                if (a + 1) % 6 != 0 and pieces[a]["angle"] != pieces[a + 1]["angle"])
    a, b = pieces[pair[0]], pieces[pair[1]]
    lines = [f"wait {SCATTERED}"]
    # Put b where it would fit beside a, at its own (different) angle: it must stay apart.
    lines += drag(d, (b["x"], b["y"]), (a["x"] + 1.0, a["y"]))
    lines += [f"dump {game.dump_path('apart')}"]
    t = pieces[5] if pieces[5]["id"] not in pair else pieces[6]
    for i in range(4):
        lines += tap(d, (t["x"], t["y"]))
        lines += [f"dump {game.dump_path(f'tap{i + 1}')}"]
    game.run(lines)
    apart = pieces_by_id(game.load("apart"))
    check(apart[a["id"]]["root"] != apart[b["id"]]["root"], "neighbours at different angles joined")
    angles = [pieces_by_id(game.load(f"tap{i + 1}"))[t["id"]]["angle"] for i in range(4)]
    expected = [(t["angle"] + 90 * (i + 1)) % 360 for i in range(4)]
    check(angles == expected, f"tap angles {angles}, expected {expected}")


def test_solving_a_board_ends_the_game(binary):
    game = Game(binary, workdir("solve"), ["--picture", str(SUNSET), "--across", "4"],
                prefs={"ints": {"FirstGame": 1, "Coins": 10}, "strings": {}})
    d = scatter_dump(game)
    cols, rows = d["board"]["columns"], d["board"]["rows"]
    pieces = pieces_by_id(d)
    # Every piece to its own cell of the assembled board, piece 0 first.
    lines = [f"wait {SCATTERED}"]
    for k in sorted(pieces):
        home = (0.5 - cols / 2 + k % cols, 0.5 - rows / 2 + k // cols)
        lines += drag(d, (pieces[k]["x"], pieces[k]["y"]), home)
    lines += [f"dump {game.dump_path('solved')}", "wait 6", f"dump {game.dump_path('end')}",
              f"screenshot {game.workdir / 'end.png'}"]
    game.run(lines)
    solved = game.load("solved")
    check(solved["board"]["blockInput"] is True, "input not blocked after the last join")
    check(solved["board"]["complete"] is True, "the completion test did not fire")
    end = game.load("end")
    stars = end["board"]["stars"]
    coins = 2 * stars * max(cols - 5, 1)
    check(stars in (1, 2, 3), f"stars {stars}")
    check(end["prefs"]["ints"].get("Coins") == 10 + coins, f"Coins {end['prefs']['ints'].get('Coins')}, "
          f"expected {10 + coins} for {stars} stars")
    paths = {o["path"]: o for o in end["objects"]}
    check("Canvas/SafeArea/GameOver" in paths, "the end screen is not showing")
    texts = [o.get("text") for o in end["objects"]]
    check(f"+{coins}" in texts, f"the end screen does not read +{coins}")


def test_big_board_solved_by_script(binary):
    # The desktop's widest board, turned: the 1000 x 700 picture cut 40 across (28 rows, 1,120
    # pieces) at 1280x720. The scatter puts every piece in view; `solve` then drops every piece at
    # its place through the player's drop, and the joins make one group of the whole picture.
    label = "40 across"
    game = Game(binary, workdir("big"), ["--picture", str(MOSAIC), "--across", "40", "--rotate"], window=(1280, 720),
                prefs={"ints": {"FirstGame": 1, "Coins": 0}, "strings": {}})
    game.run([f"wait {SCATTERED}", f"dump {game.dump_path('scatter')}", f"screenshot {game.workdir / 'scatter.png'}",
              "solve 8", f"dump {game.dump_path('solved')}", "wait 6", f"dump {game.dump_path('end')}"])
    d = game.load("scatter")
    check(d["board"]["columns"] == 40 and d["board"]["rows"] == 28,
          f"{label}: the board is {d['board']['columns']} x {d['board']['rows']}")
    check_scatter(d, label, rotate=True)
    solved = game.load("solved")
    pieces = solved["pieces"]
    check(len(pieces) == 1120, f"{label}: {len(pieces)} pieces")
    check(solved["board"]["complete"] is True, f"{label}: the completion test did not fire")
    check(len({p["root"] for p in pieces}) == 1, f"{label}: the solved board is {len({p['root'] for p in pieces})} groups")
    cols, rows = 40, 28
    for p in pieces:
        c, r = p["id"] % cols, p["id"] // cols
        sides = (c > 0) + (c < cols - 1) + (r > 0) + (r < rows - 1)
        check(p["joined"] == sides, f"{label}: piece {p['id']} joined on {p['joined']} sides, not {sides}")
    end = game.load("end")
    stars = end["board"]["stars"]
    check(stars == 3, f"{label}: a board solved in seconds rated {stars} stars")
    check(end["prefs"]["ints"].get("Coins") == 2 * 3 * (40 - 5),
          f"{label}: Coins {end['prefs']['ints'].get('Coins')}, expected {2 * 3 * 35}")
    # A solve that cannot start says why and stops the script.
    code, err = game.run(["frames 3", "solve"], expect_code=2)
    check("still scattering" in err, f"{label}: solve during the scatter said: {err[-300:]}")


def test_big_board_saves_and_continues(binary):
    # A 40-across game is saved in the same record as any other and continues as it was.
    label = "40 across, saved"
    game = Game(binary, workdir("big-save"), ["--picture", str(MOSAIC), "--across", "40", "--rotate"],
                window=(1280, 720))
    d = scatter_dump(game)
    pieces = pieces_by_id(d)
    pair = next((k, k + 1) for k in sorted(pieces) if k % 40 < 39 and pieces[k]["angle"] == pieces[k + 1]["angle"])
    a, b = pieces[pair[0]], pieces[pair[1]]
    turn = math.radians(a["angle"])
    save = ["tap Canvas/SafeArea/TopBar/Right/SaveButton", "frames 2", "waitfor Canvas/SafeArea/TopBar/Left/ExitButton"]
    game.run([f"wait {SCATTERED}"] + drag(d, (b["x"], b["y"]), (a["x"] + math.cos(turn), a["y"] + math.sin(turn)))
             + save + [f"dump {game.dump_path('saved')}"])
    saved = pieces_by_id(game.load("saved"))
    check(saved[pair[0]]["root"] == saved[pair[1]]["root"], f"{label}: pieces {pair} did not join before the save")
    folder = game.data_dir / "SavedPictures"
    files = sorted(folder.iterdir()) if folder.is_dir() else []
    if not check(len(files) == 1, f"{label}: the save left {len(files)} files"):
        return
    again = Game(binary, game.workdir, ["--continue", str(files[0])], window=(1280, 720))
    again.run(["frames 3", f"dump {game.dump_path('continued')}"])
    c = game.load("continued")
    check(c["board"]["columns"] == 40 and len(c["pieces"]) == 1120,
          f"{label}: continued as {c['board']['columns']} across, {len(c['pieces'])} pieces")
    cp = pieces_by_id(c)
    # A continued board runs every piece's join check, so two true neighbours that the scatter
    # happened to lay side by side in the bands, at one angle, snap together (a short move);
    # every other piece is exactly where it was saved.
    moved = [k for k in saved if abs(saved[k]["x"] - cp[k]["x"]) > 1e-4 or abs(saved[k]["y"] - cp[k]["y"]) > 1e-4
             or saved[k]["angle"] != cp[k]["angle"]]
    wrong = [k for k in moved if cp[k]["joined"] <= saved[k]["joined"] or saved[k]["angle"] != cp[k]["angle"]
             or math.hypot(saved[k]["x"] - cp[k]["x"], saved[k]["y"] - cp[k]["y"]) > 0.25]
    check(not wrong, f"{label}: pieces {wrong[:5]} are not where they were saved")
    check(len(moved) < 20, f"{label}: {len(moved)} pieces moved on continuing")
    check(cp[pair[0]]["root"] == cp[pair[1]]["root"], f"{label}: pieces {pair} are not joined again")

    # Continued in a narrow portrait window, the board lies as it was saved in the wide one, far
    # wider than this window's own table: the whole-table view (F) still shows every piece.
    narrow = Game(binary, game.workdir, ["--continue", str(files[0])], window=(540, 960))
    narrow.run(["frames 3", f"tap {LOCK}", "frames 2", "move 270 480", "wheel 3", "frames 1", "key F", "wait 0.6",
                f"dump {game.dump_path('narrow')}"] + shots("continued_narrow_540x960.png"))
    n = game.load("narrow")
    out = [p["id"] for p in n["pieces"] if not in_view(n, p)]
    check(not out, f"{label}: continued at 540x960, pieces {out[:5]} lie outside the whole table's view {n['camera']}")


def shots(name):
    folder = os.environ.get("PM_SHOTS")
    return [f"screenshot {Path(folder) / name}"] if folder else []


def in_view(d, p):
    cam = d["camera"]
    return (abs(p["x"] - cam["x"]) + REACH <= cam["size"] * cam["aspect"] + EPS
            and abs(p["y"] - cam["y"]) + REACH <= cam["size"] + EPS)


def test_big_board_navigation(binary):
    # The widest board at 1920x1080 (and the screenshots at 1280x720 too): from the whole table the
    # wheel, at the top band, reaches readable pieces (a cell a twelfth of the window's height) in
    # 5 to 7 notches; it never zooms out past the whole table; F glides back to it, as the tab's
    # FitView button and locking the camera do.
    for window in ((1920, 1080), (1280, 720)):
        w, h = window
        label = f"40 across at {w}x{h}"
        game = Game(binary, workdir(f"nav-{w}x{h}"), ["--picture", str(MOSAIC), "--across", "40"], window=window)
        d = scatter_dump(game)
        check_scatter(d, label, rotate=False)
        top_row = max(p["y"] for p in d["pieces"])
        cursor = to_screen(d, 0.0, top_row)
        tag = f"{w}x{h}"
        lines = [f"wait {SCATTERED}"] + shots(f"nav_overview_{tag}.png") + [f"tap {LOCK}", "frames 2",
                 f"move {cursor[0]:.1f} {cursor[1]:.1f}", "frames 1", f"dump {game.dump_path('n0')}"]
        for k in range(1, 9):
            lines += ["wheel 1", "frames 1", f"dump {game.dump_path(f'n{k}')}"]
            if k == 3:
                lines += shots(f"nav_3_notches_{tag}.png")
        lines += ["key F", "frames 6", f"dump {game.dump_path('gliding')}", "wait 0.6",
                  f"dump {game.dump_path('fitted')}"] + shots(f"nav_fit_{tag}.png")
        lines += ["wheel -1", "frames 1"] * 10 + [f"dump {game.dump_path('floor')}"]
        # Zoomed in again at the cursor (a tap leaves the pointer on its button), then the button,
        # and again, then the lock.
        at = [f"move {cursor[0]:.1f} {cursor[1]:.1f}", "frames 1"]
        lines += at + ["wheel 1", "frames 1"] * 4 + [f"dump {game.dump_path('in1')}", f"tap {FIT}", "wait 0.6",
                                                     f"dump {game.dump_path('button')}"]
        lines += at + ["wheel 1", "frames 1"] * 4 + [f"dump {game.dump_path('in2')}", f"tap {LOCK}", "wait 0.6",
                                                     f"dump {game.dump_path('locked')}"]
        lines += at + ["wheel 1", "frames 2", f"dump {game.dump_path('still')}"]
        # The window turned on its side: the locked camera keeps the whole table in view.
        lines += [f"resize {h} {w}", "wait 0.8", f"dump {game.dump_path('turned')}"] + shots(f"nav_turned_{h}x{w}.png")
        game.run(lines)
        sizes = [game.load(f"n{k}")["camera"]["size"] for k in range(9)]
        cams = {name: game.load(name)["camera"]
                for name in ("gliding", "fitted", "floor", "in1", "button", "in2", "locked", "still")}
        fit = cams["fitted"]["maxSize"]
        check(cams["in1"]["size"] < fit / 2 and cams["in2"]["size"] < fit / 2,
              f"{label}: the wheel did not zoom in before the button and the lock: {cams['in1']}, {cams['in2']}")
        check(abs(sizes[0] - d["camera"]["size"]) < EPS, f"{label}: unlocking moved the view: {sizes[0]}")
        readable = next((k for k, s in enumerate(sizes) if h / (2 * s) >= h / 12 - 0.01), None)
        check(readable is not None and 5 <= readable <= 7,
              f"{label}: readable pieces after {readable} notches (sizes {[round(s, 2) for s in sizes]})")
        check(all(a > b for a, b in zip(sizes, sizes[1:readable + 1] if readable else [])),
              f"{label}: a notch did not zoom in: {sizes}")
        near = game.load("n3")
        check(abs(to_screen(near, 0.0, top_row)[1] - cursor[1]) < 1.0,
              f"{label}: the wheel does not zoom about the cursor")
        g = cams["gliding"]
        check(sizes[-1] < g["size"] < fit - EPS, f"{label}: F jumped or did not move: {g['size']} of {fit}")
        for name in ("fitted", "floor", "button", "locked"):
            c = cams[name]
            check(abs(c["size"] - fit) < EPS and abs(c["x"]) < EPS and abs(c["y"]) < EPS,
                  f"{label}: {name}: the view is not the whole table: {c}")
        check(fit <= d["camera"]["size"] * 1.05 and fit >= d["camera"]["size"] * 1.02,
              f"{label}: the whole table's view {fit} is not a small margin past the board's {d['camera']['size']}")
        fitted = game.load("fitted")
        out = [p["id"] for p in fitted["pieces"] if not in_view(fitted, p)]
        check(not out, f"{label}: after F pieces {out[:5]} are out of view")
        check(cams["locked"]["locked"] is True and cams["still"]["size"] == cams["locked"]["size"],
              f"{label}: the locked camera zoomed: {cams['still']}")
        turned = game.load("turned")
        out = [p["id"] for p in turned["pieces"] if not in_view(turned, p)]
        check(abs(turned["camera"]["aspect"] - h / w) < EPS and not out,
              f"{label}: turned to {h}x{w}, pieces {out[:5]} are out of the locked view {turned['camera']}")


def main():
    global workroot
    binary = sys.argv[1]
    # A stop from outside (a test timeout) unwinds like an error, so the folder still goes.
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda signum, frame: sys.exit(128 + signum))
    with tempfile.TemporaryDirectory(prefix="pm-board-e2e-") as root:
        workroot = root
        for test in (test_scatter_properties_in_every_window, test_scatter_worked_examples,
                     test_scatter_keeps_input_blocked_until_it_ends, test_true_neighbour_joins_and_others_do_not,
                     test_turns_and_turned_neighbours, test_solving_a_board_ends_the_game,
                     test_big_board_solved_by_script, test_big_board_saves_and_continues,
                     test_big_board_navigation):
            print("==", test.__name__, flush=True)
            try:
                test(binary)
            except AssertionError as error:  # a run that exited wrongly: report it, go on
                check(False, f"{test.__name__}: {error}")
    finish()
    print("all board checks passed")


if __name__ == "__main__":
    main()
