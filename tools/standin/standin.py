#!/usr/bin/env python3
"""Local stand-in of the sign-in service, over HTTPS with its own CA.

Serves the two sign-in endpoints, a scan page that confirms a session the way
the phone would, a PNG avatar and, with --control, endpoints that let tests
drive every state. Prints one line "READY https://HOST:PORT" once it listens.
"""

import argparse
import html
import json
import os
import re
import secrets
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from avatar import avatar_png  # noqa: E402
from certs import ensure_server_cert  # noqa: E402

API = "/shipinxitong/api/"
DEFAULT_STATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "state")


class Settings:
    """Run-time settings; /_control/config merges into them, /_control/reset restores them."""

    KEYS = ("fail_start", "fail_start_no_message", "omit", "qr_url", "nickname", "avatar",
            "auto_confirm", "expire_after", "user_raw", "session_id", "start_delay")

    def __init__(self, initial):
        self._initial = dict(initial)
        self._values = dict(initial)
        self._lock = threading.Lock()

    def get(self, key, default=None):
        with self._lock:
            return self._values.get(key, default)

    def has(self, key):
        with self._lock:
            return key in self._values

    def merge(self, changes):
        unknown = [k for k in changes if k not in self.KEYS]
        if unknown:
            raise ValueError("unknown settings: " + ", ".join(unknown))
        with self._lock:
            self._values.update(changes)

    def reset(self):
        with self._lock:
            self._values = dict(self._initial)


class Sessions:
    """Sign-in sessions; a session's state follows from its times, read when asked."""

    def __init__(self):
        self._items = {}
        self._lock = threading.Lock()

    def start(self):
        sid = secrets.token_hex(12)
        with self._lock:
            self._items[sid] = {"started": time.monotonic(), "confirmed": None, "expired": None,
                                "token": secrets.token_urlsafe(24)}
        return sid

    def mark(self, sid, what):
        """Sets "confirmed" or "expired" now; False for an unknown session."""
        with self._lock:
            item = self._items.get(sid)
            if item is None:
                return False
            if item[what] is None:
                item[what] = time.monotonic()
            return True

    def state(self, sid, auto_confirm, expire_after):
        """("waiting" | "confirmed" | "expired", token), or None for an unknown session."""
        with self._lock:
            item = self._items.get(sid)
            if item is None:
                return None
            item = dict(item)
        now = time.monotonic()
        confirmed = item["confirmed"]
        if confirmed is None and auto_confirm is not None:
            confirmed = item["started"] + float(auto_confirm)
        expired = item["expired"]
        if expired is None and expire_after is not None:
            expired = item["started"] + float(expire_after)
        events = [(t, name) for t, name in ((confirmed, "confirmed"), (expired, "expired"))
                  if t is not None and t <= now]
        return (min(events)[1] if events else "waiting"), item["token"]

    def clear(self):
        with self._lock:
            self._items.clear()


SCAN_PAGE = """<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>确认登录</title></head>
<body style="font-family: sans-serif; text-align: center; padding-top: 3em">
<h2>Orvane 扫码登录</h2>
<p>会话：<code>{sid}</code></p>
<p>{state}</p>
<form method="post" action="/scan/confirm">
<input type="hidden" name="session_id" value="{sid}">
<button type="submit" style="font-size: 1.4em; padding: .5em 2em">确认登录</button>
</form></body></html>
"""

DONE_PAGE = """<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>{title}</title></head>
<body style="font-family: sans-serif; text-align: center; padding-top: 3em">
<h2>{title}</h2><p>{text}</p></body></html>
"""

STATE_TEXT = {"waiting": "等待确认", "confirmed": "已确认", "expired": "已过期"}


class StandIn(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, args, tls):
        self.args = args
        self.tls = tls
        self.settings = Settings({
            "fail_start": args.fail_start, "fail_start_no_message": False, "omit": [],
            "nickname": args.nickname, "auto_confirm": args.auto_confirm,
            "expire_after": args.expire_after})
        self.sessions = Sessions()
        self.log = []
        self.log_lock = threading.Lock()
        self.avatar = avatar_png()
        super().__init__((args.host, args.port), Handler)

    def origin(self):
        host = self.server_address[0]
        if ":" in host:
            host = f"[{host}]"
        return f"https://{host}:{self.server_address[1]}"

    def finish_request(self, request, client_address):
        # The TLS handshake runs here, on the request's own thread, so a client
        # that never finishes it holds up no one else.
        request.settimeout(30)
        try:
            conn = self.tls.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as e:
            if self.args.verbose:
                sys.stderr.write(f"standin: handshake with {client_address[0]} failed: {e}\n")
            return
        try:
            super().finish_request(conn, client_address)
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        if self.args.verbose:
            super().handle_error(request, client_address)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OrvaneStandIn/1"

    # ---- plumbing ---------------------------------------------------------------

    def log_message(self, fmt, *args):
        if self.server.args.verbose:
            sys.stderr.write("standin: " + (fmt % args) + "\n")

    def _send(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _json(self, obj, status=200):
        self._send(status, json.dumps(obj, ensure_ascii=False).encode("utf-8"),
                   "application/json; charset=utf-8")

    def _html(self, text, status=200):
        self._send(status, text.encode("utf-8"), "text/html; charset=utf-8")

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _query(self):
        return {k: v[0] for k, v in parse_qs(urlsplit(self.path).query, keep_blank_values=True).items()}

    def _record(self, path):
        if path.startswith("/_control/"):
            return
        with self.server.log_lock:
            self.server.log.append({"method": self.command, "path": self.path,
                                    "headers": dict(self.headers.items()), "time": time.monotonic()})

    def _reply(self, fields):
        """Drops the fields that the settings say to leave out."""
        for key in self.server.settings.get("omit") or []:
            fields.pop(key, None)
        return fields

    # ---- routing ----------------------------------------------------------------

    def do_GET(self):
        self._route("GET")

    def do_POST(self):
        self._route("POST")

    def _route(self, method):
        path = urlsplit(self.path).path
        self._record(path)
        body = self._body() if method == "POST" else b""
        routes = {
            ("GET", API + "wx_login_start.php"): self._login_start,
            ("POST", API + "wx_login_start.php"): self._login_start,
            ("GET", API + "wx_login_check.php"): self._login_check,
            ("POST", API + "wx_login_check.php"): self._login_check,
            ("GET", "/scan"): self._scan_page,
            ("POST", "/scan/confirm"): lambda: self._scan_confirm(body),
            ("GET", "/avatar.png"): lambda: self._send(200, self.server.avatar, "image/png"),
        }
        if self.server.args.control:
            routes.update({
                ("POST", "/_control/config"): lambda: self._control_config(body),
                ("POST", "/_control/confirm"): lambda: self._control_mark("confirmed"),
                ("POST", "/_control/expire"): lambda: self._control_mark("expired"),
                ("GET", "/_control/log"): self._control_log,
                ("POST", "/_control/reset"): self._control_reset,
            })
        handler = routes.get((method, path))
        if handler is None:
            self._send(404, b"not found\n", "text/plain; charset=utf-8")
            return
        handler()

    # ---- the service ------------------------------------------------------------

    def _login_start(self):
        s = self.server.settings
        if s.get("start_delay"):
            time.sleep(float(s.get("start_delay")))  # a slow service: the reply comes late
        if s.get("fail_start_no_message"):
            self._json(self._reply({"success": False}))
            return
        if s.get("fail_start") is not None:
            self._json(self._reply({"success": False, "message": s.get("fail_start")}))
            return
        sid = self.server.sessions.start()
        qr_url = s.get("qr_url")
        if qr_url is None:
            qr_url = f"{self.server.origin()}/scan?session_id={sid}"
        if s.get("session_id") is not None:
            sid = s.get("session_id")  # handed out as it is, known to no session
        self._json(self._reply({"success": True, "session_id": sid, "qr_url": qr_url}))

    def _login_check(self):
        s = self.server.settings
        sid = self._query().get("session_id", "")
        found = self.server.sessions.state(sid, s.get("auto_confirm"), s.get("expire_after"))
        if found is None:
            self._json(self._reply({"success": False, "message": "会话不存在"}))
            return
        status, token = found
        reply = {"success": True, "status": status}
        if status == "confirmed":
            if s.has("user_raw"):
                user = s.get("user_raw")
            else:
                avatar = s.get("avatar")
                user = {"nickname": s.get("nickname"),
                        "avatar": f"{self.server.origin()}/avatar.png" if avatar is None else avatar}
            reply.update({"token": token, "user": user})
        self._json(self._reply(reply))

    def _scan_page(self):
        sid = self._query().get("session_id", "")
        s = self.server.settings
        found = self.server.sessions.state(sid, s.get("auto_confirm"), s.get("expire_after"))
        if found is None:
            self._html(DONE_PAGE.format(title="会话不存在", text="请在电脑上刷新二维码。"), 404)
            return
        self._html(SCAN_PAGE.format(sid=html.escape(sid), state=STATE_TEXT[found[0]]))

    def _scan_confirm(self, body):
        form = parse_qs(body.decode("utf-8", "replace"))
        sid = form.get("session_id", [""])[0]
        if not self.server.sessions.mark(sid, "confirmed"):
            self._html(DONE_PAGE.format(title="会话不存在", text="请在电脑上刷新二维码。"), 404)
            return
        self._html(DONE_PAGE.format(title="已确认登录", text="可以回到电脑上继续使用。"))

    # ---- control (tests) --------------------------------------------------------

    def _control_config(self, body):
        try:
            changes = json.loads(body.decode("utf-8") or "{}")
            if not isinstance(changes, dict):
                raise ValueError("expected a JSON object")
            self.server.settings.merge(changes)
        except ValueError as e:
            self._json({"success": False, "message": str(e)}, 400)
            return
        self._json({"success": True})

    def _control_mark(self, what):
        if self.server.sessions.mark(self._query().get("session_id", ""), what):
            self._json({"success": True})
        else:
            self._json({"success": False, "message": "unknown session"}, 404)

    def _control_log(self):
        with self.server.log_lock:
            self._json(list(self.server.log))

    def _control_reset(self):
        self.server.sessions.clear()
        self.server.settings.reset()
        with self.server.log_lock:
            self.server.log.clear()
        self._json({"success": True})


def parse_args(argv):
    p = argparse.ArgumentParser(description="Local stand-in of the sign-in service.")
    p.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    p.add_argument("--port", type=int, default=8443, help="port; 0 picks a free one (default 8443)")
    p.add_argument("--state-dir", default=DEFAULT_STATE, help="where the CA and certificates live")
    p.add_argument("--auto-confirm", type=float, metavar="SECONDS",
                   help="confirm every session this long after it started")
    p.add_argument("--expire-after", type=float, metavar="SECONDS",
                   help="expire every unconfirmed session this long after it started")
    p.add_argument("--fail-start", metavar="MESSAGE",
                   help="answer wx_login_start.php with success false and this message")
    p.add_argument("--nickname", default="测试用户", help="nickname of the confirmed user")
    p.add_argument("--control", action="store_true", help="serve the /_control/ endpoints for tests")
    p.add_argument("--verbose", action="store_true", help="log every request to stderr")
    return p.parse_args(argv)


def main(argv):
    args = parse_args(argv)
    names = ["localhost"]
    ips = ["127.0.0.1"]
    if args.host not in names + ips:
        try:
            socket.inet_aton(args.host)
            ips.append(args.host)
        except OSError:
            names.append(args.host)
    cert_name = "server" if len(names) + len(ips) == 2 else "server-" + re.sub(r"[^\w.-]", "_", args.host)
    cert, key = ensure_server_cert(os.path.abspath(args.state_dir), cert_name, names, ips)
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(cert, key)
    server = StandIn(args, tls)
    print(f"READY {server.origin()}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
