// Feeds the reassembly a sequence of datagrams: the input is a series of
// records, each a 2-byte little-endian length and that many datagram bytes;
// the low bit of the length's high byte picks one of two ports.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "transport/socket/socket_receiver.h"

namespace orv {

namespace {

class FuzzReceiver : public socket_receiver_t {
 public:
  ~FuzzReceiver() { clear(); }

 protected:
  bool on_block_received(uint32_t port, const uint8_t* buffer,
                         uint32_t buffer_length, uint32_t block_length) override {
    if (buffer_length == 0 || buffer_length > kMaxBlockLength) std::abort();
    unsigned sum = 0;
    for (uint32_t i = 0; i < buffer_length; ++i) sum += buffer[i];  // every byte readable
    return sum != 0xFFFFFFFFu;
  }
};

}  // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
  FuzzReceiver receiver;
  size_t at = 0;
  while (size - at >= 2) {
    const uint32_t raw = data[at] | static_cast<uint32_t>(data[at + 1]) << 8;
    at += 2;
    const uint32_t port = 5000 + ((raw >> 8) & 1);
    uint32_t length = raw & 0x07FF;  // up to 2047 bytes, more than a 1500-byte read
    if (length > size - at) length = static_cast<uint32_t>(size - at);
    receiver.receive(port, data + at, length);
    if (receiver.block_count() > socket_receiver_t::kMaxPartialBlocks) std::abort();
    at += length;
  }
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
