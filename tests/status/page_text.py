#!/usr/bin/env python3
"""What the status page shows, read from the DOM that a browser built of it (the text of
`chromium --dump-dom` on standard input), one line each, for comparing with the expected text:

    title: TEXT
    water [CLASS]: TEXT                          the banner
    pass NAME [CLASS]: VALUE                     each row of the last pass's table
    device [CLASS] PLACE | KIND | VALUE | READ   each device row
    TEXT                                         every other paragraph and heading

A script element, an element with an event handler or one that loads a resource would be a
line of its own ("script: ...", "handler: TAG ATTRIBUTE", "resource: TAG ATTRIBUTE=VALUE"): the
page has none, whatever the document held."""
import sys
from html.parser import HTMLParser


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines = []
        self.stack = []  # (tag, attributes) of the open elements
        self.text = None  # the text of the block being read
        self.cells = []
        self.row_class = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for name in attrs:
            if name.startswith("on"):
                self.lines.append(f"handler: {tag} {name}")
            if name in ("src", "href"):
                self.lines.append(f"resource: {tag} {name}={attrs[name]}")
        if tag == "script":
            self.lines.append("script: " + str(attrs))
        if tag in ("title", "p", "h1", "h2", "th", "td", "script"):
            self.text = ""
        if tag == "tr":
            self.cells = []
            self.row_class = attrs.get("class")
        self.stack.append((tag, attrs))

    def handle_endtag(self, tag):
        while self.stack:
            open_tag, attrs = self.stack.pop()
            if open_tag == tag:
                break
        text = " ".join((self.text or "").split())
        if tag in ("th", "td"):
            self.cells.append(text)
        elif tag == "tr":
            self.row()
        elif tag == "title":
            self.lines.append("title: " + text)
        elif tag == "p" and attrs.get("id") == "water":
            self.lines.append(f"water [{attrs.get('class', '')}]: {text}")
        elif tag in ("p", "h1", "h2"):
            self.lines.append(text)
        elif tag == "script":
            self.lines.append("script text: " + text)
        if tag in ("title", "p", "h1", "h2", "th", "td", "script"):
            self.text = None

    def row(self):
        table = next((a.get("id") for t, a in reversed(self.stack) if t == "table"), None)
        mark = f" [{self.row_class}]" if self.row_class else ""
        if table == "pass" and len(self.cells) == 2:
            self.lines.append(f"pass {self.cells[0]}{mark}: {self.cells[1]}")
        elif table == "devices" and self.row_class is not None:
            self.lines.append(f"device{mark} " + " | ".join(self.cells))
        elif table == "devices":
            self.lines.append("devices: " + " | ".join(self.cells))
        else:
            self.lines.append(f"row in {table}: " + " | ".join(self.cells))

    def handle_data(self, data):
        if self.text is not None:
            self.text += data


page = Page()
page.feed(sys.stdin.read())
page.close()
print("\n".join(page.lines))
