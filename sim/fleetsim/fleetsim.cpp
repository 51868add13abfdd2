// fleetsim: thousands of simulated boards from one process, for measuring the monitoring of a
// large fleet. Each board is a listening socket of its own on a loopback address (127.0.0.0/8)
// that serves GET /cgi-bin/metrics as a board's BusyBox httpd and CGI script do: one request
// per connection, the status line and the script's header, the board's latest document (one
// of the documents given, which sensorpoll-metrics wrote for a reply) with the time of its
// latest pass and the document's age filled in, then the connection closed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "document.h"

namespace {

using fleetsim::Document;

constexpr int kUsageStatus = 2;
constexpr int kSetupStatus = 1;
constexpr size_t kRequestLimit = 8192;
constexpr int64_t kIdleLimitUs = 10 * 1000000;

const char kUsage[] =
    "usage: fleetsim [--period SECONDS] [--first ADDRESS] [--port PORT] --targets FILE\n"
    "                KIND:COUNT:DOCUMENT...\n"
    "\n"
    "Serves COUNT boards of each KIND, each on a loopback address of its own from ADDRESS on\n"
    "(default 127.16.0.1) at PORT (default: a free one), as a board's BusyBox httpd serves\n"
    "GET /cgi-bin/metrics: DOCUMENT (a file that sensorpoll-metrics wrote) with the time of\n"
    "the board's latest pass (one every SECONDS, default 15, each board at its own moment of\n"
    "the period) and the document's age added, one request per connection. Once every board\n"
    "listens, FILE gets the boards as a Prometheus file_sd list (targets, and a label board\n"
    "KIND-N). On SIGHUP it reads every DOCUMENT again (a board's reply changed; a file that\n"
    "cannot be read keeps its last document). Until SIGTERM or SIGINT; then it prints the\n"
    "requests it served. Boards past one process's limit of open files are served by worker\n"
    "processes, a slice each.\n";

volatile sig_atomic_t stopping = 0;
volatile sig_atomic_t reloading = 0;

void on_reload(int) {
  reloading = 1;
}

void on_stop(int) {
  stopping = 1;
}

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "fleetsim: %s\n", message.c_str());
  return status;
}

int64_t now_us() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

bool read_file(const char* path, std::string& text) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr)
    return false;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

bool parse_number(const char* text, long min, long max, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= min && value <= max;
}

struct Kind {
  std::string name;
  std::string path;
  Document document;
};

struct Board {
  uint32_t address;  // host order
  int listener;
  size_t kind;
  uint32_t number;  // within its kind, from 1
};

struct Connection {
  int fd;
  size_t board;
  int64_t opened_us;
  std::string in;
  std::string out;
  size_t written = 0;
};

struct Fleet {
  std::vector<Kind> kinds;
  std::vector<Board> boards;
  // The boards that this process serves: [begin, end).
  size_t begin = 0;
  size_t end = 0;
  int64_t period_us = 15 * 1000000;
  uint16_t port = 0;
  uint64_t served = 0;
  uint64_t refused = 0;
};

// Listener events carry the board's index; connections' carry their fd with this bit set.
constexpr uint64_t kConnectionBit = uint64_t{1} << 63;

std::string address_text(uint32_t address) {
  in_addr in{htonl(address)};
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

void close_listeners(Fleet& fleet, size_t count) {
  for (size_t i = fleet.begin; i < count; ++i) close(fleet.boards[i].listener);
}

// Binds each board of this process at PORT; false (every socket closed) when the port is
// taken at one of the addresses, with errno set.
bool bind_all(Fleet& fleet, uint16_t port) {
  for (size_t i = fleet.begin; i < fleet.end; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(fleet.boards[i].address);
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd, 128) != 0) {
      const int error = errno;
      if (fd >= 0)
        close(fd);
      close_listeners(fleet, i);
      errno = error;
      return false;
    }
    fleet.boards[i].listener = fd;
  }
  fleet.port = port;
  return true;
}

bool write_targets(const Fleet& fleet, const std::string& path) {
  const std::string partial = path + ".partial";
  FILE* file = std::fopen(partial.c_str(), "w");
  if (file == nullptr)
    return false;
  std::fprintf(file, "[\n");
  for (size_t i = 0; i < fleet.boards.size(); ++i) {
    const Board& board = fleet.boards[i];
    std::fprintf(
        file, "  {\"targets\": [\"%s:%u\"], \"labels\": {\"board\": \"%s-%" PRIu32 "\"}}%s\n",
        address_text(board.address).c_str(), unsigned{fleet.port},
        fleet.kinds[board.kind].name.c_str(), board.number, i + 1 < fleet.boards.size() ? "," : "");
  }
  std::fprintf(file, "]\n");
  const bool ok = std::fflush(file) == 0 && !std::ferror(file);
  return (std::fclose(file) == 0) && ok && std::rename(partial.c_str(), path.c_str()) == 0;
}

// The response to a whole request, as BusyBox httpd and the CGI script give it.
void respond(const Fleet& fleet, Connection& connection) {
  const std::string& in = connection.in;
  const size_t line_end = in.find("\r\n");
  const std::string line = in.substr(0, line_end);
  // GET of the script, with or without a query (which the script ignores).
  const std::string target = "GET /cgi-bin/metrics";
  const bool metrics = line.compare(0, target.size(), target) == 0 &&
                       (line[target.size()] == ' ' || line[target.size()] == '?');
  if (!metrics) {
    // BusyBox httpd's answer, less its Date header.
    connection.out =
        "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-type: text/html\r\n\r\n"
        "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD>\n"
        "<BODY><H1>404 Not Found</H1>\nThe requested URL was not found\n</BODY></HTML>\n";
    return;
  }
  const Board& board = fleet.boards[connection.board];
  const int64_t now = now_us();
  const int64_t phase =
      fleetsim::board_phase(static_cast<uint32_t>(connection.board), fleet.period_us);
  const int64_t end = fleetsim::last_pass_end(now, fleet.period_us, phase);
  // The status line of httpd and the header of the CGI script; the end of the body is the
  // connection's.
  connection.out =
      "HTTP/1.1 200 OK\r\n"
      "Content-Type: text/plain; version=0.0.4; charset=utf-8\r\n\r\n";
  fleet.kinds[board.kind].document.render(end, now, connection.out);
}

class Server {
 public:
  explicit Server(Fleet& fleet) : fleet_(fleet) {}

  bool start() {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0)
      return false;
    for (size_t i = fleet_.begin; i < fleet_.end; ++i) {
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u64 = i;
      if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fleet_.boards[i].listener, &event) != 0)
        return false;
    }
    return true;
  }

  // Serves until a signal stops it; false on a failure of epoll itself.
  bool run() {
    std::vector<epoll_event> events(1024);
    int64_t swept = now_us();
    while (!stopping) {
      if (reloading) {
        reloading = 0;
        reload();
      }
      const int count = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 1000);
      if (count < 0) {
        if (errno == EINTR)
          continue;
        return false;
      }
      for (int i = 0; i < count; ++i) {
        const uint64_t data = events[i].data.u64;
        if (data & kConnectionBit) {
          serve(static_cast<int>(data & ~kConnectionBit));
        } else {
          accept_all(static_cast<size_t>(data));
        }
      }
      const int64_t now = now_us();
      if (now - swept >= 1000000) {
        sweep(now);
        swept = now;
      }
    }
    return true;
  }

 private:
  void accept_all(size_t board) {
    for (;;) {
      const int fd =
          accept4(fleet_.boards[board].listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0)
        return;  // EAGAIN, or a connection gone before it was taken
      epoll_event event{};
      event.events = EPOLLIN | EPOLLRDHUP;
      event.data.u64 = kConnectionBit | static_cast<uint64_t>(fd);
      if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
        close(fd);
        continue;
      }
      connections_.emplace(fd, Connection{fd, board, now_us(), {}, {}, 0});
    }
  }

  void finish(Connection& connection) {
    close(connection.fd);
    connections_.erase(connection.fd);
  }

  void serve(int fd) {
    const auto found = connections_.find(fd);
    if (found == connections_.end())
      return;
    Connection& connection = found->second;
    if (connection.out.empty()) {
      char buffer[4096];
      bool ended = false;
      for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
          connection.in.append(buffer, static_cast<size_t>(got));
          if (connection.in.size() > kRequestLimit)
            break;
          continue;
        }
        if (got < 0 && errno == EINTR)
          continue;
        // Nothing more for now; or the client is done sending (or the read failed).
        ended = got == 0 || errno != EAGAIN;
        break;
      }
      if (connection.in.find("\r\n\r\n") == std::string::npos) {
        if (!ended && connection.in.size() <= kRequestLimit)
          return;  // more to come
        // The request cannot become whole: too long, or the client stopped sending.
        ++fleet_.refused;
        finish(connection);
        return;
      }
      respond(fleet_, connection);
    }
    while (connection.written < connection.out.size()) {
      const ssize_t sent = send(fd, connection.out.data() + connection.written,
                                connection.out.size() - connection.written, MSG_NOSIGNAL);
      if (sent > 0) {
        connection.written += static_cast<size_t>(sent);
        continue;
      }
      if (sent < 0 && errno == EAGAIN) {
        epoll_event event{};
        event.events = EPOLLOUT;
        event.data.u64 = kConnectionBit | static_cast<uint64_t>(fd);
        epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
        return;
      }
      if (sent < 0 && errno == EINTR)
        continue;
      ++fleet_.refused;
      finish(connection);
      return;
    }
    ++fleet_.served;
    finish(connection);
  }

  void reload() {
    for (Kind& kind : fleet_.kinds) {
      std::string text;
      if (read_file(kind.path.c_str(), text)) {
        kind.document = Document(std::move(text));
      } else {
        std::fprintf(stderr, "fleetsim: cannot read %s again: %s\n", kind.path.c_str(),
                     std::strerror(errno));
      }
    }
  }

  // Connections that sent no whole request, or took no response, within the idle limit.
  void sweep(int64_t now) {
    std::vector<int> idle;
    for (const auto& [fd, connection] : connections_) {
      if (now - connection.opened_us > kIdleLimitUs)
        idle.push_back(fd);
    }
    for (const int fd : idle) {
      ++fleet_.refused;
      finish(connections_.at(fd));
    }
  }

  Fleet& fleet_;
  int epoll_ = -1;
  std::unordered_map<int, Connection> connections_;
};

// How many boards one process can listen for: its limit of open files (raised to the hard
// limit) less room for the connections beside them.
size_t boards_per_process() {
  constexpr rlim_t kRoom = 1024;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return 1;
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0 && getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return 1;
  return limit.rlim_cur > 2 * kRoom ? static_cast<size_t>(limit.rlim_cur - kRoom) : kRoom;
}

// A process of its own for each slice of the boards, past one process's limit of open files.
// Each tells its parent on its pipe whether it listens (0, or the errno of the failure), and
// at its end the requests it served and refused.
struct Worker {
  pid_t pid = -1;
  int pipe = -1;
};

bool read_whole(int fd, void* data, size_t size) {
  char* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, at, size);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    at += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

void write_whole(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t sent = write(fd, at, size);
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent <= 0)
      return;
    at += sent;
    size -= static_cast<size_t>(sent);
  }
}

[[noreturn]] void run_worker(Fleet& fleet, uint16_t port, int pipe) {
  int status = bind_all(fleet, port) ? 0 : errno;
  Server server(fleet);
  if (status == 0 && !server.start())
    status = errno != 0 ? errno : EINVAL;
  write_whole(pipe, &status, sizeof status);
  if (status != 0)
    _exit(1);
  const bool ok = server.run();
  const uint64_t counts[2] = {fleet.served, fleet.refused};
  write_whole(pipe, counts, sizeof counts);
  if (!ok)
    std::fprintf(stderr, "fleetsim: epoll: %s\n", std::strerror(errno));
  _exit(ok ? 0 : 1);
}

void end_workers(std::vector<Worker>& workers, int signal) {
  for (const Worker& worker : workers) kill(worker.pid, signal);
}

// Starts a worker for each slice of PER boards at PORT; 0 once every one listens, else the
// errno of the first that could not (every worker ended).
int start_workers(Fleet& fleet, size_t per, uint16_t port, std::vector<Worker>& workers) {
  int failure = 0;
  for (size_t begin = 0; begin < fleet.boards.size() && failure == 0; begin += per) {
    int ends[2];
    if (pipe(ends) != 0)
      return errno;
    const pid_t pid = fork();
    if (pid == 0) {
      close(ends[0]);
      for (const Worker& other : workers) close(other.pipe);
      fleet.begin = begin;
      fleet.end = std::min(fleet.boards.size(), begin + per);
      run_worker(fleet, port, ends[1]);
    }
    close(ends[1]);
    if (pid < 0) {
      failure = errno;
      close(ends[0]);
      break;
    }
    workers.push_back(Worker{pid, ends[0]});
    int status = 0;
    if (!read_whole(ends[0], &status, sizeof status))
      status = EIO;
    failure = status;
  }
  if (failure != 0) {
    end_workers(workers, SIGKILL);
    for (const Worker& worker : workers) {
      waitpid(worker.pid, nullptr, 0);
      close(worker.pipe);
    }
    workers.clear();
  }
  return failure;
}

volatile sig_atomic_t worker_ended = 0;

void on_child(int) {
  worker_ended = 1;
}

}  // namespace

int main(int argc, char** argv) {
  Fleet fleet;
  std::string targets;
  uint32_t first = 0x7f100001;  // 127.16.0.1
  long port = 0;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string option = argv[i];
    if (option == "-h" || option == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc)
      return fail(kUsageStatus, option + " needs a value\n" + kUsage);
    const char* value = argv[++i];
    long number = 0;
    if (option == "--period") {
      if (!parse_number(value, 1, 3600, number)) {
        return fail(kUsageStatus, std::string("--period: not 1 to 3600 seconds: ") + value);
      }
      fleet.period_us = number * 1000000;
    } else if (option == "--port") {
      if (!parse_number(value, 0, 65535, port)) {
        return fail(kUsageStatus, std::string("--port: not a port: ") + value);
      }
    } else if (option == "--first") {
      in_addr address{};
      if (inet_pton(AF_INET, value, &address) != 1 || (ntohl(address.s_addr) >> 24) != 127) {
        return fail(kUsageStatus, std::string("--first: not a loopback address: ") + value);
      }
      first = ntohl(address.s_addr);
    } else if (option == "--targets") {
      targets = value;
    } else {
      return fail(kUsageStatus, "unknown option " + option + "\n" + kUsage);
    }
  }
  if (targets.empty())
    return fail(kUsageStatus, "no --targets FILE (--help: the usage)");
  for (; i < argc; ++i) {
    const std::string spec = argv[i];
    const size_t colon = spec.find(':');
    const size_t second = colon == std::string::npos ? colon : spec.find(':', colon + 1);
    long count = 0;
    if (second == std::string::npos || colon == 0 ||
        !parse_number(spec.substr(colon + 1, second - colon - 1).c_str(), 0, 1000000, count) ||
        spec.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_") < colon) {
      return fail(kUsageStatus, "not KIND:COUNT:DOCUMENT (KIND of a-z, 0-9, - and _): " + spec);
    }
    std::string text;
    if (!read_file(spec.c_str() + second + 1, text)) {
      return fail(kSetupStatus,
                  "cannot read " + spec.substr(second + 1) + ": " + std::strerror(errno));
    }
    fleet.kinds.push_back(
        Kind{spec.substr(0, colon), spec.substr(second + 1), Document(std::move(text))});
    for (long n = 1; n <= count; ++n) {
      fleet.boards.push_back(Board{0, -1, fleet.kinds.size() - 1, static_cast<uint32_t>(n)});
    }
  }
  if (fleet.boards.empty())
    return fail(kUsageStatus, "no boards (KIND:COUNT:DOCUMENT)");
  if (uint64_t{first} + fleet.boards.size() - 1 > 0x7fffffffu) {
    return fail(kUsageStatus, "the boards' addresses go past 127.255.255.255");
  }
  for (size_t n = 0; n < fleet.boards.size(); ++n) fleet.boards[n].address = first + n;
  const size_t per = boards_per_process();

  struct sigaction action {};
  action.sa_handler = on_stop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  action.sa_handler = on_reload;
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // A port given must be free at every address; otherwise one is chosen that is.
  std::mt19937 random(static_cast<unsigned>(now_us()));
  std::vector<Worker> workers;
  int failure = EADDRINUSE;
  for (int attempt = 0; attempt < (port != 0 ? 1 : 20) && failure == EADDRINUSE; ++attempt) {
    fleet.port =
        port != 0 ? static_cast<uint16_t>(port) : static_cast<uint16_t>(20000 + random() % 30000);
    failure = start_workers(fleet, per, fleet.port, workers);
  }
  if (failure == EADDRINUSE)
    return fail(kSetupStatus, "no port free at every board's address");
  if (failure != 0)
    return fail(kSetupStatus, std::string("cannot listen: ") + std::strerror(failure));

  // The parent passes the signals on to the workers, and ends when they end.
  action.sa_handler = on_child;
  sigaction(SIGCHLD, &action, nullptr);
  sigset_t blocked, waiting;
  sigemptyset(&blocked);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&blocked, signal);
  sigprocmask(SIG_BLOCK, &blocked, &waiting);
  if (!write_targets(fleet, targets)) {
    const int error = errno;
    end_workers(workers, SIGTERM);
    return fail(kSetupStatus, "cannot write " + targets + ": " + std::strerror(error));
  }
  bool lost = false;
  while (!stopping) {
    sigsuspend(&waiting);
    if (reloading) {
      reloading = 0;
      end_workers(workers, SIGHUP);
    }
    if (worker_ended && !stopping) {
      // A worker that ends by itself takes its boards away: the fleet ends with it.
      if (waitpid(-1, nullptr, WNOHANG) > 0) {
        lost = true;
        break;
      }
      worker_ended = 0;
    }
  }
  end_workers(workers, SIGTERM);
  uint64_t served = 0, refused = 0;
  for (const Worker& worker : workers) {
    uint64_t counts[2] = {0, 0};
    if (read_whole(worker.pipe, counts, sizeof counts)) {
      served += counts[0];
      refused += counts[1];
    } else {
      lost = true;
    }
    waitpid(worker.pid, nullptr, 0);
  }
  std::fprintf(stderr,
               "fleetsim: %zu boards, %" PRIu64 " requests served, %" PRIu64
               " connections closed without a response\n",
               fleet.boards.size(), served, refused);
  if (lost)
    return fail(kSetupStatus, "a worker ended before the fleet was stopped");
  return 0;
}
