// orvctl doctor: checks, one line each, what a game needs to reach the state
// service and explains what it finds: the DLL beside orvctl, the service's
// presence mutex, its node record and window, its recorded UDP port and
// whether it answers there, every registry lock of the group, the
// log.config beside the DLL and where the logs go. Exit code 0 when no check
// finds a problem, kExitFailed otherwise.
#pragma once

#include "command.h"

namespace orv {

bool RunDoctorCommand(CommandContext& context);

}  // namespace orv
