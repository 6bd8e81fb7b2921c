#!/usr/bin/python3
"""Builds the game's built-in picture catalogue from Debian's wallpaper packages.

Writes, from the table below:
  data/pictures/<texture>.jpg  each picture scaled to at most 1024 px on its longer side, sRGB,
                               baseline JPEG at quality 85, without metadata;
  data/catalogue.json          the catalogue: categories in menu order with their pictures;
  data/CREDITS                 author, licence, package and original file of every picture.

The two pictures of the first category (sunset.png, mosaic.png) are drawn by
tools/make_test_pictures.py and are left as they are.

Tool dependencies only (the game itself needs none of them; scripts/setup does not install
them): Debian's Python 3 with Pillow (python3-pil) and the packages the pictures come from:

  apt-get install python3-pil mate-backgrounds plasma-workspace-wallpapers \
      lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 ukui-wallpapers

Run from anywhere: /usr/bin/python3 tools/make_catalogue.py [--check]
With --check nothing is written; the script only says whether every source file is there.

A picture's `id` and texture name are written here by hand and never change, whatever the
order: the id keys the picture's advertisement unlock and its old saved-game file name, the
texture name keys its stars, so renaming either would lose a player's progress.
"""
import io
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PICTURES = ROOT / "data" / "pictures"
MAX_SIDE = 1024
QUALITY = 85

MATE = "/usr/share/backgrounds/mate"
KDE = "/usr/share/wallpapers"
BG = "/usr/share/backgrounds"

# Licences as the packages' copyright files (or, for the Plasma wallpapers, each wallpaper's
# own metadata) state them.
LICENCES = {
    "GPL-2+": "GNU General Public License, version 2 or later",
    "LGPL-3": "GNU Lesser General Public License, version 3",
    "CC-BY-4.0": "Creative Commons Attribution 4.0 International",
    "CC-BY-SA-3.0": "Creative Commons Attribution-ShareAlike 3.0",
    "CC-BY-SA-4.0": "Creative Commons Attribution-ShareAlike 4.0 International",
    "CC0-1.0": "Creative Commons Zero 1.0 (public domain dedication)",
}


def mate(name, author, year):
    return {"package": "mate-backgrounds", "source": f"{MATE}/{name}",
            "author": f"{author} ({year})", "licence": "GPL-2+"}


def kde(folder):
    """A Plasma wallpaper: its largest landscape image; author and licence from its metadata."""
    return {"package": "plasma-workspace-wallpapers", "kde": folder}


def lomiri(name, author, year, licence, release):
    return {"package": f"lomiri-wallpapers-{release}", "source": f"{BG}/{name}",
            "author": f"{author} ({year})", "licence": licence}


def ukui(name):
    return {"package": "ukui-wallpapers", "source": f"{BG}/{name}",
            "author": "Ubuntu Kylin community contributors (2013-2020)", "licence": "CC-BY-SA-3.0"}


def pic(picture_id, texture, origin=None, locked=False, file=None):
    return {"id": picture_id, "texture": texture, "file": file or f"{texture}.jpg",
            "locked": locked, "origin": origin}


GAME_DRAWN = {"package": None, "author": "drawn by tools/make_test_pictures.py of this game",
              "licence": None, "source": None}

# Menu order. Free categories come first: the menu moves the coin-priced ones between them.
CATALOGUE = [
    {"name": "Classics", "inAppId": "", "price": 0, "pictures": [
        pic("img_sunset", "sunset", GAME_DRAWN, file="sunset.png"),
        pic("img_mosaic", "mosaic", GAME_DRAWN, file="mosaic.png"),
    ]},
    {"name": "Flowers & Leaves", "inAppId": "", "price": 0, "pictures": [
        pic("img_fresh_flower", "fresh_flower", mate("nature/FreshFlower.jpg", "Jens Ansorg", 2005)),
        pic("img_yellow_flower", "yellow_flower", mate("nature/YellowFlower.jpg", "Charles Barbin", 2008)),
        pic("img_garden", "garden", mate("nature/Garden.jpg", "Charles Barbin", 2008)),
        pic("img_lady_bird", "lady_bird", mate("nature/LadyBird.jpg", "Charles Barbin", 2008), locked=True),
        pic("img_two_wings", "two_wings", mate("nature/TwoWings.jpg", "Charles Barbin", 2008)),
        pic("img_seeding", "seeding", lomiri("seeding_by_Clements_Engelhardt.jpg", "Clemens Engelhardt", 2018, "CC0-1.0", "16.04")),
        pic("img_fallen_leaf", "fallen_leaf", kde("FallenLeaf")),
        pic("img_dragonfly", "dragonfly", lomiri("Dragonfly_by_Bolly.jpg", '"Bolly"', 2018, "CC-BY-SA-4.0", "16.04")),
        pic("img_rain_drops", "rain_drops", mate("nature/RainDrops.jpg", '"blackcombwhistler07"', 2008)),
        pic("img_blinds", "blinds", mate("nature/Blinds.jpg", "Lennart Poettering", 2008)),
        pic("img_green_meadow", "green_meadow", mate("nature/GreenMeadow.jpg", "Timothy Schellhase", 2005)),
    ]},
    {"name": "Water", "inAppId": "", "price": 0, "pictures": [
        pic("img_evening_glow", "evening_glow", kde("EveningGlow")),
        pic("img_by_the_water", "by_the_water", kde("BytheWater")),
        pic("img_aqua", "aqua", mate("nature/Aqua.jpg", "Charles Barbin", 2008)),
        pic("img_summer_1am", "summer_1am", kde("summer_1am")),
        pic("img_mountain_stream", "mountain_stream", lomiri("life_by_Aitzol_Berasategi.jpg", "Aitzol Berasategi", 2018, "CC-BY-4.0", "16.04")),
        pic("img_dune", "dune", mate("nature/Dune.jpg", "Marco Cogoni", 2007)),
        pic("img_cold_ripple", "cold_ripple", kde("ColdRipple")),
        pic("img_darkest_hour", "darkest_hour", kde("DarkestHour")),
    ]},
    {"name": "Landscapes", "inAppId": "", "price": 0, "pictures": [
        pic("img_picos_de_europa", "picos_de_europa", lomiri("picosdeeuropa_by_Aitzol_Berasategi.jpg", "Aitzol Berasategi", 2018, "CC-BY-4.0", "16.04"), locked=True),
        pic("img_aitzgorri", "aitzgorri", lomiri("aitzgorri_by_Aitzol_Berasategi.jpg", "Aitzol Berasategi", 2018, "CC-BY-4.0", "16.04")),
        pic("img_mountain_sunset", "mountain_sunset", lomiri("sunset_by_Aitzol_Berasategi.jpg", "Aitzol Berasategi", 2018, "CC-BY-4.0", "16.04")),
        pic("img_forest_path", "forest_path", kde("Path")),
        pic("img_one_stands_out", "one_stands_out", kde("OneStandsOut")),
        pic("img_kite", "kite", kde("Kite")),
        pic("img_tidal_flats", "tidal_flats", lomiri("Bridge_by_Sander_Klootwijk.jpg", "Sander Klootwijk", 2018, "CC-BY-SA-4.0", "16.04")),
        pic("img_storm", "storm", mate("nature/Storm.jpg", "Sergey Nazarov", 2008)),
    ]},
    {"name": "Illustrations", "inAppId": "", "price": 0, "pictures": [
        pic("img_autumn", "autumn", kde("Autumn")),
        pic("img_safe_landing", "safe_landing", kde("SafeLanding")),
        pic("img_elephants", "elephants", mate("abstract/Elephants.jpg", "Wyng Stancikaite", 2020)),
        pic("img_altai", "altai", kde("Altai")),
        pic("img_goldfish", "goldfish", ukui("goldfish.png")),
        pic("img_calla", "calla", ukui("calla.png")),
        pic("img_the_mouse", "the_mouse", ukui("the-mouse.jpg")),
        pic("img_painting_colors", "painting_colors", lomiri("Painting-Colors_by__herobrine7gamer.jpg", "HEROBRINE7GAMER", 2021, "CC-BY-SA-3.0", "20.04")),
        pic("img_rollpaper", "rollpaper", ukui("rollpaper.png")),
        pic("img_desert", "desert", ukui("desert.png")),
    ]},
    {"name": "Abstract", "inAppId": "", "price": 0, "pictures": [
        pic("img_kokkini", "kokkini", kde("Kokkini")),
        pic("img_rhythm", "rhythm", ukui("rhythm.jpg")),
        pic("img_opal", "opal", kde("Opal")),
        pic("img_string", "string", ukui("string.jpg")),
        pic("img_elarun", "elarun", kde("Elarun")),
        pic("img_fluent_color", "fluent_color", ukui("fluent-color.png")),
        pic("img_plasma_flow", "plasma_flow", kde("Flow")),
        pic("img_cluster", "cluster", kde("Cluster")),
        pic("img_kay", "kay", kde("Kay")),
        pic("img_patak", "patak", kde("Patak")),
    ]},
    {"name": "Everyday", "inAppId": "unlock_everyday", "price": 15, "pictures": [
        pic("img_colorful_cups", "colorful_cups", kde("ColorfulCups")),
        pic("img_fig_bowl", "fig_bowl", lomiri("Picture_0B_by_freespace.jpg", 'Trevor "Freespace"', 2018, "CC-BY-4.0", "16.04")),
        pic("img_brushes", "brushes", lomiri("Picture_1A_by_freespace.jpg", 'Trevor "Freespace"', 2018, "CC-BY-4.0", "16.04")),
        pic("img_two_friends", "two_friends", lomiri("friends_by_Aitzol_Berasategi.jpg", "Aitzol Berasategi", 2018, "CC-BY-4.0", "16.04")),
        pic("img_nuthatch", "nuthatch", lomiri("Kleiber_by_Lukas_Baubkus.jpg", "Lukas Baubkus", 2021, "CC-BY-SA-3.0", "20.04")),
        pic("img_wine_corner", "wine_corner", lomiri("Wine_by_Jakkub_Mede.jpg", "Jakub Mede", 2018, "CC-BY-4.0", "16.04")),
        pic("img_flying_bird", "flying_bird", lomiri("free_by_Peter_Nerlich.jpg", "Peter Nerlich", 2018, "CC-BY-SA-4.0", "16.04")),
        pic("img_wall_clock", "wall_clock", lomiri("greentock_by_Peter_Nerlich.jpg", "Peter Nerlich", 2018, "CC-BY-SA-4.0", "16.04")),
        pic("img_grey_waves", "grey_waves", kde("Grey")),
    ]},
    {"name": "Digital Art", "inAppId": "unlock_digital_art", "price": 40, "pictures": [
        pic("img_pastel_hills", "pastel_hills", kde("PastelHills")),
        pic("img_milky_way", "milky_way", kde("MilkyWay")),
        pic("img_infinite_sea", "infinite_sea", lomiri("Infinite-Sea_by_Aury88.jpg", "Aury88", 2019, "CC-BY-SA-3.0", "20.04")),
        pic("img_shell", "shell", kde("Shell")),
        pic("img_volna", "volna", kde("Volna")),
        pic("img_ice_cold", "ice_cold", kde("IceCold")),
        pic("img_canopee", "canopee", kde("Canopee")),
        pic("img_cascade", "cascade", kde("Cascade")),
        pic("img_honeywave", "honeywave", kde("Honeywave")),
    ]},
]


def kde_origin(folder):
    """Largest landscape image of a Plasma wallpaper folder, with author and licence."""
    base = Path(KDE) / folder
    images = []
    for f in (base / "contents" / "images").iterdir():
        w, _, h = f.stem.partition("x")
        if w.isdigit() and h.isdigit() and int(w) >= int(h):
            images.append((int(w) * int(h), f))
    source = max(images)[1]
    author = licence = None
    meta = base / "metadata.json"
    if meta.exists():
        plugin = json.loads(meta.read_text(encoding="utf-8"))["KPlugin"]
        author = ", ".join(a["Name"] for a in plugin["Authors"])
        licence = plugin["License"]
    else:
        for line in (base / "metadata.desktop").read_text(encoding="utf-8").splitlines():
            key, _, value = line.partition("=")
            if key == "X-KDE-PluginInfo-Author":
                author = value
            elif key == "X-KDE-PluginInfo-License":
                licence = value
    licence = {"LGPLv3": "LGPL-3", "LGPL-3.0": "LGPL-3"}.get(licence, licence)
    if licence not in LICENCES or not author:
        sys.exit(f"make_catalogue: unclear licence or author for {base}: {licence!r} {author!r}")
    return {"package": "plasma-workspace-wallpapers", "source": str(source), "author": author,
            "licence": licence, "folder": folder}


def resolve(origin):
    return kde_origin(origin["kde"]) if "kde" in origin else origin


def scale(source, target):
    from PIL import Image, ImageCms, ImageOps

    im = Image.open(source)
    im = ImageOps.exif_transpose(im)
    icc = im.info.get("icc_profile")
    if icc:
        if im.mode not in ("RGB", "RGBA"):
            im = im.convert("RGBA" if "A" in im.getbands() or im.mode == "P" else "RGB")
        src = ImageCms.ImageCmsProfile(io.BytesIO(icc))
        im = ImageCms.profileToProfile(im, src, ImageCms.createProfile("sRGB"), outputMode=im.mode)
    if im.mode in ("RGBA", "LA", "P"):
        im = im.convert("RGBA")
        flat = Image.new("RGB", im.size, (255, 255, 255))
        flat.paste(im, mask=im.getchannel("A"))
        im = flat
    im = im.convert("RGB")
    w, h = im.size
    k = MAX_SIDE / max(w, h)
    if k < 1:
        im = im.resize((max(1, round(w * k)), max(1, round(h * k))), Image.LANCZOS)
    im.save(target, "JPEG", quality=QUALITY, optimize=True, progressive=False, subsampling="4:2:0")
    return im.size


def catalogue_json():
    categories = []
    for cat in CATALOGUE:
        pictures = [{"id": p["id"], "texture": p["texture"], "sprite": p["file"], "locked": p["locked"]}
                    for p in cat["pictures"]]
        categories.append({
            "name": cat["name"],
            "sprite": cat["pictures"][0]["file"],
            "inAppId": cat["inAppId"],
            "price": cat["price"],
            "locked": cat["price"] > 0,
            "isPreview": False,
            "imageDataList": pictures,
        })
    return {"imageCategories": categories}


def credits_text(rows):
    out = [
        "Pictures and fonts shipped with the game",
        "========================================",
        "",
        "Every picture under data/pictures/ is listed below with its author, licence, the Debian",
        "package it was taken from and its original file there. The photographs and artwork were",
        "scaled down (at most 1024 px on the longer side), converted to sRGB where they carried a",
        "colour profile and saved again as JPEG by tools/make_catalogue.py; nothing else was",
        "changed. The licences allow this; the ShareAlike and GPL/LGPL licences ask that these",
        "copies keep the same licence, which they do. The full licence texts are in",
        "/usr/share/common-licenses/ (GPL-2, LGPL-3, CC0-1.0) and in each package's",
        "/usr/share/doc/<package>/copyright on a Debian system.",
        "",
        "Licences:",
    ]
    for key, title in LICENCES.items():
        out.append(f"  {key:13} {title}")
    out.append("")
    for cat, p, origin in rows:
        out.append(f"{p['file']}  (id {p['id']}, category \"{cat}\")")
        if origin["package"] is None:
            out.append(f"  {origin['author']}; part of this game")
        else:
            out.append(f"  Author:  {origin['author']}")
            out.append(f"  Licence: {origin['licence']}")
            if origin["package"] == "plasma-workspace-wallpapers":
                out.append("           (the wallpaper's own metadata; the package's copyright file: GPL-2+)")
            out.append(f"  Package: {origin['package']}")
            out.append(f"  Source:  {origin['source']}")
        out.append("")
    out += [
        "Fonts (data/fonts/)",
        "-------------------",
        "DejaVuSans.ttf, DejaVuSans-Bold.ttf",
        "  DejaVu fonts: Bitstream Vera derivative (c) 2003 Bitstream, Inc.; DejaVu changes in the",
        "  public domain. Licence: Bitstream Vera Fonts licence (free, with the Vera and Arev",
        "  notices), full text in data/fonts/LICENSE.",
        "  Package: fonts-dejavu-core (the game's Debian package depends on it and ships no copy)",
        "",
    ]
    return "\n".join(out)


def main():
    check = "--check" in sys.argv[1:]
    rows, missing = [], []
    for cat in CATALOGUE:
        for p in cat["pictures"]:
            try:
                origin = resolve(p["origin"])
            except FileNotFoundError as e:
                missing.append(f"{p['origin']['package']}: {e.filename}")
                continue
            if origin["source"] and not Path(origin["source"]).exists():
                missing.append(f"{origin['package']}: {origin['source']}")
            rows.append((cat["name"], p, origin))
    if missing:
        print("make_catalogue: source files missing (install the packages named):", file=sys.stderr)
        for m in missing:
            print("  " + m, file=sys.stderr)
        return 1
    if check:
        print(f"make_catalogue: all {len(rows)} sources present")
        return 0
    PICTURES.mkdir(parents=True, exist_ok=True)
    for _, p, origin in rows:
        if origin["source"]:
            size = scale(origin["source"], PICTURES / p["file"])
            print(f"{p['file']:28} {size[0]}x{size[1]}  <- {origin['source']}")
    (ROOT / "data" / "catalogue.json").write_text(
        json.dumps(catalogue_json(), indent=2, ensure_ascii=False) + "\n", encoding="utf-8")
    (ROOT / "data" / "CREDITS").write_text(credits_text(rows), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
