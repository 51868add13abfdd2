# What the jobs of the SDK stage (scripts/sdk/*) share; sourced after common.sh. A job notes
# each problem that a check finds and goes on, so that one run shows them all; at its exit it
# prints every problem it noted, together, and ends with status 1 if there was one (a step
# that leaves nothing to check, a failed build, ends the job at once, the same way).
#   job                      the job's name, which say and fail put before their text (the
#                            script's; a job with several runs sets it to the run)
#   problem TEXT...          notes one problem of the job (once)
#   without_test_tools ARG.. starts the job again (ARG... its arguments) in a private mount
#                            namespace, where it covers GoogleTest, valgrind, mandoc and groff
#                            as a board SDK's build machine lacks them, checks that they cannot
#                            be found, and returns
#   copy_source DEST         the source as an SDK unpacks it, into DEST
#   staged PROGRAM...        the files that an install stages for each program, a path a line
#   check_files DIR FILE...  DIR holds exactly FILE... (paths under DIR)
#   check_flags BUILD LEVEL FLAG...
#   check_tree RUN LIBRARY "PIE SSP" DIR FACTS FILE...
#                            the checks of a build and of a staged tree (see each below)
#   loaders, sysroots        each C library's loader, and the sysroot the emulator runs it on
#   work                     build/sdk, where every job builds (build/sdk/<run>)

cd "$root" || exit
work=$root/build/sdk
job=${0##*/}
say() { echo "$job: $*" >&2; }

problems=()
# A problem that two checks find (a file missing before and after a finalisation) is noted once.
problem() {
  local noted
  for noted in "${problems[@]}"; do [ "$noted" != "$*" ] || return 0; done
  problems+=("$*")
}
end_job() {
  local status=$?
  trap - EXIT
  if [ ${#problems[@]} -gt 0 ]; then
    say "${#problems[@]} problem(s):"
    printf '  - %s\n' "${problems[@]}" >&2
    status=1
  fi
  exit "$status"
}
trap end_job EXIT

# The sysroots, as scripts/stage-sdk exports them; a job run by itself asks the scripts that
# build them (each cached).
if [ -z "${SDK_UCLIBC_SYSROOT:-}" ] || [ -z "${SDK_MUSL_SYSROOT:-}" ] ||
  [ -z "${SDK_MUSL_SF_SYSROOT:-}" ]; then
  SDK_UCLIBC_SYSROOT=$("$root/scripts/uclibc-sysroot" | tail -n 1)
  SDK_MUSL_SYSROOT=$("$root/scripts/musl-sysroot" | tail -n 1)
  SDK_MUSL_SF_SYSROOT=$("$root/scripts/musl-sysroot" soft-float | tail -n 1)
  export SDK_UCLIBC_SYSROOT SDK_MUSL_SYSROOT SDK_MUSL_SF_SYSROOT
fi
declare -A loaders=([uclibc]=/lib/ld-uClibc.so.0 [musl]=/lib/ld-musl-mips.so.1
  [musl-sf]=/lib/ld-musl-mips-sf.so.1 [glibc]=/lib/ld.so.1)
declare -A sysroots=([glibc]=/usr/mips-linux-gnu [uclibc]=$SDK_UCLIBC_SYSROOT
  [musl]=$SDK_MUSL_SYSROOT [musl-sf]=$SDK_MUSL_SF_SYSROOT)
readelf=${cross}readelf
strip=${cross}strip

# --- GoogleTest and the test tools out of reach, the source as an SDK unpacks it ---------
without_test_tools() {
  if [ "${SDK_TEST_TOOLS_HIDDEN:-}" != yes ]; then
    local namespace=(unshare --mount)
    [ "$(id -u)" -eq 0 ] || namespace+=(--map-root-user)
    trap - EXIT
    exec "${namespace[@]}" env SDK_TEST_TOOLS_HIDDEN=yes "$0" "$@"
  fi
  local path hidden=()
  while read -r path; do
    case "$path" in *gtest* | *gmock* | *googletest* | *GTest* | *GMock*) ;; *) continue ;; esac
    local covered=no h
    for h in "${hidden[@]}"; do [[ $path == "$h"/* ]] && covered=yes; done
    [ $covered = yes ] && continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
      mount -t tmpfs -o ro,mode=755 none "$path"
    elif [ -e "$path" ]; then
      mount --bind /dev/null "$path"
    else
      continue
    fi
    hidden+=("$path")
  done < <(dpkg-query -L googletest libgtest-dev libgmock-dev 2>/dev/null | sort -u)
  for path in valgrind mandoc groff nroff; do
    path=$(command -v "$path") || continue
    mount --bind /dev/null "$path"
  done
  if [ -e /usr/src/googletest/CMakeLists.txt ] ||
    find /usr/include /usr/src /usr/lib /usr/local -maxdepth 5 \( -name 'gtest*' -o \
      -name 'libgtest*' -o -name 'gmock*' -o -name 'libgmock*' -o -name 'GTest*' \) \
      -exec test -f {} \; -print -quit 2>/dev/null | grep -q .; then
    problem "GoogleTest is still reachable"
  fi
  for path in valgrind mandoc groff; do
    ! command -v "$path" >/dev/null || [ ! -x "$(command -v "$path")" ] ||
      problem "$path is still reachable"
  done
}

copy_source() {
  local dest=$1
  mkdir -p "$dest"
  if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$root" ls-files -z --cached --others --exclude-standard |
      tar -C "$root" --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$dest" -xf -
  else
    tar -C "$root" --exclude=./.git --exclude='./build*' --exclude=./out -cf - . |
      tar -C "$dest" -xf -
  fi
}

staged() {
  local program
  for program in "$@"; do
    echo "usr/bin/$program"
    echo "usr/share/man/man1/$program.1"
  done
}

# --- Checks of a built and a staged tree ----------------------------------------------------
check_files() {
  local dir=$1 expected actual missing unexpected
  shift
  if [ ! -d "$dir" ]; then
    problem "$dir: no such folder, where $* should be"
    return 0
  fi
  expected=$(printf '%s\n' "$@" | sort)
  actual=$(cd "$dir" && find . ! -type d | sed 's|^\./||' | sort)
  missing=$(comm -23 <(echo "$expected") <(echo "$actual"))
  unexpected=$(comm -13 <(echo "$expected") <(echo "$actual"))
  [ -z "$missing" ] || problem "$dir: not staged: ${missing//$'\n'/ }"
  [ -z "$unexpected" ] || problem "$dir: staged, not expected: ${unexpected//$'\n'/ }"
}

# check_flags BUILD LEVEL FLAG...: every compile command has the SDK's optimisation level and no
# other, and each FLAG.
check_flags() {
  local build=$1 level=$2 flag line lines levels lacking first
  shift 2
  lines=$( { find "$build" -name flags.make -exec grep -h '^CXX_FLAGS = ' {} + 2>/dev/null
             grep -h '^  FLAGS = ' "$build/build.ninja" 2>/dev/null; } || true)
  if [ -z "$lines" ]; then
    problem "$build: no compile flags found"
    return 0
  fi
  levels=$(grep -o -- ' -O[^ ]*' <<<"$lines" | sort -u | tr -d ' ' || true)
  [ "$levels" = "$level" ] ||
    problem "$build: optimisation levels [${levels//$'\n'/ }], the SDK's is $level"
  for flag in "$@"; do
    lacking=0 first=""
    while read -r line; do
      [[ " $line " == *" $flag "* ]] && continue
      lacking=$((lacking + 1))
      [ -n "$first" ] || first=$line
    done <<<"$lines"
    [ "$lacking" -eq 0 ] ||
      problem "$build: $lacking compile command(s) lack $flag, the first: $first"
  done
}

# alignment_zeros FILE: the bytes of FILE between its loaded segments that are all zero, the
# padding by which the linker aligns a segment to the largest page size (64 KiB on MIPS; full
# RELRO pads that way). No segment maps them: they cost no memory, and next to nothing on a
# compressed file system.
alignment_zeros() {
  local file=$1 end=0 offset size gap total=0
  while read -r offset size; do
    offset=$((offset)) size=$((size))
    gap=$((offset - end))
    if [ "$end" -gt 0 ] && [ "$gap" -gt 0 ] &&
      cmp -s -n "$gap" <(tail -c +$((end + 1)) "$file") /dev/zero; then
      total=$((total + gap))
    fi
    [ $((offset + size)) -le "$end" ] || end=$((offset + size))
  done < <("$readelf" --wide --program-headers "$file" | awk '$1 == "LOAD" { print $2, $5 }' |
    sort -n)
  echo "$total"
}

# check_hardening PROGRAM PIE SSP: PROGRAM has full RELRO (a GNU_RELRO segment, bound at load
# time) as both SDKs' defaults give it, and is position-independent or not (PIE yes|no); built
# without the stack protector (SSP no), it calls no stack check. Sets has_ssp to whether it
# calls one (a program with no array on its stack, cyclerun, has none to check even when built
# with it).
check_hardening() {
  local program=$1 pie=$2 ssp=$3 headers has_pie=no
  has_ssp=no
  headers=$("$readelf" --wide --file-header --program-headers --dynamic --dyn-syms "$program")
  grep -q 'GNU_RELRO' <<<"$headers" && grep -q '(FLAGS) *BIND_NOW' <<<"$headers" ||
    problem "$program: no full RELRO"
  ! grep -q 'Type: *DYN' <<<"$headers" || has_pie=yes
  ! grep -q ' UND __stack_chk_fail$' <<<"$headers" || has_ssp=yes
  [ "$has_pie" = "$pie" ] || problem "$program: position-independent: $has_pie, the SDK's: $pie"
  [ "$ssp" = yes ] || [ "$has_ssp" = no ] || problem "$program: a stack check, the SDK's has none"
}

# check_tree RUN LIBRARY "PIE SSP" DIR FACTS FILE...: check_files, and each program in DIR
# (under bin/) is a big-endian 32-bit MIPS executable with the SDK's hardening that needs the C
# library alone, names its loader, and fits its budget: its stripped bytes, less the zeros of
# page alignment, at most the budget that the SDK build's own configure wrote into its facts
# file FACTS. Each program's sizes go to build/sdk/RUN/sizes.tsv (run, program, on disk,
# counted, xz, budget). Where the SDK strips its images further than the build machine's tools
# can read (image_strip names a function that does, OpenWrt's sstrip), the checks read the
# stripped program, and then the program is stripped that way and its sizes are those of the
# result, which the image carries.
image_strip=""
check_tree() {
  local run=$1 library=$2 hardening=$3 dir=$4 facts=$5 program path name headers size zeros xz
  local budget fit reason stack_checked=no
  shift 5
  check_files "$dir" "$@"
  for program in "$@"; do
    [[ $program == */bin/* ]] || continue
    name=${program##*/} path=$dir/$program
    [ -f "$path" ] || continue # check_files names it
    headers=$("$readelf" --wide --file-header "$path")
    grep -q 'Class: *ELF32' <<<"$headers" &&
      grep -q "Data: *2's complement, big endian" <<<"$headers" &&
      grep -q 'Machine: *MIPS R3000' <<<"$headers" ||
      problem "$program is not a 32-bit big-endian MIPS program"
    # shellcheck disable=SC2086  # $hardening is two words: PIE and SSP
    check_hardening "$path" $hardening
    [ "$has_ssp" = no ] || stack_checked=yes
    size=$(stat -c %s "$path")
    zeros=$(alignment_zeros "$path")
    budget=$(fact "$facts" "budget.$name")
    if ! fit=$(cmake -DPROGRAM="$path" -DREADELF="$readelf" -DSTRIP="$strip" \
      -DBUDGET=$((budget + zeros)) -DINTERPRETER="${loaders[$library]}" -DWORK_DIR="$work" \
      -P "$root/tests/target/check_board_fit.cmake" 2>&1); then
      reason=$(sed -n 's/.*does not fit the board: //p' <<<"$fit")
      problem "$program does not fit the board ($zeros bytes of alignment zeros allowed" \
        "for): ${reason:-$fit}"
    fi
    if [ -n "$image_strip" ]; then
      "$image_strip" "$path"
      size=$(stat -c %s "$path")
      zeros=$(alignment_zeros "$path")
    fi
    xz=$(xz -9 -c "$path" | wc -c)
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$run" "$name" "$size" $((size - zeros)) "$xz" "$budget" \
      >>"$work/$run/sizes.tsv"
    say "  $name: $size bytes stripped, $zeros of them alignment zeros, $((size - zeros))" \
      "against the budget $budget; $xz bytes xz-compressed; loader ${loaders[$library]}"
    # The one program that runs safely away from the board shows that the build runs at all.
    if [ "$name" = cyclerun ]; then
      [ "$(qemu-mips-static -L "${sysroots[$library]}" "$path" 2>&1)" = \
        "usage: cyclerun seconds ./command" ] || problem "$program does not run under emulation"
    fi
  done
  # A reader has arrays on its stack: built with the stack protector, it checks them.
  [[ $hardening != *yes || " $* " != *" usr/bin/sensorpoll"* || $stack_checked = yes ]] ||
    problem "$run: built with the stack protector, the reader has no stack check"
}
