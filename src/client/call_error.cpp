#include "client/call_error.h"

namespace orv {

namespace {
thread_local DWORD recorded = ERROR_SUCCESS;
}  // namespace

CallError::CallError() : outer_(recorded) { recorded = ERROR_SUCCESS; }

CallError::~CallError() {
  const DWORD code = recorded;
  recorded = outer_;
  SetLastError(code);
}

void CallError::Record(DWORD code) { recorded = code; }

}  // namespace orv
