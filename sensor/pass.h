// One polling pass: its bounds in time, which every part and test takes from here, and how a
// failed pass ends.
//
// A pass pauses before and after its request, then reads the reply under the watchdog; an
// alarm lets an ending pass go on writing its report for the output grace. Another pass waits
// for the line longer than that whole pass can hold it, so a pass that gives up on the line
// has met one that is stuck, never one that is merely slow. docs/protocol.md explains each
// bound to the user.
#pragma once

#include <unistd.h>

/// The exit status of a pass that failed (255 to the shell).
inline constexpr int kPassFailed = -1;

/// The pauses around the request byte, in microseconds.
inline constexpr useconds_t kPauseBeforeRequest = 100000;
inline constexpr useconds_t kPauseAfterRequest = 50000;

/// The watchdog's period, from the request written to the end of the pass.
inline constexpr unsigned kWatchdogSeconds = 25;

/// How long an ending pass may still wait on standard output: after the alarm, and at its
/// other ways out (end_pass).
inline constexpr unsigned kOutputGraceSeconds = 5;

/// How long a pass waits for the line while another pass holds it.
inline constexpr unsigned kLineWaitSeconds = 35;

// The most a pass holds the line: the pauses, the watchdog's period and the grace.
static_assert(kLineWaitSeconds * 1000000ull >
                  kPauseBeforeRequest + kPauseAfterRequest +
                      (kWatchdogSeconds + kOutputGraceSeconds) * 1000000ull,
              "a pass waits for the line longer than another pass can hold it");

/// Until the watchdog proper is armed, this bounds the start of the pass: the wait for the
/// line (a little longer than its bound on a busy machine), the setup and the pauses, where a
/// standard output or error that takes nothing could otherwise hold the pass for good.
inline constexpr unsigned kStartSeconds = kLineWaitSeconds + kOutputGraceSeconds;
static_assert(kStartSeconds * 1000000ull >
                  kLineWaitSeconds * 1000000ull + kPauseBeforeRequest + kPauseAfterRequest,
              "the start bound holds the wait for the line and the pauses");
