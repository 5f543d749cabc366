// What both clients hand to the caller's buffers from a received answer that
// any local process may have sent: the answer's bytes and the caller's buffer
// sizes come from the input; the buffers are exactly as large as given, and
// what lands in them is checked against the answer's own bytes under both
// text rules (tests/support/answer_chain_end.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/answer_copy.h"
#include "support/answer_chain_end.h"

namespace orv {

int FuzzOneInput(const uint8_t* data, size_t size) {
  // The caller's side first (four bytes), then the record image.
  FuzzBytes in(data, size);
  const CallerBuffers caller = CallerBuffers::From(&in);
  const std::vector<uint8_t> received = in.Rest();
  // The image a record is read from: the received bytes, zero-padded.
  std::vector<uint8_t> image(AccountEntriesRecord::kSize, 0);
  if (!received.empty()) {
    std::memcpy(image.data(), received.data(), std::min(received.size(), image.size()));
  }
  AccountStateRecord state;
  state.Read(image.data());
  CheckStateCopies(state, received.data(), received.size(), caller);
  AccountEntriesRecord list;
  list.Read(image.data());
  CheckEntryCopies(list, received.data(), received.size(), caller);
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
