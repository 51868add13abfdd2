# What OpenWrt's include/cmake.mk makes of the package's CMAKE_OPTIONS (the generator of
# PKG_USE_NINJA added), which the SDK stage's configure passes, and the package's build flags.
PKG_USE_NINJA ?= 1
ifeq ($(PKG_USE_NINJA),1)
  CMAKE_OPTIONS += -DCMAKE_GENERATOR="Ninja"
else
  CMAKE_OPTIONS += -DCMAKE_GENERATOR="Unix Makefiles"
endif
cmake-options:
	@printf '%s\n' $(CMAKE_OPTIONS)
build-flags:
	@echo $(PKG_BUILD_FLAGS) $(if $(PKG_ASLR_PIE_REGULAR),aslr-pie-regular)
