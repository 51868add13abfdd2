// The serving loop: due writes of the reply, requests, signals, and the last bytes at the end.
#include "server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "clock.h"
#include "line_settings.h"
#include "script.h"

namespace sensorsim {
namespace {

constexpr unsigned char kRequestByte = 0x52;

// How long the bytes written last may take to come through the line at the end.
constexpr int64_t kDrainPatienceNs = 2'000'000'000;

// How long a line must be quiet for the last bytes to count as in, where nothing else tells.
constexpr int kQuietMs = 20;

// Whether `child` has ended; its status then in `status`.
bool finished(pid_t child, int& status) {
  int wstatus = 0;
  pid_t pid = waitpid(child, &wstatus, WNOHANG);
  if (pid != child)
    return false;
  if (WIFSIGNALED(wstatus)) {
    status = 128 + WTERMSIG(wstatus);
  } else {
    status = WEXITSTATUS(wstatus);
  }
  return true;
}

// Whether `signal_number` is one of the stop requests, which end a run without a command
// with status 0.
bool stop_request(int signal_number) {
  return signal_number == SIGINT || signal_number == SIGTERM || signal_number == SIGHUP;
}

}  // namespace

bool watch_signals(bool alone, int& signals, sigset_t& saved, std::string& error) {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGCHLD);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGHUP);
  if (alone) {
    // Every other signal whose default action ends the process. Those of a fault (SIGSEGV,
    // SIGBUS, SIGFPE, SIGILL) still end it at once when the fault is real; sent, they come
    // here like the rest.
    for (int signal_number : {
             SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
             SIGIO,     SIGPWR,  SIGSYS,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGILL,  SIGSEGV,
#ifdef SIGSTKFLT
             SIGSTKFLT,
#endif
         })
      sigaddset(&stop_signals, signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
      sigaddset(&stop_signals, signal_number);
  }
  sigprocmask(SIG_BLOCK, &stop_signals, &saved);
  signals = signalfd(-1, &stop_signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals < 0) {
    error = std::string("signalfd: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool Server::serve(int signals, pid_t child, int& status, std::string& error) {
  bool stopping = false;
  status = 0;
  std::string output;  // the part of a due write that the controller's end has not taken yet
  while (!stopping) {
    int64_t now = now_ns();
    int64_t due = 0;
    std::string_view chunk;
    bool have_chunk = output.empty() && player_.next(due, chunk);
    if (have_chunk && due <= now) {
      output.assign(chunk);
      player_.advance(now);
      have_chunk = false;
    }
    if (!output.empty()) {
      ssize_t n = write(line_.controller, output.data(), output.size());
      if (n > 0)
        output.erase(0, static_cast<size_t>(n));
      if (n < 0 && errno != EAGAIN && errno != EINTR)
        output.clear();
      if (output.empty())
        continue;  // the next byte may already be due
    }
    pollfd fds[2] = {
        {signals, POLLIN, 0},
        {line_.controller, static_cast<short>(POLLIN | (output.empty() ? 0 : POLLOUT)), 0}};
    timespec timeout{};
    timespec* wait = nullptr;
    if (have_chunk) {
      int64_t left = due - now;
      timeout.tv_sec = left / 1000000000;
      timeout.tv_nsec = left % 1000000000;
      wait = &timeout;
    }
    if (ppoll(fds, 2, wait, nullptr) < 0) {
      if (errno == EINTR)
        continue;
      error = std::string("poll: ") + std::strerror(errno);
      return false;
    }
    // Signals first: a new script sent for by SIGHUP serves a request that came after the
    // signal, even when both are waiting.
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info;
      while (read(signals, &info, sizeof info) == sizeof info) {
        int signal_number = static_cast<int>(info.ssi_signo);
        if (signal_number == SIGHUP && !reload_path_.empty()) {
          reload();
        } else if (signal_number == SIGCHLD) {
          if (child > 0 && finished(child, status))
            stopping = true;
        } else if (child > 0) {
          // Pass on a stop request; one that came from the terminal reached the child already.
          if (info.ssi_code != SI_KERNEL)
            kill(child, signal_number);
        } else {
          stopping = true;
          status = stop_request(signal_number) ? 0 : 128 + signal_number;
        }
      }
    }
    if (fds[1].revents & POLLIN)
      receive();
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // Only an attached device can go (unplugged, or its far end closed): the pty's reader
      // end is held open for the whole run.
      error = line_.path + ": the line hung up";
      return false;
    }
  }
  player_.stop();
  drain();
  return true;
}

// Takes in what the command wrote to the line; each request byte is reported with the line
// settings in force and, while `serving`, starts a reply.
void Server::receive(bool serving) {
  unsigned char buffer[4096];
  ssize_t n = read(line_.controller, buffer, sizeof buffer);
  for (ssize_t i = 0; i < n; ++i) {
    received_ += static_cast<char>(buffer[i]);
    if (buffer[i] == kRequestByte)
      request(serving);
  }
}

void Server::request(bool serving) {
  ++requests_;
  report_.line("request %d", requests_);
  termios settings;
  if (tcgetattr(line_.reader, &settings) == 0) {
    report_.line("settings %s", describe_settings(settings).c_str());
  } else {
    report_.line("settings unknown (%s)", std::strerror(errno));
  }
  if (serving)
    player_.start(now_ns());
}

// What the command wrote just before it ended may still be on its way through the pty (the
// kernel hands it over to the master side asynchronously). A marker written on the slave side
// now queues behind it: once the marker has come through, everything has. Bytes of 0x80 and
// above pass any output processing unchanged. If the marker cannot be written (output stopped
// by flow control), a short quiet spell has to do.
//
// On an attached device nothing but replies may go out, so there is no marker: the reply's
// last bytes are let out at the serving speed (before the device's own settings come back),
// and what the far end sent last is in once the device has been quiet for a short spell.
void Server::drain() {
  if (line_.attached()) {
    tcdrain(line_.controller);
    take_in_until_quiet();
    return;
  }
  static const char kMarker[] = "\xfe\xed\xfa\xce\xd1\xa9\xee\xb7";
  const size_t received_before = received_.size();
  int flags = fcntl(line_.reader, F_GETFL);
  fcntl(line_.reader, F_SETFL, flags | O_NONBLOCK);
  ssize_t written = write(line_.reader, kMarker, sizeof kMarker - 1);
  fcntl(line_.reader, F_SETFL, flags);
  if (written <= 0) {
    take_in_until_quiet();
    return;
  }
  pollfd fd = {line_.controller, POLLIN, 0};
  const std::string_view tail(kMarker, static_cast<size_t>(written));
  const int64_t give_up = now_ns() + kDrainPatienceNs;
  while (!(received_.size() >= received_before + tail.size() && received_.ends_with(tail))) {
    int64_t left_ms = (give_up - now_ns()) / 1'000'000;
    if (left_ms <= 0 || poll(&fd, 1, static_cast<int>(left_ms)) <= 0)
      break;
    if (fd.revents & POLLIN)
      receive(false);
  }
  if (received_.ends_with(tail))
    received_.resize(received_.size() - tail.size());
}

void Server::reload() {
  std::vector<Step> steps;
  std::string error;
  if (load_script(reload_path_, steps, error)) {
    player_.replace(steps);
  } else {
    std::fprintf(stderr, "sensorsim: %s (the reply stays as it was)\n", error.c_str());
  }
}

// Takes in what comes until the line has been quiet for kQuietMs (at most for the drain's
// patience, against a far end that never stops sending).
void Server::take_in_until_quiet() {
  pollfd fd = {line_.controller, POLLIN, 0};
  const int64_t give_up = now_ns() + kDrainPatienceNs;
  while (now_ns() < give_up && poll(&fd, 1, kQuietMs) > 0 && (fd.revents & POLLIN)) receive(false);
}

}  // namespace sensorsim
