// Shared pieces of the hostile-reply suite: the two reader builds, replies written as scripts of
// the simulated controller, a run of a reader against it, and the checks that hold for every
// pass whatever the controller sent.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process.h"

namespace hostile {

/// One of the two report builds of the reader.
struct Build {
  const char* name;      ///< "plain" or "verbose", for test names
  const char* variable;  ///< the environment variable that holds its path
  bool verbose;
};

inline const Build kPlain{"plain", "SENSORPOLL", false};
inline const Build kVerbose{"verbose", "SENSORPOLL_VERBOSE", true};
inline const Build kBuilds[] = {kPlain, kVerbose};

/// Shows a build by its name in test names and messages.
void PrintTo(const Build& build, std::ostream* os);

/// The watchdog: its period and its line.
inline constexpr double kWatchdogSeconds = 25.0;
inline constexpr double kInterByteSeconds = 1.0;
inline const std::string kWatchdogLine = "ERROR: Cannot connect to sensors\n";

/// Room on top of the watchdog period and the inter-byte timer for the pass's start (its two
/// pauses, the simulated controller, an emulator) on a loaded machine. A sanity bound only.
inline constexpr double kStartSlackSeconds = 4.0;

/// What the verbose build prints before the reply is read.
inline const std::string kVerboseStart = "Opening Serial port at 115200 Baud\nWritten R[82]\n\n";

/// Reply bytes as a script of the simulated controller: hex pairs, 32 to a line.
std::string script_of(const std::string& bytes);

/// A folder of its own for a test's scripts, removed with the object.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  /// Writes `text` to a file of the folder and returns its path.
  std::string file(const std::string& name, const std::string& text) const;

 private:
  std::string dir_;
};

/// The command that runs `build` against the simulated controller: sensorsim with `options`
/// (a script path among them, or --garbage), then the reader.
std::vector<std::string> reader_command(const Build& build,
                                        const std::vector<std::string>& options);

/// Runs `build` against the simulated controller with `options`.
testsupport::Outcome run_reader(const Build& build, const std::vector<std::string>& options);

/// Splits text into lines, each with its line end; a last piece without one stays a piece.
std::vector<std::string> lines_of(const std::string& text);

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
