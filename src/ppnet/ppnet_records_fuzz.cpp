// Every record a node receives from other processes goes through these
// readers first.
#include <cstddef>
#include <cstdint>

#include "ppnet/heart_beat_record.h"
#include "ppnet/protected_process_record.h"
#include "ppnet/user_data_record.h"

namespace orv {

int FuzzOneInput(const uint8_t* data, size_t size) {
  ProtectedProcessRecord protection;
  ProtectedProcessRecord::Parse(data, size, &protection);
  HeartBeatRecord beat;
  HeartBeatRecord::Parse(data, size, &beat);
  const uint8_t* user = nullptr;
  uint32_t length = 0;
  if (UserDataRecord::Parse(data, size, &user, &length)) {
    // The reported data must lie inside the received bytes.
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum = sum + user[i];
  }
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
