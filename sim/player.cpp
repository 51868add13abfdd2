// Reply pacing: an absolute schedule of single-byte writes, pauses and bursts.
#include "player.h"

namespace sensorsim {

namespace {
// A write made this much later than due restarts the schedule from the moment it was made,
// so that a long stall (a reader that does not read) is not followed by a catch-up rush.
constexpr int64_t kLateLimitNs = 20'000'000;
}  // namespace

Player::Player(const std::vector<Step>& steps, long default_baud)
    : steps_(steps), default_baud_(default_baud), index_(steps.size()) {}

int64_t Player::byte_time_ns(long baud) {
  return baud > 0 ? static_cast<int64_t>(10e9 / static_cast<double>(baud) + 0.5) : 0;
}

void Player::start(int64_t now_ns) {
  if (replaced_) {
    // The reply being played, if any, is abandoned here anyway.
    steps_ = std::move(replacement_);
    replacement_.clear();
    replaced_ = false;
    silenced_ = false;
  }
  if (silenced_)
    return;
  index_ = 0;
  offset_ = 0;
  sent_ = 0;
  deadline_ns_ = now_ns;
  byte_ns_ = byte_time_ns(default_baud_);
}

void Player::stop() {
  index_ = steps_.size();
}

bool Player::next(int64_t& when_ns, std::string_view& bytes) {
  if (!next_write(when_ns, bytes))
    return false;
  if (has_cut_) {
    if (sent_ >= cut_) {
      silenced_ = true;
      index_ = steps_.size();
      return false;
    }
    bytes = bytes.substr(0, cut_ - sent_);
  }
  last_write_ = bytes.size();
  return true;
}

bool Player::next_write(int64_t& when_ns, std::string_view& bytes) {
  while (index_ < steps_.size()) {
    const Step& step = steps_[index_];
    switch (step.kind) {
      case Step::Kind::kRate:
        byte_ns_ = byte_time_ns(step.baud);
        ++index_;
        continue;
      case Step::Kind::kPause:
        deadline_ns_ += static_cast<int64_t>(step.seconds * 1e9 + 0.5);
        ++index_;
        continue;
      case Step::Kind::kSilent:
        silenced_ = true;
        index_ = steps_.size();
        return false;
      case Step::Kind::kBytes:
        when_ns = deadline_ns_;
        bytes =
            std::string_view(step.bytes).substr(offset_, byte_ns_ > 0 ? 1 : std::string_view::npos);
        return true;
      case Step::Kind::kBurst:
        when_ns = deadline_ns_;
        bytes = step.bytes;
        return true;
    }
  }
  return false;
}

void Player::advance(int64_t written_ns) {
  if (index_ >= steps_.size())
    return;
  if (written_ns > deadline_ns_ + kLateLimitNs)
    deadline_ns_ = written_ns;
  sent_ += last_write_;
  const Step& step = steps_[index_];
  deadline_ns_ += byte_ns_;
  if (step.kind == Step::Kind::kBytes && byte_ns_ > 0 && ++offset_ < step.bytes.size())
    return;
  ++index_;
  offset_ = 0;
}

}  // namespace sensorsim
