#!/usr/bin/env python3
"""Stand-in of the game's web service for tests: answers from a fixture table and records
every request it gets, one JSON object per line.

  standin.py --port-file P [--log L] [--fixtures F.json] [--https]

It listens on a free loopback port and writes that port to P once it accepts connections.
Fixtures map a path (without its query) to a reply:
  {"/x": {"status": 200, "body": "text", "repeat": 1, "content_length": "auto",
          "delay": 0.0, "echo": false}}
content_length is "auto" (the real length), "none" (no header; the reply ends when the
connection closes) or a number announced whatever the body is. With echo the reply is the
query string (GET) or the body (POST). A path without a fixture gets 404 "not found".
With --https the server speaks TLS with a self-signed certificate made now with openssl.
"""
import argparse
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
    log_path = None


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
        fixture = State.fixtures.get(url.path)
        status, data, content_length = 404, b"not found", "auto"
        try:
            if fixture is not None:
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
                    "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log")
    parser.add_argument("--fixtures")
    parser.add_argument("--https", action="store_true")
    args = parser.parse_args()
    State.log_path = args.log
    if args.fixtures:
        with open(args.fixtures, encoding="utf-8") as f:
            State.fixtures = json.load(f)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.https:
        folder = tempfile.mkdtemp(prefix="standin_tls_")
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
