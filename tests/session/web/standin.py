#!/usr/bin/env python3
"""Stand-in of the game's web service for tests: answers from a fixture table and records
every request it gets, one JSON object per line.

  standin.py --port-file P [--log L] [--fixtures F.json] [--service S.json] [--https]

It listens on a free loopback port (127.0.0.1 only) and writes that port to P once it accepts
connections. Fixtures map a path (without its query) to a reply; a key "path?op=N" wins over the
plain path for requests with that op, and a fixture may be a list of replies served in turn (the
last one stays):
  {"/x": {"status": 200, "body": "text", "repeat": 1, "content_length": "auto",
          "delay": 0.0, "echo": false}}
content_length is "auto" (the real length), "none" (no header; the reply ends when the
connection closes) or a number announced whatever the body is. With echo the reply is the
query string (GET) or the body (POST). A path without a fixture gets 404 "not found".
With --https the server speaks TLS with a self-signed certificate for IP 127.0.0.1, made now
with openssl and written beside P as "cert.pem".

With --service the stand-in plays the web service where no fixture answers: the file holds
  {"accounts": [{"email": .., "password": .., "nick": ..}], "min_version": 0,
   "groups": [{"nick", "ip", "lng", "ver", "locked", "players", "desc"}],
   "games": [{"nick", "ip", "lng", "mode", "map", "ver", "desc", "customMapName", "pwd",
              "hamachi", "minutes"}]}
and the requests change its state (each but the published-games list proves its account: the
login and the statistics by the password, the others by the serial the game derives from it):
lobby.php op 1 registers the caller's group, op 3 lists the
others, op 2 removes it; publicarPartida.php op 1 publishes the caller's game, op 2 removes it,
op 3 lists (filtered by idioma and modo when given); uploadStatistics.php answers "OK" while a d
value grows and "NO NEW RECORDS" otherwise.
"""
import argparse
import hashlib
import http.server
import json
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse


class State:
    lock = threading.Lock()
    active = 0
    max_active = 0
    fixtures = {}
    served = {}
    log_path = None
    service = None


def xml_text(value):
    return (str(value).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;"))


def xml_reply(result, mynick=None, sessions=()):
    parts = ["<reply><result>%s</result>" % xml_text(result)]
    if mynick is not None:
        parts.append("<mynick>%s</mynick>" % xml_text(mynick))
    for session in sessions:
        parts.append("<session>" + "".join("<%s>%s</%s>" % (k, xml_text(v), k) for k, v in session.items())
                     + "</session>")
    parts.append("</reply>")
    return "".join(parts)


class Service:
    def __init__(self, data):
        self.accounts = data.get("accounts", [])
        self.min_version = int(data.get("min_version", 0))
        now = time.time()
        # Seeded entries belong to no account.
        self.groups = [dict(g, owner=None) for g in data.get("groups", [])]
        self.games = []
        for g in data.get("games", []):
            game = dict(g, owner=None)
            game["published"] = now - 60 * float(game.pop("minutes", 0))
            self.games.append(game)
        self.records = {}

    def account(self, q):
        for a in self.accounts:
            if a.get("email") == q.get("email"):
                return a
        return None

    @staticmethod
    def proof(account):
        key = hashlib.blake2b(account.get("password", "").encode(), digest_size=32).digest()
        return hashlib.blake2b(account.get("email", "").encode(), digest_size=32, key=key).hexdigest()

    def check(self, q, password):
        # The login and the statistics prove the account with its password; every other
        # request with the serial the game derives from it.
        a = self.account(q)
        if a is None or (password and a.get("password") != q.get("password")):
            return None, "INVALID USER"
        if not password and q.get("serial") != self.proof(a):
            return None, "INVALID USER"
        if not a.get("nick"):
            return None, "MISSING NICK"
        if "version" in q and int(q.get("version") or 0) < self.min_version:
            return None, "OLD VERSION"
        return a, None

    def lobby(self, q, caller):
        op = q.get("op")
        a, error = self.check(q, op == "1")
        if error:
            return xml_reply(error)
        email = a["email"]
        if op == "1":
            self.groups = [g for g in self.groups if g["owner"] != email]
            self.groups.append({"owner": email, "nick": a["nick"], "ip": caller, "lng": q.get("idioma", "0"),
                                "ver": q.get("version", "0"), "locked": q.get("locked", "0"),
                                "desc": q.get("desc", ""), "players": 1, "flags": q.get("flags", "")})
            return xml_reply("OK", a["nick"])
        if op == "3":
            sessions = [{k: g.get(k, "") for k in ("nick", "ip", "lng", "ver", "locked", "players", "desc")}
                        for g in self.groups if g["owner"] != email]
            return xml_reply("OK", a["nick"], sessions)
        if op == "2":
            self.groups = [g for g in self.groups if g["owner"] != email]
            return xml_reply("OK")
        return xml_reply("INVALID OPERATION")

    def publish(self, q, caller):
        op = q.get("op")
        if op == "3":
            now = time.time()
            sessions = []
            for g in self.games:
                if "idioma" in q and str(g.get("lng")) != q["idioma"]:
                    continue
                if "modo" in q and str(g.get("mode")) != q["modo"]:
                    continue
                sessions.append({"nick": g.get("nick", ""), "ip": g.get("ip", ""), "hamachi": g.get("hamachi", 0),
                                 "lng": g.get("lng", 0), "mode": g.get("mode", 0), "map": g.get("map", 0),
                                 "time": int((now - g["published"]) / 60), "ver": g.get("ver", 0),
                                 "customMapName": g.get("customMapName", ""), "desc": g.get("desc", ""),
                                 "pwd": g.get("pwd", 0)})
            return xml_reply("OK", None, sessions)
        a, error = self.check(q, False)
        if error:
            return xml_reply(error)
        email = a["email"]
        self.games = [g for g in self.games if g["owner"] != email]
        if op == "1":
            self.games.append({"owner": email, "nick": a["nick"], "ip": q.get("ip", caller),
                               "hamachi": q.get("hamachi", "0"), "lng": q.get("idioma", "0"),
                               "mode": q.get("mode", "0"), "map": q.get("mapId", "0"), "ver": q.get("version", "0"),
                               "desc": q.get("desc", ""), "customMapName": "", "pwd": q.get("usePassword", "0"),
                               "published": time.time()})
            return xml_reply("OK")
        if op == "2":
            return xml_reply("OK")
        return xml_reply("INVALID OPERATION")

    def statistics(self, q):
        a, error = self.check(q, True)
        if error:
            return error
        old = self.records.get(a["email"], [0] * 10)
        new = [int(q.get("d%d" % (i + 1), "0") or 0) for i in range(10)]
        self.records[a["email"]] = [max(x, y) for x, y in zip(old, new)]
        return "OK" if any(y > x for x, y in zip(old, new)) else "NO NEW RECORDS"

    def serve(self, path, q, caller):
        if path == "/php/lobby.php":
            return self.lobby(q, caller)
        if path == "/php/publicarPartida.php":
            return self.publish(q, caller)
        if path == "/php/uploadStatistics.php":
            return self.statistics(q)
        return None


def find_fixture(path, query):
    ops = urllib.parse.parse_qs(query).get("op")
    keys = ([path + "?op=" + ops[0]] if ops else []) + [path]
    for key in keys:
        fixture = State.fixtures.get(key)
        if fixture is None:
            continue
        if isinstance(fixture, list):
            n = State.served.get(key, 0)
            State.served[key] = n + 1
            return fixture[min(n, len(fixture) - 1)] if fixture else None
        return fixture
    return None


class Handler(http.server.BaseHTTPRequestHandler):
    # HTTP/1.0: one request per connection, so a reply without a length ends at the close.
    protocol_version = "HTTP/1.0"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.serve(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.serve(self.rfile.read(length) if length > 0 else b"")

    def serve(self, body):
        with State.lock:
            State.active += 1
            State.max_active = max(State.max_active, State.active)
        started = time.time()
        url = urllib.parse.urlsplit(self.path)
        # A form posted in the body counts as the query: the service reads its fields there.
        params = url.query
        if self.command == "POST" and body:
            params = "&".join(p for p in (url.query, body.decode("latin-1")) if p)
        with State.lock:
            fixture = find_fixture(url.path, params)
        status, data, content_length = 404, b"not found", "auto"
        try:
            if fixture is None and State.service is not None:
                q = {k: v[0] for k, v in urllib.parse.parse_qs(params, keep_blank_values=True).items()}
                with State.lock:
                    text = State.service.serve(url.path, q, self.client_address[0])
                if text is not None:
                    status, data = 200, text.encode("utf-8")
            elif fixture is not None:
                delay = float(fixture.get("delay", 0))
                if delay > 0:
                    time.sleep(delay)
                if fixture.get("echo"):
                    data = body if self.command == "POST" else url.query.encode("latin-1")
                else:
                    data = fixture.get("body", "").encode("utf-8") * int(fixture.get("repeat", 1))
                status = int(fixture.get("status", 200))
                content_length = fixture.get("content_length", "auto")
        finally:
            # Recorded before the reply goes out: once a client holds its reply, the request
            # is in the log and no longer counts as active.
            with State.lock:
                State.active -= 1
                record = {
                    "method": self.command,
                    "path": url.path,
                    "query": url.query,
                    "body": body.decode("latin-1"),
                    "content_type": self.headers.get("Content-Type", ""),
                    "started": started,
                    "ended": time.time(),
                    "max_active": State.max_active,
                }
                if State.log_path:
                    with open(State.log_path, "a", encoding="utf-8") as f:
                        f.write(json.dumps(record, sort_keys=True) + "\n")
        self.reply(status, data, content_length)

    def reply(self, status, data, content_length):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        if content_length == "auto":
            self.send_header("Content-Length", str(len(data)))
        elif content_length != "none":
            self.send_header("Content-Length", str(int(content_length)))
        self.end_headers()
        try:
            # Pieces, so the client sees the reply arrive in several parts.
            for i in range(0, len(data), 1500):
                self.wfile.write(data[i:i + 1500])
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass


def make_certificate(folder):
    key = os.path.join(folder, "key.pem")
    cert = os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log")
    parser.add_argument("--fixtures")
    parser.add_argument("--service")
    parser.add_argument("--https", action="store_true")
    args = parser.parse_args()
    State.log_path = args.log
    if args.fixtures:
        with open(args.fixtures, encoding="utf-8") as f:
            State.fixtures = json.load(f)
    if args.service:
        with open(args.service, encoding="utf-8") as f:
            State.service = Service(json.load(f))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.https:
        folder = os.path.dirname(os.path.abspath(args.port_file))
        cert, key = make_certificate(folder)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)

    temp = args.port_file + ".tmp"
    with open(temp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(temp, args.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
