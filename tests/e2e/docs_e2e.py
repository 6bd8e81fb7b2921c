#!/usr/bin/env python3
"""The documents agree with the game they describe: `--help` against the README's command line
and script actions and the manual page's options; the environment variables the code reads
against the manual page; the version in CMake, `--version`, the AppStream release and the Debian
changelog; the pieces across in the manual page and the AppStream text; the desktop entry's
startup notification and Serbian texts.

usage: docs_e2e.py PIECEMERE_BINARY
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pmrun import check, finish  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
PACKAGING = REPO / "packaging"
APP_ID = "io.github.piecemere.Piecemere"
# Read by test builds only (the disk-full seam): not the player's to set.
TEST_ONLY_VARIABLES = {"PIECEMERE_TEST_DISK_FULL"}


def help_text(binary):
    proc = subprocess.run([binary, "--help"], capture_output=True, text=True, timeout=60)
    check(proc.returncode == 0, f"--help exited {proc.returncode}")
    return proc.stdout


def help_options(text):
    return {m.group(1) for m in re.finditer(r"^  (--[a-z-]+)", text, re.M)}


def help_actions(text):
    lines = text.split("Script actions", 1)[1].splitlines()[2:]
    return {usage.split()[0] for line in lines if line.strip() for usage in line.strip().split(" | ")}


def readme_options(readme):
    block = readme.split("## Command line", 1)[1].split("```", 2)[1]
    return {m.group(1) for m in re.finditer(r"^(--[a-z-]+)", block, re.M)}


def readme_actions(readme):
    paragraph = readme.split("Scripts hold one action a line", 1)[1].split("A\ndump holds", 1)[0]
    return {m.group(1).split()[0] for m in re.finditer(r"`([a-z0-9]+[^`]*)`", paragraph)}


def man_options(man):
    return {m.group(1).replace("\\-", "-") for m in re.finditer(r"\\-\\-((?:[a-z]|\\-)+)", man)}


def test_help_and_readme(binary):
    text = help_text(binary)
    readme = (REPO / "README.md").read_text()
    opts = help_options(text)
    check(readme_options(readme) == opts,
          f"README's command line {sorted(readme_options(readme))} is not --help's {sorted(opts)}")
    man_opts = {"--" + o for o in man_options((PACKAGING / "piecemere.6").read_text())}
    check(man_opts == opts, f"the manual page's options {sorted(man_opts)} are not --help's {sorted(opts)}")
    actions = help_actions(text)
    check({"wait", "tap", "waitfor", "close", "dump", "solve"} <= actions, f"--help lists the actions {sorted(actions)}")
    check(readme_actions(readme) == actions,
          f"README's script actions {sorted(readme_actions(readme))} are not --help's {sorted(actions)}")


def test_environment_in_the_manual():
    read = set()
    for source in (REPO / "src").rglob("*.cpp"):
        read |= set(re.findall(r'(?:getenv|EnvPath)\("([A-Z_]+)"\)', source.read_text()))
    read |= {"XDG_STATE_HOME", "XDG_CACHE_HOME", "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}
    man = (PACKAGING / "piecemere.6").read_text()
    section = man.split(".SH ENVIRONMENT", 1)[1].split(".SH ", 1)[0]
    named = set(re.findall(r"[A-Z][A-Z_]{2,}", section.replace("\\-", "-")))
    missing = read - TEST_ONLY_VARIABLES - {"HOME"} - named
    check(not missing, f"the manual page's ENVIRONMENT leaves out {sorted(missing)}")


def test_versions_agree(binary):
    cmake = re.search(r"project\(piecemere VERSION ([0-9.]+)", (REPO / "CMakeLists.txt").read_text()).group(1)
    out = subprocess.run([binary, "--version"], capture_output=True, text=True, timeout=60).stdout
    check(out == f"piecemere {cmake}\n", f"--version says {out!r}, CMake {cmake}")
    releases = ET.parse(PACKAGING / f"{APP_ID}.metainfo.xml").getroot().find("releases")
    newest = releases.find("release")
    check(newest.get("version") == cmake, f"the newest AppStream release is {newest.get('version')}, not {cmake}")
    check(newest.find("description") is not None, "the newest AppStream release has no notes")
    changelog = (PACKAGING / "debian-changelog").read_text().splitlines()[0]
    check(changelog.startswith(f"piecemere ({cmake}-"), f"the Debian changelog starts with {changelog!r}")
    man = (PACKAGING / "piecemere.6").read_text().splitlines()[0]
    check(f'"piecemere {cmake}"' in man, f"the manual page's title line is {man!r}")


def test_pieces_across_and_translations():
    man = (PACKAGING / "piecemere.6").read_text()
    check("4 to 40" in man, "the manual page does not give 4 to 40 pieces across")
    root = ET.parse(PACKAGING / f"{APP_ID}.metainfo.xml").getroot()
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    items = [li.text for li in root.find("description").iter("li") if li.get(lang) is None]
    check(any("4 to 40" in t for t in items), f"the AppStream list does not give 4 to 40 across: {items}")
    for tag in ("summary", "description/p", "description/ul/li", "screenshots/screenshot/caption"):
        english = [e for e in root.findall(tag) if e.get(lang) is None]
        serbian = [e for e in root.findall(tag) if e.get(lang) == "sr"]
        check(len(serbian) == len(english), f"AppStream {tag}: {len(english)} in English, {len(serbian)} in Serbian")
    entry = dict(line.split("=", 1) for line in (PACKAGING / f"{APP_ID}.desktop").read_text().splitlines()
                 if "=" in line)
    check(entry.get("StartupNotify") == "true", "the desktop entry does not ask for startup notification")
    for key in ("Name", "Comment", "GenericName"):
        check(entry.get(f"{key}[sr]"), f"the desktop entry has no {key}[sr]")


def main():
    binary = sys.argv[1]
    test_help_and_readme(binary)
    test_environment_in_the_manual()
    test_versions_agree(binary)
    test_pieces_across_and_translations()
    finish()
    print("the documents agree with the game")


if __name__ == "__main__":
    main()
