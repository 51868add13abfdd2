#!/usr/bin/env bash
# The alert names, as the rules of monitoring/*.rules.yml give them, against every list that
# repeats them: each alert has its section in docs/alerts.md, its row in the README's alert
# table, a runbook_url annotation to that section, and a case of routes.txt with its labels;
# and no heading, row or name of the README and docs/alerts.md, no matcher of
# alertmanager.yml, no route case and no alert_rule_test of the rule tests names an alert that
# the rules lack. Every problem is printed; the status says whether there was one.
# Usage: alert_names_test.sh SOURCE_DIR (PYTHON3 in the environment: the Python to run)
set -uo pipefail
export LC_ALL=C
source=$1
here=$(cd "$(dirname "$0")" && pwd)
readme=$source/README.md
runbook=$source/docs/alerts.md
routes=$here/routes.txt
python=${PYTHON3:-python3}

status=0
problem() {
  echo "$*" >&2
  status=1
}

rules=$("$python" "$here/alert_names.py" rules "$source"/monitoring/*.rules.yml) || exit 1
names=$(cut -f1 <<<"$rules" | sort -u)
[ -n "$names" ] || { echo "no alert in $source/monitoring/*.rules.yml" >&2; exit 1; }

# anchor TEXT: the anchor GitHub gives a heading (as docs/check_links.cmake reads it).
anchor() {
  tr 'A-Z ' 'a-z-' <<<"$1" | tr -cd 'a-z0-9_\n-'
}
# The runbook's headings, each as: its first word (an alert's name), then its text.
# shellcheck disable=SC2016 # the backquotes are Markdown's
headings=$(sed -n 's/^#\{1,\} \{1,\}//p' "$runbook" | sed 's/^`\([^`]*\)`/\1/' |
  awk '{ print $1 "\t" $0 }')
# The README's alert table: the first cell of each row under "### Alerts".
# shellcheck disable=SC2016 # the backquotes are Markdown's
rows=$(sed -n '/^### Alerts$/,/^#/s/^| `\([^`]*\)`.*/\1/p' "$readme")

# Each alert: one section, one row, a route case for each rule's labels, its runbook_url.
for name in $names; do
  sections=$(awk -F '\t' -v n="$name" '$1 == n { print $2 }' <<<"$headings")
  case $(grep -c . <<<"$sections") in
    1) ;;
    0) problem "$name: no section in docs/alerts.md" ;;
    *) problem "$name: more than one section in docs/alerts.md" ;;
  esac
  [ "$(grep -cx "$name" <<<"$rows")" = 1 ] ||
    problem "$name: not one row in the README's alert table"
  url=docs/alerts.md#$(anchor "$(head -n1 <<<"$sections")")
  while IFS=$'\t' read -r _ runbook_url labels; do
    [ -z "$sections" ] || [ "$runbook_url" = "$url" ] ||
      problem "$name: runbook_url is \"$runbook_url\", not \"$url\""
    # A case whose labels hold the alert's name and every label of the rule.
    found=0
    while read -r _ words; do
      have=" $words "
      [[ $have == *" alertname=$name "* ]] || continue
      found=1
      for label in $labels; do
        [[ $have == *" $label "* ]] || found=0
      done
      [ $found = 1 ] && break
    done < <(grep -v '^#' "$routes")
    [ $found = 1 ] || problem "$name: no case of routes.txt with the labels alertname=$name $labels"
  done < <(awk -F '\t' -v n="$name" '$1 == n' <<<"$rules")
done

# What names no alert: a heading or row that reads as an alert's name, a word of the README,
# the runbook or routes.txt that begins as the alerts' names do, a matcher, a rule test.
known() { grep -qx "$1" <<<"$names"; }
prefixes=$(grep -oE '^[A-Z][a-z]*' <<<"$names" | sort -u | paste -sd '|')
while IFS=$'\t' read -r first _; do
  [[ $first =~ ^[A-Z][a-z]+([A-Z][a-z0-9]*)+$ ]] && ! known "$first" &&
    problem "docs/alerts.md: a section for $first, which is no alert"
done <<<"$headings"
for row in $rows; do
  known "$row" || problem "README.md: a row for $row, which is no alert"
done
for file in "$readme" "$runbook" "$routes"; do
  while read -r word; do
    known "$word" || problem "${file#"$source"/}: $word is no alert"
  done < <(grep -ohE "\\b($prefixes)[A-Z][A-Za-z0-9]*\\b" "$file" | sort -u)
done
# shellcheck disable=SC2086 # the names are words
stale=$("$python" "$here/alert_names.py" matchers "$source/monitoring/alertmanager.yml" $names) ||
  exit 1
while read -r matcher; do
  [ -z "$matcher" ] || problem "monitoring/alertmanager.yml: $matcher names no alert"
done <<<"$stale"
for template in "$here"/*.test.yml.in; do
  tested=$("$python" "$here/alert_names.py" tests "$template") || exit 1
  while read -r name; do
    known "$name" || problem "${template#"$source"/}: a test of $name, which is no alert"
  done < <(sort -u <<<"$tested")
done
exit $status
