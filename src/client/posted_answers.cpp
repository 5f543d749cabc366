#include "client/posted_answers.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "message/in_message.h"

namespace orv {

namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// Each object in flight, with the window it was posted to.
std::unordered_map<INMessage*, HWND>& InFlightMap() {
  static std::unordered_map<INMessage*, HWND> map;
  return map;
}

}  // namespace

bool PostedAnswers::Post(HWND window, UINT message, INMessage* answer) {
  if (answer == nullptr) return false;
  {
    std::lock_guard<std::mutex> guard(Lock());
    InFlightMap()[answer] = window;
  }
  // Registered before posting: the window's thread may take it at once.
  if (PostMessageW(window, message, reinterpret_cast<WPARAM>(answer), 0)) return true;
  const DWORD error = GetLastError();
  {
    std::lock_guard<std::mutex> guard(Lock());
    InFlightMap().erase(answer);
  }
  SetLastError(error);
  return false;
}

INMessage* PostedAnswers::Take(WPARAM wparam) {
  INMessage* const answer = reinterpret_cast<INMessage*>(wparam);
  std::lock_guard<std::mutex> guard(Lock());
  return InFlightMap().erase(answer) == 1 ? answer : nullptr;
}

size_t PostedAnswers::DiscardPostedTo(HWND window) {
  std::vector<INMessage*> discarded;
  {
    std::lock_guard<std::mutex> guard(Lock());
    for (auto it = InFlightMap().begin(); it != InFlightMap().end();) {
      if (it->second == window) {
        discarded.push_back(it->first);
        it = InFlightMap().erase(it);
      } else {
        ++it;
      }
    }
  }
  for (INMessage* answer : discarded) delete answer;
  return discarded.size();
}

size_t PostedAnswers::InFlight() {
  std::lock_guard<std::mutex> guard(Lock());
  return InFlightMap().size();
}

}  // namespace orv
