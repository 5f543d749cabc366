#include "client/client_calls.h"

namespace orv {

ClientCalls::Scope::Scope(ClientCalls& calls) : calls_(calls) { calls_.state_ += kOneCall; }

ClientCalls::Scope::~Scope() {
  if ((calls_.state_ -= kOneCall) == kReleased) calls_.DestroyNow();
}

bool ClientCalls::Release() {
  // First, so that a call in progress stops waiting; the object lives until
  // the word below says no call is left.
  AbortWaits();
  const uint32_t before = state_.fetch_or(kReleased);
  if ((before & kReleased) != 0 || before / kOneCall != 0) return false;
  DestroyNow();
  return true;
}

}  // namespace orv
