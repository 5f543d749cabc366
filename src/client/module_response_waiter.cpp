#include "client/module_response_waiter.h"

#include "client/posted_answers.h"
#include "diag/tracer.h"
#include "message/in_message.h"

namespace orv {

std::atomic<int32_t> ModuleResponseWaiter::WaitCount{0};

ModuleResponseWaiter::~ModuleResponseWaiter() {
  for (INMessage* answer : pending_) delete answer;
}

void ModuleResponseWaiter::InitialMsgWnd(HWND window, UINT message) {
  window_ = window;
  message_ = message;
}

bool ModuleResponseWaiter::WaitResponse(INMessage* request, INMessage* answer,
                                        uint32_t timeout_ms) {
  ORV_TRACE_SCOPE("ModuleResponseWaiter::WaitResponse");
  if (request == nullptr || answer == nullptr) return false;
  const uint32_t command = request->GetCommand();
  const uint32_t sequence = request->GetSequence();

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
        pending_.push_back(received);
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
    TranslateMessage(&message);
    DispatchMessageW(&message);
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
