// Payload records of the answers the state service sends. Offsets count from
// the start of the payload (wire offset 28).
#pragma once

#include <cstdint>

#include "message/record_fields.h"
#include "message/shared_records.h"

namespace orv {

// `Value` u32 at 0; no client reads it.
struct RspSetAccountState2 : ValueRecord {};
struct RspDelAccountState2 : ValueRecord {};
struct RspSetGameInfo : ValueRecord {};
struct RspSetGameWindowInfo : ValueRecord {};

// `Text` bytes[80] at 0.
struct RspGetAccountState2 {
  static constexpr uint32_t kTextOffset = 0;
  static constexpr uint32_t kSize = kTextOffset + kShortTextBytes;

  char Text[kShortTextBytes] = {};

  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);
};

// `Text` bytes[80] at 0, `Value` u32 at 80, `Data` bytes[1024] at 84.
struct RspGetAccountState3 : AccountStateRecord {};
struct RspGetClientVKey : AccountStateRecord {};

// `Count` u32 at 0, 100 UTF-16[65] `Entries` at 4. Of a RspGetAccountPtEntries2
// the clients read as many entries as the preceding RspGetAccountIdEntries2
// counted; its own `Count` is not read.
struct RspGetAccountIdEntries2 : AccountEntriesRecord {};
struct RspGetAccountPtEntries2 : AccountEntriesRecord {};

static_assert(RspSetAccountState2::kValueOffset == 0 && RspSetAccountState2::kSize == 4 &&
                  RspDelAccountState2::kSize == 4 && RspSetGameInfo::kSize == 4 &&
                  RspSetGameWindowInfo::kSize == 4,
              "value answer layout");
static_assert(RspGetAccountState2::kTextOffset == 0 && RspGetAccountState2::kSize == 80,
              "RspGetAccountState2 layout");
static_assert(RspGetAccountState3::kTextOffset == 0 &&
                  RspGetAccountState3::kValueOffset == 80 &&
                  RspGetAccountState3::kDataOffset == 84 &&
                  RspGetAccountState3::kSize == 1108 && RspGetClientVKey::kSize == 1108,
              "RspGetAccountState3 / RspGetClientVKey layout");
static_assert(RspGetAccountIdEntries2::kCountOffset == 0 &&
                  RspGetAccountIdEntries2::kEntriesOffset == 4 &&
                  RspGetAccountIdEntries2::kEntryBytes == 130 &&
                  RspGetAccountIdEntries2::kSize == 13004 &&
                  RspGetAccountPtEntries2::kSize == 13004,
              "account list answer layout");

}  // namespace orv
