// The publishing of the metrics document (--output) under the faults of a board: a full
// folder, passes killed with SIGKILL, two runners on one path, a runner killed and started
// again while its pass goes on. Each case runs tests/metrics/publish_faults.sh against the
// simulated controller, the document's folder a tmpfs in the controller's mount namespace,
// while deploy/'s CGI script scrapes it: every scrape must serve a whole document, the
// last one or a newer one, never an empty or a cut one.
#include <sys/stat.h>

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
