// Report lines of a device read that did not deliver its whole payload.
#include "outcome.h"

#include <cstdio>

bool print_read_failure(int count, int expected) {
  if (count == 0) {
    puts("ERROR_MISSING");
  } else if (count == expected) {
    return true;
  } else if (count == -1) {
    puts("ERROR_SERIAL");
  } else {
    printf("ERROR_BYTECOUNT:%d assumed %d\n", count, expected);
  }
  return false;
}
