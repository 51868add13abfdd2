// The line settings and the speed read-back, on a pseudo-terminal standing in for the
// serial device; the failure lines on descriptors that are no terminal; the speed table.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "expected_report.h"
#include "report.h"
#include "serial_line.h"

namespace {

class Pty : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    line_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(line_, 0);
  }
  void TearDown() override {
    close(line_);
    close(master_);
  }
  termios settings() {
    termios t;
    EXPECT_EQ(tcgetattr(line_, &t), 0);
    return t;
  }
  void set_speed(speed_t speed) {
    termios t = settings();
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    ASSERT_EQ(tcsetattr(line_, TCSANOW, &t), 0);
  }
  int master_ = -1;
  int line_ = -1;
};

TEST_F(Pty, SettingsAreBuiltFromZero) {
  // Start from a line that is as wrong as it can be.
  termios wrong = settings();
  wrong.c_iflag |= ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT;
  wrong.c_oflag |= ONLCR;
  wrong.c_cflag |= CSTOPB;
  wrong.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  wrong.c_cc[VMIN] = 1;
  wrong.c_cc[VINTR] = 3;
  cfsetispeed(&wrong, B9600);
  cfsetospeed(&wrong, B9600);
  ASSERT_EQ(tcsetattr(line_, TCSANOW, &wrong), 0);

  for (int flow_control : {0, 1, -1}) {
    SCOPED_TRACE(flow_control);
    ASSERT_EQ(config_serial(line_, B115200, flow_control), 0);
    termios t = settings();
    EXPECT_EQ(t.c_iflag, tcflag_t{IGNPAR});
    EXPECT_EQ(t.c_oflag, tcflag_t{OPOST | OCRNL | OFILL});
    tcflag_t control = CS8 | CREAD | HUPCL | CLOCAL | (flow_control ? CRTSCTS : 0);
    EXPECT_EQ(t.c_cflag & ~tcflag_t{CBAUD | CIBAUD}, control);
    EXPECT_EQ(t.c_lflag, tcflag_t{0});
    for (int i = 0; i < NCCS; ++i) {
      cc_t expected = i == VMIN ? 9 : i == VTIME ? 10 : 0;
      EXPECT_EQ(t.c_cc[i], expected) << "c_cc[" << i << "]";
    }
    EXPECT_EQ(cfgetospeed(&t), speed_t{B115200});
    EXPECT_EQ(getbaud(line_), 115200);
  }
}

TEST_F(Pty, PendingInputIsDiscardedLaterInputKept) {
  termios raw = settings();
  cfmakeraw(&raw);  // so that FIONREAD counts bytes, not finished lines
  ASSERT_EQ(tcsetattr(line_, TCSANOW, &raw), 0);
  ASSERT_EQ(write(master_, "stale", 5), 5);
  int waiting = 0;
  for (int tries = 0; tries < 1000 && waiting < 5; ++tries) {
    usleep(1000);
    ioctl(line_, FIONREAD, &waiting);
  }
  ASSERT_EQ(waiting, 5);
  ASSERT_EQ(config_serial(line_, B115200, 0), 0);
  ioctl(line_, FIONREAD, &waiting);
  EXPECT_EQ(waiting, 0);

  ASSERT_EQ(write(master_, "\r\n\x11\x13\x03\xff", 6), 6);
  char got[6] = {};
  fcntl(line_, F_SETFL, 0);
  ASSERT_EQ(read(line_, got, 6), 6);
  EXPECT_EQ(std::string(got, 6), std::string("\r\n\x11\x13\x03\xff", 6));
}

TEST_F(Pty, GetbaudReadsTheInputSpeed) {
  struct Case {
    speed_t code;
    int baud;
  };
  for (Case c :
       {Case{B0, 0}, Case{B75, 75}, Case{B134, 134}, Case{B57600, 57600}, Case{B230400, 230400}}) {
    set_speed(c.code);
    EXPECT_EQ(getbaud(line_), c.baud);
  }
}

// A failed apply step is config_serial's result, and nothing is printed for it.
TEST(ConfigSerial, FailureIsTheApplyStepsError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  struct Case {
    const char* name;
    int fd;
    int error;
  };
  const Case cases[] = {{"no descriptor", -1, EBADF}, {"a pipe", fds[0], ENOTTY}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(config_serial(c.fd, B115200, 0), c.error) << c.name;
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
  }
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(getbaud(-1), -1);
}

// The setup's failure lines, without line ends, name the error they are given: the apply
// step's, or the open's when there is no line.
TEST(ReportSetupFailed, FailureLinesCarryTheGivenError) {
  for (int error : {ENOTTY, EBADF, ENOENT, EACCES, EMFILE}) {
    const std::string text = strerror(error);
    SCOPED_TRACE(text);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    report_setup_failed(error);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), testsupport::setup_failure_report(text));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), testsupport::setup_failure_error(text));
  }
}

TEST(BaudNumber, EverySpeedCodeHasItsRate) {
  struct Case {
    speed_t code;
    int baud;
  };
  const Case cases[] = {
      {B0, 0},           {B50, 50},           {B75, 75},         {B110, 110},
      {B134, 134},       {B150, 150},         {B200, 200},       {B300, 300},
      {B600, 600},       {B1200, 1200},       {B1800, 1800},     {B2400, 2400},
      {B4800, 4800},     {B9600, 9600},       {B19200, 19200},   {B38400, 38400},
      {B57600, 57600},   {B115200, 115200},   {B230400, 230400}, {B460800, 460800},
      {B921600, 921600}, {B4000000, 4000000},
  };
  for (const Case& c : cases) EXPECT_EQ(baud_number(c.code), c.baud) << c.baud;
}

TEST(BaudNumber, NoSpeedCodeIsMinusOne) {
  EXPECT_EQ(baud_number(static_cast<speed_t>(-1)), -1);
  EXPECT_EQ(baud_number(static_cast<speed_t>(0x7fff)), -1);
}

}  // namespace
