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
	-DSENSORPOLL_CYCLERUN=$(if $(BR2_PACKAGE_SENSORPOLL_CYCLERUN),ON,OFF) \
	-DSENSORPOLL_SNMP_PROGRAM=$(if $(BR2_PACKAGE_SENSORPOLL_SNMP),ON,OFF)

# What starts the programs at boot, each with its option: the reading every minute into the
# log, and the metrics document with the httpd that serves it. BusyBox and SysV init run the
# start scripts from /etc/init.d/rcS; systemd the units of deploy/.
ifeq ($(BR2_PACKAGE_SENSORPOLL_LOG),y)
define SENSORPOLL_INSTALL_LOG_INIT_SYSV
	$(INSTALL) -D -m 0755 $(SENSORPOLL_PKGDIR)/S50sensorpoll \
		$(TARGET_DIR)/etc/init.d/S50sensorpoll
	$(SENSORPOLL_INSTALL_LOG_CRONTAB_SYSV)
endef
define SENSORPOLL_INSTALL_LOG_INIT_SYSTEMD
	$(INSTALL) -D -m 0644 $(@D)/deploy/sensorpoll.service \
		$(TARGET_DIR)/usr/lib/systemd/system/sensorpoll.service
endef
# The log's rotation, run every ten minutes by BusyBox crond from root's crontab in
# /etc/cron/crontabs (Buildroot's BusyBox starts crond with S50crond): logrotate with its
# configuration when the image has logrotate, else the package's rotate-log, which keeps the
# log and one older copy under SENSORPOLL_LOG_SIZE each (/etc/default/sensorpoll).
ifeq ($(BR2_PACKAGE_LOGROTATE),y)
SENSORPOLL_LOG_ROTATION = /usr/sbin/logrotate /etc/logrotate.conf
define SENSORPOLL_INSTALL_LOGROTATE
	$(INSTALL) -D -m 0644 $(@D)/deploy/sensorpoll.logrotate \
		$(TARGET_DIR)/etc/logrotate.d/sensorpoll
endef
SENSORPOLL_POST_INSTALL_TARGET_HOOKS += SENSORPOLL_INSTALL_LOGROTATE
else
SENSORPOLL_LOG_ROTATION = /usr/libexec/sensorpoll/rotate-log
endif
SENSORPOLL_LOG_CRON_LINE = */10 * * * * $(SENSORPOLL_LOG_ROTATION)
# The line is added to root's crontab, once; a root file system overlay with a crontab of
# its own replaces the file.
define SENSORPOLL_INSTALL_LOG_CRONTAB_SYSV
	$(if $(BR2_PACKAGE_LOGROTATE),,$(INSTALL) -D -m 0755 $(SENSORPOLL_PKGDIR)/rotate-log \
		$(TARGET_DIR)/usr/libexec/sensorpoll/rotate-log)
	$(INSTALL) -d -m 0755 $(TARGET_DIR)/etc/cron/crontabs
	grep -qsxF '$(SENSORPOLL_LOG_CRON_LINE)' $(TARGET_DIR)/etc/cron/crontabs/root || \
		echo '$(SENSORPOLL_LOG_CRON_LINE)' >>$(TARGET_DIR)/etc/cron/crontabs/root
endef
ifeq ($(BR2_PACKAGE_DCRON),)
define SENSORPOLL_CROND_BUSYBOX_CONFIG_FIXUPS
	$(call KCONFIG_ENABLE_OPT,CONFIG_CROND)
endef
endif
endif

ifeq ($(BR2_PACKAGE_SENSORPOLL_METRICS_SERVER),y)
define SENSORPOLL_INSTALL_METRICS_INIT_SYSV
	$(INSTALL) -D -m 0755 $(SENSORPOLL_PKGDIR)/S50sensorpoll-metrics \
		$(TARGET_DIR)/etc/init.d/S50sensorpoll-metrics
	$(INSTALL) -D -m 0755 $(SENSORPOLL_PKGDIR)/S51sensorpoll-httpd \
		$(TARGET_DIR)/etc/init.d/S51sensorpoll-httpd
endef
define SENSORPOLL_INSTALL_METRICS_INIT_SYSTEMD
	$(INSTALL) -D -m 0644 $(@D)/deploy/sensorpoll-metrics.service \
		$(TARGET_DIR)/usr/lib/systemd/system/sensorpoll-metrics.service
	$(INSTALL) -D -m 0644 $(@D)/deploy/sensorpoll-httpd.service \
		$(TARGET_DIR)/usr/lib/systemd/system/sensorpoll-httpd.service
endef
# BusyBox httpd serves the document: its applet, CGI (the document is the CGI script's
# output), -u (the script runs as nobody) and the A:/D: allow-list of httpd.conf. Buildroot's
# default BusyBox configuration has all four off, and BR2_PACKAGE_BUSYBOX_HTTPD turns on the
# applet alone. tcpsvd (the connections' limits, in front of httpd -i) and timeout (each
# request's time) are BusyBox's too; the status page's script also needs awk (on in
# Buildroot's default).
define SENSORPOLL_HTTPD_BUSYBOX_CONFIG_FIXUPS
	$(call KCONFIG_ENABLE_OPT,CONFIG_AWK)
	$(call KCONFIG_ENABLE_OPT,CONFIG_HTTPD)
	$(call KCONFIG_ENABLE_OPT,CONFIG_FEATURE_HTTPD_CGI)
	$(call KCONFIG_ENABLE_OPT,CONFIG_FEATURE_HTTPD_SETUID)
	$(call KCONFIG_ENABLE_OPT,CONFIG_FEATURE_HTTPD_ACL_IP)
	$(call KCONFIG_ENABLE_OPT,CONFIG_TCPSVD)
	$(call KCONFIG_ENABLE_OPT,CONFIG_TIMEOUT)
endef
endif

# SNMP: the agent's lines and the water check's start script; net-snmp's own start script
# (S59snmpd) starts the agent before it.
ifeq ($(BR2_PACKAGE_SENSORPOLL_SNMP),y)
define SENSORPOLL_INSTALL_SNMP_FILES
	$(INSTALL) -D -m 0644 $(@D)/deploy/sensorpoll-snmpd.conf \
		$(TARGET_DIR)/usr/share/sensorpoll/snmpd.conf
endef
SENSORPOLL_POST_INSTALL_TARGET_HOOKS += SENSORPOLL_INSTALL_SNMP_FILES
define SENSORPOLL_INSTALL_SNMP_INIT_SYSV
	$(INSTALL) -D -m 0755 $(SENSORPOLL_PKGDIR)/S60sensorpoll-snmp \
		$(TARGET_DIR)/etc/init.d/S60sensorpoll-snmp
endef
endif

# The start scripts run start-stop-daemon with long options: BusyBox's, unless the image has
# the start-stop-daemon package.
ifneq ($(BR2_PACKAGE_SENSORPOLL_LOG)$(BR2_PACKAGE_SENSORPOLL_METRICS_SERVER),)
ifneq ($(BR2_INIT_BUSYBOX)$(BR2_INIT_SYSV),)
ifeq ($(BR2_PACKAGE_START_STOP_DAEMON),)
define SENSORPOLL_SSD_BUSYBOX_CONFIG_FIXUPS
	$(call KCONFIG_ENABLE_OPT,CONFIG_LONG_OPTS)
	$(call KCONFIG_ENABLE_OPT,CONFIG_START_STOP_DAEMON)
	$(call KCONFIG_ENABLE_OPT,CONFIG_FEATURE_START_STOP_DAEMON_LONG_OPTIONS)
endef
endif
endif
endif

define SENSORPOLL_BUSYBOX_CONFIG_FIXUPS
	$(SENSORPOLL_HTTPD_BUSYBOX_CONFIG_FIXUPS)
	$(SENSORPOLL_SSD_BUSYBOX_CONFIG_FIXUPS)
	$(SENSORPOLL_CROND_BUSYBOX_CONFIG_FIXUPS)
endef

# The start scripts run their program under respawn, which starts it again whenever it ends,
# and read their settings from /etc/default/<name>, a folder that a default image lacks.
ifneq ($(BR2_PACKAGE_SENSORPOLL_LOG)$(BR2_PACKAGE_SENSORPOLL_METRICS_SERVER),)
define SENSORPOLL_INSTALL_RESPAWN
	$(INSTALL) -D -m 0755 $(SENSORPOLL_PKGDIR)/respawn \
		$(TARGET_DIR)/usr/libexec/sensorpoll/respawn
	$(INSTALL) -d -m 0755 $(TARGET_DIR)/etc/default
endef
endif

define SENSORPOLL_INSTALL_INIT_SYSV
	$(SENSORPOLL_INSTALL_RESPAWN)
	$(SENSORPOLL_INSTALL_LOG_INIT_SYSV)
	$(SENSORPOLL_INSTALL_METRICS_INIT_SYSV)
	$(SENSORPOLL_INSTALL_SNMP_INIT_SYSV)
endef

define SENSORPOLL_INSTALL_INIT_SYSTEMD
	$(SENSORPOLL_INSTALL_LOG_INIT_SYSTEMD)
	$(SENSORPOLL_INSTALL_METRICS_INIT_SYSTEMD)
endef

# The lines for a BusyBox or SysV inittab go to usr/share/sensorpoll for a board whose
# inittab is its own, and with the metrics server its CGI script, httpd's settings and its
# inittab lines.
define SENSORPOLL_INSTALL_DEPLOY_FILES
	$(INSTALL) -D -m 0644 $(@D)/deploy/busybox.inittab \
		$(TARGET_DIR)/usr/share/sensorpoll/busybox.inittab
	$(INSTALL) -D -m 0644 $(@D)/deploy/sysvinit.inittab \
		$(TARGET_DIR)/usr/share/sensorpoll/sysvinit.inittab
	$(if $(BR2_PACKAGE_SENSORPOLL_METRICS_SERVER), \
		$(INSTALL) -D -m 0755 $(@D)/deploy/www/cgi-bin/metrics \
			$(TARGET_DIR)/usr/share/sensorpoll/www/cgi-bin/metrics && \
		$(INSTALL) -D -m 0755 $(@D)/deploy/www/cgi-bin/status \
			$(TARGET_DIR)/usr/share/sensorpoll/www/cgi-bin/status && \
		$(INSTALL) -D -m 0644 $(@D)/deploy/httpd.conf \
			$(TARGET_DIR)/etc/sensorpoll/httpd.conf && \
		$(INSTALL) -D -m 0644 $(@D)/deploy/busybox-metrics.inittab \
			$(TARGET_DIR)/usr/share/sensorpoll/busybox-metrics.inittab)
endef
SENSORPOLL_POST_INSTALL_TARGET_HOOKS += SENSORPOLL_INSTALL_DEPLOY_FILES

$(eval $(cmake-package))
