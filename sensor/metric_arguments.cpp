// The metrics build's report_arguments(): its one option, and the publishing it gets ready.
#include "metric_arguments.h"

#include <cstdio>
#include <cstring>

#include "publish.h"
#include "report.h"

namespace {

// A file at one of the temporary names that this pass did not make and leaves as it is.
void say_left_alone(const char* name) {
  fprintf(stderr,
          "sensorpoll-metrics: %s is no temporary file of this user's (a regular file with one "
          "link): left as it is\n",
          name);
}

}  // namespace

const char* metrics_output;

bool report_arguments(int argc, char** argv) {
  if (argc == 1)
    return true;
  if (argc == 3 && strcmp(argv[1], "--output") == 0 && argv[2][0] != '\0') {
    metrics_output = argv[2];
    const char* refusal = nullptr;
    if (publish_open(metrics_output, say_left_alone, &refusal))
      return true;
    if (refusal != nullptr)
      fprintf(stderr, "sensorpoll-metrics: cannot write the report to %s: %s\n", metrics_output,
              refusal);
    else
      fprintf(stderr, "sensorpoll-metrics: cannot write the report to %s: %m\n", metrics_output);
    return false;
  }
  fprintf(stderr, "usage: sensorpoll-metrics [--output FILE]\n");
  return false;
}
