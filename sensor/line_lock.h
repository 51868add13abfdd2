// The line for one pass alone: two passes on one line would each take part of the other's
// reply (and the second pass's setup would discard what the controller had sent the first),
// and report wrong readings as good ones. docs/protocol.md ("The lock") tells the user.
#pragma once

/// Holds the open line `fd` for this pass (the pass waits kLineWaitSeconds, pass.h), with an
/// exclusive flock that the kernel releases however the process ends. Waits `seconds` (a little
/// more on a busy machine: the wait counts its tries) while another pass holds it; false when it is
/// held still. True also when there is no line (fd < 0) or it cannot be locked at all, as a pass
/// then goes on as it would without the lock.
bool hold_line(int fd, unsigned seconds);
