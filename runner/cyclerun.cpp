// cyclerun: runs a command line through the shell again and again, pausing between runs.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// The period as atoi() reads it (white space, a sign, then decimal digits up to the first
// other character; none give 0), but false for one that an int cannot hold, which atoi()
// would wrap into another period without a word.
bool read_period(const char* text, int* period) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+')
    ++text;
  long long magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    if (magnitude > INT_MAX + (negative ? 1LL : 0LL))
      return false;
  }
  *period = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    puts("usage: cyclerun seconds ./command");
    return 0;
  }
  int period;
  if (!read_period(argv[1], &period)) {
    fprintf(stderr, "cyclerun: period out of range: %s (at most %d seconds)\n", argv[1], INT_MAX);
    return 1;
  }
  puts("starting loop.");
  for (;;) {
    puts("executing program...");
    // In a log file or a pipe standard output is fully buffered. Flushing here puts our lines
    // ahead of the command's output, which goes straight to the same file; flushing after the
    // sleeping line gets it out before the pause, during which a signal usually ends us.
    fflush(stdout);
    // Only the wait matters: how the command ended does not change the cycle.
    int status = system(argv[2]);
    (void)status;
    printf("sleeping %i seconds.\n", period);
    fflush(stdout);
    // sleep() takes an unsigned count: a negative period would become a wait of some 136
    // years, and the readings would stop without a word. It waits no time, as 0 does. A
    // sleep cut short is slept on to the end of the period.
    for (unsigned left = period > 0 ? static_cast<unsigned>(period) : 0; left > 0;)
      left = sleep(left);
    puts("restarting loop.");
  }
}
