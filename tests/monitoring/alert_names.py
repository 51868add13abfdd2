#!/usr/bin/env python3
"""The alert names of the monitoring files, read as YAML.

Usage:
  alert_names.py rules FILE...      each alert rule of the rule files, one a line:
                                    NAME <tab> its runbook_url (- if none) <tab> its labels
                                    (name=value ...)
  alert_names.py tests FILE...      the alertname of each alert_rule_test of promtool's test
                                    templates, one a line (their @ lines left out)
  alert_names.py matchers CONFIG NAME...
                                    each alertname matcher of Alertmanager's routes and
                                    inhibitions that names no alert of NAME..., one a line
Exit status 1 when a file cannot be read as expected.
"""
import re
import sys

import yaml


def load(path, lines_out=None):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if lines_out:
        text = "".join(line for line in text.splitlines(True) if not lines_out.match(line))
    return yaml.safe_load(text)


def rules(paths):
    for path in paths:
        for group in (load(path) or {}).get("groups") or []:
            for rule in group.get("rules") or []:
                if "alert" not in rule:
                    continue
                labels = rule.get("labels") or {}
                url = (rule.get("annotations") or {}).get("runbook_url", "-")
                pairs = " ".join(f"{k}={v}" for k, v in sorted(labels.items()))
                print(f"{rule['alert']}\t{url}\t{pairs}")


def tests(paths):
    # A template's @ lines (its input series, its rule files) are filled in later.
    series = re.compile(r"^\s*(-\s*)?@")
    for path in paths:
        for case in (load(path, series) or {}).get("tests") or []:
            for test in case.get("alert_rule_test") or []:
                print(test["alertname"])


# A matcher as Alertmanager writes it: label, operator, value (quoted or not).
MATCHER = re.compile(r'^\s*([A-Za-z_][A-Za-z0-9_]*)\s*(=~|!~|!=|=)\s*"?(.*?)"?\s*$')


def alternatives(pattern):
    """The words a regular expression of names stands for: its top-level alternatives, each
    with one group of alternatives in it spelled out (Sensorpoll(A|B) is SensorpollA and
    SensorpollB)."""
    words = []
    depth, start = 0, 0
    for i, c in enumerate(pattern + "|"):
        depth += {"(": 1, ")": -1}.get(c, 0)
        if c == "|" and depth == 0:
            words.append(pattern[start:i])
            start = i + 1
    spelled = []
    for word in words:
        group = re.fullmatch(r"([^()|]*)\(([^()]*)\)([^()|]*)", word)
        if group:
            spelled += [group[1] + inner + group[3] for inner in group[2].split("|")]
        else:
            spelled.append(word)
    return spelled


def matchers(config, names):
    tree = load(config)
    found = []

    def route(node):
        found.extend(node.get("matchers") or [])
        found.extend(f'{k}="{v}"' for k, v in (node.get("match") or {}).items())
        found.extend(f'{k}=~"{v}"' for k, v in (node.get("match_re") or {}).items())
        for child in node.get("routes") or []:
            route(child)

    route(tree.get("route") or {})
    for rule in tree.get("inhibit_rules") or []:
        for side in ("source", "target"):
            found.extend(rule.get(f"{side}_matchers") or [])
            found.extend(f'{k}="{v}"' for k, v in (rule.get(f"{side}_match") or {}).items())
            found.extend(f'{k}=~"{v}"' for k, v in (rule.get(f"{side}_match_re") or {}).items())
    for matcher in found:
        m = MATCHER.match(matcher)
        if not m:
            print(f"{matcher} (not a matcher)")
            continue
        label, op, value = m.groups()
        if label != "alertname":
            continue
        if op in ("=", "!="):
            if value not in names:
                print(matcher)
            continue
        # A literal alternative must be an alert; a pattern must match one at least.
        for word in alternatives(value):
            if re.fullmatch(r"[A-Za-z0-9_]+", word):
                if word not in names:
                    print(f"{matcher} ({word})")
            elif not any(re.fullmatch(word, name) for name in names):
                print(f"{matcher} ({word} matches no alert)")


def main(argv):
    if len(argv) < 3 or argv[1] not in ("rules", "tests", "matchers"):
        sys.stderr.write(__doc__)
        return 2
    try:
        if argv[1] == "rules":
            rules(argv[2:])
        elif argv[1] == "tests":
            tests(argv[2:])
        else:
            matchers(argv[2], set(argv[3:]))
    except (OSError, yaml.YAMLError, AttributeError, KeyError, TypeError) as e:
        sys.stderr.write(f"alert_names.py: {e}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
