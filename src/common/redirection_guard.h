#pragma once

// Turns on Windows' RedirectionGuard for this process where the system has it (Windows 11 and the updates that
// brought it to Windows 10): no open of the process then follows a junction or mount point that was made by
// anyone but an administrator. A second net under the installation folder's own checks. Returns whether the
// system says it is on.
bool TurnOnRedirectionGuard();
