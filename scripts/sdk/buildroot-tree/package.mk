# The Buildroot package's sensorpoll.mk as Buildroot's make evaluates it, with the
# configuration given on the command line (BR2_...=y, and BR2_EXTERNAL_SENSORPOLL_PATH, the
# br2-external tree), for scripts/sdk/buildroot:
#   make -f package.mk BR2_EXTERNAL_SENSORPOLL_PATH=... BR2_...=... package-vars
#       prints the variables that cmake-package takes from it, NAME=value a line
#   make -f package.mk ... SENSORPOLL_DIR=<build folder> TARGET_DIR=<target>
#           <build folder>/.stamp_target_installed
#       what Buildroot runs after the package's install into the target directory:
#       SENSORPOLL_INSTALL_INIT_SYSTEMD when the image runs systemd (BR2_INIT_SYSTEMD), then
#       each of SENSORPOLL_POST_INSTALL_TARGET_HOOKS; $(@D) is the package's build folder, as
#       in Buildroot's own rules (pkg-generic.mk)
qstrip = $(strip $(subst ",,$(1)))
INSTALL := install
define sep


endef
include $(BR2_EXTERNAL_SENSORPOLL_PATH)/package/sensorpoll/sensorpoll.mk

.PHONY: package-vars
package-vars:
	@echo 'VERSION=$(SENSORPOLL_VERSION)'
	@echo 'SITE=$(SENSORPOLL_SITE)'
	@echo 'SITE_METHOD=$(SENSORPOLL_SITE_METHOD)'
	@echo 'SUPPORTS_IN_SOURCE_BUILD=$(SENSORPOLL_SUPPORTS_IN_SOURCE_BUILD)'
	@echo 'LICENSE=$(SENSORPOLL_LICENSE)'
	@echo 'CONF_OPTS=$(SENSORPOLL_CONF_OPTS)'

$(SENSORPOLL_DIR)/.stamp_target_installed:
	$(if $(BR2_INIT_SYSTEMD),$(SENSORPOLL_INSTALL_INIT_SYSTEMD))
	$(foreach hook,$(SENSORPOLL_POST_INSTALL_TARGET_HOOKS),$(call $(hook))$(sep))
