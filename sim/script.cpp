// Reply script parser: one line at a time, tokens separated by white space, '#' comments.
#include "script.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sensorsim {
namespace {

struct Token {
  std::string text;  // as written (quotes included for a quoted string)
  // Lets parse_line() tell the directive pause from the quoted string "pause", which is plain
  // bytes.
  bool quoted = false;
  std::string bytes;  // decoded bytes of a quoted string
};

// '\r' counts as space, so lines ending in CRLF parse like others. '\n' does not: parse_script()
// splits on it and parse_bytes() refuses it.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// `text` as a message can show it: every byte outside printable ASCII as \xNN, so that a
// NUL byte cannot cut the message short, nor an invisible one (a UTF-8 byte-order mark)
// hide in it.
std::string visible(std::string_view text) {
  std::string shown;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      shown += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      shown += escape;
    }
  }
  return shown;
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Splits one line (no line end) into tokens, decoding quoted strings and dropping the comment.
bool tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (is_space(c)) {
      ++i;
      continue;
    }
    if (c == '#')
      break;
    Token token;
    if (c == '"') {
      token.quoted = true;
      // `start` stays on the opening quote, so that `text` can later be cut out with both quotes.
      size_t start = i++;
      bool closed = false;
      while (i < line.size()) {
        char q = line[i];
        if (q == '"') {
          closed = true;
          ++i;
          break;
        }
        if (q != '\\') {
          token.bytes += q;
          ++i;
          continue;
        }
        if (i + 1 >= line.size())
          break;  // a backslash at the end leaves the quote open
        char e = line[i + 1];
        if (e == '"' || e == '\\') {
          token.bytes += e;
          i += 2;
        } else if (e == 'x' && i + 3 < line.size() && hex_value(line[i + 2]) >= 0 &&
                   hex_value(line[i + 3]) >= 0) {
          token.bytes += static_cast<char>(hex_value(line[i + 2]) * 16 + hex_value(line[i + 3]));
          i += 4;
        } else {
          // The message quotes up to four characters of a bad \x escape, fewer where the line ends
          // first, and two of any other.
          size_t len = e == 'x' ? std::min<size_t>(4, line.size() - i) : 2;
          error = "bad escape '" + std::string(line.substr(i, len)) +
                  "' in a quoted string (use \\\", \\\\ or \\xNN)";
          return false;
        }
      }
      if (!closed) {
        error = "unterminated quoted string";
        return false;
      }
      token.text = std::string(line.substr(start, i - start));
      // A closing quote must end the token: "ab"41 is refused, while "ab"#note is a string
      // followed by a comment.
      if (i < line.size() && !is_space(line[i]) && line[i] != '#') {
        error = "white space expected after " + token.text;
        return false;
      }
    } else {
      size_t start = i;
      while (i < line.size() && !is_space(line[i]) && line[i] != '#' && line[i] != '"') ++i;
      token.text = std::string(line.substr(start, i - start));
      if (i < line.size() && line[i] == '"') {
        error = "white space expected before a quoted string after '" + token.text + "'";
        return false;
      }
    }
    tokens.push_back(std::move(token));
  }
  return true;
}

// A byte written as two hex digits, optionally after 0x.
bool hex_byte(const std::string& text, char& byte) {
  // "41" and "0x41" both give 'A'; "4" and "041" fail on length. `byte` is left alone on failure.
  std::string_view digits = text;
  if (digits.size() == 4 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
  }
  if (digits.size() != 2)
    return false;
  int high = hex_value(digits[0]), low = hex_value(digits[1]);
  if (high < 0 || low < 0)
    return false;
  byte = static_cast<char>(high * 16 + low);
  return true;
}

// Decodes the tokens from `first` on, so burst can skip its own word while a plain line starts at
// 0. On failure `bytes` keeps what came before the bad token.
bool append_bytes(const std::vector<Token>& tokens, size_t first, std::string& bytes,
                  std::string& error) {
  for (size_t i = first; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.quoted) {
      bytes += token.bytes;
      continue;
    }
    char byte;
    if (!hex_byte(token.text, byte)) {
      error = "bad byte '" + token.text + "' (two hex digits, 0xNN or a quoted string expected)";
      return false;
    }
    bytes += byte;
  }
  return true;
}

// A decimal number of seconds: digits with an optional fraction ("2", "1.5", "0.25", ".5").
bool parse_seconds(const std::string& text, double& seconds, std::string& error) {
  std::string_view digits = text;
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative)
    digits.remove_prefix(1);
  // Without a point, `whole` takes all the text and `fraction` is empty. Either side may be empty
  // but not both: "5." and ".5" pass, "." does not.
  size_t point = digits.find('.');
  std::string_view whole = digits.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : digits.substr(point + 1);
  bool all_digits = true;
  for (char c : whole) all_digits = all_digits && c >= '0' && c <= '9';
  for (char c : fraction) all_digits = all_digits && c >= '0' && c <= '9';
  // Checking digits first keeps out forms that strtod would accept, such as "1e3", "inf" or
  // "0x10". In "1.2.3" the second point lands in `fraction` and fails here.
  if (!all_digits || (whole.empty() && fraction.empty())) {
    error = "pause: bad number of seconds '" + text + "'";
    return false;
  }
  // Tested after the digits, so "-x" is reported as a bad number and only a well-formed "-1" as
  // negative. "-0" is refused too.
  if (negative) {
    error = "pause: negative number of seconds '" + text + "'";
    return false;
  }
  seconds = std::strtod(std::string(digits).c_str(), nullptr);
  // Also catches a number too big for a double, which strtod returns as infinity. The limit keeps
  // a single pause at 1e15 ns or less, well within the int64_t that Player converts it to.
  if (seconds > 1e6) {
    error = "pause: too long '" + text + "'";
    return false;
  }
  return true;
}

// Turns one line into at most one step. The step is appended last, so a failing line adds nothing
// to `steps`, and a blank or comment line succeeds without adding any.
bool parse_line(std::string_view line, int number, std::vector<Step>& steps, std::string& error) {
  std::vector<Token> tokens;
  if (!tokenize(line, tokens, error))
    return false;
  if (tokens.empty())
    return true;
  Step step;
  step.line = number;
  const Token& first = tokens[0];
  const std::string& word = first.text;
  if (!first.quoted && word == "pause") {
    if (tokens.size() != 2 || tokens[1].quoted) {
      error = "pause takes one number of seconds";
      return false;
    }
    step.kind = Step::Kind::kPause;
    if (!parse_seconds(tokens[1].text, step.seconds, error))
      return false;
  } else if (!first.quoted && word == "rate") {
    if (tokens.size() != 2 || tokens[1].quoted) {
      error = "rate takes one baud number";
      return false;
    }
    step.kind = Step::Kind::kRate;
    if (!parse_baud(tokens[1].text, step.baud, error)) {
      // parse_baud() knows nothing of directives, so its message gets the directive's name here.
      error = "rate: " + error;
      return false;
    }
  } else if (!first.quoted && word == "silent") {
    if (tokens.size() != 1) {
      error = "silent takes no arguments";
      return false;
    }
    step.kind = Step::Kind::kSilent;
  } else if (!first.quoted && word == "burst") {
    step.kind = Step::Kind::kBurst;
    if (!append_bytes(tokens, 1, step.bytes, error))
      return false;
    // Reached by a bare burst and by one with only empty quoted strings, both of which
    // append_bytes() accepts.
    if (step.bytes.empty()) {
      error = "burst needs at least one byte";
      return false;
    }
  } else {
    char ignored;
    // Picks the clearer message for a mistyped directive: "paus" is an unknown directive, while
    // "zz" (too short) and "pause2" (has a digit) go on to append_bytes() and are reported as bad
    // bytes.
    if (!first.quoted && !hex_byte(word, ignored) && word.size() > 2 && is_letter(word[0])) {
      bool all_letters = true;
      for (char c : word) all_letters = all_letters && (is_letter(c) || c == '_' || c == '-');
      if (all_letters) {
        error = "unknown directive '" + word + "'";
        return false;
      }
    }
    step.kind = Step::Kind::kBytes;
    if (!append_bytes(tokens, 0, step.bytes, error))
      return false;
    if (step.bytes.empty())
      return true;  // only empty quoted strings
  }
  steps.push_back(std::move(step));
  return true;
}

}  // namespace

// Stops at the first bad line, leaving in `steps` the steps of the lines before it. Blank and
// comment lines count too, so `number` matches what an editor shows.
bool parse_script(std::string_view text, std::vector<Step>& steps, ParseError& error) {
  steps.clear();
  int number = 0;
  while (!text.empty()) {
    ++number;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line needs no line end: for "41\n42" the first pass leaves "42", and the second
    // finds no '\n' and empties `text`.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string message;
    if (!parse_line(line, number, steps, message)) {
      error.line = number;
      // Messages are built from the raw script text and escaped once, here.
      error.message = visible(message);
      return false;
    }
  }
  return true;
}

// Uses the byte syntax of a script line but knows no directives: an unquoted pause is a bad byte
// here. Empty text succeeds with no bytes.
bool parse_bytes(std::string_view text, std::string& bytes, std::string& error) {
  bytes.clear();
  std::vector<Token> tokens;
  // Refused up front, since tokenize() expects a single line and would take '\n' as part of a
  // token.
  if (text.find('\n') != std::string_view::npos) {
    error = "a line end in a list of bytes";
    return false;
  }
  if (!tokenize(text, tokens, error) || !append_bytes(tokens, 0, bytes, error)) {
    error = visible(error);
    return false;
  }
  return true;
}

// The same seed gives the same bytes, and a shorter count gives a prefix of a longer one. All the
// bytes form a single step; a count of 0 gives an empty script.
std::vector<Step> garbage_script(size_t count, uint64_t seed) {
  Step step;
  step.kind = Step::Kind::kBytes;
  step.bytes.reserve(count);
  uint64_t state = seed;
  while (step.bytes.size() < count) {
    // SplitMix64: a well-mixed 64-bit output for each step of a plain counter.
    state += 0x9e3779b97f4a7c15u;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    z ^= z >> 31;
    // Each output yields up to eight bytes, lowest first: a count of 10 takes eight from the first
    // and two from the second.
    for (int i = 0; i < 8 && step.bytes.size() < count; ++i, z >>= 8)
      step.bytes += static_cast<char>(z & 0xff);
  }
  std::vector<Step> steps;
  if (count > 0)
    steps.push_back(std::move(step));
  return steps;
}

bool load_script(const std::string& path, std::vector<Step>& steps, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[4096];
  size_t count;
  // The size is tested before each read, so a huge or endless file is given up at most one buffer
  // past the limit. A file of exactly kMaxScriptBytes is still accepted.
  while (text.size() <= kMaxScriptBytes && (count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, count);
  bool read_error = std::ferror(file) != 0;
  // Saved before fclose(), which may change errno.
  int saved = errno;
  std::fclose(file);
  if (read_error) {
    error = path + ": " + std::strerror(saved);
    return false;
  }
  if (text.size() > kMaxScriptBytes) {
    error = path + ": too large for a script (more than " + std::to_string(kMaxScriptBytes >> 20) +
            " MiB)";
    return false;
  }
  ParseError parse_error;
  if (!parse_script(text, steps, parse_error)) {
    error = path + ":" + std::to_string(parse_error.line) + ": " + parse_error.message;
    return false;
  }
  return true;
}

// Zero is accepted, and Player treats it as unpaced. `baud` is written only on success.
bool parse_baud(std::string_view text, long& baud, std::string& error) {
  bool all_digits = !text.empty();
  for (char c : text) all_digits = all_digits && c >= '0' && c <= '9';
  // strtoull would skip leading spaces and wrap "-1" to a huge value, so anything but digits is
  // turned away first.
  if (!all_digits) {
    if (!text.empty() && text[0] == '-') {
      error = "negative baud number '" + std::string(text) + "'";
    } else {
      error = "bad baud number '" + std::string(text) + "'";
    }
    return false;
  }
  // strtoull sets errno on overflow but never clears it, so an older error would otherwise look
  // like a number too large.
  errno = 0;
  unsigned long long value = std::strtoull(std::string(text).c_str(), nullptr, 10);
  if (errno != 0 || value > static_cast<unsigned long long>(kMaxBaud)) {
    error = "baud number too large '" + std::string(text) + "'";
    return false;
  }
  baud = static_cast<long>(value);
  return true;
}

}  // namespace sensorsim
