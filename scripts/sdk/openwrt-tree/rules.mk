# OpenWrt's rules.mk, of which the package Makefile needs nothing here: the SDK stage passes
# the flags itself (scripts/sdk/openwrt).
