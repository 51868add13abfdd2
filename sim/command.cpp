// The command's process: fork, the private view of the line, exec, and the report pipe.
#include "command.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sensorsim {
namespace {

// The kinds of message on the report pipe.
constexpr char kSetUpFailed = 'N';
constexpr char kExecFailed = 'E';

// The child tells the parent, through a close-on-exec pipe, that it never got to run the
// command: a kind byte and a message. Silence means exec succeeded.
[[noreturn]] void child_failed(int pipe_fd, char kind, const std::string& message) {
  std::string text = kind + message;
  ssize_t ignored = write(pipe_fd, text.data(), text.size());
  (void)ignored;
  _exit(kind == kExecFailed ? 127 : 1);
}

}  // namespace

bool start_command(const CommandStart& start, pid_t& child, CommandFailure& failure) {
  std::vector<char*> argv;
  for (const std::string& word : start.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  int report_pipe[2];
  if (pipe2(report_pipe, O_CLOEXEC) != 0) {
    failure.message = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  child = fork();
  if (child < 0) {
    failure.message = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    close(report_pipe[0]);
    sigprocmask(SIG_SETMASK, &start.mask, nullptr);
    std::string error;
    if (start.private_line &&
        !enter_private_line(start.line_path, start.device, start.line_kind, error)) {
      child_failed(report_pipe[1], kSetUpFailed, error);
    }
    execvp(argv[0], argv.data());
    child_failed(report_pipe[1], kExecFailed,
                 std::string("cannot run ") + argv[0] + ": " + std::strerror(errno));
  }
  close(report_pipe[1]);
  std::string message;
  char buffer[512];
  ssize_t n;
  while ((n = read(report_pipe[0], buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      break;
    message.append(buffer, static_cast<size_t>(n));
  }
  close(report_pipe[0]);
  if (message.empty())
    return true;
  int wstatus;
  while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
  }
  failure.cannot_run = message[0] != kSetUpFailed;
  failure.message = message.substr(1);
  return false;
}

}  // namespace sensorsim
