#include "transport/window_message_checks.h"

#include "base/timer_message.h"

namespace orv {

namespace window_message {

static_assert(kTimer == kTimerMessage, "one WM_TIMER");

QueuedAction ClassifyQueued(uint32_t message, uintptr_t lparam, bool quit_requested) {
  if (message == kQuit) return quit_requested ? QueuedAction::kEndLoop : QueuedAction::kDrop;
  if (IsTimerWithCallback(message, lparam)) return QueuedAction::kDrop;
  return QueuedAction::kDispatch;
}

Route RouteMessage(uint32_t message, uintptr_t wparam) {
  switch (message) {
    case kTimer:
      return wparam < kTimerIdBase ? Route::kInternalTimer : Route::kCallerTimer;
    case kDispatch:
      return Route::kEvent;
    case kAddListenPort:
    case kRemoveListenPort:
      return Route::kListenRequest;
    default:
      return Route::kOther;
  }
}

uint32_t CallerTimerId(uintptr_t wparam) { return static_cast<uint32_t>(wparam - kTimerIdBase); }

CopyDataCheck CheckCopyData(bool listening, bool has_record, size_t size, bool has_data) {
  if (!listening) return CopyDataCheck::kNotListening;
  // A size without data (possible from a sender in this process) is refused
  // like an oversized one: there is nothing to copy from.
  if (!has_record || size >= kMaxFrameSize || (size != 0 && !has_data)) {
    return CopyDataCheck::kInvalid;
  }
  return CopyDataCheck::kAccept;
}

}  // namespace window_message

}  // namespace orv
