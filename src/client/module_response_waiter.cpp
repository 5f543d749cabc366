#include "client/module_response_waiter.h"

#include <algorithm>

#include "base/timer_message.h"
#include "client/posted_answers.h"
#include "diag/tracer.h"
#include "message/in_message.h"

namespace orv {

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
  ++depth_;
  ORV_LOGW(kTraceDebug, L"WaitResponse %d %d count %d\n", static_cast<int>(command),
           static_cast<int>(sequence), static_cast<int>(count));
  const DWORD start = GetTickCount();
  // Restarts the timer when an outer wait runs one already.
  SetTimer(window_, kTimerId, kTimerPeriodMs, nullptr);

  bool result = false;
  bool quit = false;
  for (;;) {
    MSG message;
    const BOOL got = GetMessageW(&message, window_, 0, 0);
    if (got == 0) {
      quit = true;
      break;
    }
    // The window is gone (or was never there): nothing more can arrive.
    if (got == -1) break;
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
    // would call; the waiter's own timer has none.
    if (!IsTimerWithCallback(message.message, static_cast<uintptr_t>(message.lParam))) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (GetTickCount() - start >= timeout_ms) break;
  }

  _RepostPending();
  if (quit) PostQuitMessage(0);

  const int32_t left = --WaitCount;
  ORV_LOGW(kTraceDebug, L"WaitResponse count %d\n", static_cast<int>(left));
  if (--depth_ < 1) KillTimer(window_, kTimerId);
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
