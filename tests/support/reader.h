// The reader under test: its two report builds, the fixed lines of its report, and its
// command line against the simulated controller.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "expected_report.h"
#include "pass.h"
#include "process.h"

namespace testsupport {

/// One of the report builds of the reader.
struct Build {
  const char* name;      ///< "plain", "verbose" or "metrics", for test names
  const char* variable;  ///< the environment variable that holds its path
  bool verbose;
  bool metrics = false;  ///< it writes the metrics document, not a text report
};

inline const Build kPlain{"plain", "SENSORPOLL", false};
inline const Build kVerbose{"verbose", "SENSORPOLL_VERBOSE", true};
inline const Build kMetrics{"metrics", "SENSORPOLL_METRICS", false, true};
/// The two text builds.
inline const Build kBuilds[] = {kPlain, kVerbose};

/// The program of a build: sensorpoll, sensorpoll-verbose or sensorpoll-metrics.
inline const char* program_name(const Build& build) {
  return build.metrics ? "sensorpoll-metrics" : build.verbose ? "sensorpoll-verbose" : "sensorpoll";
}

/// Shows a build by its name in test names and messages.
void PrintTo(const Build& build, std::ostream* os);

/// The reader's bounds in seconds, as the reader has them (pass.h): the watchdog's period,
/// the wait for a line that another pass holds, how long an ending pass may still wait on a
/// standard output that holds its writes back, and the bound of the start of the pass.
inline constexpr double kWatchdogSeconds = ::kWatchdogSeconds;
inline constexpr double kLineWaitSeconds = ::kLineWaitSeconds;
inline constexpr double kOutputGraceSeconds = ::kOutputGraceSeconds;
inline constexpr double kStartSeconds = ::kStartSeconds;

/// The inter-byte timer of the line.
inline constexpr double kInterByteSeconds = 1.0;

/// The reader's line when it gives up waiting for the line.
inline const std::string kLineBusyLine = "ERROR: Serial port in use by another reader\n";

/// The line settings that the reader applies, as the controller's log names them (one line).
inline const std::string kReaderSettings =
    "settings ispeed 115200 ospeed 115200 iflag IGNPAR oflag OPOST|OCRNL|OFILL "
    "cflag CS8|CREAD|HUPCL|CLOCAL lflag 0 vmin 9 vtime 10\n";

/// The device path that the readers under test were built to open ($TEST_DEVICE, which the
/// test build sets from SENSORPOLL_DEVICE). The simulated line is bound there in a private
/// mount namespace; a reader under test never sees the machine's own device.
std::string device_under_test();

/// The command that runs `build` against the simulated controller: sensorsim with `sim_args`
/// (its options and a script path, or --garbage) and the line at device_under_test(), then
/// the reader with `reader_args`. When sensorsim cannot make the namespace it runs nothing and
/// fails, and so does the test.
std::vector<std::string> reader_command(const Build& build,
                                        const std::vector<std::string>& sim_args,
                                        const std::vector<std::string>& reader_args = {});

/// Reply bytes as a script of the simulated controller: hex pairs, 32 to a line.
std::string reply_script(const std::string& bytes);

/// Runs `build` against the simulated controller with `sim_args`.
Outcome run_reader(const Build& build, const std::vector<std::string>& sim_args);

}  // namespace testsupport
