// Child processes for the integration tests: fork, exec, collect both streams with poll.
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "clock.h"

namespace testsupport {
namespace {

std::vector<std::string> split_words(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == ' ' || *p == '\t') {
      if (!word.empty())
        words.push_back(word);
      word.clear();
    } else {
      word += *p;
    }
  }
  if (!word.empty())
    words.push_back(word);
  return words;
}

// Runs argv as run() does; with a pace, standard output is read as slowly as it says.
Outcome run_child(const std::vector<std::string>& argv, const std::string& input,
                  const ReadPace* pace) {
  Outcome result;
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 ||
      pipe2(in_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << strerror(errno);
    return result;
  }
  double start = now_seconds();
  SpawnOptions streams;
  streams.in = input.empty() ? -1 : in_pipe[0];
  streams.out = out_pipe[1];
  streams.err = err_pipe[1];
  pid_t pid = spawn(argv, streams);
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(in_pipe[0]);
  if (!input.empty()) {
    // Small inputs only: the pipe buffer holds them without a reader.
    ssize_t ignored = write(in_pipe[1], input.data(), input.size());
    (void)ignored;
  }
  close(in_pipe[1]);

  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  double next_slow_read = start;  // when a slow reader may take its next chunk
  while (open_count > 0) {
    // While slow, standard output is looked at only when its next chunk is due.
    int timeout_ms = -1;
    size_t out_limit = 4096;
    double at = now_seconds();
    if (pace != nullptr && at - start < pace->slow_for) {
      double wake = start + pace->slow_for;
      if (pace->chunk > 0 && next_slow_read < wake)
        wake = next_slow_read;
      bool due = pace->chunk > 0 && at >= next_slow_read;
      fds[0].events = due ? POLLIN : 0;
      out_limit = pace->chunk < out_limit ? pace->chunk : out_limit;
      timeout_ms = due ? -1 : static_cast<int>((wake - at) * 1000) + 1;
    } else {
      fds[0].events = POLLIN;
    }
    int ready = poll(fds, 2, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, i == 0 ? out_limit : sizeof buf);
      if (i == 0 && pace != nullptr)
        next_slow_read = now_seconds() + pace->interval;
      if (n > 0) {
        sinks[i]->append(buf, n);
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int wstatus = 0;
  while (pid > 0 && waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  result.seconds = now_seconds() - start;
  result.status = exit_status(wstatus);
  result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  return result;
}

}  // namespace

int exit_status(int wstatus) {
  return WIFSIGNALED(wstatus) ? 128 + WTERMSIG(wstatus) : WEXITSTATUS(wstatus);
}

pid_t spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  // Everything the child needs is made before the fork: a test may run several at once.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (options.own_group)
      setpgid(0, 0);
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0)
      _exit(126);
    dup2(options.in >= 0 ? options.in : open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
    if (options.out >= 0)
      dup2(options.out, 1);
    if (options.err >= 0)
      dup2(options.err, 2);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvp(args[0], args.data());
    dprintf(2, "exec %s: %s\n", args[0], strerror(errno));
    _exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << strerror(errno);
    return -1;
  }
  // Also here, so that the group exists whichever of the two runs first.
  if (options.own_group)
    setpgid(pid, pid);
  return pid;
}

Outcome run(const std::vector<std::string>& argv, const std::string& input) {
  return run_child(argv, input, nullptr);
}

Outcome run_reading_slowly(const std::vector<std::string>& argv, const ReadPace& pace) {
  return run_child(argv, {}, &pace);
}

std::vector<std::string> program_under_test(const char* variable) {
  std::vector<std::string> prefix = split_words(getenv("TEST_EMULATOR"));
  prefix.push_back(tool_path(variable));
  return prefix;
}

std::string tool_path(const char* variable) {
  const char* path = getenv(variable);
  if (path == nullptr || *path == '\0') {
    ADD_FAILURE() << "environment variable " << variable << " is not set";
    return "/nonexistent";
  }
  return path;
}

}  // namespace testsupport
