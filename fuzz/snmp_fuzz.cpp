// libFuzzer target for the SNMP helper's two parsers: any bytes read as a metrics document,
// then the same bytes as the pass_persist requests of snmpd, answered from that document.
// Every answer must be one the protocol knows, and a walk must stay within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "document.h"
#include "pass_persist.h"

namespace {

Document document;
View view{&document, kDefaultWater, 0, nullptr};

const View& current(void*) {
  return view;
}

// An answer is PONG, NONE, not-writable, or an identifier, a type word and a value line.
void check_answer(const char* answer, size_t size) {
  if (size == 0 || size > kMaxAnswer || answer[size - 1] != '\n')
    abort();
  if ((size == 5 && (memcmp(answer, "PONG\n", 5) == 0 || memcmp(answer, "NONE\n", 5) == 0)) ||
      (size == 13 && memcmp(answer, "not-writable\n", 13) == 0))
    return;
  int lines = 0;
  for (size_t i = 0; i < size; ++i) lines += answer[i] == '\n';
  if (answer[0] != '.' || lines != 3)
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  parse_document(text, size, &document);
  if (document.row_count < 0 || document.row_count > kMaxRows ||
      (!document.present && document.row_count != 0))
    abort();
  Session session{SessionState::kCommand};
  static char line[kMaxRequestLine];
  char answer[kMaxAnswer];
  size_t length = 0;
  bool overlong = false;
  for (size_t i = 0; i < size; ++i) {
    if (text[i] != '\n') {
      if (length < sizeof line)
        line[length++] = text[i];
      else
        overlong = true;
      continue;
    }
    size_t answer_size = 0;
    const Step step =
        session_line(&session, line, length, overlong, current, nullptr, answer, &answer_size);
    length = 0;
    overlong = false;
    if (step == Step::kEnd)
      break;
    if (step == Step::kAnswer)
      check_answer(answer, answer_size);
  }
  // A walk of the whole document ends after as many objects as it holds.
  Oid oid{1, {1}};
  Varbind varbind;
  for (int objects = 0; find_object(view, oid, true, &varbind); ++objects) {
    if (compare_oid(varbind.oid, oid) <= 0 || objects > 12 + kMaxRows * 9)
      abort();
    oid = varbind.oid;
  }
  return 0;
}
