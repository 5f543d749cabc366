// One user message as both node networks carry it: a record of exactly 14013
// bytes (integers little-endian, no padding):
//   0   u32  record id 0xF000
//   4   u32  0xFFFFFFFF
//   8   u32  data length, at most 14000
//   12  14001 bytes of data; every byte after the data length is zero
#pragma once

#include <cstdint>

#include "channel/pp_net_event.h"

namespace orv {

class DataTransmitionEvent {
 public:
  static constexpr uint32_t kRecordId = 0xF000;
  static constexpr uint32_t kSize = 14013;
  static constexpr uint32_t kDataLengthOffset = 8;
  static constexpr uint32_t kDataOffset = 12;
  static constexpr uint32_t kDataCapacity = 14001;
  static constexpr uint32_t kMaxDataLength = 14000;

  // Copies `length` bytes when `data` is set and `length` is at most
  // kMaxDataLength; otherwise logs and carries no data (length 0).
  DataTransmitionEvent(const void* data, uint32_t length);

  // The record's wire image, kSize bytes.
  const uint8_t* GetData() const { return image_; }
  uint32_t GetSize() const { return kSize; }

  uint32_t DataLength() const;
  const uint8_t* Data() const { return image_ + kDataOffset; }

 private:
  uint8_t image_[kSize];
};

static_assert(DataTransmitionEvent::kDataOffset +
                      DataTransmitionEvent::kDataCapacity ==
                  DataTransmitionEvent::kSize,
              "the record ends with its data bytes");

}  // namespace orv
