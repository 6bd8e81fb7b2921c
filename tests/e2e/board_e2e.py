#!/usr/bin/env python3
"""End-to-end checks of the board in the real binary: the scatter, joining a true neighbour,
refusing a wrong or differently turned one, tap turns, and solving a whole board.

usage: board_e2e.py PIECEMERE_BINARY
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import Game, drag, new_workdir, pieces_by_id, tap  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
SUNSET = REPO / "data" / "pictures" / "sunset.png"
MOSAIC = REPO / "data" / "pictures" / "mosaic.png"
SCATTERED = 3.2  # seconds from the start: the scatter has ended by then
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def scatter_dump(game):
    game.run([f"wait {SCATTERED}", f"dump {game.dump_path('scatter')}"])
    return game.load("scatter")


def test_scatter_puts_every_piece_in_a_band(binary):
    game = Game(binary, new_workdir("pm-scatter-"), ["--picture", str(SUNSET), "--across", "8", "--rotate"])
    d = scatter_dump(game)
    check(d["scene"] == "GameScene", f"scene is {d['scene']}")
    check(d["board"]["blockInput"] is False, "input is still blocked after the scatter")
    check(len(d["pieces"]) == d["board"]["columns"] * d["board"]["rows"], "one piece per cell")
    for p in d["pieces"]:
        check(p["angle"] in (0, 90, 180, 270), f"piece {p['id']} turned to {p['angle']}")
    ys = sorted({round(p["y"], 3) for p in d["pieces"]})
    top = [y for y in ys if y > 0]
    bottom = [y for y in ys if y < 0]
    check(len(top) >= 1 and len(bottom) >= 1, f"two bands expected, rows at {ys}")
    # Rows of a band are one pitch apart.
    for band in (top, bottom):
        for a, b in zip(band, band[1:]):
            check(abs(abs(b - a) - 1.115) < 1e-3, f"band rows {a} and {b} are not 1.115 apart")
    n = len(d["pieces"])
    check(sum(1 for p in d["pieces"] if p["y"] > 0) == n // 2, "the top band holds half the pieces")
    # Every piece sits on its own slot of the two bands, as the scatter lays them out from the
    # camera: rows of slots down from the top band's first row, up from the bottom band's.
    slots = scatter_slots(d["camera"]["size"], d["camera"]["aspect"], n, max(top), min(bottom))
    free = list(slots)
    for p in d["pieces"]:
        hit = next((s for s in free if abs(s[0] - p["x"]) < 1e-3 and abs(s[1] - p["y"]) < 1e-3), None)
        check(hit is not None, f"piece {p['id']} at ({p['x']:.4f}, {p['y']:.4f}) is on no free slot")
        if hit:
            free.remove(hit)


def scatter_slots(size, aspect, n, y_top, y_bottom):
    pitch, half = 1.115, 0.5575
    h = n // 2
    b = size * aspect - half
    x0 = half - n * 0.25 * pitch if h * pitch < 2 * b else 0.25 - b
    usable = 2 * size * aspect - 0.5
    step = usable / int(usable / pitch)
    x, y, bottom_band, slots = x0, y_top, False, []
    for i in range(n):
        slots.append((x, y))
        first = i < h - 1
        if first or bottom_band:
            x += step
        else:
            x, y, bottom_band = x0, y_bottom, True
        if x > -x0:
            x = x0
            y += -pitch if first else pitch
    return slots


def test_true_neighbour_joins_and_others_do_not(binary):
    game = Game(binary, new_workdir("pm-join-"), ["--picture", str(MOSAIC), "--across", "6"])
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
    game = Game(binary, new_workdir("pm-turn-"), ["--picture", str(MOSAIC), "--across", "6", "--rotate"])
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
    game = Game(binary, new_workdir("pm-solve-"), ["--picture", str(SUNSET), "--across", "4"],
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
    print("end screen:", game.workdir / "end.png")


def main():
    binary = sys.argv[1]
    for test in (test_scatter_puts_every_piece_in_a_band, test_true_neighbour_joins_and_others_do_not,
                 test_turns_and_turned_neighbours, test_solving_a_board_ends_the_game):
        print("==", test.__name__)
        test(binary)
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)
    print("all board checks passed")


if __name__ == "__main__":
    main()
