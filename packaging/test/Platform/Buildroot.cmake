# The platform module that Buildroot's toolchain file names (CMAKE_SYSTEM_NAME Buildroot), as
# its support/misc/Buildroot.cmake has it: a Linux target, no lib32/lib64 search paths.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM ${CMAKE_SYSTEM_NAME})
include(Platform/Linux)

set_property(GLOBAL PROPERTY FIND_LIBRARY_USE_LIB32_PATHS FALSE)
set_property(GLOBAL PROPERTY FIND_LIBRARY_USE_LIB64_PATHS FALSE)
