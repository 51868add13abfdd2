# Buildroot's support/misc/Buildroot-Initialize.cmake: CMake's own Linux start-up settings.
include(Platform/Linux-Initialize OPTIONAL)
