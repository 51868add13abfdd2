# The Buildroot package of packaging/buildroot, evaluated as Buildroot's package infrastructure
# would (scripts/lib/buildroot-package.mk), for the SDK stage's Buildroot runs and the
# full-system tests' image. Sourced after common.sh, from the top of the source tree.
#   br2_package            the package's folder
#   br2_defaults           prints the configuration that Config.in gives by default, NAME=value
#                          for each option with a default
#   br2_eval ARG...        runs make on sensorpoll.mk, ARG... the configuration (NAME=VALUE),
#                          further variables and the goal (see buildroot-package.mk)
# The full-system tests' image: the package's metrics server on (its other options at their
# defaults), BusyBox init and BusyBox:
#   br2_busybox_fixups     prints the package's BusyBox fixups, a configuration line each
#   br2_install TARGET [NAME=VALUE...]
#                          the package's install into the target folder TARGET after the
#                          programs, as Buildroot's target install step runs it; NAME=VALUE
#                          turns on more of the package's options

br2_package=packaging/buildroot/package/sensorpoll

br2_defaults() {
  awk '$1 == "config" { name = $2 }
       $1 == "default" && name { sub(/^[ \t]*default[ \t]+/, ""); print name "=" $0 }' \
    "$PWD/$br2_package/Config.in"
}

br2_eval() {
  make --no-print-directory -f "$PWD/scripts/lib/buildroot-package.mk" \
    BR2_EXTERNAL_SENSORPOLL_PATH="$PWD/packaging/buildroot" "$@"
}

# br2_image ARG...: br2_eval with the full-system tests' image configuration.
br2_image() {
  local config
  mapfile -t config < <(br2_defaults)
  br2_eval "${config[@]}" BR2_INIT_BUSYBOX=y BR2_PACKAGE_BUSYBOX=y BR2_PACKAGE_SENSORPOLL=y \
    BR2_PACKAGE_SENSORPOLL_METRICS=y BR2_PACKAGE_SENSORPOLL_METRICS_SERVER=y "$@"
}

br2_busybox_fixups() {
  br2_image busybox-fixups
}

# $(@D) is the package's source, this tree.
br2_install() {
  local target=$1
  shift
  br2_image "$@" -s SENSORPOLL_DIR="$PWD" TARGET_DIR="$target" "$PWD/.stamp_target_installed"
}
