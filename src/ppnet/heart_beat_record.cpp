/*
 * Turns a sender's node id into the fixed 12-byte heartbeat and back, leaving the shared record
 * header to PPNetEvent.
 */
#include "ppnet/heart_beat_record.h"

#include "base/little_endian.h"
#include "channel/pp_net_event.h"

namespace orv {

bool HeartBeatRecord::Parse(const uint8_t* bytes, size_t size, HeartBeatRecord* out) {
  uint32_t id = 0;
  if (out == nullptr || size != kSize || !PPNetEvent::ReadRecordId(bytes, size, &id) ||
      id != kRecordId) {
    return false;
  }
  // Filled locally first, so a refusal leaves *out as it was.
  HeartBeatRecord record;
  if (!LoadU32(bytes, size, 8, &record.sender_id)) return false;
  *out = record;
  return true;
}

void HeartBeatRecord::Write(uint8_t (&out)[kSize]) const {
  PPNetEvent::WriteHeader(out, kRecordId);
  StoreU32(out + 8, sender_id);
}

}  // namespace orv
