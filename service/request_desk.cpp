/*
 * Runs message count, handler and journal under one lock, so journal lines follow the order in
 * which messages were handled.
 */
#include "request_desk.h"

namespace orv {

HandledRequest RequestDesk::Handle(const uint8_t* data, uint32_t size, const char* journal_suffix) {
  std::lock_guard<std::mutex> guard(lock_);
  ++received_;
  HandledRequest handled = handler_->Handle(data, size);
  if (journal_ != nullptr) journal_->Write(handled.journal + journal_suffix);
  return handled;
}

uint32_t RequestDesk::ReceivedCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return received_;
}

}  // namespace orv
