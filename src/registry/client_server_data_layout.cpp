/*
 * Writes and checks the segment's header and stores the port behind it, through bounds-checked
 * views. A segment must be initialised before its port is written, because initialising clears the
 * port.
 */
#include "registry/client_server_data_layout.h"

namespace orv {

namespace client_server_data {

void InitSegment(SegmentWriter segment) {
  // Zeroing comes first, or it would wipe the header. It covers the smaller of the view and 4096
  // bytes, so a 12-byte view gets 12.
  segment.Fill(0, 0, segment.Size() < kSegmentSize ? segment.Size() : kSegmentSize);
  segment.SetU32(kMagicOffset, kMagic);
  segment.SetU32(kVersionOffset, kVersion);
  segment.SetU32(kSizeOffset, kSegmentSize);
}

bool CheckHeader(const SegmentReader& segment) {
  uint32_t magic = 0, version = 0, size = 0;
  // The word at 8 is not compared, so its value never causes a refusal.
  return segment.U32(kMagicOffset, &magic) && segment.U32(kVersionOffset, &version) &&
         segment.U32(kSizeOffset, &size) && magic == kMagic && version == kVersion &&
         size == kSegmentSize;
}

uint32_t ReadPort(const SegmentReader& segment) { return segment.U32Or0(kPortOffset); }

bool WritePort(SegmentWriter segment, uint32_t port) {
  return segment.SetU32(kPortOffset, port);
}

}  // namespace client_server_data

}  // namespace orv
