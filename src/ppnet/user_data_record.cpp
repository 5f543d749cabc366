/*
 * Checks a received user-message image and hands back a view of its data without copying it. Both
 * outputs are written only after the last check has passed.
 */
#include "ppnet/user_data_record.h"

#include "base/little_endian.h"
#include "channel/data_transmition_event.h"
#include "channel/pp_net_event.h"

namespace orv {

bool UserDataRecord::Parse(const uint8_t* bytes, size_t size, const uint8_t** data,
                           uint32_t* length) {
  uint32_t id = 0;
  uint32_t field = 0;
  // The largest accepted length, 14001, ends exactly at the image's last byte (12 + 14001 =
  // 14013).
  if (data == nullptr || length == nullptr || size != DataTransmitionEvent::kSize ||
      !PPNetEvent::ReadRecordId(bytes, size, &id) || id != DataTransmitionEvent::kRecordId ||
      !LoadU32(bytes, size, DataTransmitionEvent::kDataLengthOffset, &field) ||
      field > DataTransmitionEvent::kDataCapacity) {
    return false;
  }
  *data = bytes + DataTransmitionEvent::kDataOffset;
  *length = field;
  return true;
}

}  // namespace orv
