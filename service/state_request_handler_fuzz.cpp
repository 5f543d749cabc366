// Any bytes as a received message: the handler reads none beyond them, and
// every answer it builds is a whole response image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "message/in_message.h"
#include "state_request_handler.h"

namespace orv {

int FuzzOneInput(const uint8_t* data, size_t size) {
  static StateModel model({1, 2});
  AnswerOptions options;
  options.wrong_sequence_first = size % 2 == 1;
  StateRequestHandler handler(&model, options);
  const HandledRequest handled = handler.Handle(data, static_cast<uint32_t>(size));
  for (const auto& answer : handled.answers) {
    if (answer.size() < 28 || answer[INMessage::kIsResponseOffset] != 1) std::abort();
  }
  if (handled.journal.empty()) std::abort();
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
