# OpenWrt's include/package.mk, as far as the package Makefile uses it: Build/Prepare, and each
# package's install step into ipkg-<package> (the package's root) from PKG_INSTALL_DIR.
PKG_BUILD_DIR = $(BUILD_DIR)/$(PKG_NAME)-$(PKG_VERSION)
PKG_INSTALL_DIR = $(PKG_BUILD_DIR)/ipkg-install
INSTALL_DIR = install -d -m0755
INSTALL_BIN = install -m0755
INSTALL_DATA = install -m0644
INSTALL_CONF = install -m0600
CP = cp -fpR
define BuildPackage
ipkg: ipkg-$(1)
ipkg-$(1):
	rm -rf $(PKG_BUILD_DIR)/ipkg-$(1)
	$$(call Package/$(1)/install,$(PKG_BUILD_DIR)/ipkg-$(1))
endef
prepare:
	$(Build/Prepare)
version:
	@echo $(PKG_VERSION)
license:
	@echo $(PKG_LICENSE) $(PKG_LICENSE_FILES)
