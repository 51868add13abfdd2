// The reader's command line: the simulated controller, then the program under test.
#include "reader.h"

namespace testsupport {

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

Outcome run_reader(const Build& build, const std::vector<std::string>& sim_args) {
  return run(reader_command(build, sim_args));
}

}  // namespace testsupport
