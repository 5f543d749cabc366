#include "client/client_requests.h"

#include "base/address_bits.h"
#include "client/service_mutex.h"
#include "diag/string_convert.h"

namespace orv {

void LogInvalidData(const char* function, const char* tag, const void* a) {
  ORV_LOG_AS(function, kTraceWarning, "%s Invalid Data,%08x", tag, AddressBits(a));
}

void LogInvalidData(const char* function, const char* tag, const void* a, const void* b) {
  ORV_LOG_AS(function, kTraceWarning, "%s Invalid Data,%08x,%08x", tag, AddressBits(a),
             AddressBits(b));
}

int InvalidData(const char* function, const char* tag, const void* a) {
  LogInvalidData(function, tag, a);
  return CallError::Fail(ERROR_INVALID_PARAMETER);
}

int InvalidData(const char* function, const char* tag, const void* a, const void* b) {
  LogInvalidData(function, tag, a, b);
  return CallError::Fail(ERROR_INVALID_PARAMETER);
}

bool ConvertName(const char* name, std::wstring* wide) {
  wide->clear();
  if (name == nullptr) {
    CallError::Record(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (StrictUtf8ToWide(name, wide)) return true;
  CallError::Record(ERROR_NO_UNICODE_TRANSLATION);
  return false;
}

bool PutNameField(char16_t (&field)[kUtf16FieldUnits], const char* name, std::wstring* wide) {
  if (!ConvertName(name, wide)) return false;
  if (PutUtf16(field, *wide)) return true;
  CallError::Record(ERROR_INVALID_PARAMETER);
  return false;
}

int FinishStartUp(const char* function, const char* tag, bool node_started,
                  const std::function<bool()>& initial_msg_wnd) {
  if (!node_started) {
    ORV_LOG_AS(function, kTraceInfo, "%s Start Failed\n", tag);
    return 0;
  }
  if (!initial_msg_wnd()) {
    ORV_LOG_AS(function, kTraceWarning, "%s Initial Failed\n", tag);
    return 0;
  }
  return 1;
}

bool MakeClientWindow(const char* function, const char* tag, const wchar_t* name,
                      AnswerWindow& window, ModuleResponseWaiter& waiter, DirectSource* direct) {
  const HWND handle = window.Create(name);
  if (handle == nullptr) {
    ORV_LOG_AS(function, kTraceWarning, "%s Create window failed. Error code: %d\n", tag,
               static_cast<int>(GetLastError()));
    return false;
  }
  waiter.InitialMsgWnd(handle, direct);
  return true;
}

int ServiceAlive(const char* function, const char* line) {
  if (ServiceMutexExists()) return 1;
  ORV_LOG_AS(function, kTraceWarning, "%s", line);
  return CallError::Fail(ERROR_SERVICE_NOT_ACTIVE);
}

DWORD ExchangeError(WaitResult result) {
  switch (result) {
    case WaitResult::kAnswered:
      return ERROR_SUCCESS;
    case WaitResult::kBadAnswer:
      return ERROR_INVALID_DATA;
    case WaitResult::kTimedOut:
      return ERROR_TIMEOUT;
    case WaitResult::kNotSent:
    case WaitResult::kServiceGone:
      return ERROR_SERVICE_NOT_ACTIVE;
    case WaitResult::kAborted:
    case WaitResult::kQuit:
      return ERROR_OPERATION_ABORTED;
    case WaitResult::kWrongThread:
      return ERROR_INVALID_THREAD_ID;
  }
  return ERROR_TIMEOUT;
}

int ReportExchange(WaitResult result, const char* function, const char* send_failed_line,
                   const char* timeout_line) {
  if (result == WaitResult::kAnswered) return 1;
  if (result != WaitResult::kWrongThread) {
    ORV_LOG_AS(function, kTraceWarning, "%s",
               result == WaitResult::kNotSent ? send_failed_line : timeout_line);
  }
  return CallError::Fail(ExchangeError(result));
}

}  // namespace orv
