// End-to-end checks of link mode: the line served through a symbolic link, with a command and
// without one.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sensorsim_fixture.h"

namespace sensorsim_test {
namespace {

// Runs the simulator with --link and compares its output, its exit status and what is left at the
// path. One test gives a command, one lets the simulator serve until a signal ends it, and one
// puts a plain file at the path and expects a refusal.
TEST_F(Sensorsim, LinkModeServesThroughASymbolicLinkAndRemovesIt) {
  const std::string link = path("line");
  symlink("/nonexistent-old-target", link.c_str());  // a stale link is replaced
  Outcome r = sim(concat({"--link", link, example("example.reply"), "--"},
                         probe(link, {"kind", "reader", "send", "52", "recv", "28", "5"})));
  EXPECT_EQ(r.out, std::string("pty\n") + kExampleBytes + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(exists(link));

  // test -L succeeds only on a symbolic link, so status 0 shows that the link was there while the
  // command ran.
  r = sim({"--link", link, script("41\n"), "--", "test", "-L", link});
  EXPECT_EQ(r.status, 0);
}

TEST_F(Sensorsim, LinkModeWithoutCommandServesUntilTerminated) {
  const std::string link = path("line");
  const std::string sim_path = testsupport::tool_path("SENSORSIM");
  const std::string probe_path = testsupport::tool_path("SENSORSIM_PROBE");
  // The loop holds the probe back until the link exists. wait then hands on the simulator's
  // status, and test -e fails once the path leads nowhere, which prints gone.
  const std::string command =
      sim_path + " --log " + path("log") + " --link " + link + " " + script("41 42\n") +
      " & pid=$!; while [ ! -L " + link + " ]; do sleep 0.01; done; " + probe_path + " " + link +
      " send 52 recv 2 5; kill $pid; wait $pid; echo status $?; test -e " + link + " || echo gone";
  Outcome r = testsupport::run({"sh", "-c", command});
  EXPECT_EQ(r.out, "41 42\nstatus 0\ngone\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(path("log")), "request 1\n" + kUntouchedSettings + "received 52\nexit 0\n");
}

TEST_F(Sensorsim, LinkModeRefusesToReplaceAFile) {
  const std::string file = path("file");
  write_file(file, "keep");
  // The command would create a second file; its absence shows that the refusal comes before the
  // command runs.
  Outcome r = sim({"--link", file, script("41\n"), "--", "touch", path("ran")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sensorsim: " + file + " exists and is not a symbolic link\n");
  EXPECT_EQ(read_file(file), "keep");
  EXPECT_FALSE(exists(path("ran")));
}

}  // namespace
}  // namespace sensorsim_test
