#include <random>

#include "message/sequence_seed.h"

namespace orv {

uint32_t RandomSequenceStart() {
  // The system's non-deterministic source (getrandom on Linux).
  std::random_device source;
  return static_cast<uint32_t>(source());
}

}  // namespace orv
