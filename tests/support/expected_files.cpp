// expected_files DIR C_LIBRARY: writes the reports that the full-system stage expects of its
// reader cases into DIR, as the programs built against C_LIBRARY ("glibc" or "uclibc") print
// them: CASE-plain.out and CASE-verbose.out (standard output of each build) and CASE.err
// (standard error, where there is any). The stage compares what each case printed with them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "expected_report.h"

namespace {

using testsupport::Pass;

struct SystemCase {
  const char* name;
  Pass pass;
};

bool write_text(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    std::fprintf(stderr, "expected_files: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  ok = std::fclose(file) == 0 && ok;
  if (!ok)
    std::fprintf(stderr, "expected_files: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: expected_files DIR C_LIBRARY\n");
    return 2;
  }
  // The texts that differ between C libraries follow this (c_library.h).
  setenv("TEST_C_LIBRARY", argv[2], 1);
  const std::string dir = argv[1];
  Pass no_device;
  no_device.setup_error = "No such file or directory";
  no_device.request_written = false;
  // The cases of the stage: the example replies, a silent controller, the example cut after
  // 9 bytes (the stage's controller runs with --cut=9), and no device at the path.
  const SystemCase cases[] = {
      {"example", testsupport::pass_of(testsupport::example_reply())},
      {"all-devices", testsupport::pass_of(testsupport::all_devices_reply())},
      {"silent", testsupport::watchdog_after({})},
      {"cut", testsupport::cut_after(testsupport::example_reply(), 9)},
      {"no-device", no_device},
  };
  bool ok = true;
  for (const SystemCase& c : cases) {
    const std::string base = dir + "/" + c.name;
    ok = write_text(base + "-plain.out", testsupport::plain_report(c.pass)) && ok;
    ok = write_text(base + "-verbose.out", testsupport::verbose_report(c.pass)) && ok;
    const std::string err = testsupport::error_report(c.pass);
    if (!err.empty())
      ok = write_text(base + ".err", err) && ok;
  }
  return ok ? 0 : 1;
}
