# Part of the install of the component "deploy" (run by cmake --install): the files of the
# configuration folder, which depends on the prefix of this install run, not on the one the
# build was configured with. The folder is the one GNUInstallDirs would give for this prefix:
# /etc for / and /usr, /etc/opt/NAME for /opt/NAME, PREFIX/etc otherwise; an absolute
# CMAKE_INSTALL_SYSCONFDIR stays as it is. Set before this script runs:
#   SENSORPOLL_DEPLOY_DIR   the deploy folder of the source tree
#   SENSORPOLL_SYSCONFDIR   the configured CMAKE_INSTALL_SYSCONFDIR (etc unless given)
set(sysconfdir "${SENSORPOLL_SYSCONFDIR}")
if(NOT IS_ABSOLUTE "${sysconfdir}")
  if(CMAKE_INSTALL_PREFIX MATCHES "^/(usr/?)?$")
    set(sysconfdir "/${sysconfdir}")
  elseif(CMAKE_INSTALL_PREFIX MATCHES "^/opt/")
    set(sysconfdir "/${sysconfdir}${CMAKE_INSTALL_PREFIX}")
  else()
    set(sysconfdir "${CMAKE_INSTALL_PREFIX}/${sysconfdir}")
  endif()
endif()

# The log's rotation, and BusyBox httpd's settings for the metrics server.
file(INSTALL DESTINATION "${sysconfdir}/logrotate.d" TYPE FILE
     FILES "${SENSORPOLL_DEPLOY_DIR}/sensorpoll.logrotate" RENAME sensorpoll)
file(INSTALL DESTINATION "${sysconfdir}/sensorpoll" TYPE FILE
     FILES "${SENSORPOLL_DEPLOY_DIR}/httpd.conf")
