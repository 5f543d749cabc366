// orvctl doctor [PATH]: checks, one line each, what a game needs to reach the
// state service and explains what it finds. PATH is a game's program or
// folder (default: orvctl's own folder). It checks the DLL there (present,
// of the programs' bitness, its imports found, loaded when it is of orvctl's
// bitness), the service's presence mutex, its node record and window, its
// recorded UDP port (someone listens there, and the service answers), the
// node slots marked live whose process has ended, every registry lock of the
// group, the log.config there and whether the logs folder there can be
// written. Every FAIL says what to do. Exit code 0 when no check finds a
// problem, kExitFailed otherwise; kExitUsage for a PATH that does not exist.
#pragma once

#include "command.h"

namespace orv {

bool RunDoctorCommand(CommandContext& context);

}  // namespace orv
