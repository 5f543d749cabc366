#include "client/module_response_waiter.h"

#include <algorithm>

#include <memory>

#include "base/timer_message.h"
#include "client/direct_answer_source.h"
#include "client/posted_answers.h"
#include "csnet/direct_message_sink.h"
#include "diag/tracer.h"
#include "message/client_message_factory.h"
#include "message/in_message.h"
#include "message/message_header_peek.h"

namespace orv {

namespace {

// The wait's own answer, read from its direct source: taken as the queue
// would have given it (the factory's object, decoded into the answer);
// anything else is left to its usual way.
class OwnAnswer final : public DirectMessageSink {
 public:
  OwnAnswer(uint32_t command, uint32_t sequence, INMessage* answer)
      : command_(command), sequence_(sequence), answer_(answer) {}

  bool OfferMessage(const uint8_t* data, uint32_t length) override {
    if (taken_ || data == nullptr || length == 0) return false;
    const MessageHeaderPeek header = PeekMessageHeader(data, length);
    if (!header.is_response || header.command != command_ || header.sequence != sequence_) {
      return false;
    }
    std::unique_ptr<INMessage> received(ClientMessageFactory::CreateMessage(data, length));
    if (!received || !received->IsResponse()) return false;
    result_ = answer_->Decode(received->GetData(), received->GetSize());
    taken_ = true;
    return true;
  }
  bool Satisfied() const override { return taken_; }
  bool Result() const { return result_; }

 private:
  const uint32_t command_;
  const uint32_t sequence_;
  INMessage* const answer_;
  bool taken_ = false;
  bool result_ = false;
};

}  // namespace

std::atomic<int32_t> ModuleResponseWaiter::WaitCount{0};

ModuleResponseWaiter::~ModuleResponseWaiter() {
  for (INMessage* answer : pending_) delete answer;
}

ModuleResponseWaiter::Awaiting::Awaiting(ModuleResponseWaiter& waiter, const INMessage& request)
    : waiter_(waiter), command_(request.GetCommand()), sequence_(request.GetSequence()) {
  std::lock_guard<std::mutex> guard(waiter_.awaited_lock_);
  waiter_.awaited_.emplace_back(command_, sequence_);
}

ModuleResponseWaiter::Awaiting::~Awaiting() {
  std::lock_guard<std::mutex> guard(waiter_.awaited_lock_);
  auto& awaited = waiter_.awaited_;
  const auto it = std::find(awaited.begin(), awaited.end(), std::make_pair(command_, sequence_));
  if (it != awaited.end()) awaited.erase(it);
}

bool ModuleResponseWaiter::IsAwaited(uint32_t command, uint32_t sequence) const {
  std::lock_guard<std::mutex> guard(awaited_lock_);
  return std::find(awaited_.begin(), awaited_.end(), std::make_pair(command, sequence)) !=
         awaited_.end();
}

void ModuleResponseWaiter::InitialMsgWnd(HWND window, UINT message) {
  window_ = window;
  message_ = message;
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

bool ModuleResponseWaiter::WaitResponse(INMessage* request, INMessage* answer,
                                        uint32_t timeout_ms) {
  ORV_TRACE_SCOPE("ModuleResponseWaiter::WaitResponse");
  // Elsewhere no answer could ever arrive: the wait would never end.
  if (request == nullptr || answer == nullptr || !OnOwnerThread()) return false;
  const uint32_t command = request->GetCommand();
  const uint32_t sequence = request->GetSequence();
  // Also when the caller did not mark it: an inner wait must park our answer.
  const Awaiting awaiting(*this, *request);

  const int32_t count = ++WaitCount;
  ORV_LOGW(kTraceDebug, L"WaitResponse %d %d count %d\n", static_cast<int>(command),
           static_cast<int>(sequence), static_cast<int>(count));
  const DWORD start = GetTickCount();
  OwnAnswer own(command, sequence, answer);
  // After the request was sent, while the answer is on its way.
  HANDLE direct = direct_ != nullptr ? direct_->BeginDirect() : nullptr;
  int direct_budget = kDirectDatagramBudget;

  bool result = false;
  bool quit = false;
  // The first look at the queue is the wait itself: it returns at once when
  // anything is queued (MWMO_INPUTAVAILABLE), and the answer is seldom there
  // yet, so an empty peek before it would be a system round trip for nothing.
  // The window is asked for directly (no round trip for a window of this
  // thread).
  bool look = false;
  if (!IsWindow(window_)) look = true;
  for (;;) {
    MSG message;
    // What is queued for the window is taken first, without a wait.
    SetLastError(ERROR_SUCCESS);
    if (!look || !PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) {
      // The window is gone (or was never there): nothing more can arrive. A
      // sent message served inside the peek may have left that error too,
      // so the window itself is asked before the wait gives up.
      if (look && GetLastError() == ERROR_INVALID_WINDOW_HANDLE && !IsWindow(window_)) break;
      const DWORD spent = GetTickCount() - start;
      if (spent >= timeout_ms) {
        // Out of time before the first look (a time-out of 0, say): what is
        // queued already still counts.
        if (!look) {
          look = true;
          continue;
        }
        break;
      }
      // Sleeps until something new reaches the thread's queue (a message for
      // another window as well: the peek then finds nothing, and the wait
      // goes on), the direct source has something, or the time-out: no
      // timer needed to notice it. Only the first wait counts what was
      // queued before: a message for another window that no peek here takes
      // would end every later one at once.
      const DWORD woke = MsgWaitForMultipleObjectsEx(direct != nullptr ? 1 : 0, &direct,
                                                     timeout_ms - spent, QS_ALLINPUT,
                                                     look ? 0 : MWMO_INPUTAVAILABLE);
      look = true;
      if (direct != nullptr && woke == WAIT_OBJECT_0) {
        direct_budget -= direct_->ReadDirect(&own, direct_budget);
        if (own.Satisfied()) {
          result = own.Result();
          break;
        }
        // More datagrams than any answer takes, and not this wait's answer:
        // a stream of others (a flood from another process, say), which the
        // service thread reads faster and drops. The reading goes back to
        // it; the wait goes on through its queue, and its time-out holds.
        if (direct_budget <= 0) {
          direct_->EndDirect();
          direct = nullptr;
        }
      }
      continue;
    }
    if (message.message == WM_QUIT) {
      quit = true;
      break;
    }
    if (message.message == message_) {
      INMessage* received = PostedAnswers::Take(message.wParam);
      if (received != nullptr && received->IsResponse()) {
        if (received->GetCommand() == command && received->GetSequence() == sequence) {
          result = answer->Decode(received->GetData(), received->GetSize());
          delete received;
          break;
        }
        // Parked for an outer wait of this thread; nothing can claim the rest.
        if (IsAwaited(received->GetCommand(), received->GetSequence())) {
          pending_.push_back(received);
        } else {
          delete received;
        }
        // A stream of answers for other requests neither holds the wait past
        // its time-out nor grows the parked list without end.
        if (GetTickCount() - start >= timeout_ms) break;
        continue;
      }
      // Not an answer object of ours: nothing to dispatch it to.
      delete received;
      if (GetTickCount() - start >= timeout_ms) break;
      continue;
    }
    // Any process can post a timer message whose lParam DispatchMessage
    // would call; no timer of this window has one.
    if (!IsTimerWithCallback(message.message, static_cast<uintptr_t>(message.lParam))) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (GetTickCount() - start >= timeout_ms) break;
  }

  if (direct != nullptr) direct_->EndDirect();
  _RepostPending();
  if (quit) PostQuitMessage(0);

  const int32_t left = --WaitCount;
  ORV_LOGW(kTraceDebug, L"WaitResponse count %d\n", static_cast<int>(left));
  return result;
}

void ModuleResponseWaiter::_RepostPending() {
  for (INMessage* parked : pending_) {
    // A post the window refuses would strand the object: free it instead.
    if (!PostedAnswers::Post(window_, message_, parked)) delete parked;
  }
  pending_.clear();
}

}  // namespace orv
