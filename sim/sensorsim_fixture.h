// The fixture of sensorsim's end-to-end checks: the real program, run with small commands
// and a line probe.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "options.h"
#include "process.h"
#include "reader.h"
#include "scratch.h"

namespace sensorsim_test {

using testsupport::Outcome;
using Args = std::vector<std::string>;

using testsupport::kReaderSettings;
using testsupport::read_file;
using testsupport::write_file;

/// Where a command sees the line when no --device is given.
inline const std::string kDefaultDevice = sensorsim::kDefaultDevice;

inline const std::string kUntouchedSettings =
    "settings ispeed 9600 ospeed 9600 iflag 0 oflag 0 cflag CS8|CREAD lflag 0 vmin 1 vtime 0\n";
inline const std::string kWrongSettings =
    "settings ispeed 9600 ospeed 9600 iflag ISTRIP|INLCR|ICRNL|IXON|IXOFF oflag OPOST|ONLCR "
    "cflag CS8|CSTOPB|CREAD lflag ICANON|ECHO vmin 1 vtime 0\n";
inline const char kExampleBytes[] =
    "01 02 54 48 00 91 01 4b 46 7f ff 0f 10 56 00 02 02 01 53 02 01 01 46 00 00 02 02 00";

// Whether anything, a dangling symbolic link too, is at `path`.
inline bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

class Sensorsim : public testsupport::ScratchTest {
 protected:
  std::string script(const std::string& text) const { return file("reply", text); }

  static std::string example(const char* name) {
    return testsupport::tool_path("SENSORSIM_EXAMPLES") + "/" + name;
  }

  static Outcome sim(const Args& args, const std::string& input = {}) {
    Args argv{testsupport::tool_path("SENSORSIM")};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, input);
  }

  // The probe on `device` doing `actions`, as a command argv.
  static Args probe(const std::string& device, const Args& actions) {
    Args argv{testsupport::tool_path("SENSORSIM_PROBE"), device};
    argv.insert(argv.end(), actions.begin(), actions.end());
    return argv;
  }

  static Args concat(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

}  // namespace sensorsim_test
