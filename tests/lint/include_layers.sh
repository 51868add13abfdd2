#!/bin/sh
# Fails when the files of a folder include one another in a circle: a module (foo.h with
# foo.cpp) that includes, directly or through others, a module that includes it back. Tests
# are left out: they may include whatever they check. tsort finds the circles.
# Usage: include_layers.sh FOLDER
set -eu
export LC_ALL=C
folder=$1

edges() {
  for file in "$folder"/*.h "$folder"/*.cpp; do
    case $file in *_test.cpp) continue ;; esac
    module=$(basename "$file" | sed 's/\.[^.]*$//')
    sed -n 's/^#include "\([^"/]*\)\.h".*/\1/p' "$file" | while read -r included; do
      [ "$included" = "$module" ] || [ ! -e "$folder/$included.h" ] || echo "$module $included"
    done
  done
}

if ! errors=$(edges | tsort 2>&1 >/dev/null) || [ -n "$errors" ]; then
  echo "$folder: its modules include one another in a circle:" >&2
  echo "$errors" | sed -e 's/^tsort: -: input contains a loop:/a circle:/' -e 's/^tsort: //' >&2
  exit 1
fi
