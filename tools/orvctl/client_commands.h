// The state client commands: each loads orvlumenclient.dll, creates a state
// client (IOrvStateClient) as a game does, makes one call and releases it.
#pragma once

#include "command.h"

namespace orv {

bool RunSetCommand(CommandContext& context);             // SetLoginState2
bool RunGetCommand(CommandContext& context);             // GetLoginState2 / 3
bool RunDeleteCommand(CommandContext& context);          // DelLoginState2
bool RunListCommand(CommandContext& context);            // GetAccountList2
bool RunClientKeyCommand(CommandContext& context);       // GetClientVKey
bool RunGameInfoCommand(CommandContext& context);        // SetGameInfo
bool RunWindowGameInfoCommand(CommandContext& context);  // SetWindowGameInfo
bool RunWindowHandleCommand(CommandContext& context);    // UpdateWindowGameHandle
bool RunGameUpdateCommand(CommandContext& context);      // UpdateGameInfo
bool RunAliveCommand(CommandContext& context);           // IsServerAlive

}  // namespace orv
