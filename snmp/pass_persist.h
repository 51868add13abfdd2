// The agent's side of a pass_persist conversation, one line at a time: "PING" is answered
// "PONG"; "get" and "getnext", each followed by an object identifier, the object (its
// identifier, type and value on three lines) or "NONE"; "set", followed by an identifier and
// a line of type and value, "not-writable". A line that is no command, or an identifier that
// cannot be one, is answered "NONE", so that every request gets one answer. An empty line in
// place of a command ends the conversation, as the end of the input does.
#pragma once

#include <cstddef>

#include "mib_view.h"

/// Longest line taken whole; a longer one counts as no command and no identifier.
inline constexpr size_t kMaxRequestLine = kMaxOidText + 2;
/// Most bytes of one answer.
inline constexpr size_t kMaxAnswer = kMaxOidText + 128;

enum class SessionState { kCommand, kGet, kGetNext, kSetOid, kSetValue };

struct Session {
  SessionState state;
};

enum class Step { kNothing, kAnswer, kEnd };

/// Gives the view to answer from, brought up to date (called once for each get and getnext).
using CurrentView = const View& (*)(void* context);

/// Takes one line of the input (without its line end; `overlong`: it was longer than
/// kMaxRequestLine and cut). For kAnswer, `answer` holds `*answer_size` bytes to write.
Step session_line(Session* session, const char* line, size_t size, bool overlong,
                  CurrentView current, void* context, char* answer, size_t* answer_size);
