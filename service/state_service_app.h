// The program orv-state-service.exe: options, presence mutex, journal, node,
// datagram side, the ready line, the wait for a stop request and the summary
// at the end.
//
// Standard output, each line flushed at once:
//   ready node <node id> port 0x<port, 8 hex digits> pid <process id> udp <port>
//     once the node is in the group's registry and answers, and the UDP
//     listen port is open and recorded in the client-server registry;
//   stopped: <n> messages received, <m> accounts
//   account name1="..." name2="..." value1=.. value2=.. value3=.. text="..."
//   game ... / window ...   (what games reported, when they did)
//     after the node has left the registry.
// Exit status 0 after a clean stop, 1 when the service cannot start, 2 for a
// wrong command line.
#pragma once

#include <string>
#include <vector>

namespace orv {

// `args` without the program name, as UTF-8.
int RunStateService(const std::vector<std::string>& args);

}  // namespace orv
