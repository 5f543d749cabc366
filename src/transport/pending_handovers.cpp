#include "transport/pending_handovers.h"

namespace orv {

void PendingHandovers::AddPosted(MessageBase* event) {
  std::lock_guard<std::mutex> guard(lock_);
  events_.emplace(event, nullptr);
}

void PendingHandovers::AddSent(MessageBase* event, bool* taken) {
  std::lock_guard<std::mutex> guard(lock_);
  events_.emplace(event, taken);
}

bool PendingHandovers::Take(MessageBase* event) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto entry = events_.find(event);
  if (entry == events_.end()) return false;
  if (entry->second != nullptr) *entry->second = true;
  events_.erase(entry);
  return true;
}

bool PendingHandovers::Reclaim(MessageBase* event, const bool& taken) {
  std::lock_guard<std::mutex> guard(lock_);
  // Not taken: nobody had it, so the entry under its address is its own.
  if (taken) return false;
  events_.erase(event);
  return true;
}

std::vector<MessageBase*> PendingHandovers::TakeAll() {
  std::vector<MessageBase*> left;
  std::lock_guard<std::mutex> guard(lock_);
  left.reserve(events_.size());
  for (const auto& entry : events_) {
    if (entry.second != nullptr) *entry.second = true;
    left.push_back(entry.first);
  }
  events_.clear();
  return left;
}

void PendingHandovers::AddListenRequest(const ListenRequest* request) {
  std::lock_guard<std::mutex> guard(lock_);
  listen_requests_.insert(request);
}

void PendingHandovers::RemoveListenRequest(const ListenRequest* request) {
  std::lock_guard<std::mutex> guard(lock_);
  listen_requests_.erase(request);
}

bool PendingHandovers::TakeListenRequest(uintptr_t lparam, uint32_t message, uint32_t port) {
  const auto* request = reinterpret_cast<const ListenRequest*>(lparam);
  std::lock_guard<std::mutex> guard(lock_);
  if (listen_requests_.count(request) == 0) return false;
  if (request->message != message || request->port != port) return false;
  listen_requests_.erase(request);
  return true;
}

}  // namespace orv
