// Which handler of the light responder (CLightResponser) a record goes to,
// by its record id, with the lines the responder logs for the records it
// refuses there. Free of <windows.h>: the responder dispatches through these
// on its receiver thread, and a fuzz target runs them over any bytes.
#pragma once

#include <cstdint>

namespace orv {

enum class LightRecordRoute {
  kRefused,           // logged; the responder answers 0
  kProtectedProcess,  // 0x1001
  kHeartBeat,         // 0x1002
  kUserData,          // 0xF000
};

// A record that arrived at the node's window (CLightResponser::OnReciveData):
// no data or fewer than 8 bytes, and record ids other than 0x1001, 0x1002
// and 0xF000, are refused. The handler then checks the record's length.
LightRecordRoute RouteReceivedRecord(const uint8_t* data, uint32_t length);

// A request this process posted to its own receiver
// (CLightResponser::OnRequest): only a protection record (0x1001) goes on.
LightRecordRoute RouteOwnRequest(const uint8_t* data, uint32_t length);

}  // namespace orv
