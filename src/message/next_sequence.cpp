#include "message/next_sequence.h"

#include "message/sequence_seed.h"

namespace orv {

uint32_t NextSequence() {
  // Seeded once, by the first request of the process, on whichever thread.
  static SequenceCounter counter(RandomSequenceStart());
  return counter.Next();
}

}  // namespace orv
