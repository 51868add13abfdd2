// Classifying a device read by its count.
#include "outcome.h"

Outcome read_outcome(int count, int expected) {
  if (count == 0)
    return Outcome::kMissing;
  if (count == expected)
    return Outcome::kComplete;
  if (count == -1)
    return Outcome::kSerialError;
  return Outcome::kShort;
}
