// Record layouts that several commands share. Each named record of the
// protocol derives from one of these (or is its own, see request_records.h),
// so that every command still has its own payload type.
//
// A record holds its fields as plain values. Write lays them out at the
// offsets below into exactly kSize bytes; Read takes them back. Offsets count
// from the start of the payload.
#pragma once

#include <cstdint>

#include "message/record_fields.h"

namespace orv {

// One u32 `Value`.
struct ValueRecord {
  static constexpr uint32_t kSize = 4;
  static constexpr uint32_t kValueOffset = 0;

  uint32_t Value = 0;

  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);
};

// `Name2` then `Name1`, both UTF-16[65] (note the order).
struct AccountNamesRecord {
  static constexpr uint32_t kSize = 260;
  static constexpr uint32_t kName2Offset = 0;
  static constexpr uint32_t kName1Offset = 130;

  char16_t Name2[kUtf16FieldUnits] = {};
  char16_t Name1[kUtf16FieldUnits] = {};

  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);
};

// `Count` and 100 UTF-16[65] `Entries`, entry i at 4 + 130 * i. `Count` is a
// received value: never index `Entries` with it unchecked.
struct AccountEntriesRecord {
  static constexpr uint32_t kSize = 13004;
  static constexpr uint32_t kCountOffset = 0;
  static constexpr uint32_t kEntriesOffset = 4;
  static constexpr uint32_t kEntryBytes = 130;

  uint32_t Count = 0;
  char16_t Entries[kAccountEntryCount][kUtf16FieldUnits] = {};

  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);
};

// `Text` bytes[80], `Value` u32, `Data` bytes[1024].
struct AccountStateRecord {
  static constexpr uint32_t kSize = 1108;
  static constexpr uint32_t kTextOffset = 0;
  static constexpr uint32_t kValueOffset = 80;
  static constexpr uint32_t kDataOffset = 84;

  char Text[kShortTextBytes] = {};
  uint32_t Value = 0;
  char Data[kLongTextBytes] = {};

  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);
};

// The layouts are contiguous and end exactly at kSize.
static_assert(AccountNamesRecord::kName1Offset ==
                  AccountNamesRecord::kName2Offset + 2 * kUtf16FieldUnits, "");
static_assert(AccountNamesRecord::kSize ==
                  AccountNamesRecord::kName1Offset + 2 * kUtf16FieldUnits, "");
static_assert(AccountEntriesRecord::kEntryBytes == 2 * kUtf16FieldUnits, "");
static_assert(AccountEntriesRecord::kSize ==
                  AccountEntriesRecord::kEntriesOffset +
                      kAccountEntryCount * AccountEntriesRecord::kEntryBytes, "");
static_assert(AccountStateRecord::kValueOffset ==
                  AccountStateRecord::kTextOffset + kShortTextBytes, "");
static_assert(AccountStateRecord::kDataOffset == AccountStateRecord::kValueOffset + 4, "");
static_assert(AccountStateRecord::kSize ==
                  AccountStateRecord::kDataOffset + kLongTextBytes, "");

}  // namespace orv
