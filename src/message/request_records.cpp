/*
 * Converts request payloads between their members and a fixed run of bytes. Each Write wraps the
 * output in a writer of the record's kSize and each Read wraps the input in a reader of that size;
 * every field then goes to or comes from its own offset constant. A Write and its Read must name
 * the same constant for a member, or the record will not survive a round trip. Neither is given a
 * buffer length, so the caller has to provide kSize bytes.
 */
#include "message/request_records.h"

#include "message/wire_fields.h"

namespace orv {

void ReqSetAccountState2::Write(uint8_t* out) const {
  wire::FixedWriter<kSize> w(out);
  w.U32<kValue1Offset>(Value1);
  w.U32<kValue2Offset>(Value2);
  w.U32<kValue3Offset>(Value3);
  w.Utf16<kName1Offset>(Name1);
  w.Utf16<kName2Offset>(Name2);
  w.Text<kTextOffset>(Text);
}

void ReqSetAccountState2::Read(const uint8_t* in) {
  wire::FixedReader<kSize> r(in);
  Value1 = r.U32<kValue1Offset>();
  Value2 = r.U32<kValue2Offset>();
  Value3 = r.U32<kValue3Offset>();
  r.Utf16<kName1Offset>(Name1);
  r.Utf16<kName2Offset>(Name2);
  r.Text<kTextOffset>(Text);
}

// The names are listed in record order, with Name2 ahead of Name1.
void ReqDelAccountState2::Write(uint8_t* out) const {
  wire::FixedWriter<kSize> w(out);
  w.U32<kValueOffset>(Value);
  w.Utf16<kName2Offset>(Name2);
  w.Utf16<kName1Offset>(Name1);
}

void ReqDelAccountState2::Read(const uint8_t* in) {
  wire::FixedReader<kSize> r(in);
  Value = r.U32<kValueOffset>();
  r.Utf16<kName2Offset>(Name2);
  r.Utf16<kName1Offset>(Name1);
}

// Value4 comes before Value3 in the record; keep that order in mind when comparing with the
// members' numbering.
void ReqSetGameInfo2::Write(uint8_t* out) const {
  wire::FixedWriter<kSize> w(out);
  w.U32<kValue1Offset>(Value1);
  w.U32<kValue2Offset>(Value2);
  w.U32<kValue4Offset>(Value4);
  w.U32<kValue3Offset>(Value3);
  w.Utf16<kName2Offset>(Name2);
  w.Utf16<kName1Offset>(Name1);
}

void ReqSetGameInfo2::Read(const uint8_t* in) {
  wire::FixedReader<kSize> r(in);
  Value1 = r.U32<kValue1Offset>();
  Value2 = r.U32<kValue2Offset>();
  Value4 = r.U32<kValue4Offset>();
  Value3 = r.U32<kValue3Offset>();
  r.Utf16<kName2Offset>(Name2);
  r.Utf16<kName1Offset>(Name1);
}

void ReqSetGameWindowInfo::Write(uint8_t* out) const {
  wire::FixedWriter<kSize> w(out);
  w.U32<kValue1Offset>(Value1);
  w.U32<kValue2Offset>(Value2);
  w.U32<kValue3Offset>(Value3);
  // One byte after three four-byte values, which makes the payload 13 bytes long.
  w.U8<kFlagOffset>(Flag);
}

void ReqSetGameWindowInfo::Read(const uint8_t* in) {
  wire::FixedReader<kSize> r(in);
  Value1 = r.U32<kValue1Offset>();
  Value2 = r.U32<kValue2Offset>();
  Value3 = r.U32<kValue3Offset>();
  Flag = r.U8<kFlagOffset>();
}

void ReqUpdateGameInfo::Write(uint8_t* out) const {
  wire::FixedWriter<kSize> w(out);
  w.U32<kValue1Offset>(Value1);
  w.U32<kValue2Offset>(Value2);
}

void ReqUpdateGameInfo::Read(const uint8_t* in) {
  wire::FixedReader<kSize> r(in);
  Value1 = r.U32<kValue1Offset>();
  Value2 = r.U32<kValue2Offset>();
}

}  // namespace orv
