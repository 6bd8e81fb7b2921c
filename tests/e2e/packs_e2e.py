#!/usr/bin/env python3
"""End-to-end check of image packs with the real binary and a real nginx on loopback: the first
start online shows both packs' preview categories; a tap on one downloads its full pack and opens
it with its pictures, recorded once in FullDownloads.json; a start with the server gone shows the
packs from the cache (one more record, no request reached the server); a start online again
fetches no bundle; a tap on a pack whose full pack is missing, and one with the service gone, tell
the player why in the info box and log the reason, as does a full pack that comes but is refused. A content service that trickles its answers (a
byte every half second: the pack list, the sign-in, a preview bundle) or never answers at all
cannot hold the program: it ends within a second of its last frame.

usage: packs_e2e.py PIECEMERE_BINARY
"""
import json
import os
import shutil
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CONTENT = "Canvas/SafeArea/Browse/Pages/Catalogue/Categories/Viewport/Content/"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PortTaken(Exception):
    pass


def start_nginx(root, prefix):
    """nginx on a free port, tried again on another when the port is taken before nginx binds it."""
    for _ in range(10):
        port = free_port()
        try:
            return Nginx(root, prefix, port), port
        except PortTaken:
            continue
    raise AssertionError("nginx found no free port")


class Nginx:
    def __init__(self, root, prefix, port):
        self.prefix = Path(prefix)
        (self.prefix / "tmp").mkdir(parents=True, exist_ok=True)
        p = str(self.prefix)
        temps = "".join(f" {k}_temp_path {p}/tmp;" for k in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
        (self.prefix / "nginx.conf").write_text(
            f"daemon off; master_process off; worker_processes 1;\n"
            f"error_log {p}/error.log warn; pid {p}/nginx.pid;\n"
            f"events {{ worker_connections 64; }}\n"
            f"http {{ access_log {p}/access.log;{temps}\n"
            f"  types {{ application/json json; application/zip zip; }}\n"
            f"  server {{ listen 127.0.0.1:{port}; root {root};\n"
            f"    location = /analytics/events {{ return 204; }} }} }}\n")
        for stale in ("nginx.pid", "error.log"):
            (self.prefix / stale).unlink(missing_ok=True)
        self.proc = subprocess.Popen(["nginx", "-p", p, "-c", p + "/nginx.conf"])
        # nginx writes its pid file once it listens: another process may hold the port meanwhile
        # (a free port can be taken before nginx binds it), and would answer a connection.
        error_log = self.prefix / "error.log"
        for _ in range(200):
            if error_log.exists() and "bind()" in error_log.read_text():
                self.stop()
                raise PortTaken(port)
            if (self.prefix / "nginx.pid").exists():
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                    return
                except OSError:
                    pass
            time.sleep(0.02)
        self.stop()
        raise AssertionError("nginx did not start: " + (error_log.read_text() if error_log.exists() else ""))

    def requests(self):
        log = self.prefix / "access.log"
        return log.read_text().splitlines() if log.exists() else []

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def run(binary, data_dir, url, lines, workdir, name):
    script = Path(workdir) / f"{name}.script"
    script.write_text("\n".join(lines) + "\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", PIECEMERE_CONTENT_URL=url)
    proc = subprocess.run([binary, "--headless", "--window", "1280x720", "--data-dir", str(data_dir),
                           "--script", str(script)], capture_output=True, text=True, env=env, timeout=120)
    if proc.returncode != 0:
        raise AssertionError(f"run {name} exited {proc.returncode}\n{proc.stderr[-3000:]}")
    return proc.stderr


class ScriptedService:
    """A content service on loopback whose answers are set per path: a path in `trickle` gets its
    headers and then one byte every half second, with no end; `silent` answers nothing to anything
    (it accepts the connection, reads the request and waits). Every other path is served from
    `tree` at once (a HEAD as a HEAD), missing files as 404, the analytics POST as 204."""

    def __init__(self, tree, trickle=(), silent=False):
        self.tree, self.trickle, self.silent = Path(tree), set(trickle), silent
        self.seen = []  # request lines, in order
        self.lock = threading.Lock()
        service = self

        class Handler(socketserver.BaseRequestHandler):
            def handle(self):
                try:
                    service.answer(self.request)
                except OSError:
                    pass  # the client went away

        socketserver.ThreadingTCPServer.daemon_threads = True
        socketserver.ThreadingTCPServer.allow_reuse_address = True
        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def saw(self, part):
        with self.lock:
            return any(part in line for line in self.seen)

    def answer(self, conn):
        while True:
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                request += chunk
            head, _, rest = request.partition(b"\r\n\r\n")
            line = head.split(b"\r\n")[0].decode("latin-1")
            with self.lock:
                self.seen.append(line)
            method, path = line.split(" ")[:2]
            if self.silent:
                while conn.recv(4096):
                    pass
                return
            if method == "POST":
                length = next((int(h.split(b":")[1]) for h in head.split(b"\r\n")
                               if h.lower().startswith(b"content-length:")), 0)
                while len(rest) < length:
                    rest += conn.recv(4096)
                conn.sendall(b"HTTP/1.1 204 No Content\r\n\r\n")
                continue
            if path in self.trickle:
                # No length: the answer ends when the connection does (never), so no cap refuses
                # it before it starts.
                conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")
                while True:
                    conn.sendall(b"[")
                    time.sleep(0.5)
            local = self.tree / path.lstrip("/").replace("%20", " ")
            if path == "/" or local.is_file():
                body = b"" if path == "/" else local.read_bytes()
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body))
                if method == "GET":
                    conn.sendall(body)
            else:
                conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def check_quits_at_once(binary, workdir, check):
    """A service that trickles, or stays silent, must not hold the exit: the program ends within a
    second of its last frame (the dump written by the script's last action)."""
    tree = ROOT / "data" / "packs"
    Path(workdir).mkdir(parents=True, exist_ok=True)
    cases = [
        ("the pack list trickles", {"/database/ImagePackBundleData.json"}, False,
         "GET /database/ImagePackBundleData.json"),
        ("the sign-in answer trickles", {"/auth/anonymous.json"}, False, "GET /auth/anonymous.json"),
        ("a preview bundle trickles", {"/storage/packs/ColourWaves/preview.zip"}, False,
         "GET /storage/packs/ColourWaves/preview.zip"),
        ("the service never answers", set(), True, "HEAD / "),
    ]
    def quit_after(name, service, attempt):
        """Runs the game against `service` for 2 s; the seconds from its last frame to its end."""
        slug = f"{name.replace(' ', '-')}-{attempt}"
        dump = Path(workdir) / f"{slug}.json"
        script = Path(workdir) / f"{slug}.script"
        script.write_text(f"wait 2\ndump {dump}\n")
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", PIECEMERE_CONTENT_URL=service.url)
        proc = subprocess.Popen([binary, "--headless", "--window", "540x960", "--data-dir",
                                 str(Path(workdir) / slug), "--script", str(script)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
        try:
            _, err = proc.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            _, err = proc.communicate()
        ended = time.time()
        if not check(proc.returncode == 0 and dump.exists(), f"{name}: the run exited {proc.returncode}\n{err[-2000:]}"):
            return None
        return ended - dump.stat().st_mtime

    for name, trickle, silent, reached in cases:
        service = ScriptedService(tree, trickle, silent)
        try:
            late = quit_after(name, service, 1)
            # A held exit is held every time (until a deadline, 10 s and more); a machine busy with
            # other work can slow one ordinary teardown, so a late run is tried once more.
            if late is not None and late >= 1.0:
                late = quit_after(name, service, 2)
            if late is None:
                continue
            check(service.saw(reached), f"{name}: the transfer was not in flight at the exit ({service.seen})")
            check(late < 1.0, f"{name}: the program ended {late:.1f} s after its last frame")
        finally:
            service.stop()


def texts(dump_file):
    return {o.get("text") for o in json.loads(Path(dump_file).read_text())["objects"] if o.get("text")}


def main():
    binary = sys.argv[1]
    workdir = Path(tempfile.mkdtemp(prefix="pm-packs-"))
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    check_quits_at_once(binary, workdir / "quits", check)

    server = None
    try:
        tree = workdir / "tree"
        shutil.copytree(ROOT / "data" / "packs", tree)
        server, port = start_nginx(tree, workdir / "nginx")
        url = f"http://127.0.0.1:{port}"
        data = workdir / "data"

        run(binary, data, url, ["wait 3", f"dump {workdir}/first.json", f"tap {CONTENT}Colour Waves", "wait 3",
                                f"dump {workdir}/opened.json"], workdir, "first")
        first = texts(workdir / "first.json")
        check({"Colour Waves", "Wood and Paint"} <= first, "the first start shows both preview categories")
        check("Colour Waves" in texts(workdir / "opened.json"), "the tapped pack opens under its name")
        records = json.loads((data / "FullDownloads.json").read_text())
        check(len(records) == 1 and records[0]["ID"] == "Colour Waves", f"one record after the tap: {records}")
        check(sum("GET /storage/packs/ColourWaves/full.zip" in r for r in server.requests()) == 1,
              "the full pack was transferred once")

        served = len(server.requests())
        server.stop()
        server = None
        run(binary, data, url, ["wait 3", f"dump {workdir}/offline.json"], workdir, "offline")
        check({"Colour Waves", "Wood and Paint"} <= texts(workdir / "offline.json"),
              "a start without the server shows the packs from the cache")
        check(len(json.loads((data / "FullDownloads.json").read_text())) == 2, "one more record per load")

        server = Nginx(tree, workdir / "nginx2", port)
        run(binary, data, url, ["wait 3", f"dump {workdir}/again.json"], workdir, "again")
        bundles = [r for r in server.requests() if "GET /storage/" in r]
        check(not bundles, f"an online start with everything cached fetches no bundle: {bundles}")
        check(served > 0, "the first runs reached the server")

        # A tapped pack whose full pack the service lacks: the info box says so in the player's
        # language, the log gives the HTTP status.
        (tree / "storage" / "packs" / "WoodAndPaint" / "full.zip").unlink()
        prefs = json.loads((data / "prefs.json").read_text())
        prefs.setdefault("strings", {})["Language"] = "sr"
        (data / "prefs.json").write_text(json.dumps(prefs))
        tap_pack = ["wait 3", f"tap {CONTENT}Wood and Paint", "wait 1"]
        err = run(binary, data, url, tap_pack + [f"dump {workdir}/missing.json"], workdir, "missing")
        check("Ovaj paket slika trenutno nije dostupan." in texts(workdir / "missing.json"),
              "a missing full pack is told in the info box, in Serbian")
        check('The full pack of "Wood and Paint" cannot be downloaded' in err and "HTTP 404" in err,
              "the log names the missing pack and its HTTP status")

        # A full pack that comes but is refused (an entry that would leave its folder): the player
        # is told it is damaged, the log names the rule; nothing is recorded.
        with zipfile.ZipFile(tree / "storage" / "packs" / "WoodAndPaint" / "full.zip", "w") as bundle:
            bundle.writestr("DataHolder.json", '{"imageCategories":[{"sprite":"c.png"}]}')
            bundle.writestr("../../escape.png", b"\x89PNG\r\n\x1a\n")
        err = run(binary, data, url, tap_pack + [f"dump {workdir}/refused.json", f"screenshot {workdir}/refused.png"],
                  workdir, "refused")
        check("Ovaj paket slika je oštećen." in texts(workdir / "refused.json"),
              "a refused full pack is told in the info box, in Serbian")
        check('"../../escape.png" is not a plain file name' in err and "Wood and Paint" in err,
              "the log names the refused pack and the rule it broke")
        check(all(r["ID"] != "Wood and Paint" for r in json.loads((data / "FullDownloads.json").read_text())),
              "a refused pack is not recorded")

        # The service gone: no network, and the log says what the connection met.
        server.stop()
        server = None
        prefs = json.loads((data / "prefs.json").read_text())
        prefs["strings"]["Language"] = "en"
        (data / "prefs.json").write_text(json.dumps(prefs))
        err = run(binary, data, url, tap_pack + [f"dump {workdir}/gone.json"], workdir, "gone")
        check("No network connection!" in texts(workdir / "gone.json"), "an unreachable service is told")
        check("Couldn't connect" in err, "the log gives curl's reason for the unreachable service")
    finally:
        if server:
            server.stop()
    if failures:
        print("packs_e2e: FAILED\n  " + "\n  ".join(failures) + f"\n(work folder {workdir})")
        return 1
    shutil.rmtree(workdir, ignore_errors=True)
    print("packs_e2e: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
