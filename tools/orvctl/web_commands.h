// The web client commands: each loads orvlumenclient.dll, creates a web
// state client (IOrvWebStateClient) as a web-facing component does, makes one
// call and releases it.
#pragma once

#include <cstdint>

#include "command.h"

namespace orv {

// The web key query waits this long unless the caller says otherwise.
constexpr uint32_t kDefaultWebKeyTimeoutMs = 2000;

bool RunWebSetCommand(CommandContext& context);        // SetLoginState
bool RunWebDeleteCommand(CommandContext& context);     // DelLoginState
bool RunWebListCommand(CommandContext& context);       // GetAccountList
bool RunWebGetCommand(CommandContext& context);        // GetLoginState
bool RunWebClientKeyCommand(CommandContext& context);  // GetClientVKey
bool RunWebAliveCommand(CommandContext& context);      // IsServerAlive

}  // namespace orv
