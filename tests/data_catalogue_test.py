#!/usr/bin/env python3
"""Checks the built-in catalogue (data/catalogue.json) against the pictures and the credits.

Needs only the standard library: picture sizes are read from the PNG header and the JPEG
frame marker. Run: python3 tests/data_catalogue_test.py [DATA_DIR]
"""
import copy
import json
import re
import shutil
import struct
import sys
import tempfile
import unittest
from pathlib import Path

DATA = Path(__file__).resolve().parent.parent / "data"
MAX_SIDE = 1024
MAX_TOTAL_BYTES = 15 * 1024 * 1024
# A win pays about 6 coins on small boards: the cheap category must be affordable after three.
AFFORDABLE_PRICE = 18
FREE_LICENCES = {"GPL-2+", "LGPL-3", "CC-BY-4.0", "CC-BY-SA-3.0", "CC-BY-SA-4.0", "CC0-1.0"}
# Preference keys the game itself writes; no catalogue key may be one of them.
GAME_KEYS = {"Coins", "FirstGame", "LockScreenTutorial", "Language", "MajorUpdate1.0.4"}
ID_PATTERN = re.compile(r"^[a-z0-9_]+$")


def image_size(path):
    """(format, width, height) of a PNG or baseline/progressive JPEG file; raises ValueError."""
    data = path.read_bytes()
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        if data[12:16] != b"IHDR" or data[-8:-4] != b"IEND":
            raise ValueError("damaged PNG")
        w, h = struct.unpack(">II", data[16:24])
        return "png", w, h
    if data[:2] == b"\xff\xd8":
        if data[-2:] != b"\xff\xd9":
            raise ValueError("JPEG without its end marker")
        i = 2
        while i + 4 <= len(data):
            if data[i] != 0xFF:
                raise ValueError("damaged JPEG marker chain")
            marker = data[i + 1]
            if marker == 0xFF:
                i += 1
                continue
            length = struct.unpack(">H", data[i + 2:i + 4])[0]
            if marker in (0xC0, 0xC1, 0xC2):
                h, w = struct.unpack(">HH", data[i + 5:i + 9])
                return "jpeg", w, h
            i += 2 + length
        raise ValueError("JPEG without a frame header")
    raise ValueError("neither PNG nor JPEG")


def credit_blocks(text):
    """file name -> the lines of its entry in CREDITS."""
    blocks, current = {}, None
    for line in text.splitlines():
        m = re.match(r"^(\S+\.(?:jpg|png))\s+\(id (\S+),", line)
        if m:
            current = blocks.setdefault(m.group(1), {"id": m.group(2), "lines": []})
        elif not line.strip():
            current = None
        elif current is not None:
            current["lines"].append(line.strip())
    return blocks


def check(data_dir):
    """Every fault found in the catalogue of data_dir, as readable lines (empty: all good)."""
    problems = []
    pictures_dir = data_dir / "pictures"
    try:
        catalogue = json.loads((data_dir / "catalogue.json").read_text(encoding="utf-8"))
        categories = catalogue["imageCategories"]
    except (OSError, ValueError, KeyError, TypeError) as e:
        return [f"catalogue.json unreadable: {e!r}"]
    credits = credit_blocks((data_dir / "CREDITS").read_text(encoding="utf-8"))

    cat_fields = {"name": str, "sprite": str, "inAppId": str, "price": int, "locked": bool,
                  "isPreview": bool, "imageDataList": list}
    pic_fields = {"id": str, "texture": str, "sprite": str, "locked": bool}
    ids, textures, in_app_ids, names, files = {}, {}, {}, set(), set()
    big_enough, priced, ad_locked, total = 0, [], [], 0
    seen_priced = False
    for ci, cat in enumerate(categories):
        where = f"category {ci} ({cat.get('name')!r})"
        bad = [f for f, kind in cat_fields.items() if type(cat.get(f)) is not kind]
        if bad:
            problems.append(f"{where}: {', '.join(bad)} missing or of the wrong type")
            continue
        if cat["name"] in names:
            problems.append(f"{where}: name used twice")
        names.add(cat["name"])
        if cat["isPreview"]:
            problems.append(f"{where}: a built-in category is never a preview")
        if cat["price"] > 0:
            seen_priced = True
            priced.append(cat)
            if not cat["inAppId"] or not cat["locked"]:
                problems.append(f"{where}: a priced category needs an inAppId and locked true")
            else:
                in_app_ids.setdefault(cat["inAppId"], []).append(where)
        else:
            if cat["price"] != 0 or cat["inAppId"] or cat["locked"]:
                problems.append(f"{where}: a free category has price 0, no inAppId and is not locked")
            if seen_priced:
                problems.append(f"{where}: free categories come before the priced ones")
        pictures = cat["imageDataList"]
        if len(pictures) >= 8:
            big_enough += 1
        if not pictures or cat["sprite"] not in {p.get("sprite") for p in pictures}:
            problems.append(f"{where}: cover {cat['sprite']!r} is not one of its pictures")
        for pi, p in enumerate(pictures):
            pwhere = f"{where} picture {pi}"
            bad = [f for f, kind in pic_fields.items() if type(p.get(f)) is not kind]
            if bad:
                problems.append(f"{pwhere}: {', '.join(bad)} missing or of the wrong type")
                continue
            ids.setdefault(p["id"], []).append(pwhere)
            textures.setdefault(p["texture"], []).append(pwhere)
            if not ID_PATTERN.match(p["id"]) or not ID_PATTERN.match(p["texture"]):
                problems.append(f"{pwhere}: id and texture are lowercase letters, digits and _")
            if Path(p["sprite"]).stem != p["texture"] or "/" in p["sprite"]:
                problems.append(f"{pwhere}: file {p['sprite']!r} is not <texture>.jpg/.png")
            if p["locked"]:
                ad_locked.append(p["id"])
                if cat["price"] > 0:
                    problems.append(f"{pwhere}: an advertisement lock inside a priced category")
            files.add(p["sprite"])
            path = pictures_dir / p["sprite"]
            try:
                kind, w, h = image_size(path)
                total += path.stat().st_size
            except (OSError, ValueError) as e:
                problems.append(f"{pwhere}: {p['sprite']}: {e}")
                continue
            if path.suffix != {"jpeg": ".jpg", "png": ".png"}[kind]:
                problems.append(f"{pwhere}: {p['sprite']} holds a {kind} picture")
            if not (0 < w <= MAX_SIDE and 0 < h <= MAX_SIDE):
                problems.append(f"{pwhere}: {p['sprite']} is {w}x{h}, over {MAX_SIDE} px")
            credit = credits.get(p["sprite"])
            if credit is None:
                problems.append(f"{pwhere}: {p['sprite']} has no entry in CREDITS")
            elif credit["id"] != p["id"]:
                problems.append(f"{pwhere}: CREDITS names {p['sprite']} as id {credit['id']}")
            elif not any("part of this game" in line for line in credit["lines"]):
                fields = dict(line.split(":", 1) for line in credit["lines"] if ":" in line)
                licence = fields.get("Licence", "").strip()
                if not fields.get("Author", "").strip() or not fields.get("Package", "").strip():
                    problems.append(f"{pwhere}: CREDITS lacks the author or package of {p['sprite']}")
                if licence not in FREE_LICENCES:
                    problems.append(f"{pwhere}: CREDITS licence {licence!r} is not a known free one")

    for table, what in ((ids, "id"), (textures, "texture"), (in_app_ids, "inAppId")):
        for key, places in table.items():
            if len(places) > 1:
                problems.append(f"{what} {key!r} used {len(places)} times: {places}")
    # Ids, texture names and inAppIds all key the same preference store.
    keys = [set(ids), set(textures), set(in_app_ids), GAME_KEYS]
    for a in range(len(keys)):
        for b in range(a + 1, len(keys)):
            for key in sorted(keys[a] & keys[b]):
                problems.append(f"preference key {key!r} has two meanings")
    if big_enough < 6:
        problems.append(f"only {big_enough} categories hold 8 or more pictures (need 6)")
    if len(priced) != 2:
        problems.append(f"{len(priced)} priced categories (need exactly 2)")
    elif min(c["price"] for c in priced) > AFFORDABLE_PRICE or priced[0]["price"] == priced[1]["price"]:
        problems.append("one priced category must cost at most "
                        f"{AFFORDABLE_PRICE} coins and the other more")
    if len(ad_locked) != 2:
        problems.append(f"{len(ad_locked)} pictures locked behind an advertisement (need 2)")
    on_disk = {f.name for f in pictures_dir.iterdir() if f.is_file()}
    for orphan in sorted(on_disk - files):
        problems.append(f"pictures/{orphan} is in no category")
    for stray in sorted(set(credits) - files):
        problems.append(f"CREDITS lists {stray}, which no category holds")
    if total > MAX_TOTAL_BYTES:
        problems.append(f"the pictures take {total} bytes, over {MAX_TOTAL_BYTES}")
    return problems


class ShippedCatalogue(unittest.TestCase):
    def test_catalogue_matches_pictures_and_credits(self):
        problems = check(DATA)
        self.assertEqual(problems, [], "\n".join(problems))


class CheckerFindsFaults(unittest.TestCase):
    """Each damage to a copy of the real catalogue must be reported (the checker is not blind)."""

    @classmethod
    def setUpClass(cls):
        cls.original = json.loads((DATA / "catalogue.json").read_text(encoding="utf-8"))

    def damaged(self, edit_json=None, edit_files=None):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            shutil.copytree(DATA / "pictures", root / "pictures")
            shutil.copy(DATA / "CREDITS", root / "CREDITS")
            catalogue = copy.deepcopy(self.original)
            if edit_json:
                edit_json(catalogue["imageCategories"])
            (root / "catalogue.json").write_text(json.dumps(catalogue), encoding="utf-8")
            if edit_files:
                edit_files(root)
            return "\n".join(check(root))

    def test_each_fault_is_reported(self):
        def first_jpeg(root):
            return next(p for p in sorted((root / "pictures").glob("*.jpg")))

        def oversized(root):
            # A JPEG whose frame header claims 2048 x 10 (only the header is read).
            path = first_jpeg(root)
            data = bytearray(path.read_bytes())
            i = data.index(b"\xff\xc0") if b"\xff\xc0" in data else data.index(b"\xff\xc2")
            data[i + 5:i + 9] = struct.pack(">HH", 10, 2048)
            path.write_bytes(bytes(data))

        def truncated(root):
            path = first_jpeg(root)
            path.write_bytes(path.read_bytes()[:-100])

        def uncredited(root):
            path = root / "CREDITS"
            name = first_jpeg(root).name
            path.write_text(path.read_text(encoding="utf-8").replace(name + "  (id", "x" + name + "  (id"),
                            encoding="utf-8")

        def nonfree(root):
            path = root / "CREDITS"
            path.write_text(path.read_text(encoding="utf-8").replace("Licence: CC0-1.0", "Licence: unknown", 1),
                            encoding="utf-8")

        def second_picture(cats):
            return cats[1]["imageDataList"][1]

        cases = [
            ("same id twice",
             lambda c: second_picture(c).update(id=c[1]["imageDataList"][0]["id"]), None, "used 2 times"),
            ("texture equals another picture's id",
             lambda c: c[2]["imageDataList"][0].update(id=c[1]["imageDataList"][0]["texture"]), None,
             "two meanings"),
            ("picture file missing",
             lambda c: second_picture(c).update(sprite="gone.jpg", texture="gone"), None, "gone.jpg"),
            ("third priced category",
             lambda c: c[1].update(price=5, inAppId="unlock_x", locked=True), None, "priced categor"),
            ("third advertisement lock", lambda c: second_picture(c).update(locked=True), None,
             "3 pictures locked"),
            ("category too small", lambda c: [cat["imageDataList"].__delitem__(slice(7, None)) for cat in c[1:3]],
             None, "categories hold 8"),
            ("a later category's field damaged after an earlier fault",
             lambda c: (c[1].update(price="15"), c[5]["imageDataList"][0].update(id="img_kite")), None,
             "'img_kite' used 2 times"),
            ("id not stable-looking", lambda c: second_picture(c).update(id="Picture 2"), None, "lowercase"),
            ("picture bigger than 1024 px", None, oversized, "over 1024 px"),
            ("truncated JPEG", None, truncated, "end marker"),
            ("picture not in CREDITS", None, uncredited, "no entry in CREDITS"),
            ("licence not free", None, nonfree, "not a known free one"),
            ("file not in catalogue", None, lambda r: shutil.copy(first_jpeg(r), r / "pictures" / "extra.jpg"),
             "extra.jpg is in no category"),
        ]
        for name, edit_json, edit_files, expected in cases:
            with self.subTest(name):
                self.assertIn(expected, self.damaged(edit_json, edit_files))


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        DATA = Path(sys.argv.pop(1)).resolve()
    unittest.main(verbosity=2)
