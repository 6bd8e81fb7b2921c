#!/usr/bin/env python3
"""Writes the files the package carries in /usr/share/doc/piecemere and /usr/share/man: the
machine-readable copyright file (the game's licence, then every shipped picture, font and piece of
music with its author and licence, from data/CREDITS, whose whole text goes in too), the Debian
changelog and the manual page, both compressed reproducibly (gzip -9n: no name, no time).

usage: make_doc_files.py SOURCE_DIR OUT_DIR PACKAGE_VERSION
"""
import gzip
import re
import sys
from pathlib import Path

COMMON = "/usr/share/common-licenses/"
LICENCE_TEXTS = {
    "GPL-2+": f"""This program is free software; you can redistribute it and/or modify it under the terms
of the GNU General Public License as published by the Free Software Foundation; either version 2
of the License, or (at your option) any later version.

On Debian systems, the complete text of the GNU General Public License version 2 can be found
in "{COMMON}GPL-2".""",
    "LGPL-3": f"""This library is free software; you can redistribute it and/or modify it under the terms of
the GNU Lesser General Public License as published by the Free Software Foundation, version 3.

On Debian systems, the complete text of the GNU Lesser General Public License version 3 can be
found in "{COMMON}LGPL-3".""",
    "CC0-1.0": f"""To the extent possible under law, the authors have dedicated all copyright and related
and neighboring rights to this work to the public domain worldwide.

On Debian systems, the complete text of the CC0 1.0 Universal licence can be found in
"{COMMON}CC0-1.0".""",
    "CC-BY-4.0": """Creative Commons Attribution 4.0 International.
The complete text is at https://creativecommons.org/licenses/by/4.0/legalcode""",
    "CC-BY-SA-3.0": """Creative Commons Attribution-ShareAlike 3.0 Unported.
The complete text is at https://creativecommons.org/licenses/by-sa/3.0/legalcode""",
    "CC-BY-SA-4.0": """Creative Commons Attribution-ShareAlike 4.0 International.
The complete text is at https://creativecommons.org/licenses/by-sa/4.0/legalcode""",
}


def field_text(text):
    """A multi-line field value: each line indented by one space, empty lines as ' .'."""
    return "\n".join(" " + line if line.strip() else " ." for line in text.rstrip().splitlines())


def credits_entries(credits):
    """(section, file name, author, licence) for each entry of data/CREDITS with both fields."""
    entries, section, name, author = [], None, None, None
    for line in credits.splitlines():
        if line.startswith("Image packs ("):
            section = "packs"
        elif line.startswith("Music ("):
            section = "music"
        elif line.startswith("Fonts ("):
            section = "fonts"
        elif re.match(r"^(Pictures|Every picture)", line) and section is None:
            section = "pictures"
        if m := re.match(r"^(\S+\.(?:png|jpg|ogg))\s", line):
            name, author = m.group(1), None
        elif m := re.match(r"^\s+Author:\s+(.*)$", line):
            author = m.group(1).strip()
        elif (m := re.match(r"^\s+Licence:\s+(\S+)\s*$", line)) and name and author:
            entries.append((section or "pictures", name, author, m.group(1)))
            name, author = None, None
    return entries


def copyright_text(source):
    licence = (source / "LICENSE").read_text()
    credits = (source / "data" / "CREDITS").read_text()
    body = licence.split("\n", 2)[2]  # the text after the title line and the empty line
    out = [
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
        "Upstream-Name: piecemere",
        "Comment: The game's code, its drawings and its test pictures are under the MIT (Expat)",
        " licence; so are its sounds, made by its own tools/make_sounds.py. The pictures and music",
        " it ships are listed below file by file (its fonts come from the package",
        " fonts-dejavu-core, which carries their licence); the",
        " game's own credits text (data/CREDITS, also in /usr/share/piecemere/CREDITS) follows:",
        " .",
        field_text(credits),
        "",
        "Files: *",
        "Copyright: 2026 The Piecemere developers",
        "License: Expat",
        "",
    ]
    used = {"Expat"}
    packs = []
    for section, name, author, lic in credits_entries(credits):
        if lic not in LICENCE_TEXTS:
            sys.exit(f"make_doc_files: data/CREDITS names the licence {lic!r}, which this script has no text for")
        used.add(lic)
        if section == "packs":
            packs.append((name, author, lic))
            continue
        folder = "music" if section == "music" else "pictures"
        out += [f"Files: data/{folder}/{name}", f"Copyright: {author}", f"License: {lic}", ""]
    if packs:
        # The pack pictures sit inside the packs' bundles, so they share one paragraph.
        lics = sorted({lic for _, _, lic in packs})
        out += ["Files: data/packs/*", "Copyright: " + "\n ".join(sorted({a for _, a, _ in packs})),
                "License: " + " and ".join(lics),
                "Comment: " + "\n ".join(f"{n}: {a}, {lic}" for n, a, lic in packs), ""]
    out += ["License: Expat", field_text(body)]
    for lic in sorted(used - {"Expat"}):
        out += ["", f"License: {lic}", field_text(LICENCE_TEXTS[lic])]
    return "\n".join(out) + "\n"


def write_gzip(path, data):
    with open(path, "wb") as raw, gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as z:
        z.write(data)


def main():
    source, out, version = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    out.mkdir(parents=True, exist_ok=True)
    changelog = (source / "packaging" / "debian-changelog").read_bytes()
    top = re.match(rb"^piecemere \(([^)]+)\)", changelog)
    if not top or top.group(1).decode() != version:
        sys.exit(f"make_doc_files: packaging/debian-changelog must start with piecemere ({version})")
    # A new version is named in every file that carries one, or the build stops here.
    upstream = version.rsplit("-", 1)[0]
    metainfo = (source / "packaging" / "io.github.piecemere.Piecemere.metainfo.xml").read_text()
    top_release = re.search(r'<release version="([^"]+)"', metainfo)
    if not top_release or top_release.group(1) != upstream:
        sys.exit(f"make_doc_files: the AppStream data's newest release must be {upstream}")
    manual = (source / "packaging" / "piecemere.6").read_text()
    if f'"piecemere {upstream}"' not in manual.split("\n", 1)[0]:
        sys.exit(f"make_doc_files: the manual page's .TH line must name piecemere {upstream}")
    (out / "copyright").write_text(copyright_text(source))
    write_gzip(out / "changelog.Debian.gz", changelog)
    write_gzip(out / "piecemere.6.gz", (source / "packaging" / "piecemere.6").read_bytes())


if __name__ == "__main__":
    main()
