// Reply scripts of the simulated sensor controller: what it sends, and when, for each request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sensorsim {

/// One line of a reply script that does something.
struct Step {
  enum class Kind {
    kBytes,   ///< bytes sent at the pacing rate (one write each; one write for the line if unpaced)
    kBurst,   ///< bytes sent in one single write, unpaced
    kPause,   ///< wait before the next byte
    kRate,    ///< pacing rate from here on
    kSilent,  ///< the controller stops answering, this request and every later one
  };
  Kind kind = Kind::kBytes;
  std::string bytes;     ///< bytes and burst
  double seconds = 0.0;  ///< pause
  long baud = 0;         ///< rate; 0 means unpaced
  int line = 0;          ///< line of the script it came from

  bool operator==(const Step&) const = default;
};

/// Where and why a script (or a byte list) was refused.
struct ParseError {
  int line = 0;
  std::string message;
};

/// Highest pacing rate a script or the command line may ask for.
inline constexpr long kMaxBaud = 100000000;

/// Parses a whole script. On failure, `error` names the first bad line and `steps` is undefined.
bool parse_script(std::string_view text, std::vector<Step>& steps, ParseError& error);

/// Most bytes a script file may have: far more than any reply needs (a garbage reply of
/// kMaxGarbage bytes written as hex pairs takes 3 MiB), and a bound on what a file that never
/// ends (/dev/zero) may take.
inline constexpr size_t kMaxScriptBytes = 16 << 20;

/// Reads and parses the script file at `path`. On failure `error` is "PATH: why" when the file
/// cannot be read or is larger than kMaxScriptBytes, "PATH:LINE: what is wrong" for a bad line
/// (bytes outside printable ASCII shown as \xNN).
bool load_script(const std::string& path, std::vector<Step>& steps, std::string& error);

/// Parses a list of bytes in the script's byte syntax (hex pairs and quoted strings), as in one
/// bytes line of a script, comments included. On failure `error` says why.
bool parse_bytes(std::string_view text, std::string& bytes, std::string& error);

/// Most bytes a garbage reply may have.
inline constexpr size_t kMaxGarbage = 1 << 20;

/// A reply of `count` pseudo-random bytes, one bytes step, the same for the same seed: the
/// outputs of SplitMix64 started from `seed`, eight bytes from each, low byte first.
std::vector<Step> garbage_script(size_t count, uint64_t seed);

/// Parses a pacing rate (a whole number of baud, 0 for unpaced).
bool parse_baud(std::string_view text, long& baud, std::string& error);

}  // namespace sensorsim
