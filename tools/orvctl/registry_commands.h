// The read-only registry commands: they open each segment read-only, take no
// lock, and show its content as a table.
#pragma once

#include "base/meeting_point.h"
#include "command.h"

namespace orv {

// The group the state client and the state service use.
constexpr const char* kDefaultGroup = kServiceGroupName;

bool RunNodesCommand(CommandContext& context);     // nodes [group]
bool RunGroupsCommand(CommandContext& context);    // groups
bool RunUserDataCommand(CommandContext& context);  // userdata [group]
bool RunCsPortCommand(CommandContext& context);    // csport [group]

}  // namespace orv
