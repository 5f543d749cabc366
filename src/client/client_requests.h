// The request steps both clients share: the caller's names into a record,
// the argument checks with their Invalid Data lines, an exchange's end as the
// caller sees it, the state queries and the two-step account list. Each
// client passes its own log lines and its exchange (where its requests go);
// what they do alike is written here once. Every failure records its reason
// (CallError) before it returns 0.
//
// Threads: the client's own thread, inside one operation.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "client/answer_copy.h"
#include "client/answer_window.h"
#include "client/call_error.h"
#include "client/module_response_waiter.h"
#include "client/query_sizes.h"
#include "diag/tracer.h"
#include "message/record_fields.h"
#include "message/record_text.h"
#include "message/shared_records.h"

namespace orv {

using WaitResult = ModuleResponseWaiter::Result;

// "<tag> Invalid Data,%08x[,%08x]" under the operation's name.
void LogInvalidData(const char* function, const char* tag, const void* a);
void LogInvalidData(const char* function, const char* tag, const void* a, const void* b);
// LogInvalidData, ERROR_INVALID_PARAMETER recorded, and 0.
int InvalidData(const char* function, const char* tag, const void* a);
int InvalidData(const char* function, const char* tag, const void* a, const void* b);

// A caller's UTF-8 name in UTF-16. False for a null name and for bytes that
// are not UTF-8 (stray continuation bytes, overlong forms, surrogates, a
// sequence cut short), whose reason it records: such names would otherwise
// all become U+FFFD and name one account.
bool ConvertName(const char* name, std::wstring* wide);
// ConvertName and the record's field; false, with the reason recorded, when
// either fails (a name over 64 units would name another account). The caller
// logs its Invalid Data line (LogInvalidData, which keeps the reason).
bool PutNameField(char16_t (&field)[kUtf16FieldUnits], const char* name, std::wstring* wide);

// StartUp of both clients, once the node's Start returned `node_started`:
// then the hidden window (`initial_msg_wnd`). 1, or 0 after "<tag> Start
// Failed\n" (Info) or "<tag> Initial Failed\n" (Warning; the node stays
// started until ShutDown).
int FinishStartUp(const char* function, const char* tag, bool node_started,
                  const std::function<bool()>& initial_msg_wnd);
// InitialMsgWnd of both clients: the hidden window `name` on this thread,
// given to the waiter with its direct source; false after "<tag> Create
// window failed. Error code: %d\n" (Warning).
bool MakeClientWindow(const char* function, const char* tag, const wchar_t* name,
                      AnswerWindow& window, ModuleResponseWaiter& waiter, DirectSource* direct);

// IsServerAlive of both clients: 1 while the service's named mutex exists;
// otherwise `line` (Warning) under the operation's name, and 0 with
// ERROR_SERVICE_NOT_ACTIVE.
int ServiceAlive(const char* function, const char* line);

// The reason a failed exchange records (the header's error table).
DWORD ExchangeError(WaitResult result);
// The end of an exchange: 1 when answered; otherwise the failed step's line
// ("SendMessage Failed" when nobody took the request, "Wait timeout" for
// every end of the wait without an answer) under the operation's name, the
// reason recorded, 0. A wrong thread was logged by the exchange itself.
int ReportExchange(WaitResult result, const char* function, const char* send_failed_line,
                   const char* timeout_line);

// The lines of a state query (GetLoginState3, GetClientVKey, the web
// GetLoginState and GetClientVKey). The send and wait lines are wide formats
// with two names.
struct StateQueryLines {
  const char* tag;       // Invalid Data of value and size
  const char* size_tag;  // "<size_tag> Invalid Data\n" for a text buffer under 80
  const wchar_t* send_failed;
  const wchar_t* timeout;
  const char* invalid_answer;  // null: the answer is cut to fit and never refused
};

// A state query's checks, exchange and copy. `fill` (record, first, second)
// puts the names into the request (logging and recording its own refusal)
// and gives the two names its lines show; `exchange` (request, answer) runs
// the exchange.
template <class Traits, class Fill, class Exchange>
int QueryState(const char* function, const StateQueryLines& lines, unsigned int* value, char* data,
               char* text, unsigned int* size, Fill&& fill, Exchange&& exchange) {
  if (value == nullptr || size == nullptr) return InvalidData(function, lines.tag, value, size);
  *value = 0;
  if (text == nullptr) {
    *size = kQueryTextSize;
    return 1;
  }
  if (*size < kQueryTextSize) {
    ORV_LOG_AS(function, kTraceError, "%s Invalid Data\n", lines.size_tag);
    return CallError::Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  typename Traits::Request request;
  std::wstring first;
  std::wstring second;
  if (!fill(request.GetPayload(), &first, &second)) return 0;
  typename Traits::Response answer;
  const WaitResult result = exchange(&request, &answer);
  if (result != WaitResult::kAnswered && result != WaitResult::kWrongThread) {
    ORV_LOGW_AS(function, kTraceWarning,
                result == WaitResult::kNotSent ? lines.send_failed : lines.timeout, first.c_str(),
                second.c_str());
  }
  if (result != WaitResult::kAnswered) return CallError::Fail(ExchangeError(result));
  if (lines.invalid_answer == nullptr) {
    // Texts cut to fit; the text buffer holds at least 80 bytes, as checked.
    CopyStateAnswer(answer.GetPayload(), TextRule::kCut, value, data, text, kShortTextBytes);
    return 1;
  }
  // Whole texts or nothing: both are checked before anything is written.
  if (!CopyStateAnswer(answer.GetPayload(), TextRule::kWhole, value, data, text, *size)) {
    ORV_LOG_AS(function, kTraceWarning, "%s", lines.invalid_answer);
    return CallError::Fail(ERROR_INVALID_DATA);
  }
  return 1;
}

// The lines of the account list.
struct AccountListLines {
  const char* tag;
  const char* send_failed;
  const char* timeout;
  const char* send2_failed;
  const char* timeout2;
};

// The account list in its two exchanges: the ids, then the pt entries of
// those ids. An answer that counts more than the 100 entries its record
// holds is refused (ERROR_INVALID_DATA), in both clients. `exchange`
// (request, answer, time-out) runs an exchange; `to_utf8` converts (and may log) an
// entry.
template <class IdTraits, class PtTraits, class Exchange>
int ListAccounts(const char* function, const AccountListLines& lines, uint32_t value,
                 char** ptEntries, char** idEntries, unsigned int* count, unsigned int* size,
                 Exchange&& exchange, const EntryToUtf8& to_utf8) {
  if (count == nullptr || size == nullptr) return InvalidData(function, lines.tag, count, size);
  if (ptEntries == nullptr || idEntries == nullptr) {
    *count = kAccountListCount;
    *size = kAccountEntrySize;
    return 1;
  }
  typename IdTraits::Request id_request;
  id_request.GetPayload().Value = value;
  typename IdTraits::Response id_answer;
  if (!ReportExchange(exchange(&id_request, &id_answer, IdTraits::kAnswerTimeoutMs), function,
                      lines.send_failed, lines.timeout)) {
    return 0;
  }
  const auto& ids = id_answer.GetPayload();
  const uint32_t n = ids.Count;
  if (n > kAccountEntryCount) {
    ORV_LOG_AS(function, kTraceWarning, "%s Invalid answer,%08x\n", lines.tag, n);
    return CallError::Fail(ERROR_INVALID_DATA);
  }
  if (*size < kAccountEntrySize || *count < n) {
    ORV_LOG_AS(function, kTraceWarning, "%s Buffer is too small.\n", lines.tag);
    return CallError::Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  // Every entry the answer fills needs a buffer of the caller's.
  for (uint32_t i = 0; i < n; ++i) {
    if (ptEntries[i] == nullptr || idEntries[i] == nullptr) {
      return InvalidData(function, lines.tag, ptEntries[i], idEntries[i]);
    }
  }
  *count = n;
  *size = kAccountEntrySize;
  typename PtTraits::Request pt_request;
  auto& wanted = pt_request.GetPayload();
  wanted.Count = n;
  for (uint32_t i = 0; i < n; ++i) {
    std::memcpy(wanted.Entries[i], ids.Entries[i], sizeof wanted.Entries[i]);
  }
  CopyAccountEntries(ids, n, idEntries, kAccountEntrySize, to_utf8);
  typename PtTraits::Response pt_answer;
  if (!ReportExchange(exchange(&pt_request, &pt_answer, PtTraits::kAnswerTimeoutMs), function,
                      lines.send2_failed, lines.timeout2)) {
    return 0;
  }
  // The second answer's own count is not read: it answers the n ids sent.
  CopyAccountEntries(pt_answer.GetPayload(), n, ptEntries, kAccountEntrySize, to_utf8);
  return 1;
}

}  // namespace orv
