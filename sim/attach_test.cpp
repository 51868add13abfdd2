// End-to-end checks of attach mode: sensorsim serving a terminal device that the test plays
// the far end of (a pseudo-terminal: sensorsim attaches to its slave, the test is the board on
// its master and sees every byte that reaches the device).
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clock.h"
#include "sensorsim_fixture.h"
#include "wire.h"

namespace sensorsim_test {
namespace {

using testsupport::AttachedController;
using testsupport::kAttachedSettings;
using testsupport::stty_settings;

// The board's end of the wire: a pseudo-terminal's master. Its slave is the device.
class FarEnd {
 public:
  FarEnd() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    device_ = name;
  }
  ~FarEnd() { hang_up(); }
  FarEnd(const FarEnd&) = delete;
  FarEnd& operator=(const FarEnd&) = delete;

  const std::string& device() const { return device_; }

  void send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // What reaches the board: up to `count` bytes, as many as come within `seconds`.
  std::string take(size_t count, double seconds = 5.0) {
    std::string bytes;
    const int64_t give_up = sensorsim::now_ns() + static_cast<int64_t>(seconds * 1e9);
    while (bytes.size() < count) {
      const int left_ms = static_cast<int>((give_up - sensorsim::now_ns()) / 1'000'000);
      pollfd fd = {master_, POLLIN, 0};
      if (left_ms <= 0 || poll(&fd, 1, left_ms) <= 0 || !(fd.revents & POLLIN))
        break;
      char buffer[256];
      ssize_t n = read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (n <= 0)
        break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }

  // Everything that reached the board and is not taken yet, once nothing has the device open
  // any more (reads on the master then end).
  std::string rest() { return take(~size_t{0}); }

  void hang_up() {
    if (master_ >= 0)
      close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string device_;
};

// Settings that a serving controller must undo: canonical input with echo, software flow
// control, CR/NL translation, output processing, 9600 baud.
void set_cooked(const std::string& device) {
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios settings;
  ASSERT_EQ(tcgetattr(fd, &settings), 0);
  settings.c_iflag |= ICRNL | IXON | IXOFF;
  settings.c_oflag |= OPOST | ONLCR;
  settings.c_lflag |= ICANON | ECHO | ISIG;
  settings.c_cflag |= HUPCL;
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  EXPECT_EQ(tcsetattr(fd, TCSANOW, &settings), 0);
  close(fd);
}

class Attached : public Sensorsim {};

// An XOFF and a request from the board: the device is raw and without flow control, so the
// request comes in at once and the reply goes out; each stop signal ends the run with 0 and
// the device's own settings back.
TEST_F(Attached, ServesUntilAStopSignalAndRestoresTheSettings) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    FarEnd board;
    set_cooked(board.device());
    const std::string before = stty_settings(board.device());
    AttachedController controller(board.device(), {"--log", path("log"), script("41 0a 42\n")},
                                  dir());
    EXPECT_NE(stty_settings(board.device()), before);
    board.send("\x13R");
    EXPECT_EQ(board.take(3), "A\nB");
    Outcome r = controller.stop(signal_number);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(path("log")),
              "request 1\n" + kAttachedSettings + "received 13 52\nexit 0\n");
    EXPECT_EQ(stty_settings(board.device()), before);
  }
}

// Every other signal that would end the run and can be caught ends it the same way, with the
// device's own settings back and the whole log, and with 128 + its number.
TEST_F(Attached, AnyOtherSignalThatWouldEndItRestoresTheSettingsToo) {
  for (int signal_number : {SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(signal_number));
    FarEnd board;
    set_cooked(board.device());
    const std::string before = stty_settings(board.device());
    AttachedController controller(board.device(), {"--log", path("log"), script("41\n")}, dir());
    board.send("R");
    EXPECT_EQ(board.take(1), "A");
    Outcome r = controller.stop(signal_number);
    const int status = 128 + signal_number;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(read_file(path("log")), "request 1\n" + kAttachedSettings + "received 52\nexit " +
                                          std::to_string(status) + "\n");
    EXPECT_EQ(stty_settings(board.device()), before);
  }
}

// Nothing but the replies goes out on the device, with the faults as in the other modes, and
// nothing at the end of the run: each case sends a request, then another byte and a second
// request, and sees the two replies and nothing else.
struct ReplyCase {
  const char* name;
  Args options;
  const char* script;  // or nullptr: --garbage among the options
  std::string first, second;
};

class AttachedReplies : public Sensorsim, public testing::WithParamInterface<ReplyCase> {};

TEST_P(AttachedReplies, OnlyRepliesReachTheDevice) {
  const ReplyCase& c = GetParam();
  FarEnd board;
  Args args = concat(c.options, {"--log", path("log")});
  if (c.script != nullptr)
    args.push_back(script(c.script));
  AttachedController controller(board.device(), args, dir());
  board.send("R");
  EXPECT_EQ(board.take(c.first.size()), c.first);
  board.send("\xffR");
  EXPECT_EQ(board.take(c.second.size()), c.second);
  EXPECT_EQ(board.take(1, 0.3), "");  // a silenced controller stays silent
  Outcome r = controller.stop();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(board.rest(), "");
  EXPECT_EQ(read_file(path("log")), "request 1\n" + kAttachedSettings + "request 2\n" +
                                        kAttachedSettings + "received 52 ff 52\nexit 0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttachedReplies,
    testing::Values(ReplyCase{"WholeReplies", {}, "41 42\nburst 43 44\n", "ABCD", "ABCD"},
                    ReplyCase{"Unpaced", {"--rate", "0"}, "41 42\n", "AB", "AB"},
                    ReplyCase{"Cut", {"--cut", "3"}, "41 42\npause 0.1\n43 44\n", "ABC", ""},
                    ReplyCase{"Silent", {}, "41\nsilent\n42\n", "A", ""},
                    ReplyCase{"Garbage",
                              {"--garbage", "5", "--seed", "0"},
                              nullptr,
                              "\xaf\xcd\x1d\x7b\x39",
                              "\xaf\xcd\x1d\x7b\x39"}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

// Bytes that came in before sensorsim attached are not requests to it.
TEST_F(Attached, InputFromBeforeTheAttachIsDiscarded) {
  FarEnd board;
  // Held open, so that the byte stays in the device's input queue until sensorsim comes.
  int device = open(board.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(device, 0);
  termios raw;
  ASSERT_EQ(tcgetattr(device, &raw), 0);
  cfmakeraw(&raw);  // so that the byte counts as queued without a line end
  ASSERT_EQ(tcsetattr(device, TCSANOW, &raw), 0);
  board.send("R");
  int queued = 0;
  for (int i = 0; i < 1000 && queued == 0; ++i) {
    ioctl(device, FIONREAD, &queued);
    usleep(1000);
  }
  ASSERT_EQ(queued, 1);
  AttachedController controller(board.device(), {"--log", path("log"), script("41\n")}, dir());
  ioctl(device, FIONREAD, &queued);
  EXPECT_EQ(queued, 0);
  EXPECT_EQ(board.take(1, 0.3), "");
  EXPECT_EQ(controller.stop().status, 0);
  EXPECT_EQ(read_file(path("log")), "received\nexit 0\n");
  close(device);
}

// The board's end goes away (a USB adapter pulled out, an emulator ended): the run ends with 1
// and says so, the log complete.
TEST_F(Attached, EndsWhenTheLineHangsUp) {
  FarEnd board;
  AttachedController controller(board.device(), {"--log", path("log"), script("41\n")}, dir());
  board.send("R");
  EXPECT_EQ(board.take(1), "A");
  board.hang_up();
  Outcome r = controller.wait(10);
  EXPECT_EQ(r.err, "sensorsim: " + board.device() + ": the line hung up\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(path("log")), "request 1\n" + kAttachedSettings + "received 52\nexit 1\n");
}

TEST_F(Attached, RefusesWhatIsNoTerminal) {
  const std::string file = this->file("file", "keep");
  const struct {
    std::string path, error;
  } kRefused[] = {
      {file, file + " is not a terminal"},
      {"/dev/null", "/dev/null is not a terminal"},
      {dir(), dir() + " is not a terminal"},
      {path("none"), "cannot open " + path("none") + ": No such file or directory"},
  };
  for (const auto& refused : kRefused) {
    SCOPED_TRACE(refused.path);
    Outcome r = sim({"--attach", refused.path, script("41\n")});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sensorsim: " + refused.error + "\n");
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_EQ(read_file(file), "keep");
}

}  // namespace
}  // namespace sensorsim_test
