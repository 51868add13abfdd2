// The helper as snmpd runs it: a pass_persist conversation on standard input and output,
// each get and getnext answered from the document as it is at that moment.
#pragma once

#include "settings.h"

/// Answers until the end of standard input, an empty command line or a failed write; returns
/// the exit status (0, or 1 after a read or write error).
int serve(const Settings& settings);
