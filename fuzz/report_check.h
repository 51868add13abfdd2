// What the fuzz targets check of a report besides memory safety: the report of a reply, whatever
// its bytes, is a sequence of whole lines of text.
#pragma once

#include <cstddef>

namespace fuzzcheck {

/// Sends standard output to an anonymous in-memory file that check_report_is_whole() inspects.
/// Returns false when that cannot be set up.
bool capture_report();

/// Flushes standard output and checks what the pass printed since the last call: nothing, or
/// text that ends with a line end and holds no zero byte. Aborts (a finding) otherwise, then
/// empties the file for the next input.
void check_report_is_whole();

}  // namespace fuzzcheck
