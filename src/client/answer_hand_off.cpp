#include "client/answer_hand_off.h"

#include <new>

#include "csnet/direct_message_sink.h"

namespace orv {

AnswerHandOff::AnswerHandOff(Fallback* fallback)
    : fallback_(fallback), ready_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

HANDLE AnswerHandOff::BeginDirect() {
  if (!ready_.Valid()) return nullptr;
  std::lock_guard<std::mutex> guard(lock_);
  ++depth_;
  return ready_.Get();
}

int AnswerHandOff::ReadDirect(DirectMessageSink* sink, int max_datagrams) {
  if (sink == nullptr) return 0;
  std::vector<std::vector<uint8_t>> copies = _TakeAll();
  int read = 0;
  for (const std::vector<uint8_t>& copy : copies) {
    const uint32_t length = static_cast<uint32_t>(copy.size());
    // What this wait does not take (another wait's answer, or anything after
    // the limit or after its own) goes the window's way, in order.
    if (sink->Satisfied() || read >= max_datagrams || !sink->OfferMessage(copy.data(), length)) {
      fallback_->PostAnswer(copy.data(), length);
    }
    ++read;
  }
  return read;
}

void AnswerHandOff::EndDirect() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (depth_ == 0 || --depth_ > 0) return;
  }
  // Came after the last read: the window's way.
  for (const std::vector<uint8_t>& copy : _TakeAll()) {
    fallback_->PostAnswer(copy.data(), static_cast<uint32_t>(copy.size()));
  }
}

bool AnswerHandOff::Offer(const uint8_t* data, uint32_t length) {
  if (data == nullptr || length == 0) return false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (depth_ == 0 || waiting_.size() >= kMaxWaiting) return false;
    try {
      waiting_.emplace_back(data, data + length);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  SetEvent(ready_.Get());
  return true;
}

std::vector<std::vector<uint8_t>> AnswerHandOff::_TakeAll() {
  std::vector<std::vector<uint8_t>> copies;
  std::lock_guard<std::mutex> guard(lock_);
  copies.swap(waiting_);
  return copies;
}

}  // namespace orv
