// The reader's command line: the simulated controller, then the program under test.
#include "reader.h"

#include <cstdio>

namespace testsupport {

// Composes and runs a single child command in which the simulator's arguments come first and the
// reader's whole command follows, so the outcome returned is that of the simulator process.
void PrintTo(const Build& build, std::ostream* os) {
  *os << build.name;
}

std::string device_under_test() {
  return tool_path("TEST_DEVICE");
}

std::vector<std::string> reader_command(const Build& build,
                                        const std::vector<std::string>& sim_args,
                                        const std::vector<std::string>& reader_args) {
  std::vector<std::string> argv{tool_path("SENSORSIM"), "--device", device_under_test()};
  argv.insert(argv.end(), sim_args.begin(), sim_args.end());
  argv.push_back("--");
  for (const std::string& word : program_under_test(build.variable)) argv.push_back(word);
  argv.insert(argv.end(), reader_args.begin(), reader_args.end());
  return argv;
}

std::string reply_script(const std::string& bytes) {
  std::string text;
  char pair[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Without the cast, a byte such as 0x91 could be sign-extended to ffffff91, which the buffer
    // would cut to fff.
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
    text += pair;
    // A line ends after 32 pairs and after the last one: 33 bytes give lines of 32 and 1, no bytes
    // an empty text.
    text += (i % 32 == 31 || i + 1 == bytes.size()) ? '\n' : ' ';
  }
  return text;
}

Outcome run_reader(const Build& build, const std::vector<std::string>& sim_args) {
  return run(reader_command(build, sim_args));
}

}  // namespace testsupport
