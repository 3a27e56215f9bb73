#!/usr/bin/env python3
"""HTTP(S) server with odd behaviours for the service client's tests.

Listens on several loopback ports at once and prints them as one JSON line:
  main        HTTPS, certificate for 127.0.0.1 and localhost from a private CA
  other       HTTPS like main, another port: another origin
  plain       plain HTTP; also a proxy that tunnels CONNECT
  wrong_host  HTTPS, certificate (same CA) for other.invalid only
  silent      accepts connections and never says a word
Every request is recorded; GET /_log returns the records.

Paths on the HTTP(S) listeners, also under /shipinxitong/api:
  /echo...                 200, the request as JSON (method, target, headers, body)
  /status/CODE/KIND        status CODE with a body: json (an error envelope), html, empty
  /body/KIND               200 with: html, badutf8, array, scalar, empty
  /hang                    reads the request, never answers
  /stall                   sends the head and half a body, then nothing
  /drip?n=N&gap=S          sends N spaces S seconds apart, then a JSON object
  /big/KIND?size=N&status=C  a JSON object after N spaces (status C, 200 unless given):
                           declared (Content-Length N, then a trickle and silence),
                           close (no length, ends at close), chunked, gzip (compressed)
  /body/badgzip            200 marked gzip whose body is not
  /hold/...                reads the request, never answers; GET /_open counts
                           the connections held open this way
  /redirect?code=C&to=URL  answers C with Location URL
  /loop                    redirects to itself forever
"""

import argparse
import gzip
import json
import os
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "standin"))
from certs import ensure_ca, ensure_server_cert  # noqa: E402

API = "/shipinxitong/api"  # optional prefix, as under the service's root
LOG = []
LOG_LOCK = threading.Lock()
HELD = [0]  # connections held open by /hold
STOP = threading.Event()


def wait_for_close(sock, limit=120):
    """Holds a connection open, silent, until the peer goes away."""
    sock.settimeout(0.2)
    end = time.monotonic() + limit
    while time.monotonic() < end and not STOP.is_set():
        try:
            if sock.recv(1024) == b"":
                return
        except (socket.timeout, ssl.SSLWantReadError):
            continue
        except OSError:
            return


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, name, tls):
        self.name = name
        self.tls = tls
        super().__init__(("127.0.0.1", 0), Handler)

    def finish_request(self, request, client_address):
        request.settimeout(60)
        if self.tls is not None:
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return  # the client refused our certificate
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def _send(self, status, body, content_type="application/json", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for key, value in extra:
            self.send_header(key, value)
        self.end_headers()
        self.wfile.write(body)

    def _json(self, obj, status=200):
        self._send(status, json.dumps(obj, ensure_ascii=False).encode("utf-8"))

    def do_GET(self):
        self._route(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self._route(self.rfile.read(length))

    def do_CONNECT(self):
        self._record(b"")
        host, port = self.path.rsplit(":", 1)
        upstream = socket.create_connection((host, int(port)))
        self.send_response(200, "Connection established")
        self.end_headers()
        self.close_connection = True
        pipe_both_ways(self.connection, upstream)

    def _record(self, body):
        with LOG_LOCK:
            LOG.append({"listener": self.server.name, "method": self.command, "target": self.path,
                        "headers": [[k, v] for k, v in self.headers.items()],
                        "body": body.decode("utf-8", "replace")})

    def _stream_head(self, first, length=None):
        """Starts a 200 answer whose body follows piece by piece; without a
        length it ends when the connection closes."""
        self.close_connection = True
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length" if length else "Connection", length or "close")
        self.end_headers()
        self.wfile.write(first)
        self.wfile.flush()

    def _route(self, body):
        url = urlsplit(self.path)
        query = {k: v[0] for k, v in parse_qs(url.query).items()}
        path = url.path[len(API):] if url.path.startswith(API) else url.path
        parts = path.strip("/").split("/")
        if url.path == "/_log":
            with LOG_LOCK:
                self._json(list(LOG))
            return
        if url.path == "/_open":
            with LOG_LOCK:
                self._json({"hold": HELD[0]})
            return
        self._record(body)
        if parts[0] == "echo":
            self._json({"method": self.command, "target": self.path,
                        "headers": [[k, v] for k, v in self.headers.items()],
                        "body": body.decode("utf-8", "replace")})
        elif parts[0] == "status":
            bodies = {"json": json.dumps({"success": False, "message": "服务维护中", "code": 7},
                                         ensure_ascii=False).encode("utf-8"),
                      "html": b"<html><body><h1>Not Found</h1></body></html>",
                      "empty": b""}
            self._send(int(parts[1]), bodies[parts[2]],
                       "text/html" if parts[2] == "html" else "application/json")
        elif parts[0] == "body":
            bodies = {"html": b"<html>oops</html>", "badutf8": b'{"success": true, "a": "\xff\xfe"}',
                      "array": json.dumps([1, "二"], ensure_ascii=False).encode("utf-8"),
                      "scalar": b" 42 ", "empty": b""}
            if parts[1] == "badgzip":
                self._send(200, b"this is not gzip data", extra=[("Content-Encoding", "gzip")])
            else:
                self._send(200, bodies[parts[1]])
        elif parts[0] == "big":
            self._big(parts[1], int(query["size"]), int(query.get("status", "200")))
        elif parts[0] == "hold":
            self.close_connection = True
            with LOG_LOCK:
                HELD[0] += 1
            try:
                wait_for_close(self.connection)
            finally:
                with LOG_LOCK:
                    HELD[0] -= 1
        elif parts[0] == "hang":
            self.close_connection = True
            wait_for_close(self.connection)
        elif parts[0] == "stall":
            self._stream_head(b'{"success": true, ', "40")
            wait_for_close(self.connection)
        elif parts[0] == "drip":
            self._stream_head(b"")
            n = int(query.get("n", "5"))
            for _ in range(n):
                time.sleep(float(query.get("gap", "0.4")))
                self.wfile.write(b" ")
                self.wfile.flush()
            self.wfile.write(json.dumps({"success": True, "dripped": n}).encode())
        elif parts[0] == "redirect":
            self._send(int(query.get("code", "302")), b"", "text/plain", [("Location", query["to"])])
        elif parts[0] == "loop":
            self._send(302, b"", "text/plain", [("Location", self.path)])
        else:
            self._send(404, b"no such path", "text/plain")


    def _big(self, kind, size, status):
        """A body of `size` spaces and a JSON object, sent in pieces; a client
        that hangs up ends it early."""
        self.close_connection = True
        tail = b'{"success": true}'
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        if kind == "declared":
            self.send_header("Content-Length", str(size + len(tail)))
            self.end_headers()
            try:
                self.wfile.write(b" " * 1024)
                self.wfile.flush()
            except OSError:
                return
            wait_for_close(self.connection)
            return
        if kind == "gzip":
            body = gzip.compress(b" " * size + tail)
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        chunked = kind == "chunked"
        self.send_header("Transfer-Encoding" if chunked else "Connection", "chunked" if chunked else "close")
        self.end_headers()
        piece = b" " * 65536
        try:
            sent = 0
            while sent < size:
                data = piece[:size - sent]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data) if chunked else data)
                sent += len(data)
            self.wfile.write(b"%x\r\n%s\r\n0\r\n\r\n" % (len(tail), tail) if chunked else tail)
            self.wfile.flush()
        except OSError:
            pass


def pipe_both_ways(a, b):
    def pump(src, dst):
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                dst.sendall(data)
        except OSError:
            pass
        finally:
            for s in (src, dst):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
    t = threading.Thread(target=pump, args=(b, a), daemon=True)
    t.start()
    pump(a, b)
    t.join()


def serve_silent(listener):
    held = []
    while not STOP.is_set():
        conn, _ = listener.accept()
        held.append(conn)  # kept open, never answered


def tls_context(cert, key):
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(cert, key)
    return tls


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--state-dir", required=True)
    args = p.parse_args()
    ca, _ = ensure_ca(args.state_dir)
    good = tls_context(*ensure_server_cert(args.state_dir, "local", ["localhost"], ["127.0.0.1"]))
    wrong = tls_context(*ensure_server_cert(args.state_dir, "elsewhere", ["other.invalid"]))
    servers = {"main": Server("main", good), "other": Server("other", good),
               "plain": Server("plain", None), "wrong_host": Server("wrong_host", wrong)}
    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()
    silent = socket.create_server(("127.0.0.1", 0))
    threading.Thread(target=serve_silent, args=(silent,), daemon=True).start()

    ports = {name: server.server_address[1] for name, server in servers.items()}
    ports["silent"] = silent.getsockname()[1]
    ports["ca"] = ca
    print(json.dumps(ports), flush=True)
    try:
        # Ends with the test: its end closes our standard input.
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    STOP.set()


if __name__ == "__main__":
    main()
