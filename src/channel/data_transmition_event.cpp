/*
 * Builds the whole wire image in the constructor; the length is later read back from that image,
 * so no second copy of it can disagree.
 */
#include "channel/data_transmition_event.h"

#include <cstring>

#include "base/address_bits.h"
#include "base/little_endian.h"
#include "diag/tracer.h"

namespace orv {

DataTransmitionEvent::DataTransmitionEvent(const void* data, uint32_t length) {
  ORV_TRACE_NAME("DataTransmitionEvent::DataTransmitionEvent");
  // Zeroing comes before the checks, so refused input still leaves a complete record with length 0
  // and zero data.
  std::memset(image_, 0, sizeof image_);
  PPNetEvent::WriteHeader(image_, kRecordId);
  if (data == nullptr || length > kMaxDataLength) {
    ORV_LOG(kTraceError, "[!P-DTE-DTE!] invalid data,%08x,%u",
            AddressBits(data), length);
    return;
  }
  StoreU32(image_ + kDataLengthOffset, length);
  std::memcpy(image_ + kDataOffset, data, length);
}

uint32_t DataTransmitionEvent::DataLength() const {
  uint32_t length = 0;
  LoadU32(image_, kSize, kDataLengthOffset, &length);
  return length;
}

}  // namespace orv
