// The trap check, run after each pass: each flood device whose complete read finds water
// come (or go) since the last check gets one notification, sensorpollWaterDetected (or
// sensorpollWaterCleared), sent through the agent with agentxtrap, so that the agent's own
// configuration says where notifications go and how (traps or informs, v2c or v3). A device
// seen first dry sends nothing; a read that failed, or a pass that read nothing, keeps the
// state it had. A change whose notification could not be handed to the agent is not kept, so
// the next check tries it again.
#pragma once

#include "settings.h"

/// Checks the document once; returns the exit status: 0, or 1 when a notification or the
/// state could not be written (after a line on standard error for each).
int check_traps(const Settings& settings);
