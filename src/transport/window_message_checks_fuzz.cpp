// The receiver window's checks against what any local process may send it.
// The input is a run of steps, each a byte that chooses what happens next and
// the bytes that step needs. The target plays the owner (posting and sending
// events, making listen requests, stopping) and the receiver thread (messages
// arriving with real, stale or forged values) over the real pending table and
// checks, against a model of its own:
//   - every event belongs to exactly one side at a time and is freed once,
//     however its address is reused: events live in a small pool that hands
//     out the slot freed last, as a heap does (the sanitizer's heap holds
//     freed memory back, so it would never show a reused address);
//   - a dispatch or listen request is honoured exactly when it names an entry
//     of ours; a forged value is never followed;
//   - a queued WM_QUIT ends the loop only when we asked for it, and no timer
//     message with a callback address is dispatched;
//   - a frame of the input's bytes is accepted only while listening, with a
//     record, data and fewer than 15000 bytes, and its event keeps exactly
//     those bytes; a longer one, made an event anyway, never decodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "channel/channel_frame.h"
#include "channel/message_receive_data.h"
#include "transport/pending_handovers.h"
#include "transport/window_message_checks.h"
#include "support/fuzz_check.h"

namespace orv {

namespace {

using namespace window_message;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t U16() { return Byte() | (static_cast<uint32_t>(Byte()) << 8); }
  // `n` bytes: the input's next ones, repeated to length when it has fewer
  // (zeros when it has none).
  std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> out(n, 0);
    const size_t have = size_ - at_ < n ? size_ - at_ : n;
    for (size_t i = 0; have != 0 && i < n; ++i) out[i] = data_[at_ + i % have];
    at_ += have;
    return out;
  }
  uintptr_t Word() {
    uintptr_t value = 0;
    for (size_t i = 0; i < sizeof value; ++i) value |= static_cast<uintptr_t>(Byte()) << (8 * i);
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Events in eight slots; the slot freed last is handed out first.
class EventPool {
 public:
  ~EventPool() {
    for (size_t i = 0; i < kSlots; ++i) ORV_FUZZ_CHECK(!used_[i]);
  }
  MessageBase* New(uint32_t id) {
    for (size_t i = free_.size(); i-- > 0;) {
      const size_t slot = free_[i];
      free_.erase(free_.begin() + static_cast<ptrdiff_t>(i));
      used_[slot] = true;
      return new (&slots_[slot]) MessageBase(id);
    }
    return nullptr;  // all in use
  }
  void Free(MessageBase* event) {
    const size_t slot = static_cast<size_t>(reinterpret_cast<Slot*>(event) - slots_);
    ORV_FUZZ_CHECK(slot < kSlots && used_[slot]);  // freed once, and only ours
    event->~MessageBase();
    used_[slot] = false;
    free_.push_back(slot);
  }

 private:
  static constexpr size_t kSlots = 8;
  struct Slot {
    alignas(MessageBase) unsigned char bytes[sizeof(MessageBase)];
  };
  Slot slots_[kSlots];
  bool used_[kSlots] = {};
  std::vector<size_t> free_ = {7, 6, 5, 4, 3, 2, 1, 0};
};

struct Send {
  MessageBase* event;
  std::unique_ptr<bool> taken;
};

class Run {
 public:
  ~Run() {
    while (!sends_.empty()) EndSend(0);
    Stop();
    ORV_FUZZ_CHECK(model_.empty());
  }

  void Step(Input& in) {
    switch (in.Byte() % 10) {
      case 0: Post(in.Byte() & 1); break;
      case 1: BeginSend(); break;
      case 2:
        if (!queue_.empty()) {
          MessageBase* posted = queue_.front();
          queue_.pop_front();
          Arrive(posted);
        }
        break;
      case 3:
        if (!sends_.empty()) {
          const size_t i = in.Byte() % sends_.size();
          Arrive(sends_[i].event);
          EndSend(i);
        }
        break;
      case 4:
        if (!sends_.empty()) EndSend(in.Byte() % sends_.size());  // the window was gone
        break;
      case 5: Forge(in); break;
      case 6: Listen(in); break;
      case 7: Queued(in); break;
      case 8: CopyData(in); break;
      case 9: Stop(); break;
    }
  }

 private:
  // The owner posts; when the post fails, the event is its own again.
  void Post(bool post_fails) {
    MessageBase* event = pool_.New(1);
    if (event == nullptr) return;
    pending_.AddPosted(event);
    model_.insert(event);
    if (post_fails) {
      ORV_FUZZ_CHECK(pending_.Take(event));
      Delete(event);
    } else {
      queue_.push_back(event);
    }
  }

  void BeginSend() {
    if (sends_.size() >= 4) return;
    MessageBase* event = pool_.New(2);
    if (event == nullptr) return;
    Send send{event, std::make_unique<bool>(false)};
    pending_.AddSent(send.event, send.taken.get());
    model_.insert(send.event);
    sends_.push_back(std::move(send));
  }

  // The sender after its send: it deletes the event only when nobody took it.
  void EndSend(size_t i) {
    Send send = std::move(sends_[i]);
    sends_.erase(sends_.begin() + static_cast<ptrdiff_t>(i));
    const bool taken = *send.taken;
    const bool ours = pending_.Reclaim(send.event, *send.taken);
    ORV_FUZZ_CHECK(ours == !taken);
    if (ours) {
      ORV_FUZZ_CHECK(model_.count(send.event) == 1);
      Delete(send.event);
    }
  }

  // The receiver thread gets a dispatch message naming `value`.
  void Arrive(const void* value) {
    ORV_FUZZ_CHECK(RouteMessage(kDispatch, reinterpret_cast<uintptr_t>(value)) == Route::kEvent);
    auto* event = const_cast<MessageBase*>(static_cast<const MessageBase*>(value));
    const bool ours = model_.count(event) == 1;
    ORV_FUZZ_CHECK(pending_.Take(event) == ours);
    if (!ours) return;  // refused, never followed
    for (const Send& send : sends_) {
      if (send.event == event) ORV_FUZZ_CHECK(*send.taken);
    }
    Delete(event);  // the hook owns and frees it
  }

  // Another process posts a dispatch message: an address of ours, or any.
  void Forge(Input& in) {
    if ((in.Byte() & 1) && !model_.empty()) {
      auto it = model_.begin();
      std::advance(it, in.Byte() % model_.size());
      Arrive(*it);
    } else {
      Arrive(reinterpret_cast<const void*>(in.Word()));
    }
  }

  void Listen(Input& in) {
    const uint32_t message = (in.Byte() & 1) ? kAddListenPort : kRemoveListenPort;
    const PendingHandovers::ListenRequest request = {message, in.U16()};
    pending_.AddListenRequest(&request);
    for (int arrivals = 1 + in.Byte() % 3; arrivals > 0; --arrivals) {
      const uint8_t how = in.Byte();
      const uintptr_t lparam = (how & 1) ? reinterpret_cast<uintptr_t>(&request) : in.Word();
      const uint32_t arriving = (how & 2) ? message : static_cast<uint32_t>(in.U16());
      const uint32_t port = (how & 4) ? request.port : in.U16();
      ORV_FUZZ_CHECK(RouteMessage(arriving, port) == Route::kListenRequest ||
                 (arriving != kAddListenPort && arriving != kRemoveListenPort));
      const bool expected = !taken_request_ && lparam == reinterpret_cast<uintptr_t>(&request) &&
                            arriving == message && port == request.port;
      const bool honoured = pending_.TakeListenRequest(lparam, arriving, port);
      ORV_FUZZ_CHECK(honoured == expected);
      if (honoured) taken_request_ = true;
    }
    pending_.RemoveListenRequest(&request);
    taken_request_ = false;
  }

  void Queued(Input& in) {
    static const uint32_t kMessages[] = {kQuit, kTimer, 0x0118, kDispatch, kCopyData};
    const uint8_t pick = in.Byte();
    const uint32_t message = pick < 200 ? kMessages[pick % 5] : in.U16();
    const uintptr_t lparam = (in.Byte() & 1) ? in.Word() : 0;
    const bool quit_requested = in.Byte() & 1;
    const QueuedAction action = ClassifyQueued(message, lparam, quit_requested);
    if (message == kQuit) {
      ORV_FUZZ_CHECK(action == (quit_requested ? QueuedAction::kEndLoop : QueuedAction::kDrop));
    } else if ((message == kTimer || message == 0x0118) && lparam != 0) {
      ORV_FUZZ_CHECK(action == QueuedAction::kDrop);
    } else {
      ORV_FUZZ_CHECK(action == QueuedAction::kDispatch);
    }
    if (message == kTimer) {
      const uintptr_t id = in.Word();
      const Route route = RouteMessage(kTimer, id);
      ORV_FUZZ_CHECK(route == (id < kTimerIdBase ? Route::kInternalTimer : Route::kCallerTimer));
      if (route == Route::kCallerTimer) {
        ORV_FUZZ_CHECK(CallerTimerId(id) == static_cast<uint32_t>(id - kTimerIdBase));
      }
    }
  }

  // Another process sends a WM_COPYDATA frame made of the input's bytes: a
  // length, then that many bytes (the input's next ones, repeated when it
  // has fewer). What the receiver must do follows from what the sender did;
  // an accepted frame's event holds the sender's bytes, all of them.
  void CopyData(Input& in) {
    const uint8_t how = in.Byte();
    const bool listening = how & 1;
    const bool without_record = how & 2;
    const size_t length = in.U16() % 16384;  // past 15000 both ways
    const bool without_data = length != 0 && (how & 8);
    std::vector<uint8_t> frame = in.Bytes(length);
    const CopyDataCheck check =
        CheckCopyData(listening, !without_record, without_record ? 0 : length, !without_data);
    if (!listening) {
      ORV_FUZZ_CHECK(check == CopyDataCheck::kNotListening);
      return;
    }
    if (without_record || without_data) {
      ORV_FUZZ_CHECK(check == CopyDataCheck::kInvalid);
      return;
    }
    // The window transport carries frames of at most 14999 bytes.
    ORV_FUZZ_CHECK(check == (length <= 14999 ? CopyDataCheck::kAccept : CopyDataCheck::kInvalid));
    auto event = std::make_unique<MessageReceiveData>(5, frame.data(), static_cast<uint32_t>(length));
    ORV_FUZZ_CHECK(event->ReceivedLength() == length);
    if (check == CopyDataCheck::kAccept) {
      ORV_FUZZ_CHECK(event->Length() == length);
      ORV_FUZZ_CHECK(length == 0 || std::memcmp(event->Data(), frame.data(), length) == 0);
      return;
    }
    // Handed over anyway (as a datagram transport hands over what it
    // reassembled), an event keeps the first 15000 bytes and the frame never
    // decodes.
    ORV_FUZZ_CHECK(event->Length() == (length < 15000 ? length : 15000));
    ORV_FUZZ_CHECK(std::memcmp(event->Data(), frame.data(), event->Length()) == 0);
    ChannelBuffer payload;
    if (length > 15000) ORV_FUZZ_CHECK(!ChannelFrame::Decode(*event, &payload));
  }

  // The thread has ended: whatever is left goes to the cleanup.
  void Stop() {
    for (MessageBase* event : pending_.TakeAll()) {
      ORV_FUZZ_CHECK(model_.count(event) == 1);
      Delete(event);
    }
    ORV_FUZZ_CHECK(model_.empty());
    for (const Send& send : sends_) ORV_FUZZ_CHECK(*send.taken);
  }

  void Delete(MessageBase* event) {
    model_.erase(event);
    pool_.Free(event);
  }

  EventPool pool_;  // outlives the table and the model
  PendingHandovers pending_;
  std::set<MessageBase*> model_;      // the events the table holds
  std::deque<MessageBase*> queue_;    // posted dispatch messages, perhaps stale
  std::vector<Send> sends_;           // sends in flight
  bool taken_request_ = false;
};

}  // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  Run run;
  for (int steps = 0; !in.Empty() && steps < 4096; ++steps) run.Step(in);
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
