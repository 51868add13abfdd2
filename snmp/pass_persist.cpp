/*
 * Runs the pass_persist conversation as a state machine that is fed one line at a time. The
 * session remembers only which line is due next; the view is fetched through a callback and the
 * answer goes to the caller's buffer, so nothing here reads or writes a stream.
 */
#include "pass_persist.h"

#include <cstdio>
#include <cstring>

namespace {

size_t put_text(char* answer, size_t at, const char* text) {
  const size_t size = strlen(text);
  memcpy(answer + at, text, size);
  return at + size;
}

// The answer buffer must hold kMaxAnswer bytes: past the identifier, a string answer needs at most
// 88 of the 128 spare ones.
size_t put_varbind(const Varbind& varbind, char* answer) {
  size_t n = print_oid(varbind.oid, answer);
  answer[n++] = '\n';
  n = put_text(answer, n, varbind.type);
  answer[n++] = '\n';
  if (varbind.type[0] == 's') {
    n = put_text(answer, n, varbind.text);
    answer[n++] = '\n';
  } else {
    n += static_cast<size_t>(
        snprintf(answer + n, kMaxAnswer - n, "%lld\n", static_cast<long long>(varbind.number)));
  }
  return n;
}

}  // namespace

Step session_line(Session* session, const char* line, size_t size, bool overlong,
                  CurrentView current, void* context, char* answer, size_t* answer_size) {
  if (size > 0 && line[size - 1] == '\r')
    --size;
  const SessionState state = session->state;
  // Reset before the switch, so that each path that expects no further line, failures included, is
  // ready for a command again.
  session->state = SessionState::kCommand;
  switch (state) {
    case SessionState::kCommand:
      if (size == 0 && !overlong)
        return Step::kEnd;
      if (text_is(line, size, "PING")) {
        *answer_size = put_text(answer, 0, "PONG\n");
        return Step::kAnswer;
      }
      if (text_is(line, size, "get") || text_is(line, size, "getnext") ||
          text_is(line, size, "set")) {
        // The first letter singles out "set"; the length then tells "get" (3) from "getnext" (7).
        session->state = line[0] == 's' ? SessionState::kSetOid
                         : size == 3    ? SessionState::kGet
                                        : SessionState::kGetNext;
        return Step::kNothing;
      }
      break;
    case SessionState::kGet:
    case SessionState::kGetNext: {
      Oid oid;
      Varbind varbind;
      // The view is brought up to date only once the identifier has parsed.
      if (!overlong && parse_oid(line, size, &oid) &&
          find_object(current(context), oid, state == SessionState::kGetNext, &varbind)) {
        *answer_size = put_varbind(varbind, answer);
        return Step::kAnswer;
      }
      break;
    }
    // The identifier of a set is skipped unread; the one answer follows the value line.
    case SessionState::kSetOid:
      session->state = SessionState::kSetValue;
      return Step::kNothing;
    case SessionState::kSetValue:
      *answer_size = put_text(answer, 0, "not-writable\n");
      return Step::kAnswer;
  }
  *answer_size = put_text(answer, 0, "NONE\n");
  return Step::kAnswer;
}
