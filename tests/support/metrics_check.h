// The checks of a metrics document that sensorpoll-metrics wrote: Prometheus' own linter,
// promtool (Debian's prometheus package), and its two clock lines, whose values a test checks
// against the run and then leaves out.
#pragma once

#include <string>

#include "process.h"

namespace testsupport {

/// The Unix time now, by the machine's clock.
double unix_now();

/// The promtool of the test build's machine ($PROMTOOL); empty when there is none.
std::string promtool();

/// The document passes `promtool check metrics` with no complaint at all. Without promtool the
/// document goes unchecked by it, which fails in CI ($CI is "true").
void expect_promtool_accepts(const std::string& document);

/// `document` with the values of its two clock lines replaced by "T", after checking that the
/// pass's duration lies within the run's wall time and its end within the run, which started
/// at `started` (unix_now()).
std::string clock_masked(const std::string& document, const Outcome& run, double started);

}  // namespace testsupport
