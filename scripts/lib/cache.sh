# The cache of slow builds (C library, kernel, BusyBox), outside the clone so that a fresh
# clone on the same machine reuses them. Sourced by the scripts that build into it.
#   cache_root           prints the cache's folder
#   cache_key            prints a short key for the inputs read from standard input
#   cache_open NAME FILE takes the build NAME (NAME-KEY) for this run: waits while another run
#                        builds it; when it is there (has FILE), prints its folder and ends the
#                        script. Otherwise sets cache_dir to its final place and work to a new
#                        folder beside it, removed when the script ends.
#   cache_build NAME FILE WHAT   cache_open NAME FILE; then, the build being this run's, says
#                        that WHAT is built into cache_dir, with its log ($work/build.log)
#   cache_built TEXT     says that the build is done, in how many seconds, and TEXT
#   cache_publish T      moves the finished build T to cache_dir, its final place

cache_root() {
  echo "${SENSORPOLL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sensorpoll}"
}

cache_key() {
  sha256sum | cut -c1-16
}

cache_open() {
  local name=$1 file=$2 root
  root=$(cache_root)
  mkdir -p "$root"
  # Absolute, also when the cache is named by a relative path.
  cache_dir=$(realpath "$root")/$name
  # One build at a time per key; a run that waited finds the build in place.
  exec 9>"$cache_dir.lock"
  flock 9
  if [ -e "$cache_dir/$file" ]; then
    echo "${0##*/}: cached: $cache_dir" >&2
    echo "$cache_dir"
    exit 0
  fi
  work=$(mktemp -d "$cache_dir.tmp.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

cache_build() {
  cache_open "$1" "$2"
  cache_started=$SECONDS
  say "building $3 into $cache_dir (log: $work/build.log while it runs)"
}

cache_built() {
  say "built in $((SECONDS - cache_started)) s: $1"
}

cache_publish() {
  mv -T "$1" "$cache_dir"
}
