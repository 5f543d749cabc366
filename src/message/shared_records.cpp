/*
 * Converts the shared records between plain fields and wire bytes through FixedWriter and
 * FixedReader, with each Read mirroring its Write field for field, so the two must change
 * together.
 */
#include "message/shared_records.h"

#include "message/wire_fields.h"

namespace orv {

void ValueRecord::Write(uint8_t* out) const {
  wire::FixedWriter<kSize> w(out);
  w.U32<kValueOffset>(Value);
}

void ValueRecord::Read(const uint8_t* in) {
  wire::FixedReader<kSize> r(in);
  Value = r.U32<kValueOffset>();
}

void AccountNamesRecord::Write(uint8_t* out) const {
  wire::FixedWriter<kSize> w(out);
  w.Utf16<kName2Offset>(Name2);
  w.Utf16<kName1Offset>(Name1);
}

void AccountNamesRecord::Read(const uint8_t* in) {
  wire::FixedReader<kSize> r(in);
  r.Utf16<kName2Offset>(Name2);
  r.Utf16<kName1Offset>(Name1);
}

void AccountEntriesRecord::Write(uint8_t* out) const {
  wire::FixedWriter<kSize> w(out);
  w.U32<kCountOffset>(Count);
  // The whole array goes out whatever Count says, so the payload has a constant length of 13004
  // bytes.
  w.Utf16List<kEntriesOffset>(Entries);
}

void AccountEntriesRecord::Read(const uint8_t* in) {
  wire::FixedReader<kSize> r(in);
  Count = r.U32<kCountOffset>();
  r.Utf16List<kEntriesOffset>(Entries);
}

void AccountStateRecord::Write(uint8_t* out) const {
  wire::FixedWriter<kSize> w(out);
  w.Text<kTextOffset>(Text);
  w.U32<kValueOffset>(Value);
  // Copied as 1024 raw bytes: embedded zeros survive and no terminator is added.
  w.Text<kDataOffset>(Data);
}

void AccountStateRecord::Read(const uint8_t* in) {
  wire::FixedReader<kSize> r(in);
  r.Text<kTextOffset>(Text);
  Value = r.U32<kValueOffset>();
  r.Text<kDataOffset>(Data);
}

}  // namespace orv
