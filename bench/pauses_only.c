/* pauses_only: a program that makes the polling pass's two fixed pauses (100 ms, then 50 ms)
 * and nothing else. Its wall time is the floor as this machine delivers it: the pauses plus
 * what any C program costs to start and end, and how late the pauses wake. With an argument
 * (any) it makes no pause: its wall time is then the start and end alone. A benchmark tool
 * of the host. */
#include <unistd.h>

int main(int argc, char** argv) {
  (void)argv;
  if (argc > 1)
    return 0;
  usleep(100000);
  usleep(50000);
  return 0;
}
