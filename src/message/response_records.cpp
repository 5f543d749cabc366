/*
 * Copies the 80-byte Text field to and from the wire as raw bytes, whatever it contains.
 */
#include "message/response_records.h"

#include "message/wire_fields.h"

namespace orv {

void RspGetAccountState2::Write(uint8_t* out) const {
  wire::FixedWriter<kSize> w(out);
  w.Text<kTextOffset>(Text);
}

void RspGetAccountState2::Read(const uint8_t* in) {
  wire::FixedReader<kSize> r(in);
  r.Text<kTextOffset>(Text);
}

}  // namespace orv
