// The publishing of the metrics document (--output) under the faults of a board: a full
// folder, passes killed with SIGKILL, two runners on one path, a runner killed and started
// again while its pass goes on. Each case runs tests/metrics/publish_faults.sh against the
// simulated controller, the document's folder a tmpfs in the controller's mount namespace,
// while deploy/'s CGI script scrapes it: every scrape must serve a whole document, the
// last one or a newer one, never an empty or a cut one.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_metrics.h"
#include "files.h"
#include "metrics_check.h"
#include "process.h"
#include "reader.h"
#include "scratch.h"

namespace {

using namespace testsupport;

// Scrapes of each case; PUBLISH_SCRAPES sets another number, for a longer run by hand.
int scrapes() {
  const char* n = std::getenv("PUBLISH_SCRAPES");
  return n != nullptr ? std::atoi(n) : 1000;
}

// A scrape's answer with the values that change from pass to pass, the two clock lines and
// the document's age, replaced by "T".
std::string masked(const std::string& text) {
  static const std::regex kClocks(
      "\n(sensorpoll_pass_duration_seconds|sensorpoll_pass_timestamp_seconds"
      "|sensorpoll_document_age_seconds) -?[0-9.]+\n");
  return std::regex_replace(text, kClocks, "\n$1 T\n");
}

// What every scrape must serve: the example reply's whole document and its age.
std::string whole_scrape() {
  return "Content-Type: text/plain; version=0.0.4; charset=utf-8\r\n\r\n" +
         masked(metrics_document(pass_of(example_reply()))) +
         "# HELP sensorpoll_document_age_seconds Seconds since the document was written, by the "
         "board's clock.\n"
         "# TYPE sensorpoll_document_age_seconds gauge\n"
         "sensorpoll_document_age_seconds T\n";
}

std::vector<std::string> split_scrapes(const std::string& text) {
  std::vector<std::string> answers;
  const std::string separator = "=====\n";
  for (size_t start = 0, end; (end = text.find(separator, start)) != std::string::npos;
       start = end + separator.size())
    answers.push_back(text.substr(start, end - start));
  return answers;
}

class Publish : public ScratchTest, public testing::WithParamInterface<const char*> {
 protected:
  // Runs the fault case; false when the script failed (the test has failed then too).
  bool run_fault(const char* fault) {
    const std::vector<std::string> argv = {tool_path("SENSORSIM"),
                                           "--device",
                                           device_under_test(),
                                           tool_path("SENSORSIM_EXAMPLES") + "/example.reply",
                                           "--",
                                           "sh",
                                           tool_path("PUBLISH_FAULTS"),
                                           fault,
                                           dir(),
                                           std::to_string(scrapes()),
                                           tool_path("METRICS_CGI")};
    Outcome outcome = run(argv);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return outcome.status == 0;
  }

  // Every scrape served the whole document.
  void expect_every_scrape_whole() {
    const std::vector<std::string> answers = split_scrapes(read_file(path("scrapes")));
    ASSERT_EQ(answers.size(), static_cast<size_t>(scrapes()));
    const std::string whole = whole_scrape();
    int empty = 0, other = 0;
    for (const std::string& answer : answers) {
      if (masked(answer) == whole)
        continue;
      const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
      if (body.starts_with("# no document yet") ||
          body.starts_with("# HELP sensorpoll_document_age_seconds"))
        ++empty;
      else if (++other == 1)
        ADD_FAILURE() << "a scrape served:\n" << answer;
    }
    EXPECT_EQ(empty, 0) << "scrapes without a document, of " << answers.size();
    EXPECT_EQ(other, 0) << "scrapes of a cut or other document, of " << answers.size();
    const std::string body = answers.back().substr(answers.back().find("\r\n\r\n") + 4);
    expect_promtool_accepts(body);
  }
};

// A pass with --output publishes its document to the file and prints nothing on standard
// output; the file is readable by others (the server runs as another user), as a file made by
// a shell redirection is.
TEST_F(Publish, OutputFileHoldsTheDocument) {
  const std::string document = path("sensorpoll.prom");
  const double started = unix_now();
  Outcome outcome = run(reader_command(
      kMetrics, {tool_path("SENSORSIM_EXAMPLES") + "/example.reply"}, {"--output", document}));
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(clock_masked(read_file(document), outcome, started),
            metrics_document(pass_of(example_reply())));
  struct stat made;
  ASSERT_EQ(stat(document.c_str(), &made), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(run({"ls", "-A", dir()}).out, "sensorpoll.prom\n");
}

// A pass that fails but can still write its whole document publishes it, as it would print it:
// the document says why the pass failed. The watchdog's is published by its signal handler.
TEST_F(Publish, FailedPassPublishesItsDocument) {
  const struct {
    const char* name;
    std::vector<std::string> sim_options;
    const char* script;
    Pass pass;
  } kFailed[] = {
      {"request not written",
       {"--line", "absent"},
       "01 00 00\n02 00 00\n",
       {.setup_error = "No such file or directory", .request_written = false}},
      {"watchdog", {}, "silent\n", watchdog_after({})},
  };
  for (const auto& failed : kFailed) {
    SCOPED_TRACE(failed.name);
    const std::string document = path("sensorpoll.prom");
    std::vector<std::string> sim_args = failed.sim_options;
    sim_args.push_back(file("reply", failed.script));
    const double started = unix_now();
    Outcome outcome = run(reader_command(kMetrics, sim_args, {"--output", document}));
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, error_report(failed.pass));
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(clock_masked(read_file(document), outcome, started), metrics_document(failed.pass));
  }
}

// Arguments it cannot use end the program before the pass, with status 255 and the line
// untouched.
TEST_F(Publish, WrongArgumentsEndThePassBeforeItBegins) {
  const std::string usage = "usage: sensorpoll-metrics [--output FILE]\n";
  const std::string missing = path("missing/sensorpoll.prom");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } kWrong[] = {
      {{"-v"}, usage},
      {{"--output"}, usage},
      {{"--output", ""}, usage},
      {{"--output", path("a"), "--output"}, usage},
      {{"--output", missing},
       "sensorpoll-metrics: cannot write the report to " + missing +
           ": No such file or directory\n"},
  };
  for (const auto& wrong : kWrong) {
    SCOPED_TRACE(wrong.args.front());
    const std::string log = path("log");
    Outcome outcome = run(reader_command(
        kMetrics, {"--log", log, tool_path("SENSORSIM_EXAMPLES") + "/example.reply"}, wrong.args));
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, wrong.err);
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(read_file(log), "received\nexit 255\n");
  }
}

// Runs the shell command `command` in the folder `dir`, as root or, with `other`, as a second
// user (nobody, 65534), as another user of the board would; the test fails when it fails.
void shell(const std::string& dir, const std::string& command, bool other = false) {
  std::vector<std::string> argv = {"sh", "-c", "cd \"$1\" && " + command, "sh", dir};
  if (other)
    argv.insert(argv.begin(),
                {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  Outcome outcome = run(argv);
  EXPECT_EQ(outcome.status, 0) << command << ": " << outcome.err;
}

// What the folder `dir` holds, every entry (hidden ones too) with its type, owner, mode, links,
// size and contents, so that a change to any shows.
std::string listing(const std::string& dir) {
  return run({"sh", "-c",
              "cd \"$1\" && for f in .* *; do [ \"$f\" = . ] || [ \"$f\" = .. ] || "
              "{ stat -c '%n %F %u %a %h %s' \"$f\"; [ ! -f \"$f\" ] || [ -L \"$f\" ] || "
              "cat \"$f\"; }; done",
              "sh", dir})
      .out;
}

// The cases that make files as a second user, or nodes, need root (a test user, or the pass
// of a board's init).
bool as_root() {
  return geteuid() == 0;
}

// A path that the document may not replace, or a folder where a pass cannot be sure that
// nobody else makes its temporary files, ends the program before the pass, with status 255,
// the line untouched and nothing in the folder changed: a node, a FIFO or a symbolic link would
// be replaced by a regular file (run by root, --output /dev/null would replace the system's
// node), and in a folder that another user may write (a sticky one such as /tmp too), that
// user can put a file of theirs, a hard link or a folder at every temporary name.
TEST_F(Publish, TargetsThatMayNotBeReplacedAreRefused) {
  const struct {
    const char* name;
    const char* setup;   // run in the scratch folder as root
    const char* other;   // then run there as the second user
    const char* output;  // in the scratch folder
    const char* why;
    bool root;
  } kRefused[] = {
      {"character device", "mknod node c 1 3", "", "node", "it is not a regular file", true},
      {"FIFO", "mkfifo node", "", "node", "it is not a regular file", false},
      {"symbolic link to standard output", "ln -s /proc/self/fd/1 node", "", "node",
       "it is not a regular file", false},
      {"dangling symbolic link", "ln -s missing node", "", "node", "it is not a regular file",
       false},
      {"folder", "mkdir node", "", "node", "it is not a regular file", false},
      {"another user's file at a temporary name, in a sticky folder", "mkdir -m 1777 shared",
       "echo planted >shared/.sensorpoll.prom.new-0 && chmod 666 shared/.sensorpoll.prom.new-0",
       "shared/sensorpoll.prom", "its folder is writable by other users", true},
      {"every temporary name taken by another user, in a sticky folder", "mkdir -m 1777 shared",
       "cd shared && for n in 0 1 2 3; do mkdir .sensorpoll.prom.new-$n; done && "
       "for n in 4 5 6 7; do ln -s /etc/passwd .sensorpoll.prom.new-$n; done",
       "shared/sensorpoll.prom", "its folder is writable by other users", true},
      {"folder writable by its group", "mkdir -m 0775 shared", "", "shared/sensorpoll.prom",
       "its folder is writable by other users", false},
      {"another user's folder", "mkdir theirs && chown 65534:65534 theirs", "",
       "theirs/sensorpoll.prom", "its folder is another user's", true},
  };
  for (const auto& refused : kRefused) {
    SCOPED_TRACE(refused.name);
    if (refused.root && !as_root())
      continue;
    const std::string folder = path("case");
    run({"rm", "-rf", folder});
    // Open to the second user, who makes files in its sticky folder.
    ASSERT_EQ(chmod(dir().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    shell(folder, refused.setup);
    if (refused.other[0] != '\0')
      shell(folder, refused.other, true);
    const std::string before = listing(folder) + listing(folder + "/shared");
    const std::string output = folder + "/" + refused.output;
    const std::string log = path("log");
    Outcome outcome = run(
        reader_command(kMetrics, {"--log", log, tool_path("SENSORSIM_EXAMPLES") + "/example.reply"},
                       {"--output", output}));
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "sensorpoll-metrics: cannot write the report to " + output + ": " +
                               refused.why + "\n");
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(read_file(log), "received\nexit 255\n");
    EXPECT_EQ(listing(folder) + listing(folder + "/shared"), before);
  }
  if (!as_root())
    GTEST_SKIP() << "the cases of a second user and of a node need root";
}

// What a pass finds at a temporary name that it cannot have made itself, it leaves as it is
// and names on standard error, and it publishes through another name: another user's file
// (which it would otherwise write the document into and rename, the document then that user's,
// who could rewrite it), a hard link to another file (which would have that file overwritten),
// a folder, a symbolic link, a FIFO. The document is the pass's own, with its usual mode.
TEST_F(Publish, FilesThatNoPassMadeAreLeftAlone) {
  const struct {
    const char* name;
    const char* setup;  // run in the scratch folder as root
    std::vector<int> left_alone;
    bool root;
  } kFound[] = {
      {"another user's file",
       "echo planted >.sensorpoll.prom.new-0 && chown 65534:65534 .sensorpoll.prom.new-0 && "
       "chmod 666 .sensorpoll.prom.new-0",
       {0},
       true},
      {"a hard link to another file",
       "echo secret >victim && chmod 600 victim && ln victim .sensorpoll.prom.new-0",
       {0},
       false},
      {"a folder, a symbolic link, a FIFO; a hard link above the slot taken",
       "echo secret >victim && mkdir .sensorpoll.prom.new-0 && "
       "ln -s victim .sensorpoll.prom.new-1 && mkfifo .sensorpoll.prom.new-2 && "
       "ln victim .sensorpoll.prom.new-6",
       {0, 1, 2, 6},
       false},
  };
  const mode_t mask = umask(0);
  umask(mask);
  for (const auto& found : kFound) {
    SCOPED_TRACE(found.name);
    if (found.root && !as_root())
      continue;
    const std::string folder = path("case");
    run({"rm", "-rf", folder});
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    shell(folder, found.setup);
    const std::string before = listing(folder);
    const std::string document = folder + "/sensorpoll.prom";
    const double started = unix_now();
    Outcome outcome = run(reader_command(
        kMetrics, {tool_path("SENSORSIM_EXAMPLES") + "/example.reply"}, {"--output", document}));
    std::string err;
    for (int n : found.left_alone)
      err += "sensorpoll-metrics: " + folder + "/.sensorpoll.prom.new-" + std::to_string(n) +
             " is no temporary file of this user's (a regular file with one link): left as it "
             "is\n";
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, err);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(clock_masked(read_file(document), outcome, started),
              metrics_document(pass_of(example_reply())));
    struct stat made;
    ASSERT_EQ(stat(document.c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, geteuid());
    EXPECT_EQ(made.st_nlink, 1u);
    EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask);
    ASSERT_EQ(unlink(document.c_str()), 0);
    EXPECT_EQ(listing(folder), before);
  }
  if (!as_root())
    GTEST_SKIP() << "the case of a second user's file needs root";
}

// While the pass runs, its temporary file is readable by its user alone: nobody can read or
// change the document before it is whole. (The silent controller keeps the pass going.)
TEST_F(Publish, TemporaryFileIsPrivateUntilTheDocumentIsWhole) {
  const std::string document = path("sensorpoll.prom");
  const std::string temporary = path(".sensorpoll.prom.new-0");
  SpawnOptions options;
  options.own_group = true;
  const pid_t pass =
      spawn(reader_command(kMetrics, {file("reply", "silent\n")}, {"--output", document}), options);
  ASSERT_GT(pass, 0);
  struct stat made {};
  bool seen = false;
  for (int i = 0; i < 500 && !seen; ++i) {
    seen = stat(temporary.c_str(), &made) == 0;
    if (!seen)
      usleep(10000);
  }
  kill(-pass, SIGKILL);
  int status;
  waitpid(pass, &status, 0);
  ASSERT_TRUE(seen) << "no temporary file within 5 s";
  EXPECT_EQ(made.st_mode & 0777, 0600u);
}

// A system call of publishing that fails leaves nothing in the folder: flock on a file system
// without locks (which would leave a file at every temporary name), ftruncate; one that a
// signal interrupts is made again, and the document is published (fsync, write). The faults are
// the system calls' own, from a library that the program loads.
TEST_F(Publish, FailedSystemCallsLeaveNothingBehind) {
  const char* library = std::getenv("PUBLISH_FAULT_LIBRARY");
  if (library == nullptr || library[0] == '\0')
    GTEST_SKIP() << "no fault library for these programs under test (another build's)";
  const struct {
    const char* fault;
    const char* error;  // nullptr: published
  } kFaults[] = {
      {"flock", "No locks available"},
      {"ftruncate", "Input/output error"},
      {"fsync-eintr", nullptr},
      {"write-eintr", nullptr},
  };
  for (const auto& fault : kFaults) {
    SCOPED_TRACE(fault.fault);
    const std::string folder = path("case");
    run({"rm", "-rf", folder});
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string document = folder + "/sensorpoll.prom";
    std::vector<std::string> argv = reader_command(
        kMetrics, {tool_path("SENSORSIM_EXAMPLES") + "/example.reply"}, {"--output", document});
    // The program's own environment, not the simulated controller's.
    const auto program = std::find(argv.begin(), argv.end(), "--");
    ASSERT_NE(program, argv.end());
    argv.insert(program + 1, {"env", std::string("LD_PRELOAD=") + library,
                              std::string("PUBLISH_FAULT=") + fault.fault});
    Outcome outcome = run(argv);
    EXPECT_EQ(outcome.out, "");
    if (fault.error != nullptr) {
      EXPECT_EQ(outcome.err, "sensorpoll-metrics: cannot write the report to " + document + ": " +
                                 fault.error + "\n");
      EXPECT_EQ(outcome.status, 255);
      EXPECT_EQ(run({"ls", "-A", folder}).out, "");
    } else {
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(run({"ls", "-A", folder}).out, "sensorpoll.prom\n");
    }
  }
}

// The folder full once the first document is in: each pass after it says that its document
// could not be written and ends with 255; the first document stays, whole and as old as it
// was, so that its age grows and the staleness alert can fire.
TEST_F(Publish, FullFolderKeepsTheLastDocument) {
  if (!run_fault("full"))
    return;
  expect_every_scrape_whole();
  std::istringstream statuses(read_file(path("statuses")));
  int passes = 0;
  for (std::string status; std::getline(statuses, status); ++passes) EXPECT_EQ(status, "255");
  EXPECT_GT(passes, 0);
  const std::string error = "sensorpoll-metrics: cannot write the report to " +
                            path("served/sensorpoll.prom") + ": No space left on device\n";
  std::string errors;
  for (int i = 0; i < passes; ++i) errors += error;
  EXPECT_EQ(read_file(path("errors")), errors);
  EXPECT_EQ(read_file(path("mtime.before")), read_file(path("mtime.after")));
  // Nothing left of the failed passes' temporary files; the pass after the folder had room
  // again published.
  EXPECT_EQ(read_file(path("listing")), "sensorpoll.prom\n");
}

// Killed passes, two runners and a respawned runner: every scrape whole, and after one more
// pass nothing left of the killed passes' temporary files.
TEST_P(Publish, EveryScrapeServesAWholeDocument) {
  if (!run_fault(GetParam()))
    return;
  expect_every_scrape_whole();
  EXPECT_EQ(read_file(path("listing")), "sensorpoll.prom\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, Publish, testing::Values("kill", "two", "respawn"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
