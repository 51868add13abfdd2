# The platform module that Buildroot's toolchain file names (CMAKE_SYSTEM_NAME Buildroot):
# a Linux target.
include(Platform/Linux)
