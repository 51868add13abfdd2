// The metrics build's command line: `--output FILE` publishes the document to FILE rather
// than writing it to standard output. report_arguments() (report.h) reads it and gets the
// file ready to publish to.
#pragma once

/// The file that the document is published to, or null: standard output. Set by
/// report_arguments().
/// Hidden, as all the program's own definitions are: said on the declaration too, so that
/// the other files reach it directly, not through the global offset table.
[[gnu::visibility("hidden")]] extern const char* metrics_output;
