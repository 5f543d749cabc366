// Every record that reaches a node's window from another process goes
// through the light responder's dispatch by record id and then through the
// reader of the handler it picks; a request posted to the node's own
// receiver likewise. Whatever the bytes: a reader takes only its own record
// id and exact length, a record it takes reads back as it came, and user
// data lies inside the received bytes.
#include <cstddef>
#include <cstdint>

#include "channel/data_transmition_event.h"
#include "channel/pp_net_event.h"
#include "ppnet/heart_beat_record.h"
#include "ppnet/record_route.h"
#include "ppnet/protected_process_record.h"
#include "ppnet/user_data_record.h"

namespace orv {

namespace {

// The bytes a record writes, its filler word (offset 4, read by nobody)
// left out.
template <size_t N>
void ExpectWrittenAsReceived(const uint8_t (&written)[N], const uint8_t* received) {
  for (size_t i = 0; i < N; ++i) {
    if (i >= 4 && i < 8) continue;
    if (written[i] != received[i]) __builtin_trap();
  }
}

void ReadProtectedProcess(const uint8_t* data, uint32_t length) {
  ProtectedProcessRecord record;
  if (!ProtectedProcessRecord::Parse(data, length, &record)) return;
  if (length != ProtectedProcessRecord::kSize) __builtin_trap();
  uint8_t written[ProtectedProcessRecord::kSize];
  record.Write(written);
  ExpectWrittenAsReceived(written, data);
}

}  // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
  if (size > DataTransmitionEvent::kSize + 64) return 0;
  const uint32_t length = static_cast<uint32_t>(size);
  uint32_t id = 0;
  const bool has_id = PPNetEvent::ReadRecordId(data, size, &id);
  switch (RouteReceivedRecord(data, length)) {
    case LightRecordRoute::kProtectedProcess:
      if (id != ProtectedProcessRecord::kRecordId) __builtin_trap();
      ReadProtectedProcess(data, length);
      break;
    case LightRecordRoute::kHeartBeat: {
      if (id != HeartBeatRecord::kRecordId) __builtin_trap();
      HeartBeatRecord beat;
      if (HeartBeatRecord::Parse(data, length, &beat)) {
        if (length != HeartBeatRecord::kSize) __builtin_trap();
        uint8_t written[HeartBeatRecord::kSize];
        beat.Write(written);
        ExpectWrittenAsReceived(written, data);
      }
      break;
    }
    case LightRecordRoute::kUserData: {
      if (id != DataTransmitionEvent::kRecordId) __builtin_trap();
      const uint8_t* user = nullptr;
      uint32_t user_length = 0;
      if (UserDataRecord::Parse(data, length, &user, &user_length)) {
        if (user != data + DataTransmitionEvent::kDataOffset ||
            user_length > DataTransmitionEvent::kDataCapacity)
          __builtin_trap();
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < user_length; ++i) sum = sum + user[i];
      }
      break;
    }
    case LightRecordRoute::kRefused:
      if (has_id && (id == ProtectedProcessRecord::kRecordId || id == HeartBeatRecord::kRecordId ||
                     id == DataTransmitionEvent::kRecordId))
        __builtin_trap();
      break;
  }
  if (RouteOwnRequest(data, length) == LightRecordRoute::kProtectedProcess) {
    if (id != ProtectedProcessRecord::kRecordId) __builtin_trap();
    ReadProtectedProcess(data, length);
  }
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
