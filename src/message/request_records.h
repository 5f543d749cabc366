// Payload records of the requests the clients send. Offsets count from the
// start of the payload (wire offset 24); each is the end of the field before
// it, and the static checks below pin them to the protocol's layout tables.
#pragma once

#include <cstdint>

#include "message/record_fields.h"
#include "message/shared_records.h"

namespace orv {

// Gives client requests their own payload types, with named offsets, plain value fields and a
// Write/Read pair that turns the fields into wire bytes and back. Types with an empty body inherit
// all of this from a shared record, so two commands with the same layout still stay distinct
// types. Offsets are chained: each adds the width of the field before it, so changing one width
// shifts everything after it and the size too. The static asserts at the end then stop the build
// until the tables agree. Member initializers make a fresh record all zero.
struct ReqSetAccountState2 {
  static constexpr uint32_t kValue1Offset = 0;
  static constexpr uint32_t kValue2Offset = kValue1Offset + 4;
  static constexpr uint32_t kValue3Offset = kValue2Offset + 4;
  static constexpr uint32_t kName1Offset = kValue3Offset + 4;
  // A name takes two bytes per unit, so 65 units make 130 bytes: Name2 starts at 12 + 130 = 142
  // and Text at 142 + 130 = 272. The 80 bytes of Text then end the record at 352.
  static constexpr uint32_t kName2Offset = kName1Offset + 2 * kUtf16FieldUnits;
  static constexpr uint32_t kTextOffset = kName2Offset + 2 * kUtf16FieldUnits;
  static constexpr uint32_t kSize = kTextOffset + kShortTextBytes;

  uint32_t Value1 = 0;
  uint32_t Value2 = 0;
  uint32_t Value3 = 0;
  char16_t Name1[kUtf16FieldUnits] = {};
  char16_t Name2[kUtf16FieldUnits] = {};
  char Text[kShortTextBytes] = {};

  // Neither call is given a length, so the caller must supply a buffer of kSize bytes, here 352.
  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);
};

// `Name2` at 0, `Name1` at 130.
struct ReqGetAccountState2 : AccountNamesRecord {};
struct ReqGetClientVKey : AccountNamesRecord {};

// The names run in the opposite order to ReqSetAccountState2: Name2 comes first, at 4, and Name1
// follows at 4 + 130 = 134. Both are char16_t arrays of the same length, so mixing them up would
// still compile.
struct ReqDelAccountState2 {
  static constexpr uint32_t kValueOffset = 0;
  static constexpr uint32_t kName2Offset = kValueOffset + 4;
  static constexpr uint32_t kName1Offset = kName2Offset + 2 * kUtf16FieldUnits;
  static constexpr uint32_t kSize = kName1Offset + 2 * kUtf16FieldUnits;

  uint32_t Value = 0;
  char16_t Name2[kUtf16FieldUnits] = {};
  char16_t Name1[kUtf16FieldUnits] = {};

  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);
};

struct ReqGetAccountIdEntries2 : ValueRecord {};

// `Count` meaningful entries (at most 100); entries from `Count` on stay zero.
struct ReqGetAccountPtEntries2 : AccountEntriesRecord {};

// The third and fourth values and the two names are stored in the reverse of
// the order in which callers pass them.
struct ReqSetGameInfo2 {
  static constexpr uint32_t kValue1Offset = 0;
  static constexpr uint32_t kValue2Offset = kValue1Offset + 4;
  // Constants and members are declared in wire order, not by number: Value4 sits at 8 and Value3
  // at 12.
  static constexpr uint32_t kValue4Offset = kValue2Offset + 4;
  static constexpr uint32_t kValue3Offset = kValue4Offset + 4;
  static constexpr uint32_t kName2Offset = kValue3Offset + 4;
  static constexpr uint32_t kName1Offset = kName2Offset + 2 * kUtf16FieldUnits;
  static constexpr uint32_t kSize = kName1Offset + 2 * kUtf16FieldUnits;

  uint32_t Value1 = 0;
  uint32_t Value2 = 0;
  uint32_t Value4 = 0;
  uint32_t Value3 = 0;
  char16_t Name2[kUtf16FieldUnits] = {};
  char16_t Name1[kUtf16FieldUnits] = {};

  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);
};

// 13 bytes, packed; the message pads it to a whole word.
struct ReqSetGameWindowInfo {
  static constexpr uint32_t kValue1Offset = 0;
  static constexpr uint32_t kValue2Offset = kValue1Offset + 4;
  static constexpr uint32_t kValue3Offset = kValue2Offset + 4;
  static constexpr uint32_t kFlagOffset = kValue3Offset + 4;
  // The flag is one byte, so the record ends at 12 + 1 = 13. In memory the struct is rounded up to
  // 16 bytes for the alignment of its u32 members, so sizeof must not stand in for kSize, nor a
  // memcpy of the struct for Write.
  static constexpr uint32_t kSize = kFlagOffset + 1;

  uint32_t Value1 = 0;
  uint32_t Value2 = 0;
  uint32_t Value3 = 0;
  uint8_t Flag = 0;  // 0 or 1

  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);
};

struct ReqUpdateGameWindowHandle : ValueRecord {};

struct ReqUpdateGameInfo {
  static constexpr uint32_t kValue1Offset = 0;
  static constexpr uint32_t kValue2Offset = kValue1Offset + 4;
  static constexpr uint32_t kSize = kValue2Offset + 4;

  uint32_t Value1 = 0;
  uint32_t Value2 = 0;

  void Write(uint8_t* out) const;
  void Read(const uint8_t* in);
};

// The layout tables, field by field.
static_assert(ReqSetAccountState2::kValue1Offset == 0 &&
                  ReqSetAccountState2::kValue2Offset == 4 &&
                  ReqSetAccountState2::kValue3Offset == 8 &&
                  ReqSetAccountState2::kName1Offset == 12 &&
                  ReqSetAccountState2::kName2Offset == 142 &&
                  ReqSetAccountState2::kTextOffset == 272 &&
                  ReqSetAccountState2::kSize == 352,
              "ReqSetAccountState2 layout");
// The constants are inherited, so this check fails as well when AccountNamesRecord changes for the
// sake of another command.
static_assert(ReqGetAccountState2::kName2Offset == 0 &&
                  ReqGetAccountState2::kName1Offset == 130 &&
                  ReqGetAccountState2::kSize == 260,
              "ReqGetAccountState2 layout");
static_assert(ReqGetClientVKey::kName2Offset == 0 &&
                  ReqGetClientVKey::kName1Offset == 130 &&
                  ReqGetClientVKey::kSize == 260,
              "ReqGetClientVKey layout");
// Both names have the same width, so swapping them would leave kSize at 264; the separate offset
// checks are what catch it.
static_assert(ReqDelAccountState2::kValueOffset == 0 &&
                  ReqDelAccountState2::kName2Offset == 4 &&
                  ReqDelAccountState2::kName1Offset == 134 &&
                  ReqDelAccountState2::kSize == 264,
              "ReqDelAccountState2 layout");
static_assert(ReqGetAccountIdEntries2::kValueOffset == 0 &&
                  ReqGetAccountIdEntries2::kSize == 4,
              "ReqGetAccountIdEntries2 layout");
// 100 entries of 130 bytes after the 4-byte count give 4 + 13000 = 13004.
static_assert(ReqGetAccountPtEntries2::kCountOffset == 0 &&
                  ReqGetAccountPtEntries2::kEntriesOffset == 4 &&
                  ReqGetAccountPtEntries2::kEntryBytes == 130 &&
                  ReqGetAccountPtEntries2::kSize == 13004,
              "ReqGetAccountPtEntries2 layout");
// Pins the swapped order of Value4 and Value3, which the total of 276 could not reveal.
static_assert(ReqSetGameInfo2::kValue1Offset == 0 &&
                  ReqSetGameInfo2::kValue2Offset == 4 &&
                  ReqSetGameInfo2::kValue4Offset == 8 &&
                  ReqSetGameInfo2::kValue3Offset == 12 &&
                  ReqSetGameInfo2::kName2Offset == 16 &&
                  ReqSetGameInfo2::kName1Offset == 146 &&
                  ReqSetGameInfo2::kSize == 276,
              "ReqSetGameInfo2 layout");
static_assert(ReqSetGameWindowInfo::kValue1Offset == 0 &&
                  ReqSetGameWindowInfo::kValue2Offset == 4 &&
                  ReqSetGameWindowInfo::kValue3Offset == 8 &&
                  ReqSetGameWindowInfo::kFlagOffset == 12 &&
                  ReqSetGameWindowInfo::kSize == 13,
              "ReqSetGameWindowInfo layout");
static_assert(ReqUpdateGameWindowHandle::kValueOffset == 0 &&
                  ReqUpdateGameWindowHandle::kSize == 4,
              "ReqUpdateGameWindowHandle layout");
static_assert(ReqUpdateGameInfo::kValue1Offset == 0 &&
                  ReqUpdateGameInfo::kValue2Offset == 4 &&
                  ReqUpdateGameInfo::kSize == 8,
              "ReqUpdateGameInfo layout");

}  // namespace orv
