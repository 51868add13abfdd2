// Plays one reply of a script: which bytes go out next, and at what moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "script.h"

namespace sensorsim {

/// Walks the steps of a script for one request at a time, keeping an absolute schedule: each
/// paced byte is due one byte time (10 bits at the rate) after the one before, so the average
/// rate stays right whatever the delays of single writes.
class Player {
 public:
  Player(const std::vector<Step>& steps, long default_baud);

  /// A request arrived at `now_ns`: the reply starts from the top of the script (unless the
  /// controller has fallen silent).
  void start(int64_t now_ns);

  /// From the next request on, the replies are those of `steps`, and a controller that fell
  /// silent answers again (a new script is a controller started afresh). The reply being
  /// played goes on as it was.
  void replace(const std::vector<Step>& steps) {
    replacement_ = steps;
    replaced_ = true;
  }

  /// Abandons the reply being played.
  void stop();

  /// The next write of the reply: its due time and bytes. False when the reply is over.
  bool next(int64_t& when_ns, std::string_view& bytes);

  /// The write that next() gave has been made at `written_ns`.
  void advance(int64_t written_ns);

  /// True once a `silent` step has been reached, or a reply was cut: no request is answered
  /// any more.
  bool silenced() const { return silenced_; }

  /// Cuts every reply after its first `bytes` bytes: where more would follow, the controller
  /// falls silent instead, as if it had been reset in the middle of its reply. A reply of
  /// `bytes` bytes or fewer goes out whole.
  void cut_after(size_t bytes) {
    cut_ = bytes;
    has_cut_ = true;
  }

  /// Time one byte takes at `baud` (10 bits: start, 8 data, stop); 0 for unpaced.
  static int64_t byte_time_ns(long baud);

 private:
  // The next write of the script as it stands, before any cut.
  bool next_write(int64_t& when_ns, std::string_view& bytes);

  std::vector<Step> steps_;
  std::vector<Step> replacement_;
  bool replaced_ = false;
  long default_baud_;
  size_t index_;
  size_t offset_ = 0;
  int64_t deadline_ns_ = 0;
  int64_t byte_ns_ = 0;
  bool silenced_ = false;
  bool has_cut_ = false;
  size_t cut_ = 0;
  size_t sent_ = 0;        // bytes of this reply written so far
  size_t last_write_ = 0;  // size of the write that next() gave last
};

}  // namespace sensorsim
