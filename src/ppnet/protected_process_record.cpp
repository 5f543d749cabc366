#include "ppnet/protected_process_record.h"

#include "base/little_endian.h"
#include "channel/pp_net_event.h"

namespace orv {

bool ProtectedProcessRecord::Parse(const uint8_t* bytes, size_t size,
                                   ProtectedProcessRecord* out) {
  uint32_t id = 0;
  if (out == nullptr || size != kSize || !PPNetEvent::ReadRecordId(bytes, size, &id) ||
      id != kRecordId) {
    return false;
  }
  ProtectedProcessRecord record;
  if (!LoadU32(bytes, size, 8, &record.protege_id) ||
      !LoadU32(bytes, size, 12, &record.protector_id) ||
      !LoadU32(bytes, size, 16, &record.protege_process_id)) {
    return false;
  }
  *out = record;
  return true;
}

void ProtectedProcessRecord::Write(uint8_t (&out)[kSize]) const {
  PPNetEvent::WriteHeader(out, kRecordId);
  StoreU32(out + 8, protege_id);
  StoreU32(out + 12, protector_id);
  StoreU32(out + 16, protege_process_id);
}

}  // namespace orv
