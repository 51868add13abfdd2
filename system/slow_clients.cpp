// The clients that try to keep a metrics server busy: COUNT connections to ADDRESS:PORT
// (from the local address SOURCE when given), each sending its request one byte every PAUSE
// seconds and never ending it, for SECONDS. A connection that the server closes is opened
// again at the next byte's time, so that COUNT stay open or on their way whatever the server
// does. At the end one line on standard output:
//   opened N held-at-most H longest S
// connections opened; the most that the server held at once (open since the byte time
// before, and alive); the longest that the server kept one, in seconds (up to SECONDS for one
// that it never closed). Only the C library, so that the board's image can run it too.
// Usage: slow_clients ADDRESS PORT COUNT SECONDS PAUSE [SOURCE]
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kMaxClients = 1000;
// A request line, then one header line after another for ever.
constexpr char kRequest[] = "GET /cgi-bin/metrics HTTP/1.0\r\n";
constexpr char kHeader[] = "X-Slow: y\r\n";

struct Client {
  int fd = -1;
  unsigned sent = 0;    // bytes of the request sent
  double opened = 0.0;  // when
};
Client clients[kMaxClients];

sockaddr_in server{};
sockaddr_in source{};
bool bound = false;
unsigned opened = 0;
double longest = 0.0;

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool parse_address(const char* text, sockaddr_in& address) {
  address.sin_family = AF_INET;
  return inet_pton(AF_INET, text, &address.sin_addr) == 1;
}

// Starts a connection, without waiting for it.
void open_client(Client& client) {
  client.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  client.sent = 0;
  client.opened = now();
  if (client.fd < 0)
    return;
  if (bound && bind(client.fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
    close(client.fd);
    client.fd = -1;
    return;
  }
  if (connect(client.fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0 &&
      errno != EINPROGRESS) {
    close(client.fd);
    client.fd = -1;
    return;
  }
  ++opened;
}

void end_client(Client& client) {
  close(client.fd);
  client.fd = -1;
  if (now() - client.opened > longest)
    longest = now() - client.opened;
}

// The next byte of the client's request; a connection the server has closed is closed here.
// False then.
bool send_byte(Client& client) {
  const unsigned request = sizeof kRequest - 1;
  const char byte = client.sent < request ? kRequest[client.sent]
                                          : kHeader[(client.sent - request) % (sizeof kHeader - 1)];
  char ignored[256];
  const ssize_t got = recv(client.fd, ignored, sizeof ignored, MSG_DONTWAIT);
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != ENOTCONN) ||
      (send(client.fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN &&
       errno != ENOTCONN)) {
    end_client(client);
    return false;
  }
  ++client.sent;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    fprintf(stderr, "usage: slow_clients ADDRESS PORT COUNT SECONDS PAUSE [SOURCE]\n");
    return 2;
  }
  const int count = atoi(argv[3]);
  const double seconds = atof(argv[4]);
  const double pause = atof(argv[5]);
  if (!parse_address(argv[1], server) || count < 1 || count > kMaxClients || pause <= 0 ||
      (argc == 7 && !(bound = parse_address(argv[6], source)))) {
    fprintf(stderr, "slow_clients: bad arguments\n");
    return 2;
  }
  server.sin_port = htons(static_cast<uint16_t>(atoi(argv[2])));
  signal(SIGPIPE, SIG_IGN);
  const double end = now() + seconds;
  int held_at_most = 0;
  for (double tick = now(); tick < end; tick += pause) {
    int held = 0;
    for (int i = 0; i < count; ++i) {
      if (clients[i].fd < 0)
        open_client(clients[i]);
      else if (send_byte(clients[i]) && clients[i].sent > 1)
        ++held;
    }
    if (held > held_at_most)
      held_at_most = held;
    const double wait = tick + pause - now();
    if (wait > 0)
      poll(nullptr, 0, static_cast<int>(wait * 1000));
  }
  for (int i = 0; i < count; ++i)
    if (clients[i].fd >= 0)
      end_client(clients[i]);
  printf("opened %u held-at-most %d longest %.0f\n", opened, held_at_most, longest);
  return 0;
}
