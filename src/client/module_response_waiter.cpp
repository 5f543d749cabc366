#include "client/module_response_waiter.h"

#include <algorithm>
#include <memory>
#include <new>

#include "base/direct_sink.h"
#include "base/timer_message.h"
#include "client/direct_source.h"
#include "diag/tracer.h"
#include "message/client_message_factory.h"
#include "message/in_message.h"
#include "message/message_header_peek.h"

namespace orv {

namespace {

bool IsAnswerTo(const MessageHeaderPeek& header, uint32_t command, uint32_t sequence) {
  return header.is_response && header.command == command && header.sequence == sequence;
}

}  // namespace

// One wait, in the steps its rules name (see the header). Owner thread.
class ModuleResponseWaiter::WaitSteps final : public DirectSink {
 public:
  WaitSteps(ModuleResponseWaiter& waiter, const INMessage& request, INMessage* answer,
            uint32_t timeout_ms, const ServiceWatch& watch)
      : waiter_(waiter),
        command_(request.GetCommand()),
        sequence_(request.GetSequence()),
        answer_(answer),
        timeout_ms_(std::max(timeout_ms, kShortestWaitMs)),
        start_(GetTickCount()),
        ends_(watch.processes),
        still_there_(watch.still_there) {}

  Result Run() {
    // After the request was sent, while the answer is on its way.
    direct_ = waiter_.direct_ != nullptr ? waiter_.direct_->BeginDirect() : nullptr;
    Result result = _Loop();
    if (waiter_.direct_ != nullptr) waiter_.direct_->EndDirect();
    if (result == Result::kQuit) PostQuitMessage(0);
    return result;
  }

  // DirectSink: a message the direct source read on this thread.
  bool Offer(const uint8_t* data, uint32_t length) override {
    if (taken_ || data == nullptr || length == 0) return false;
    if (!IsAnswerTo(PeekMessageHeader(data, length), command_, sequence_)) return false;
    _Decode(data, length);
    return true;
  }
  bool Satisfied() const override { return taken_; }

 private:
  enum class Woke { kLook, kQueue, kEnded, kTimeUp };

  Result _Loop() {
    bool first_sleep = true;
    for (;;) {
      if (_Look()) return _Answered();
      if (waiter_.abort_) return Result::kAborted;
      const DWORD left = _TimeLeft();
      // Out of time: what arrived before the deadline still counts.
      if (left == 0) return _Look() ? _Answered() : Result::kTimedOut;
      switch (_Sleep(left, first_sleep)) {
        case Woke::kLook:
          break;
        case Woke::kQueue:
          if (!_ServeQueue()) return Result::kQuit;
          break;
        case Woke::kEnded:
          // The service behind one port ended; with others still running,
          // their answer may still come.
          if (_Look()) return _Answered();
          if (ends_.empty()) return Result::kServiceGone;
          break;
        case Woke::kTimeUp:
          if (_TimeLeft() == 0) return _Look() ? _Answered() : Result::kTimedOut;
          // A probe's turn.
          if (!still_there_()) return _Look() ? _Answered() : Result::kServiceGone;
          break;
      }
      first_sleep = false;
    }
  }

  // The slot, then the direct source: true once the answer is taken.
  bool _Look() {
    std::vector<uint8_t> copy;
    if (waiter_.abort_) return false;
    if (waiter_._TakeFromSlot(command_, sequence_, &copy)) {
      _Decode(copy.data(), static_cast<uint32_t>(copy.size()));
      return true;
    }
    if (direct_ == nullptr) return false;
    const int read = waiter_.direct_->ReadDirect(this, budget_);
    if (taken_) return true;
    if (read < 0) {
      // Nothing is read directly any more: the receiving thread reads, and
      // the answer comes through the slot.
      direct_ = nullptr;
    } else if ((budget_ -= read) <= 0) {
      // More datagrams than any answer takes, and not this wait's answer:
      // a stream of others (a flood from another process, say). The reading
      // goes back to the receiving thread, which reads faster and drops
      // them; the wait takes its answer from the slot, and its time-out
      // holds.
      waiter_.direct_->GiveBack();
      direct_ = nullptr;
    }
    return false;
  }

  // The received message made as the factory makes it, decoded into the
  // answer object.
  void _Decode(const uint8_t* data, uint32_t length) {
    taken_ = true;
    std::unique_ptr<INMessage> received(ClientMessageFactory::CreateMessage(data, length));
    decoded_ = received && received->IsResponse() &&
               answer_->Decode(received->GetData(), received->GetSize());
  }

  Result _Answered() const { return decoded_ ? Result::kAnswered : Result::kBadAnswer; }

  DWORD _TimeLeft() const {
    const DWORD spent = GetTickCount() - start_;
    return spent >= timeout_ms_ ? 0 : timeout_ms_ - spent;
  }

  // Sleeps until the slot or the source may have the answer, a watched
  // process ends, the client is aborted, input reaches the thread's queue or
  // the time is up. The first sleep also counts input queued before it (the
  // first look at the queue is the wait itself: no empty peek before it);
  // later ones only new input, so that a message for another window of the
  // thread, which no peek here takes, cannot end every sleep at once.
  Woke _Sleep(DWORD left, bool first_sleep) {
    HANDLE handles[MAXIMUM_WAIT_OBJECTS - 1];
    DWORD count = 0;
    handles[count++] = waiter_.arrived_.Get();
    handles[count++] = waiter_.aborted_.Get();
    if (direct_ != nullptr) handles[count++] = direct_;
    const DWORD first_end = count;
    for (HANDLE end : ends_) {
      if (end != nullptr && count < MAXIMUM_WAIT_OBJECTS - 1) handles[count++] = end;
    }
    const DWORD slice = still_there_ ? std::min<DWORD>(left, kProbeMs) : left;
    const DWORD woke = MsgWaitForMultipleObjectsEx(count, handles, slice, QS_ALLINPUT,
                                                   first_sleep ? MWMO_INPUTAVAILABLE : 0);
    if (woke == WAIT_TIMEOUT) return Woke::kTimeUp;
    if (woke == WAIT_OBJECT_0 + count) return Woke::kQueue;
    if (woke >= WAIT_OBJECT_0 + first_end && woke < WAIT_OBJECT_0 + count) {
      const HANDLE ended = handles[woke - WAIT_OBJECT_0];
      ends_.erase(std::remove(ends_.begin(), ends_.end(), ended), ends_.end());
      return Woke::kEnded;
    }
    if (woke < WAIT_OBJECT_0 + count) return Woke::kLook;
    // A failed wait must not spin: the time-out still holds.
    Sleep(1);
    return Woke::kLook;
  }

  // Everything queued for the window; false on the quit request, whether
  // PostQuitMessage set it or another thread posted WM_QUIT to this one
  // (a thread message, which no look at the window's messages retrieves).
  bool _ServeQueue() {
    MSG message;
    if (PeekMessageW(&message, reinterpret_cast<HWND>(-1), WM_QUIT, WM_QUIT, PM_REMOVE)) {
      return false;
    }
    while (PeekMessageW(&message, waiter_.window_, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return false;
      // Any process can post a timer message whose lParam DispatchMessage
      // would call; no timer of this window has one.
      if (IsTimerWithCallback(message.message, static_cast<uintptr_t>(message.lParam))) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
      // A procedure run here may have released the client.
      if (waiter_.abort_) return true;
    }
    return true;
  }

  ModuleResponseWaiter& waiter_;
  const uint32_t command_;
  const uint32_t sequence_;
  INMessage* const answer_;
  const DWORD timeout_ms_;
  const DWORD start_;
  // The watched processes still running, and the probe of a service whose
  // processes are not known.
  std::vector<HANDLE> ends_;
  const std::function<bool()>& still_there_;
  HANDLE direct_ = nullptr;
  int budget_ = kDirectDatagramBudget;
  bool taken_ = false;
  bool decoded_ = false;
};

std::atomic<int32_t> ModuleResponseWaiter::WaitCount{0};

ModuleResponseWaiter::ModuleResponseWaiter()
    : arrived_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      aborted_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

ModuleResponseWaiter::Awaiting::Awaiting(ModuleResponseWaiter& waiter, const INMessage& request)
    : waiter_(waiter), key_(request.GetCommand(), request.GetSequence()) {
  std::lock_guard<std::mutex> guard(waiter_.lock_);
  waiter_.awaited_.push_back(key_);
}

ModuleResponseWaiter::Awaiting::~Awaiting() {
  std::lock_guard<std::mutex> guard(waiter_.lock_);
  auto& awaited = waiter_.awaited_;
  const auto it = std::find(awaited.begin(), awaited.end(), key_);
  if (it != awaited.end()) awaited.erase(it);
  // The last exchange is over: nothing left can be claimed.
  if (awaited.empty()) waiter_.slot_.clear();
}

void ModuleResponseWaiter::InitialMsgWnd(HWND window, DirectSource* direct) {
  window_ = window;
  direct_ = direct;
  owner_thread_ = window != nullptr ? GetWindowThreadProcessId(window, nullptr) : 0;
}

bool ModuleResponseWaiter::OnOwnerThread() const {
  return owner_thread_ == 0 || owner_thread_ == GetCurrentThreadId();
}

bool ModuleResponseWaiter::CheckOwnerThread(const char* function, const char* tag) const {
  if (OnOwnerThread()) return true;
  ORV_LOG_AS(function, kTraceError, "%s Wrong thread,%lu,%lu\n", tag,
             static_cast<unsigned long>(GetCurrentThreadId()),
             static_cast<unsigned long>(owner_thread_));
  return false;
}

bool ModuleResponseWaiter::Deliver(const char* function, const char* tag, const uint8_t* data,
                                   uint32_t length) {
  if (data == nullptr || length == 0) return false;
  const MessageHeaderPeek header = PeekMessageHeader(data, length);
  ORV_LOG_AS(function, kTraceDebug, "%s command: %u, sequence: %u, is response: %s\n", tag,
             header.command, header.sequence, header.is_response ? "true" : "false");
  if (!header.is_response) return false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // No exchange will ever claim it (late or doubled answers, anything a
    // local process sends), or the slot is full: dropped.
    if (!_IsAwaitedLocked(header.command, header.sequence) || slot_.size() >= kSlotCopies) {
      return false;
    }
    try {
      slot_.emplace_back(data, data + length);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  SetEvent(arrived_.Get());
  return true;
}

void ModuleResponseWaiter::Abort() {
  abort_ = true;
  SetEvent(aborted_.Get());
}

ModuleResponseWaiter::Result ModuleResponseWaiter::Wait(INMessage* request, INMessage* answer,
                                                        uint32_t timeout_ms,
                                                        const ServiceWatch& watch) {
  ORV_TRACE_SCOPE("ModuleResponseWaiter::WaitResponse");
  // Elsewhere no answer could ever arrive: the wait would never end.
  if (request == nullptr || answer == nullptr || !OnOwnerThread()) return Result::kWrongThread;
  // Also when the caller did not mark it: an inner wait must leave our
  // answer in the slot.
  const Awaiting awaiting(*this, *request);
  const int32_t count = ++WaitCount;
  ORV_LOGW(kTraceDebug, L"WaitResponse %d %d count %d\n", static_cast<int>(request->GetCommand()),
           static_cast<int>(request->GetSequence()), static_cast<int>(count));
  const Result result = WaitSteps(*this, *request, answer, timeout_ms, watch).Run();
  const int32_t left = --WaitCount;
  ORV_LOGW(kTraceDebug, L"WaitResponse count %d\n", static_cast<int>(left));
  return result;
}

bool ModuleResponseWaiter::WaitResponse(INMessage* request, INMessage* answer,
                                        uint32_t timeout_ms) {
  return Wait(request, answer, timeout_ms) == Result::kAnswered;
}

bool ModuleResponseWaiter::_IsAwaitedLocked(uint32_t command, uint32_t sequence) const {
  return std::find(awaited_.begin(), awaited_.end(), std::make_pair(command, sequence)) !=
         awaited_.end();
}

bool ModuleResponseWaiter::_TakeFromSlot(uint32_t command, uint32_t sequence,
                                         std::vector<uint8_t>* copy) {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto it = slot_.begin(); it != slot_.end();) {
    const MessageHeaderPeek header =
        PeekMessageHeader(it->data(), static_cast<uint32_t>(it->size()));
    if (IsAnswerTo(header, command, sequence)) {
      copy->swap(*it);
      slot_.erase(it);
      return true;
    }
    it = _IsAwaitedLocked(header.command, header.sequence) ? it + 1 : slot_.erase(it);
  }
  return false;
}

}  // namespace orv
