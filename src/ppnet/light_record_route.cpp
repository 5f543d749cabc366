/*
 * Picks a handler from the record id at the front of raw bytes and logs what it refuses. Records
 * from the window may be any of three kinds, the process's own requests just one. Both functions
 * keep no state and leave the rest of the record to the handler's own parsing.
 */
#include "ppnet/light_record_route.h"

#include "channel/channel_bytes.h"
#include "channel/data_transmition_event.h"
#include "channel/pp_net_event.h"
#include "diag/tracer.h"
#include "ppnet/heart_beat_record.h"
#include "ppnet/protected_process_record.h"

namespace orv {

using channel_bytes::AddressBits;

LightRecordRoute RouteReceivedRecord(const uint8_t* data, uint32_t length) {
  ORV_TRACE_NAME("CLightResponser::OnReciveData");
  uint32_t id = 0;
  if (data == nullptr || !PPNetEvent::ReadRecordId(data, length, &id)) {
    ORV_LOG(kTraceError, "[!PP-LR-ORD!] Invalid Data,%08x,%u", AddressBits(data), length);
    return LightRecordRoute::kRefused;
  }
  switch (id) {
    case ProtectedProcessRecord::kRecordId:
      return LightRecordRoute::kProtectedProcess;
    case HeartBeatRecord::kRecordId:
      return LightRecordRoute::kHeartBeat;
    case DataTransmitionEvent::kRecordId:
      return LightRecordRoute::kUserData;
    default:
      // The id is logged in decimal, so 0x1003 shows as 4099.
      ORV_LOG(kTraceError, "[!PP-LR-ORD!] Unknown ID = %u\n", id);
      return LightRecordRoute::kRefused;
  }
}

LightRecordRoute RouteOwnRequest(const uint8_t* data, uint32_t length) {
  ORV_TRACE_NAME("CLightResponser::OnRequest");
  uint32_t id = 0;
  if (data == nullptr || !PPNetEvent::ReadRecordId(data, length, &id)) {
    ORV_LOG(kTraceError, "[!PP-LR-OR!] Invalid Data,%08x,%u", AddressBits(data), length);
    return LightRecordRoute::kRefused;
  }
  // 0x1002 and 0xF000, which are accepted from the window, are refused here.
  if (id != ProtectedProcessRecord::kRecordId) {
    ORV_LOG(kTraceError, "[!PP-LR-OR!] Unknown ID = %u\n", id);
    return LightRecordRoute::kRefused;
  }
  return LightRecordRoute::kProtectedProcess;
}

}  // namespace orv
