// Shared pieces of the hostile-reply suite: replies written as scripts of the simulated
// controller, and the checks that hold for every pass whatever the controller sent.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process.h"
#include "reader.h"
#include "scratch.h"

namespace hostile {

using testsupport::Build;
using testsupport::kBuilds;
using testsupport::kInterByteSeconds;
using testsupport::kPlain;
using testsupport::kVerbose;
using testsupport::kVerboseStart;
using testsupport::kWatchdogLine;
using testsupport::kWatchdogSeconds;
using testsupport::reader_command;
using testsupport::reply_script;
using testsupport::run_reader;
using testsupport::ScratchTest;

/// Room on top of the watchdog period and the inter-byte timer for the pass's start (its two
/// pauses, the simulated controller, an emulator) on a loaded machine. A sanity bound only.
inline constexpr double kStartSlackSeconds = 4.0;

/// Splits text into lines, each with its line end; a last piece without one stays a piece.
std::vector<std::string> lines_of(const std::string& text);

/// The last few hundred bytes of a report, quoted, for messages.
std::string ending(const std::string& report);

/// The checks that every pass must pass, whatever the reply: no signal, exit status 0 or 255,
/// nothing on standard error, a report of whole lines, the watchdog line only as the last line
/// and exactly when the status is 255, and an end within the watchdog period and the
/// inter-byte timer (with the start slack).
void expect_clean_end(const testsupport::Outcome& outcome, const Build& build);

/// Compares two long texts and, when they differ, shows where: the first differing offset and
/// the text around it in each, instead of both whole.
testing::AssertionResult same_text(const std::string& actual, const std::string& expected);

/// The plain report that corresponds to a verbose one: the verbose-only lines dropped and the
/// labels taken off the header lines. The two builds, given the same reply, must agree on it.
std::string plain_part_of_verbose(const std::string& verbose);

}  // namespace hostile
