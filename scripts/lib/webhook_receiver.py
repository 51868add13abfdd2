#!/usr/bin/env python3
"""A webhook receiver for Alertmanager's notifications, on the loopback address only.

Usage: webhook_receiver.py PORT LOG

Each notification (a POST whose path names the receiver, e.g. /pager) adds one line to LOG
per alert that it carries, flushed at once:
    TIME NOTIFICATION RECEIVER STATUS ALERTNAME BOARD
TIME is the Unix time of its arrival, NOTIFICATION counts the notifications from 1, STATUS is
the alert's (firing or resolved), BOARD its board label ("-" without one). A body that is no
notification is answered with 400 and logged as nothing.
"""
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, HTTPServer

PORT = int(sys.argv[1])
LOG = open(sys.argv[2], "a", buffering=1, encoding="utf-8")
COUNT = [0]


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
        COUNT[0] += 1
        for alert in alerts:
            labels = alert.get("labels", {})
            LOG.write(
                "%.3f %d %s %s %s %s\n"
                % (
                    arrived,
                    COUNT[0],
                    receiver,
                    alert.get("status", "-"),
                    labels.get("alertname", "-"),
                    labels.get("board", "-"),
                )
            )
        self.send_response(200)
        self.end_headers()

    def log_message(self, *args):
        pass


HTTPServer(("127.0.0.1", PORT), Handler).serve_forever()
