#include "client/posted_answers.h"

#include <mutex>
#include <unordered_set>

#include "message/in_message.h"

namespace orv {

namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::unordered_set<INMessage*>& InFlightSet() {
  static std::unordered_set<INMessage*> set;
  return set;
}

}  // namespace

bool PostedAnswers::Post(HWND window, UINT message, INMessage* answer) {
  if (answer == nullptr) return false;
  {
    std::lock_guard<std::mutex> guard(Lock());
    InFlightSet().insert(answer);
  }
  // Registered before posting: the window's thread may take it at once.
  if (PostMessageW(window, message, reinterpret_cast<WPARAM>(answer), 0)) return true;
  const DWORD error = GetLastError();
  {
    std::lock_guard<std::mutex> guard(Lock());
    InFlightSet().erase(answer);
  }
  SetLastError(error);
  return false;
}

INMessage* PostedAnswers::Take(WPARAM wparam) {
  INMessage* const answer = reinterpret_cast<INMessage*>(wparam);
  std::lock_guard<std::mutex> guard(Lock());
  return InFlightSet().erase(answer) == 1 ? answer : nullptr;
}

size_t PostedAnswers::InFlight() {
  std::lock_guard<std::mutex> guard(Lock());
  return InFlightSet().size();
}

}  // namespace orv
