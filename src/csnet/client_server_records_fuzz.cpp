// Any bytes as a frame that arrived on a client node's listen port: the
// client-server responder's dispatch and the reader of its user-message
// handler. Only a user-message record is taken, and the data handed on lies
// inside the received bytes, within the record's data area.
#include <cstddef>
#include <cstdint>

#include "channel/data_transmition_event.h"
#include "channel/pp_net_event.h"
#include "ppnet/record_route.h"
#include "ppnet/user_data_record.h"

namespace orv {

int FuzzOneInput(const uint8_t* data, size_t size) {
  if (size > DataTransmitionEvent::kSize + 64) return 0;
  const uint32_t length = static_cast<uint32_t>(size);
  uint32_t id = 0;
  const bool has_id = PPNetEvent::ReadRecordId(data, size, &id);
  const bool routed = RouteClientServerRecord(data, length);
  if (routed != (has_id && id == DataTransmitionEvent::kRecordId)) __builtin_trap();
  if (!routed) return 0;
  const uint8_t* message = nullptr;
  uint32_t message_length = 0;
  if (!UserDataRecord::Parse(data, length, &message, &message_length)) return 0;
  if (length != DataTransmitionEvent::kSize || message != data + DataTransmitionEvent::kDataOffset ||
      message_length > DataTransmitionEvent::kDataCapacity)
    __builtin_trap();
  volatile uint8_t sum = 0;
  for (uint32_t i = 0; i < message_length; ++i) sum = sum + message[i];
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
