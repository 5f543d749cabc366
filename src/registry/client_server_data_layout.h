// Layout of the client-server port registry: one 4096-byte segment per group
// that holds the UDP port on which the state service listens. Header words
// at 0 (magic "SCPP"), 4 (version), 8 (0) and 12 (the segment size), the port
// at 16, zero after it. Platform-free; every access is bounds-checked.
#pragma once

#include <cstdint>

#include "registry/segment_span.h"

namespace orv {

namespace client_server_data {

constexpr uint32_t kSegmentSize = 4096;
constexpr uint32_t kMagic = 0x50504353;  // bytes "SCPP"
constexpr uint32_t kVersion = 0x20001;
constexpr uint32_t kMagicOffset = 0;
constexpr uint32_t kVersionOffset = 4;
constexpr uint32_t kSizeOffset = 12;  // not 16 as in the node and user-data segments
constexpr uint32_t kPortOffset = 16;

// Zero-fills the segment and writes the header.
void InitSegment(SegmentWriter segment);
// Accepts a segment whose magic, version and size word match.
bool CheckHeader(const SegmentReader& segment);
// The recorded port, 0 when none is recorded or the view is too small.
uint32_t ReadPort(const SegmentReader& segment);
// Records the port (the state service's side); false when the view is too small.
bool WritePort(SegmentWriter segment, uint32_t port);

}  // namespace client_server_data

}  // namespace orv
