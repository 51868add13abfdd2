# The Buildroot package's sensorpoll.mk as Buildroot's make evaluates it, for the SDK stage's
# Buildroot runs (scripts/sdk/buildroot) and the full-system tests' image (system/), through
# br2_eval (scripts/lib/buildroot.sh). The configuration comes on the command line: BR2_...=y,
# and BR2_EXTERNAL_SENSORPOLL_PATH, the br2-external tree. The goals:
#   package-vars     prints the variables that cmake-package takes from it, NAME=value a line
#   busybox-fixups   prints the package's BusyBox fixups, a configuration line each, as
#                    Buildroot's KCONFIG_* macros would set them
#   $(SENSORPOLL_DIR)/.stamp_target_installed   (SENSORPOLL_DIR=<build folder>,
#                    TARGET_DIR=<target>) what Buildroot's target install step
#                    (package/pkg-generic.mk) runs after the package's install: the units on
#                    systemd (BR2_INIT_SYSTEMD), the start scripts on SysV or BusyBox init, then
#                    each of SENSORPOLL_POST_INSTALL_TARGET_HOOKS; $(@D) is the build folder,
#                    as in Buildroot's own rules
SENSORPOLL_PKGDIR ?= $(BR2_EXTERNAL_SENSORPOLL_PATH)/package/sensorpoll
qstrip = $(strip $(subst ",,$(1)))
INSTALL := install
KCONFIG_ENABLE_OPT = echo '$(strip $(1))=y'
KCONFIG_SET_OPT = echo '$(strip $(1))=$(strip $(2))'
KCONFIG_DISABLE_OPT = echo '\# $(strip $(1)) is not set'
define sep


endef
include $(BR2_EXTERNAL_SENSORPOLL_PATH)/package/sensorpoll/sensorpoll.mk

.PHONY: package-vars busybox-fixups
.SILENT: busybox-fixups
package-vars:
	@echo 'VERSION=$(SENSORPOLL_VERSION)'
	@echo 'SITE=$(SENSORPOLL_SITE)'
	@echo 'SITE_METHOD=$(SENSORPOLL_SITE_METHOD)'
	@echo 'SUPPORTS_IN_SOURCE_BUILD=$(SENSORPOLL_SUPPORTS_IN_SOURCE_BUILD)'
	@echo 'LICENSE=$(SENSORPOLL_LICENSE)'
	@echo 'CONF_OPTS=$(SENSORPOLL_CONF_OPTS)'

busybox-fixups:
	$(SENSORPOLL_BUSYBOX_CONFIG_FIXUPS)

$(SENSORPOLL_DIR)/.stamp_target_installed:
	$(if $(BR2_INIT_SYSTEMD),$(SENSORPOLL_INSTALL_INIT_SYSTEMD))
	$(if $(BR2_INIT_SYSV)$(BR2_INIT_BUSYBOX),$(SENSORPOLL_INSTALL_INIT_SYSV))
	$(foreach hook,$(SENSORPOLL_POST_INSTALL_TARGET_HOOKS),$(call $(hook))$(sep))
