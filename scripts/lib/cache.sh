# The cache of slow builds (kernel, BusyBox), outside the clone so that a fresh clone on the
# same machine reuses them. Sourced by the scripts that build into it.
#   cache_root         prints the cache's folder
#   cache_key          prints a short key for the inputs read from standard input
#   cache_publish T D  moves the finished build T to its final place D (another run that got
#                      there first wins; T is then removed)

cache_root() {
  echo "${SENSORPOLL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sensorpoll}"
}

cache_key() {
  sha256sum | cut -c1-16
}

cache_publish() {
  local tmp=$1 dir=$2
  mv -T "$tmp" "$dir" 2>/dev/null || rm -rf "$tmp"
  [ -d "$dir" ]
}
