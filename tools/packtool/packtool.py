#!/usr/bin/env python3
"""Builds an image pack for the game's content service.

    packtool.py DESCRIPTION.json TREE

DESCRIPTION.json describes one pack (paths of pictures are relative to the description's folder
unless absolute):

    {"ID": "Colour Waves", "folder": "ColourWaves", "ProductID": "", "IsBought": false,
     "coinPrice": 0, "Version": 1, "cover": "pictures/a.jpg",
     "pictures": [{"file": "pictures/a.jpg", "name": "waves_a", "id": "pack_waves_a", "locked": false}]}

TREE is the content service's tree of static files (the one any web server can serve):

    TREE/auth/anonymous.json                        the anonymous sign-in (written when missing)
    TREE/database/ImagePackBundleData.json          the pack list; this pack's entry is added or replaced
    TREE/database/ImagePackBundleDataTest.json      the test list (the same content)
    TREE/storage/packs/<folder>/preview.zip         the preview bundle: the cover, no pictures
    TREE/storage/packs/<folder>/full.zip            the full bundle: the cover and every picture

The ID is the category's name and its text key (add its texts to data/localization.json); the
folder (default: the ID with anything but letters, digits, '_', '-' and '.' turned into '-')
names the storage folder.

A bundle is a zip archive of DataHolder.json and the pictures it names, flat (no folders).
Pictures are scaled to at most 1024 px on the longer side and stored as JPEG. The archives are
built deterministically (fixed times, sorted entries), so the same input gives the same bytes.
"""

import io
import json
import re
import sys
import zipfile
from pathlib import Path

MAX_SIDE = 1024
SAFE_NAME = re.compile(r"^[A-Za-z0-9_][A-Za-z0-9_.-]{0,99}$")
# A pack's ID is also its category's name and text key, so it may hold spaces (not at the ends).
SAFE_ID = re.compile(r"^[A-Za-z0-9_]([A-Za-z0-9_. -]{0,98}[A-Za-z0-9_.-])?$")


def fail(message):
    sys.stderr.write("packtool: " + message + "\n")
    sys.exit(1)


def picture_bytes(path):
    from PIL import Image, ImageOps

    with Image.open(path) as im:
        im = ImageOps.exif_transpose(im)
        im = im.convert("RGB")
        im.thumbnail((MAX_SIDE, MAX_SIDE), Image.LANCZOS)
        out = io.BytesIO()
        im.save(out, "JPEG", quality=85, optimize=True)
        return out.getvalue()


def write_zip(path, entries):
    path.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name in sorted(entries):
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, entries[name])


def update_list(path, record):
    packs = []
    if path.exists() and path.read_text().strip():
        packs = json.loads(path.read_text())
    packs = [p for p in packs if p.get("ID") != record["ID"]]
    packs.append(record)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(packs, indent=2) + "\n")


def main(argv):
    if len(argv) != 3:
        fail("usage: packtool.py DESCRIPTION.json TREE")
    description_file = Path(argv[1])
    tree = Path(argv[2])
    desc = json.loads(description_file.read_text())
    base = description_file.parent
    pack_id = desc["ID"]
    if not SAFE_ID.match(pack_id):
        fail("the ID may hold letters, digits, spaces, '_', '-' and '.' only")
    folder_name = desc.get("folder") or re.sub(r"[^A-Za-z0-9_.-]", "-", pack_id)
    if not SAFE_NAME.match(folder_name):
        fail("the folder may hold letters, digits, '_', '-' and '.' only")

    def source(p):
        p = Path(p)
        return p if p.is_absolute() else base / p

    pictures = {}
    image_list = []
    for item in desc["pictures"]:
        name = item["name"] + ".jpg"
        if not SAFE_NAME.match(name) or name in pictures:
            fail("picture name %r is not a plain, unique file name" % item["name"])
        pictures[name] = picture_bytes(source(item["file"]))
        image_list.append({"sprite": name, "locked": bool(item.get("locked", False)), "id": item["id"]})
    cover_name = folder_name + "_cover.jpg"
    cover = picture_bytes(source(desc["cover"]))

    def category(is_preview, images):
        return {"name": pack_id, "sprite": cover_name, "inAppId": "", "price": 0, "locked": False,
                "isPreview": is_preview, "imageDataList": images}

    preview = {"DataHolder.json": json.dumps({"imageCategories": [category(True, [])]}).encode(),
               cover_name: cover}
    full = dict(pictures)
    full[cover_name] = cover
    full["DataHolder.json"] = json.dumps({"imageCategories": [category(False, image_list)]}).encode()
    folder = "packs/" + folder_name
    write_zip(tree / "storage" / folder / "preview.zip", preview)
    write_zip(tree / "storage" / folder / "full.zip", full)

    record = {"ID": pack_id, "ProductID": desc.get("ProductID", ""), "IsBought": bool(desc.get("IsBought", False)),
              "coinPrice": int(desc.get("coinPrice", 0)), "PreviewImageLocation": folder + "/preview.zip",
              "StorageLocation": folder + "/full.zip", "Version": int(desc.get("Version", 1))}
    for location in ("ImagePackBundleData", "ImagePackBundleDataTest"):
        update_list(tree / "database" / (location + ".json"), record)
    auth = tree / "auth" / "anonymous.json"
    if not auth.exists():
        auth.parent.mkdir(parents=True, exist_ok=True)
        auth.write_text(json.dumps({"uid": "anonymous"}) + "\n")
    print(json.dumps(record))


if __name__ == "__main__":
    main(sys.argv)
