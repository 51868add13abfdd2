// Prints the walk that the metrics document FILE should give through sensorpoll-snmp, as
// snmpwalk -On prints SENSORPOLL-MIB's objects (the document age's value as "AGE"): the
// full-system guest's walk is compared with it.
#include <cstdio>
#include <string>

#include "expected_walk.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: snmp_document_walk FILE\n", stderr);
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::string document;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) document.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 1;
  }
  std::fputs(snmptest::expected_walk(document).c_str(), stdout);
  return 0;
}
