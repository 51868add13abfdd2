// The line lock with waits of a second or two, on a scratch file standing in for the line:
// a free line is taken at once, a line held past the wait is given up after it, and one freed
// during the wait is taken then.
#include "line_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

double now_seconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// What hold_line said, and how long it took to say it.
struct Held {
  bool held;
  double seconds;
};

Held timed_hold(int fd, unsigned seconds) {
  const double start = now_seconds();
  const bool held = hold_line(fd, seconds);
  return {held, now_seconds() - start};
}

class HoldLine : public testing::Test {
 protected:
  void SetUp() override {
    char path[] = "/tmp/line_lock_test.XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = path;
  }
  void TearDown() override { unlink(path_.c_str()); }

  // A descriptor of its own open of the line: a lock that another pass holds.
  int open_line() const { return open(path_.c_str(), O_RDWR); }

  std::string path_;
};

TEST_F(HoldLine, AFreeLineIsTakenAtOnce) {
  int fd = open_line();
  ASSERT_GE(fd, 0);
  const Held taken = timed_hold(fd, 1);
  EXPECT_TRUE(taken.held);
  EXPECT_LT(taken.seconds, 0.5);
  // Now held: another open of the line cannot take it.
  int other = open_line();
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
  close(fd);
}

TEST_F(HoldLine, NoLineIsNoWait) {
  EXPECT_TRUE(hold_line(-1, 1));
}

TEST_F(HoldLine, ALineHeldPastTheWaitIsGivenUpAfterIt) {
  int holder = open_line();
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  int fd = open_line();
  const Held given_up = timed_hold(fd, 1);
  EXPECT_FALSE(given_up.held);
  EXPECT_GE(given_up.seconds, 1.0);
  EXPECT_LT(given_up.seconds, 3.0);
  close(fd);
  close(holder);
}

TEST_F(HoldLine, ALineFreedDuringTheWaitIsTakenThen) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another pass: holds the line for half a second, then ends (which frees it).
    int holder = open_line();
    flock(holder, LOCK_EX);
    (void)!write(ready[1], "x", 1);
    usleep(500000);
    _exit(0);
  }
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  int fd = open_line();
  const Held taken = timed_hold(fd, 2);
  EXPECT_TRUE(taken.held);
  EXPECT_GE(taken.seconds, 0.2);
  EXPECT_LT(taken.seconds, 1.5);
  int status = 0;
  waitpid(child, &status, 0);
  close(fd);
}

}  // namespace
