include $(sort $(wildcard $(BR2_EXTERNAL_SENSORPOLL_PATH)/package/*/*.mk))
