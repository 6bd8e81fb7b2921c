#!/usr/bin/env bash
# End-to-end runs of the real binary, headless: the app starts, reaches the menu, draws, takes a
# screenshot and dumps its state; scripts and options that cannot be carried out stop the run
# with exit code 2 and say where; what stands in the way of its files is never replaced. All of
# it happens in one temporary folder, removed at the end, also on failure or when stopped.
#
# usage: run_e2e.sh BUILD_DIR | PIECEMERE_BINARY
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
arg="${1:?usage: run_e2e.sh BUILD_DIR | PIECEMERE_BINARY}"
if [ -d "$arg" ]; then
  bin="$arg/src/app/piecemere"
else
  bin="$arg"
fi
if [ ! -x "$bin" ]; then
  echo "run_e2e: no piecemere binary at $bin" >&2
  exit 1
fi
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"

work="$(mktemp -d "${TMPDIR:-/tmp}/pm-e2e-XXXXXX")"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP
cd "$work"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

run() {
  "$bin" --headless --fixed-dt 0.0166667 --seed 1 --data-dir "$work/data" "$@"
}

# Runs the app expecting exit code 2 and a message on stderr containing $1.
expect_refusal() {
  local want="$1"
  shift
  local code=0
  run "$@" >out.txt 2>err.txt || code=$?
  if [ "$code" -ne 2 ]; then
    fail "$* exited $code, expected 2"
  elif ! grep -qF -- "$want" err.txt; then
    fail "$* did not say '$want'; stderr was: $(cat err.txt)"
  fi
}

echo "== the menu, in the default window"
if run --script "$here/menu.script"; then
  python3 "$here/check_dump.py" menu.json menu.png 540 960 || fail "menu dump or screenshot"
else
  fail "menu.script exited $?"
fi

echo "== the menu, in a window of another size"
rm -f menu.json menu.png
if run --window 600x800 --script "$here/menu.script"; then
  python3 "$here/check_dump.py" menu.json menu.png 600 800 || fail "menu dump or screenshot at 600x800"
else
  fail "menu.script at 600x800 exited $?"
fi

echo "== the language: the desktop's on a first start, the stored one on the next"
for round in first next; do
  rm -f menu.json menu.png
  # The second start asks for German: the language stored by the first start wins.
  if [ "$round" = first ]; then lang=sr_RS.UTF-8; else lang=de_DE.UTF-8; fi
  if LANG="$lang" LANGUAGE="" "$bin" --headless --fixed-dt 0.0166667 --seed 1 --data-dir "$work/data-language" \
      --script "$here/menu.script" >out.txt 2>err.txt; then
    python3 - menu.json "$round" <<'PY' || fail "$round start: the menu is not in Serbian"
import json, sys
dump = json.load(open(sys.argv[1]))
texts = {o.get("text") for o in dump["objects"]}
assert "Slike" in texts and "Klasika" in texts and "U toku" in texts, sorted(t for t in texts if t)
assert dump["prefs"]["strings"].get("Language") == "sr", dump["prefs"]
PY
    if [ "$round" = first ]; then
      grep -qx "Language: sr (from LANG)" err.txt || fail "first start did not log 'Language: sr (from LANG)': $(cat err.txt)"
    elif ! grep -qx "Language: sr (the stored choice)" err.txt; then
      fail "the next start did not take the stored language: $(grep 'Language: ' err.txt)"
    fi
  else
    fail "menu.script with LANG=$lang exited $?"
  fi
done

echo "== no service, no sign-in or analytics in the log"
# The shipped packs read from disk, a content folder that is not there, a server that does not
# answer: a first start (nothing stored) must not log a sign-in or an event as if one were taken.
printf 'wait 1.5\n' > offline.script
for url in "" "file:///nonexistent-piecemere-content" "http://127.0.0.1:9"; do
  rm -rf "$work/data-offline"
  if PIECEMERE_CONTENT_URL="$url" "$bin" --headless --fixed-dt 0.0166667 --data-dir "$work/data-offline" \
      --script offline.script >out.txt 2>err.txt; then
    if grep -E "signed in successfully|^Analytics event: " err.txt; then
      fail "with PIECEMERE_CONTENT_URL='$url' the log tells of a sign-in or an event: $(cat err.txt)"
    fi
    if [ -z "$url" ] && ! grep -qx "Image packs are read from .*/packs: no service, no sign-in" err.txt; then
      fail "the shipped packs' run does not say where its packs come from: $(cat err.txt)"
    fi
  else
    fail "the run with PIECEMERE_CONTENT_URL='$url' exited $?"
  fi
done

echo "== scripts that cannot be carried out"
printf 'wait 0.1\n\n# a comment\njump 3\nframes 1\n' > unknown.script
expect_refusal "unknown.script:4: unknown action jump" --script unknown.script
printf 'frames 2\ntap Canvas/NoSuchButton\nframes 1\n' > tap.script
expect_refusal "tap.script:2: no object at path Canvas/NoSuchButton" --script tap.script
printf 'press 10 10\nrelease\nrelease\n' > release.script
expect_refusal "release.script:3: release without press" --script release.script
printf 'frames 1\ndump %s/no/such/folder/x.json\n' "$work" > dump.script
expect_refusal "dump.script:2: cannot write dump" --script dump.script
expect_refusal "no such script file" --script "$work/missing.script"
mkdir -p "$work/folder.script"
expect_refusal "folder.script: a folder, not a script file" --script "$work/folder.script"
printf 'frames 1\nkey NoSuchKey\nframes 1\n' > key.script
expect_refusal "key.script:2: unknown key NoSuchKey" --script key.script

echo "== what stands where a file goes is left as it is"
mkfifo fifo.json
printf 'frames 1\ndump fifo.json\n' > fifo.script
expect_refusal "fifo.script:2: cannot write dump fifo.json" --script fifo.script
grep -qF "a FIFO stands there" err.txt || fail "the dump into a FIFO does not say why: $(cat err.txt)"
[ -p fifo.json ] || fail "the FIFO at the dump's path was replaced"
echo "kept" > target.png
ln -s target.png link.png
printf 'frames 1\nscreenshot link.png\n' > link.script
expect_refusal "link.script:2: cannot write screenshot link.png" --script link.script
[ -L link.png ] && [ "$(cat target.png)" = kept ] || fail "the link at the screenshot's path or its target changed"

echo "== preferences that cannot be read are never saved over"
printf 'frames 2\n' > short.script
# The game starts on a FIFO as prefs.json instead of waiting for a writer, and leaves it.
mkdir -p prefs-fifo && mkfifo prefs-fifo/prefs.json
code=0
timeout 60 "$bin" --headless --fixed-dt 0.0166667 --data-dir prefs-fifo --script short.script 2>err.txt || code=$?
[ "$code" -eq 0 ] || fail "a FIFO as prefs.json: exit $code (124 is a hang): $(cat err.txt)"
[ -p prefs-fifo/prefs.json ] || fail "the FIFO at prefs.json was replaced"
grep -qF "not saving preferences" err.txt || fail "the refused save is not in the log: $(cat err.txt)"
# A link is not followed, and neither it nor its target is replaced.
mkdir -p prefs-link
printf '{"ints": {"Coins": 480}}' > coins.json
ln -s "$work/coins.json" prefs-link/prefs.json
run --data-dir prefs-link --script short.script 2>err.txt || fail "a link as prefs.json: exit $?"
[ -L prefs-link/prefs.json ] && [ "$(cat coins.json)" = '{"ints": {"Coins": 480}}' ] ||
  fail "the link at prefs.json or its target changed"

echo "== a save keeps what it does not know and clears what a crash left"
mkdir -p prefs-kept
printf '{"ints": {"Coins": 7}, "version": 3}' > prefs-kept/prefs.json
echo partial > prefs-kept/prefs.json.tmp-4242-0
touch -d '1 hour ago' prefs-kept/prefs.json.tmp-4242-0
run --data-dir prefs-kept --script short.script 2>err.txt || fail "a run with kept members: exit $?"
python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); sys.exit(d.get("version") != 3 or d["ints"].get("Coins") != 7)' \
  prefs-kept/prefs.json || fail "the saved prefs.json lost what it held: $(cat prefs-kept/prefs.json)"
[ ! -e prefs-kept/prefs.json.tmp-4242-0 ] || fail "the temporary a crash left is still there"

echo "== options"
expect_refusal "unknown option --frobnicate" --frobnicate
expect_refusal "--window wants WIDTHxHEIGHT" --window 12
"$bin" --help | grep -q -- "--script FILE" || fail "--help does not list --script"
run --frames 5 || fail "--frames 5 exited $?"

echo "== the menu's exit confirmation closes the app"
cat >quit.script <<'SCRIPT'
frames 3
key Escape
frames 3
tap Canvas/SafeArea/ExitConfirm/Card/Buttons/ExitApplication
frames 30
dump after-quit.json
SCRIPT
rm -f after-quit.json
code=0
run --script quit.script >out.txt 2>err.txt || code=$?
if [ "$code" -ne 0 ]; then
  fail "quitting from the menu exited $code; stderr was: $(cat err.txt)"
elif [ -e after-quit.json ] || ! grep -qF "the app was closing" err.txt; then
  fail "the app went on after the exit confirmation; stderr was: $(cat err.txt)"
fi

if [ "$failures" -ne 0 ]; then
  echo "run_e2e: $failures failure(s)" >&2
  exit 1
fi
echo "run_e2e: all passed"
