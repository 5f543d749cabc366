/*
 * Reads the record id of a received frame and compares it with the user-message id, logging each
 * refusal.
 */
#include "csnet/client_server_record_route.h"

#include "channel/channel_bytes.h"
#include "channel/data_transmition_event.h"
#include "channel/pp_net_event.h"
#include "diag/tracer.h"

namespace orv {

using channel_bytes::AddressBits;

bool RouteClientServerRecord(const uint8_t* data, uint32_t length) {
  ORV_TRACE_NAME("CClientServerResponser::OnReciveData");
  uint32_t id = 0;
  // The null test comes first, so ReadRecordId gets no null pointer. A frame too short to hold an
  // id takes the same branch.
  if (data == nullptr || !PPNetEvent::ReadRecordId(data, length, &id)) {
    ORV_LOG(kTraceError, "[!PP-CSR-ORD!] Invalid Data,%08x,%u", AddressBits(data), length);
    return false;
  }
  if (id != DataTransmitionEvent::kRecordId) {
    ORV_LOG(kTraceError, "[!PP-CSR-ORD!] Unknown ID = %u\n", id);
    return false;
  }
  return true;
}

}  // namespace orv
