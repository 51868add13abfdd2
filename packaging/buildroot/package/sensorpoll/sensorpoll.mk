################################################################################
#
# sensorpoll
#
################################################################################

# The version is the one of project(VERSION) in the top CMakeLists.txt; the project's
# tests check that the two agree.
SENSORPOLL_VERSION = 1.0.0
# The source is the clone that holds this br2-external tree, or the folder that
# BR2_PACKAGE_SENSORPOLL_SOURCE_DIR names (for a copy of the tree kept elsewhere).
SENSORPOLL_SITE = $(or $(call qstrip,$(BR2_PACKAGE_SENSORPOLL_SOURCE_DIR)),$(realpath $(BR2_EXTERNAL_SENSORPOLL_PATH)/../..))
SENSORPOLL_SITE_METHOD = local
SENSORPOLL_SUPPORTS_IN_SOURCE_BUILD = NO
SENSORPOLL_LICENSE = MIT
SENSORPOLL_LICENSE_FILES = LICENSE

# cmake-package passes -DBUILD_TESTING=OFF, so no test and no test tool is built.
SENSORPOLL_CONF_OPTS = \
	-DSENSORPOLL_DEVICE="$(call qstrip,$(BR2_PACKAGE_SENSORPOLL_DEVICE))" \
	-DSENSORPOLL_VERBOSE_PROGRAM=$(if $(BR2_PACKAGE_SENSORPOLL_VERBOSE),ON,OFF) \
	-DSENSORPOLL_METRICS_PROGRAM=$(if $(BR2_PACKAGE_SENSORPOLL_METRICS),ON,OFF) \
	-DSENSORPOLL_CYCLERUN=$(if $(BR2_PACKAGE_SENSORPOLL_CYCLERUN),ON,OFF)

# The reading every minute under systemd, and the rotation of its log; the lines for a
# BusyBox or SysV inittab go to usr/share/sensorpoll for the board's own inittab, and with
# the metrics server its CGI script, httpd's settings and its inittab lines.
define SENSORPOLL_INSTALL_INIT_SYSTEMD
	$(INSTALL) -D -m 0644 $(@D)/deploy/sensorpoll.service \
		$(TARGET_DIR)/usr/lib/systemd/system/sensorpoll.service
endef

define SENSORPOLL_INSTALL_DEPLOY_FILES
	$(INSTALL) -D -m 0644 $(@D)/deploy/busybox.inittab \
		$(TARGET_DIR)/usr/share/sensorpoll/busybox.inittab
	$(INSTALL) -D -m 0644 $(@D)/deploy/sysvinit.inittab \
		$(TARGET_DIR)/usr/share/sensorpoll/sysvinit.inittab
	$(if $(BR2_PACKAGE_LOGROTATE),$(INSTALL) -D -m 0644 $(@D)/deploy/sensorpoll.logrotate \
		$(TARGET_DIR)/etc/logrotate.d/sensorpoll)
	$(if $(BR2_PACKAGE_SENSORPOLL_METRICS_SERVER), \
		$(INSTALL) -D -m 0755 $(@D)/deploy/www/cgi-bin/metrics \
			$(TARGET_DIR)/usr/share/sensorpoll/www/cgi-bin/metrics && \
		$(INSTALL) -D -m 0644 $(@D)/deploy/httpd.conf \
			$(TARGET_DIR)/etc/sensorpoll/httpd.conf && \
		$(INSTALL) -D -m 0644 $(@D)/deploy/busybox-metrics.inittab \
			$(TARGET_DIR)/usr/share/sensorpoll/busybox-metrics.inittab)
endef
SENSORPOLL_POST_INSTALL_TARGET_HOOKS += SENSORPOLL_INSTALL_DEPLOY_FILES

$(eval $(cmake-package))
