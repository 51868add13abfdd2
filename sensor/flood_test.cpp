// The flood device: the report lines of every read outcome in the build this test is compiled
// for.
#include <string>

#include <gtest/gtest.h>

#include "captured.h"
#include "flood.h"
#include "report.h"

namespace {

using testsupport::LineCase;
using testsupport::LineEnd;

TEST(GetFlood, EveryOutcome) {
  const LineCase cases[] = {
      {"512", std::string("\x00\x02", 2), LineEnd::kWriterGone, "512\n",
       "2 bytes read:'02 00'\n512\n1.650000 of 3.3v\n"},
      {"1023", "\xff\x03", LineEnd::kWriterGone, "1023\n",
       "2 bytes read:'03 ff'\n1023\n3.296777 of 3.3v\n"},
      {"1024", std::string("\x00\x04", 2), LineEnd::kWriterGone, "1024\n",
       "2 bytes read:'04 00'\n1024\n3.300000 of 3.3v\n"},
      {"1", std::string("\x01\x00", 2), LineEnd::kWriterGone, "1\n",
       "2 bytes read:'00 01'\n1\n0.003223 of 3.3v\n"},
      {"0", std::string("\x00\x00", 2), LineEnd::kWriterGone, "0\n",
       "2 bytes read:'00 00'\n0\n0.000000 of 3.3v\n"},
      {"65535", "\xff\xff", LineEnd::kWriterGone, "65535\n",
       "2 bytes read:'ff ff'\n65535\n211.196777 of 3.3v\n"},
      {"short", "\x05", LineEnd::kWriterGone, "ERROR_BYTECOUNT:1 assumed 2\n",
       "1 bytes read:'00 05'\nERROR_BYTECOUNT:1 assumed 2\n0.016113 of 3.3v\n"},
      {"missing", "", LineEnd::kWriterGone, "ERROR_MISSING\n",
       "0 bytes read:'00 00'\nERROR_MISSING\n0.000000 of 3.3v\n"},
      {"serial error", "", LineEnd::kNothingYet, "ERROR_SERIAL\n",
       "-1 bytes read:'00 00'\nERROR_SERIAL\n0.000000 of 3.3v\n"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(testsupport::stdout_of_read(c, getFlood), c.report(kVerbose)) << c.name;
  }
}

}  // namespace
