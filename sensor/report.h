// Which report this build prints: the plain one, or the verbose one with labels, raw bytes
// and diagnostic lines. Chosen when the program is built, never at run time.
#pragma once

#ifndef SENSORPOLL_VERBOSE
#define SENSORPOLL_VERBOSE 0
#endif

inline constexpr bool kVerbose = SENSORPOLL_VERBOSE != 0;
