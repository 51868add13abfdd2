# The Buildroot package of packaging/buildroot, evaluated as Buildroot's package infrastructure
# would for an image with the package's metrics server on (its other options at the defaults
# of its Config.in), BusyBox init and BusyBox. Sourced after common.sh, from the top of the
# source tree, by the full-system tests (system/setup, system/run-case).
#   br2_package            the package's folder
#   br2_config             (array) the image's configuration, NAME=VALUE
#   br2_make TARGET RECIPE runs the make RECIPE with the package's sensorpoll.mk evaluated
#                          under the image's configuration and TARGET as its TARGET_DIR
#   br2_busybox_fixups     prints the package's BusyBox fixups, a configuration line each
#   br2_install TARGET     the package's install into the target folder TARGET after the
#                          programs, as Buildroot's target install step runs it

br2_package=packaging/buildroot/package/sensorpoll
mapfile -t br2_config < <(awk '$1 == "config" { name = $2 }
  $1 == "default" && name { sub(/^[ \t]*default[ \t]+/, ""); print name "=" $0 }' \
  "$br2_package/Config.in")
br2_config+=(BR2_INIT_BUSYBOX=y BR2_PACKAGE_BUSYBOX=y BR2_PACKAGE_SENSORPOLL=y
  BR2_PACKAGE_SENSORPOLL_METRICS=y BR2_PACKAGE_SENSORPOLL_METRICS_SERVER=y)

# $(@D) is the package's source (this tree), and the KCONFIG_* macros print the configuration
# line they would set.
br2_make() {
  make -s --no-print-directory -f - "${br2_config[@]}" <<MAKEFILE
BR2_EXTERNAL_SENSORPOLL_PATH := $PWD/packaging/buildroot
SENSORPOLL_PKGDIR := $PWD/$br2_package
qstrip = \$(strip \$(subst ",,\$(1)))
INSTALL := install
TARGET_DIR := $1
KCONFIG_ENABLE_OPT = echo '\$(strip \$(1))=y'
KCONFIG_SET_OPT = echo '\$(strip \$(1))=\$(strip \$(2))'
KCONFIG_DISABLE_OPT = echo '\# \$(strip \$(1)) is not set'
define sep


endef
include $PWD/$br2_package/sensorpoll.mk
$PWD/.stamp_br2:
$2
MAKEFILE
}

# (No target folder: the fixups install nothing.)
br2_busybox_fixups() {
  br2_make '' $'\t$(SENSORPOLL_BUSYBOX_CONFIG_FIXUPS)'
}

# The start scripts on BusyBox or SysV init (the units on systemd), then the post-install
# hooks, as the target install step of package/pkg-generic.mk runs them.
br2_install() {
  br2_make "$1" $'\t$(if $(BR2_INIT_SYSTEMD),$(SENSORPOLL_INSTALL_INIT_SYSTEMD))
\t$(if $(BR2_INIT_SYSV)$(BR2_INIT_BUSYBOX),$(SENSORPOLL_INSTALL_INIT_SYSV))
\t$(foreach hook,$(SENSORPOLL_POST_INSTALL_TARGET_HOOKS),$(call $(hook))$(sep))'
}
