#include "ppnet/record_route.h"

#include "base/address_bits.h"
#include "channel/data_transmition_event.h"
#include "channel/pp_net_event.h"
#include "diag/tracer.h"
#include "ppnet/heart_beat_record.h"
#include "ppnet/protected_process_record.h"

namespace orv {

namespace {

// The record id; without data or a whole header, logs `invalid_data` (a
// format for the data's address and the length) under the responder's
// function name and returns false.
bool ReadRecordId(const char* orv_trace_function, const char* invalid_data, const uint8_t* data,
                  uint32_t length, uint32_t* id) {
  if (data != nullptr && PPNetEvent::ReadRecordId(data, length, id)) return true;
  ORV_LOG(kTraceError, invalid_data, AddressBits(data), length);
  return false;
}

// The routes that take one record id only: true for `wanted`; any other id
// is logged with `unknown_id` (a format for the id).
bool IsOnlyRecord(const char* orv_trace_function, const char* invalid_data, const char* unknown_id,
                  uint32_t wanted, const uint8_t* data, uint32_t length) {
  uint32_t id = 0;
  if (!ReadRecordId(orv_trace_function, invalid_data, data, length, &id)) return false;
  if (id == wanted) return true;
  ORV_LOG(kTraceError, unknown_id, id);
  return false;
}

}  // namespace

LightRecordRoute RouteReceivedRecord(const uint8_t* data, uint32_t length) {
  ORV_TRACE_NAME("CLightResponser::OnReciveData");
  uint32_t id = 0;
  if (!ReadRecordId(orv_trace_function, "[!PP-LR-ORD!] Invalid Data,%08x,%u", data, length, &id))
    return LightRecordRoute::kRefused;
  switch (id) {
    case ProtectedProcessRecord::kRecordId:
      return LightRecordRoute::kProtectedProcess;
    case HeartBeatRecord::kRecordId:
      return LightRecordRoute::kHeartBeat;
    case DataTransmitionEvent::kRecordId:
      return LightRecordRoute::kUserData;
    default:
      ORV_LOG(kTraceError, "[!PP-LR-ORD!] Unknown ID = %u\n", id);
      return LightRecordRoute::kRefused;
  }
}

LightRecordRoute RouteOwnRequest(const uint8_t* data, uint32_t length) {
  return IsOnlyRecord("CLightResponser::OnRequest", "[!PP-LR-OR!] Invalid Data,%08x,%u",
                      "[!PP-LR-OR!] Unknown ID = %u\n", ProtectedProcessRecord::kRecordId, data,
                      length)
             ? LightRecordRoute::kProtectedProcess
             : LightRecordRoute::kRefused;
}

bool RouteClientServerRecord(const uint8_t* data, uint32_t length) {
  return IsOnlyRecord("CClientServerResponser::OnReciveData",
                      "[!PP-CSR-ORD!] Invalid Data,%08x,%u", "[!PP-CSR-ORD!] Unknown ID = %u\n",
                      DataTransmitionEvent::kRecordId, data, length);
}

}  // namespace orv
