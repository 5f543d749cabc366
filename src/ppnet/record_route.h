// Which handler a received record goes to, by its record id, for the two
// responders that take records from other processes: the light responder
// (CLightResponser, window-message network) and the client-server responder
// (CClientServerResponser, datagram network). Each refusal is logged with
// the line that responder logs. Free of <windows.h>: the responders
// dispatch through these on their receiving threads, and fuzz targets run
// them over any bytes.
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

// A frame that arrived on a client node's listen port
// (CClientServerResponser::OnReciveData): true for a user-message record
// (0xF000), which the handler then checks; anything else is refused.
bool RouteClientServerRecord(const uint8_t* data, uint32_t length);

}  // namespace orv
