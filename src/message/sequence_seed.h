// Where the process's sequence counter starts (next_sequence.h): a value from
// the system's cryptographic random source. The Windows build asks
// RtlGenRandom (sequence_seed_win.cpp), the native build std::random_device
// (sequence_seed_native.cpp), so the counter itself stays platform-free.
#pragma once

#include <cstdint>

namespace orv {

uint32_t RandomSequenceStart();

}  // namespace orv
