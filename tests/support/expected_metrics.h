// The metrics document that sensorpoll-metrics writes for a pass, from the same model of the
// pass as the text reports (expected_report.h). Its two clock lines hold "T" for their values,
// as a test leaves them after checking them.
#pragma once

#include <string>

#include "expected_report.h"

namespace testsupport {

/// How a pass that the model does not describe ended: the line held by another pass.
struct MetricsEnd {
  bool line_busy = false;
};

/// The document of the pass.
std::string metrics_document(const Pass& pass, const MetricsEnd& end = {});

/// The value of a temperature as the document prints it: exactly, in the shortest form
/// ("25.0625", "-0.5", "85", "-0").
std::string celsius_text(float degrees);

/// The value of a relative humidity as the document prints it: the report's "%f" text (as
/// glibc rounds it) divided by 100 by moving its decimal point ("54.762741" gives
/// "0.54762741").
std::string ratio_text(float percent);

}  // namespace testsupport
