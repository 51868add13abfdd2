// cyclerun: runs a command line through the shell again and again, pausing between runs.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    puts("usage: cyclerun seconds ./command");
    return 0;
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
    int period = atoi(argv[1]);
    printf("sleeping %i seconds.\n", period);
    fflush(stdout);
    // sleep() takes an unsigned count: a negative period would become a wait of some 136
    // years, and the readings would stop without a word. It waits no time, as 0 does.
    sleep(period > 0 ? period : 0);
    puts("restarting loop.");
  }
}
