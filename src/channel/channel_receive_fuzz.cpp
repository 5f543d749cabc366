// Fuzz target for the receiving path of a channel: the input is one frame as a
// transport receives it. It goes through the frame check, DecryptBuffer and
// the restoring of trimmed zeros to a receiver that records what it is given.
// DecryptBuffer is also driven directly with an output buffer of exactly the
// capacity it is told, so any write beyond it shows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/little_endian.h"
#include "channel/scrambler.h"
#include "diag/tracer.h"
#include "support/recording_receiver.h"

namespace orv {

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void DriveDecrypt(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const uint32_t capacity = data[0] % 64;
  std::vector<uint8_t> block(data + 1, data + size);  // exact-size copy
  std::unique_ptr<uint8_t[]> out(new uint8_t[capacity == 0 ? 1 : capacity]);
  uint32_t written = capacity;
  const bool ok = DecryptBuffer(block.data(), static_cast<uint32_t>(block.size()),
                                capacity == 0 ? nullptr : out.get(), &written);
  if (ok && block.size() > 1) Check(written <= block.size());
}

}  // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
  static const bool traced = Tracer::Init(kTraceDebug);  // format every line
  (void)traced;

  RecordingReceiver receiver(0x4321);
  std::vector<uint8_t> frame(data, data + size);
  receiver.Deliver(frame);

  Check(receiver.received.size() <= 1);
  if (!receiver.received.empty()) {
    const RecordingReceiver::Data& got = receiver.received[0];
    uint32_t plain = 0;
    Check(LoadU32(data, size, 0, &plain));
    Check(got.bytes.size() == plain && plain <= 15000 && plain > 0);
    Check(got.port == 0x4321);
    Check(size <= 15000);
  }

  DriveDecrypt(data, size);
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
