################################################################################
#
# sensorpoll
#
################################################################################

# The version is the one of project(VERSION) in the top CMakeLists.txt; the project's
# tests check that the two agree.
SENSORPOLL_VERSION = 1.0.0
# The source is the clone that holds this br2-external tree.
SENSORPOLL_SITE = $(BR2_EXTERNAL_SENSORPOLL_PATH)/../..
SENSORPOLL_SITE_METHOD = local
SENSORPOLL_SUPPORTS_IN_SOURCE_BUILD = NO

# cmake-package passes -DBUILD_TESTING=OFF, so no test and no test tool is built.
SENSORPOLL_CONF_OPTS = \
	-DSENSORPOLL_DEVICE="$(call qstrip,$(BR2_PACKAGE_SENSORPOLL_DEVICE))" \
	-DSENSORPOLL_VERBOSE_PROGRAM=$(if $(BR2_PACKAGE_SENSORPOLL_VERBOSE),ON,OFF) \
	-DSENSORPOLL_METRICS_PROGRAM=$(if $(BR2_PACKAGE_SENSORPOLL_METRICS),ON,OFF) \
	-DSENSORPOLL_CYCLERUN=$(if $(BR2_PACKAGE_SENSORPOLL_CYCLERUN),ON,OFF)

$(eval $(cmake-package))
