/*
 * Joins standard input into lines, hands each to session_line and writes the answer before taking
 * the next line. For a get or getnext, session_line calls back into current, which reloads the
 * document or the water state only when its file has changed. Both share one Served object, whose
 * view points into its own members.
 */
#include "serve.h"

#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "document_file.h"
#include "pass_persist.h"
#include "water_state.h"
#include "write_whole.h"

namespace {

struct Served {
  const Settings* settings;
  FileIdentity document_file;
  FileIdentity state_file;
  Document document;
  WaterState state;
  // Parallel to document.rows: entry i belongs to row i, so it must be rebuilt whenever the rows
  // change.
  bool wet[kMaxRows];
  View view;
};

// The view of the document as it is now: the document and the state file read again when
// either changed, the age from the document's modification time.
const View& current(void* context) {
  auto* served = static_cast<Served*>(context);
  const FileIdentity document_file = file_identity(served->settings->document);
  const FileIdentity state_file = file_identity(served->settings->state);
  const bool document_changed = !same_file(document_file, served->document_file);
  if (document_changed) {
    // The identity was taken before the read, so a file replaced in the meantime still differs at
    // the next request and is read again.
    served->document_file = document_file;
    // Cleared first, so that a document that has been removed is answered as absent rather than
    // from its old contents.
    served->document.present = false;
    if (document_file.exists)
      read_document(served->settings->document, &served->document);
  }
  if (!same_file(state_file, served->state_file)) {
    served->state_file = state_file;
    read_water_state(served->settings->state, &served->state);
  } else if (!document_changed) {
    // With both files unchanged the rows and flags still hold, but the age goes on growing.
    served->view.age_seconds = time(nullptr) - document_file.mtime_seconds;
    return served->view;
  }
  for (int i = 0; i < served->document.row_count; ++i) {
    // Matched by place, not by position in the list, as the two files need not list the same
    // devices.
    const WaterEntry* entry = find_water(&served->state, served->document.rows[i].place);
    served->wet[i] = entry != nullptr && entry->wet;
  }
  served->view.age_seconds = time(nullptr) - document_file.mtime_seconds;
  return served->view;
}

Served served;

}  // namespace

int serve(const Settings& settings) {
  // A closed standard output ends the conversation with a failed write, not a signal.
  signal(SIGPIPE, SIG_IGN);
  served.settings = &settings;
  served.view = {&served.document, settings.water, 0, served.wet};
  Session session{SessionState::kCommand};
  static char line[kMaxRequestLine];
  static char answer[kMaxAnswer];
  size_t length = 0;
  bool overlong = false;
  char input[4096];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, input, sizeof input);
    // An unfinished last line is dropped: only a line end hands a line to the session.
    if (got == 0)
      return 0;
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return 1;
    }
    for (ssize_t i = 0; i < got; ++i) {
      if (input[i] != '\n') {
        // length and overlong outlive one read, so a line split over several reads is joined;
        // bytes past the buffer are dropped up to the line end.
        if (length < sizeof line)
          line[length++] = input[i];
        else
          overlong = true;
        continue;
      }
      size_t answer_size = 0;
      const Step step =
          session_line(&session, line, length, overlong, current, &served, answer, &answer_size);
      length = 0;
      overlong = false;
      if (step == Step::kEnd)
        return 0;
      if (step == Step::kAnswer && !write_whole(STDOUT_FILENO, answer, answer_size))
        return 1;
    }
  }
}
