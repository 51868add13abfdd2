#!/usr/bin/env python3
"""A webhook receiver for Alertmanager's notifications, on the loopback address only, and
optionally a mail sink for a watcher's mail (a small SMTP server, no login, no TLS).

Usage: webhook_receiver.py PORT LOG [SMTP_PORT]

Each notification (a POST whose path names the receiver, e.g. /pager) adds one line to LOG
per alert that it carries, flushed at once:
    TIME NOTIFICATION RECEIVER STATUS ALERTNAME BOARD
TIME is the Unix time of its arrival, NOTIFICATION counts the notifications from 1, STATUS is
the alert's (firing or resolved), BOARD its board label ("-" without one). A body that is no
notification is answered with 400 and logged as nothing. Each mail taken on SMTP_PORT adds
    TIME NOTIFICATION mail SUBJECT
with the mail's subject as it came.
"""
import json
import socketserver
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, HTTPServer

PORT = int(sys.argv[1])
LOG = open(sys.argv[2], "a", buffering=1, encoding="utf-8")
SMTP_PORT = int(sys.argv[3]) if len(sys.argv) > 3 else None
COUNT = [0]
LOCK = threading.Lock()


def log(arrived, lines):
    """Writes one notification's lines, numbered as the next notification."""
    with LOCK:
        COUNT[0] += 1
        for line in lines:
            LOG.write("%.3f %d %s\n" % (arrived, COUNT[0], line))


class Handler(BaseHTTPRequestHandler):
    def do_POST(self):
        arrived = time.time()
        length = int(self.headers.get("Content-Length") or 0)
        try:
            alerts = json.loads(self.rfile.read(length))["alerts"]
        except (ValueError, KeyError, TypeError):
            self.send_response(400)
            self.end_headers()
            return
        receiver = self.path.strip("/") or "-"
        lines = []
        for alert in alerts:
            labels = alert.get("labels", {})
            lines.append(
                "%s %s %s %s"
                % (
                    receiver,
                    alert.get("status", "-"),
                    labels.get("alertname", "-"),
                    labels.get("board", "-"),
                )
            )
        log(arrived, lines)
        self.send_response(200)
        self.end_headers()

    def log_message(self, *args):
        pass


class Mail(socketserver.StreamRequestHandler):
    """One SMTP session: every command accepted, each message's subject logged."""

    def reply(self, text):
        self.wfile.write(text.encode("ascii") + b"\r\n")

    def handle(self):
        self.reply("220 sink")
        while True:
            line = self.rfile.readline(4096)
            if not line:
                return
            verb = line[:4].upper()
            if verb == b"DATA":
                self.reply("354 go on")
                subject = "-"
                while True:
                    data = self.rfile.readline(65536)
                    if not data or data in (b".\r\n", b".\n"):
                        break
                    if data.lower().startswith(b"subject:") and subject == "-":
                        subject = data[8:].decode("utf-8", "replace").strip()
                log(time.time(), ["mail " + subject])
                self.reply("250 taken")
            elif verb == b"QUIT":
                self.reply("221 bye")
                return
            else:
                self.reply("250 ok")


if SMTP_PORT is not None:
    socketserver.ThreadingTCPServer.allow_reuse_address = True
    SINK = socketserver.ThreadingTCPServer(("127.0.0.1", SMTP_PORT), Mail)
    threading.Thread(target=SINK.serve_forever, daemon=True).start()
HTTPServer(("127.0.0.1", PORT), Handler).serve_forever()
