#include "client/lumen_client.h"

#include <cstring>
#include <string>

#include "base/address_bits.h"
#include "base/meeting_point.h"
#include "client/answer_copy.h"
#include "client/query_sizes.h"
#include "client/service_mutex.h"
#include "diag/string_convert.h"
#include "diag/tracer.h"
#include "message/client_message_factory.h"
#include "message/command_table.h"
#include "message/message_header_peek.h"
#include "message/record_text.h"

namespace orv {

namespace {

// The five values the node is started with: heartbeat every 100 ms, a
// protection check every 500 ms, 1000 ms for a registry lock.
const NodeStartOptions kStartOptions = {2, 5, 100, 500, kStateRegistryLockTimeoutMs};

// A caller's name, converted, into a record's UTF-16 field; false when it
// does not fit (more than 64 units), so that the call is refused rather than
// sent with a name cut short.
template <size_t N>
bool PutName(char16_t (&field)[N], const std::wstring& name) {
  return PutUtf16(field, name);
}

// One received account entry as UTF-8.
std::string EntryAsUtf8(const char16_t (&entry)[kUtf16FieldUnits]) {
  return WideToUtf8(GetUtf16AsWide(entry));
}

// "<tag> Invalid Data,<a>,<b>", logged under the operation's name.
void LogInvalidData(const char* function, const char* tag, const void* a, const void* b) {
  ORV_LOG_AS(function, kTraceWarning, "%s Invalid Data,%08x,%08x", tag, AddressBits(a),
             AddressBits(b));
}

// Both names given; otherwise the operation's Invalid Data line.
bool NamesGiven(const char* function, const char* tag, const char* name1, const char* name2) {
  if (name1 != nullptr && name2 != nullptr) return true;
  LogInvalidData(function, tag, name1, name2);
  return false;
}

// Both converted names into the record's fields; when either does not fit,
// the operation's Invalid Data line with the caller's pointers.
template <class Record>
bool PutNames(const char* function, const char* tag, Record& record, const char* name1,
              const char* name2, const std::wstring& wide1, const std::wstring& wide2) {
  if (PutName(record.Name2, wide2) && PutName(record.Name1, wide1)) return true;
  LogInvalidData(function, tag, name1, name2);
  return false;
}

}  // namespace

LumenClient::LumenClient() = default;

LumenClient::~LumenClient() {
  // The receiver thread calls into this object; it ends before we do.
  if (started_) {
    window_.Destroy();
    Stop();
  }
}

int LumenClient::StartUp() {
  ORV_TRACE_SCOPE("LumenClient::StartUp");
  if (!Start(kServiceGroupName, kClientModule, &kStartOptions)) {
    ORV_LOG(kTraceInfo, "[!LU-LC-SU!] Start Failed\n");
    return 0;
  }
  started_ = true;
  // The service answers a node it finds in the group's node registry only:
  // a client without a record there would wait out every call, for good.
  if (!IsRegistered()) {
    ORV_LOG(kTraceWarning,
            "[!LU-LC-SU!] Register Failed: the node registry of %s is full or its lock "
            "was held past %u ms\n",
            kServiceGroupName, static_cast<unsigned>(kStateRegistryLockTimeoutMs));
    return 0;
  }
  if (!InitialMsgWnd()) {
    // The node stays started until ShutDown.
    ORV_LOG(kTraceWarning, "[!LU-LC-SU!] Initial Failed\n");
    return 0;
  }
  return 1;
}

bool LumenClient::InitialMsgWnd() {
  ORV_TRACE_NAME("LumenClient::InitialMsgWnd");
  const HWND window = window_.Create(L"LumenClientWnd");
  if (window == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-IMW!] Create window failed. Error code: %d\n",
            static_cast<int>(GetLastError()));
    return false;
  }
  waiter_.InitialMsgWnd(window, AnswerWindow::kAnswerMessage);
  waiter_.SetDirectSource(&hand_off_);
  return true;
}

int LumenClient::ShutDown() {
  ORV_TRACE_SCOPE("LumenClient::ShutDown");
  // Answers still queued are freed with the window; the waiter keeps its
  // copy of the old handle, on which a wait ends at once.
  window_.Destroy();
  started_ = false;
  return Stop() ? 1 : 0;
}

int LumenClient::IsServerAlive() {
  ORV_TRACE_SCOPE("LumenClient::IsServerAlive");
  if (ServiceMutexExists()) return 1;
  ORV_LOG(kTraceWarning, "[LU-LC-ISA] didn't work");
  return 0;
}

BOOL LumenClient::PostMessageW(INMessage* message) {
  ORV_TRACE_SCOPE("LumenClient::PostMessageW");
  return window_.Post(message) ? TRUE : FALSE;
}

bool LumenClient::WaitResponse(INMessage* request, INMessage* answer, uint32_t timeout_ms) {
  ORV_TRACE_SCOPE("LumenClient::WaitResponse");
  return waiter_.WaitResponse(request, answer, timeout_ms);
}

// Receiver thread.
void LumenClient::OnReceiveMessage(const uint8_t* data, uint32_t length) {
  ORV_TRACE_NAME("LumenClient::OnReceiveMessage");
  if (data == nullptr || length == 0) return;
  const MessageHeaderPeek header = PeekMessageHeader(data, length);
  ORV_LOG(kTraceDebug, "[!LU-LC-ORM!] command: %u, sequence: %u, is response: %s\n",
          header.command, header.sequence, header.is_response ? "true" : "false");
  // No wait will ever claim it (answers nobody waits for, late or doubled
  // answers, anything a local process sends): dropped before it is made.
  if (!header.is_response || !waiter_.IsAwaited(header.command, header.sequence)) return;
  // A wait in progress takes it without a post and a look at its queue.
  if (hand_off_.Offer(data, length)) return;
  PostAnswer(data, length);
}

void LumenClient::PostAnswer(const uint8_t* data, uint32_t length) {
  // Its lines are the receiver's, wherever it runs.
  ORV_TRACE_NAME("LumenClient::OnReceiveMessage");
  INMessage* message = ClientMessageFactory::CreateMessage(data, length);
  if (message == nullptr) return;
  if (!PostMessageW(message)) {
    // Also when there is no window: the answer is dropped, never posted to
    // this thread's queue instead.
    ORV_LOG(kTraceWarning, "[!LU-LC-ORM!] PostMessage Failed. Error code: %d\n",
            static_cast<int>(GetLastError()));
    delete message;
  }
}

bool LumenClient::_SendToService(INMessage* request, SendMode mode) {
  return SendMessageTo(request, 0, kServiceModule, kServiceGroupName, mode);
}

bool LumenClient::_SendAndWait(const char* function, const char* tag, INMessage* request,
                               INMessage* answer, uint32_t timeout_ms,
                               const char* send_failed_line, const char* timeout_line) {
  // Refused before sending: no answer could reach a wait on this thread.
  if (!waiter_.CheckOwnerThread(function, tag)) return false;
  const ModuleResponseWaiter::Awaiting awaiting(waiter_, *request);
  if (!_SendToService(request)) {
    ORV_LOG_AS(function, kTraceWarning, "%s", send_failed_line);
    return false;
  }
  if (!WaitResponse(request, answer, timeout_ms)) {
    ORV_LOG_AS(function, kTraceWarning, "%s", timeout_line);
    return false;
  }
  return true;
}

int LumenClient::_SendOnly(const char* function, INMessage* request,
                           const char* send_failed_line) {
  if (_SendToService(request, SendMode::kNotAwaited)) return 1;
  ORV_LOG_AS(function, kTraceWarning, "%s", send_failed_line);
  return 0;
}

int LumenClient::SetLoginState2(const char* name1, const char* name2, unsigned int value1,
                                unsigned int value2, unsigned int value3, const char* text) {
  ORV_TRACE_SCOPE("LumenClient::SetLoginState2");
  using Traits = CommandTraits<kCmdSetLoginState2>;
  static constexpr const char* kTag = "[!LU-LC-SLS2!]";
  if (!NamesGiven(orv_trace_function, kTag, name1, name2)) return 0;
  if (text == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-SLS2!] Invalid Data,%08x", AddressBits(text));
    return 0;
  }
  Traits::Request request;
  ReqSetAccountState2& record = request.GetPayload();
  record.Value1 = value1;
  record.Value2 = value2;
  record.Value3 = value3;
  if (!PutByteText(record.Text, text)) {
    ORV_LOG(kTraceWarning, "[!LU-LC-SLS2!] Invalid Data,%08x", AddressBits(text));
    return 0;
  }
  if (!PutNames(orv_trace_function, kTag, record, name1, name2, Utf8ToWide(name1),
                Utf8ToWide(name2))) {
    return 0;
  }
  Traits::Response answer;
  // An answer in time is success; its content is not examined.
  return _SendAndWait(orv_trace_function, kTag, &request, &answer, Traits::kAnswerTimeoutMs,
                      "[!LU-LC-SLS2!] SendMessage Failed.\n", "[!LU-LC-SLS2!] Wait timeout.\n")
             ? 1
             : 0;
}

int LumenClient::GetLoginState2(const char* name1, const char* name2, char* text,
                                unsigned int* size) {
  ORV_TRACE_SCOPE("LumenClient::GetLoginState2");
  using Traits = CommandTraits<kCmdGetLoginState2>;
  static constexpr const char* kTag = "[!LU-LC-GLS2!]";
  if (size == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-GLS2!] Invalid Data,%08x", AddressBits(size));
    return 0;
  }
  if (text == nullptr) {
    *size = kQueryTextSize;
    return 1;
  }
  if (*size < kQueryTextSize) {
    ORV_LOG(kTraceError, "[!LU-LC-GLS2!] Invalid Data\n");
    return 0;
  }
  if (!NamesGiven(orv_trace_function, kTag, name1, name2)) return 0;
  Traits::Request request;
  if (!PutNames(orv_trace_function, kTag, request.GetPayload(), name1, name2, Utf8ToWide(name1),
                Utf8ToWide(name2))) {
    return 0;
  }
  Traits::Response answer;
  if (!_SendAndWait(orv_trace_function, kTag, &request, &answer, Traits::kAnswerTimeoutMs,
                    "[!LU-LC-GLS2!] SendMessage Failed.\n", "[!LU-LC-GLS2!] Wait timeout.\n")) {
    return 0;
  }
  // `size` stays as the caller gave it.
  if (!CopyAnswerText(answer.GetPayload().Text, sizeof answer.GetPayload().Text, TextRule::kWhole,
                      text, *size)) {
    ORV_LOG(kTraceWarning, "[!LU-LC-GLS2!] Invalid answer\n");
    return 0;
  }
  return 1;
}

template <uint32_t Command>
int LumenClient::_QueryState(const char* function, const StateQueryLines& lines,
                             const char* name1, const char* name2, unsigned int* value,
                             char* data, char* text, unsigned int* size) {
  ORV_TRACE_NAME(function);
  using Traits = CommandTraits<Command>;
  if (value == nullptr || size == nullptr) {
    LogInvalidData(function, lines.tag, value, size);
    return 0;
  }
  *value = 0;
  if (text == nullptr) {
    *size = kQueryTextSize;
    return 1;
  }
  if (*size < kQueryTextSize) {
    ORV_LOG(kTraceError, "%s Invalid Data\n", lines.size_tag);
    return 0;
  }
  if (!NamesGiven(function, lines.tag, name1, name2)) return 0;
  const std::wstring wide1 = Utf8ToWide(name1);
  const std::wstring wide2 = Utf8ToWide(name2);
  typename Traits::Request request;
  if (!PutNames(function, lines.tag, request.GetPayload(), name1, name2, wide1, wide2)) return 0;
  const std::wstring& first = lines.second_name_first ? wide2 : wide1;
  const std::wstring& second = lines.second_name_first ? wide1 : wide2;
  if (!waiter_.CheckOwnerThread(function, lines.tag)) return 0;
  const ModuleResponseWaiter::Awaiting awaiting(waiter_, request);
  if (!_SendToService(&request)) {
    ORV_LOGW(kTraceWarning, lines.send_failed, first.c_str(), second.c_str());
    return 0;
  }
  typename Traits::Response answer;
  if (!WaitResponse(&request, &answer, Traits::kAnswerTimeoutMs)) {
    ORV_LOGW(kTraceWarning, lines.timeout, first.c_str(), second.c_str());
    return 0;
  }
  // Whole texts or nothing: both are checked before anything is written.
  if (!CopyStateAnswer(answer.GetPayload(), TextRule::kWhole, value, data, text, *size)) {
    ORV_LOG_AS(function, kTraceWarning, "%s", lines.invalid_answer);
    return 0;
  }
  return 1;
}

int LumenClient::GetLoginState3(const char* name1, const char* name2, unsigned int* value,
                                char* data, char* text, unsigned int* size) {
  ORV_TRACE_SCOPE("LumenClient::GetLoginState3");
  static const StateQueryLines kLines = {
      "[!LU-LC-GLS3!]", "[!LU-LC-GLS3!]", L"[!LU-LC-GLS3!] SendMessage Failed,%s,%s\n",
      L"[!LU-LC-GLS3!] Wait timeout,%s,%s\n", "[!LU-LC-GLS3!] Invalid answer\n", false};
  return _QueryState<kCmdGetLoginState3>(orv_trace_function, kLines, name1, name2, value, data,
                                         text, size);
}

int LumenClient::GetClientVKey(const char* name1, const char* name2, unsigned int* value,
                               char* data, char* text, unsigned int* size) {
  ORV_TRACE_SCOPE("LumenClient::GetClientVKey");
  // Its short-buffer line carries GetLoginState2's tag, and its send and
  // wait lines name the second text first.
  static const StateQueryLines kLines = {
      "[!LU-LC-GCVK!]", "[!LU-LC-GLS2!]", L"[!LU-LC-GCVK!] SendMessage Failed,%s,%s\n",
      L"[!LU-LC-GCVK!] Wait timeout,%s,%s\n", "[!LU-LC-GCVK!] Invalid answer\n", true};
  return _QueryState<kCmdGetClientVKey>(orv_trace_function, kLines, name1, name2, value, data,
                                        text, size);
}

int LumenClient::DelLoginState2(const char* name1, const char* name2, unsigned int value) {
  ORV_TRACE_SCOPE("LumenClient::DelLoginState2");
  using Traits = CommandTraits<kCmdDelLoginState2>;
  static constexpr const char* kTag = "[!LU-LC-DLS2!]";
  if (!NamesGiven(orv_trace_function, kTag, name1, name2)) return 0;
  const std::wstring wide1 = Utf8ToWide(name1);
  const std::wstring wide2 = Utf8ToWide(name2);
  Traits::Request request;
  request.GetPayload().Value = value;
  if (!PutNames(orv_trace_function, kTag, request.GetPayload(), name1, name2, wide1, wide2)) {
    return 0;
  }
  // Written before sending, so that a failed send still names the account.
  ORV_LOGW(kTraceInfo, L"[!LU-LC-DLS2!] Name = %s,%s,%u", wide1.c_str(), wide2.c_str(), value);
  Traits::Response answer;
  return _SendAndWait(orv_trace_function, kTag, &request, &answer, Traits::kAnswerTimeoutMs,
                      "[!LU-LC-DLS2!] SendMessage Failed.\n", "[!LU-LC-DLS2!] Wait timeout.\n")
             ? 1
             : 0;
}

int LumenClient::GetAccountEntries2(unsigned int value, char** ptEntries, char** idEntries,
                                    unsigned int* count, unsigned int* size) {
  ORV_TRACE_SCOPE("LumenClient::GetAccountEntries2");
  using IdTraits = CommandTraits<kCmdGetAccountIdEntries2>;
  using PtTraits = CommandTraits<kCmdGetAccountPtEntries2>;
  static constexpr const char* kTag = "[!LU-LC-GAE2!]";
  if (count == nullptr || size == nullptr) {
    LogInvalidData(orv_trace_function, kTag, count, size);
    return 0;
  }
  if (ptEntries == nullptr || idEntries == nullptr) {
    *count = kAccountListCount;
    *size = kAccountEntrySize;
    return 1;
  }

  IdTraits::Request id_request;
  id_request.GetPayload().Value = value;
  IdTraits::Response ids;
  if (!_SendAndWait(orv_trace_function, kTag, &id_request, &ids, IdTraits::kAnswerTimeoutMs,
                    "[!LU-LC-GAE2!] SendMessage Failed.\n", "[!LU-LC-GAE2!] Wait timeout.\n")) {
    return 0;
  }

  const uint32_t n = ids.GetPayload().Count;
  // The record holds 100 entries; a larger count is not a list we can read.
  if (n > kAccountEntryCount) {
    ORV_LOG(kTraceWarning, "[!LU-LC-GAE2!] Invalid answer,%08x\n", n);
    return 0;
  }
  if (*size < kAccountEntrySize || *count < n) {
    ORV_LOG(kTraceWarning, "[!LU-LC-GAE2!] Buffer is too small.\n");
    return 0;
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (ptEntries[i] == nullptr || idEntries[i] == nullptr) {
      LogInvalidData(orv_trace_function, kTag, ptEntries[i], idEntries[i]);
      return 0;
    }
  }
  *count = n;
  *size = kAccountEntrySize;

  PtTraits::Request pt_request;
  pt_request.GetPayload().Count = n;
  for (uint32_t i = 0; i < n; ++i) {
    std::memcpy(pt_request.GetPayload().Entries[i], ids.GetPayload().Entries[i],
                sizeof pt_request.GetPayload().Entries[i]);
  }
  CopyAccountEntries(ids.GetPayload(), n, idEntries, kAccountEntrySize, &EntryAsUtf8);
  PtTraits::Response pts;
  if (!_SendAndWait(orv_trace_function, kTag, &pt_request, &pts, PtTraits::kAnswerTimeoutMs,
                    "[!LU-LC-GAE2!] SendMessage2 Failed.\n", "[!LU-LC-GAE2!] Wait2 timeout.\n")) {
    return 0;
  }
  // The second answer's own Count is not read.
  CopyAccountEntries(pts.GetPayload(), n, ptEntries, kAccountEntrySize, &EntryAsUtf8);
  return 1;
}

int LumenClient::SetGameInfo(unsigned int value1, unsigned int value2, unsigned int value3,
                             unsigned int value4, const char* name1, const char* name2) {
  ORV_TRACE_SCOPE("LumenClient::SetGameInfo");
  static constexpr const char* kTag = "[!LU-LC-SGI2!]";
  if (!NamesGiven(orv_trace_function, kTag, name1, name2)) return 0;
  CommandTraits<kCmdSetGameInfo>::Request request;
  ReqSetGameInfo2& record = request.GetPayload();
  record.Value1 = value1;
  record.Value2 = value2;
  record.Value4 = value4;
  record.Value3 = value3;
  if (!PutNames(orv_trace_function, kTag, record, name1, name2, Utf8ToWide(name1),
                Utf8ToWide(name2))) {
    return 0;
  }
  // Not awaited: an answer, if one comes, is dropped on arrival.
  return _SendOnly(orv_trace_function, &request, "[!LU-LC-SGI2!] SendMessage Failed.\n");
}

int LumenClient::SetWindowGameInfo(unsigned int value1, unsigned int value2, unsigned int value3,
                                   int flag) {
  ORV_TRACE_SCOPE("LumenClient::SetWindowGameInfo");
  CommandTraits<kCmdSetWindowGameInfo>::Request request;
  ReqSetGameWindowInfo& record = request.GetPayload();
  record.Value1 = value1;
  record.Value2 = value2;
  record.Value3 = value3;
  // A boolean passed as 32 bits: its low byte travels.
  record.Flag = static_cast<uint8_t>(static_cast<unsigned int>(flag) & 0xffu);
  // The same line as SetLoginState2's.
  return _SendOnly(orv_trace_function, &request, "[!LU-LC-SLS2!] SendMessage Failed.\n");
}

int LumenClient::UpdateWindowGameHandle(unsigned int value) {
  ORV_TRACE_SCOPE("LumenClient::UpdateWindowGameHandle");
  CommandTraits<kCmdUpdateWindowGameHandle>::Request request;
  request.GetPayload().Value = value;
  return _SendOnly(orv_trace_function, &request, "[!LU-LC-UWGH!] SendMessage Failed.\n");
}

int LumenClient::UpdateGameInfo(unsigned int value1, unsigned int value2) {
  ORV_TRACE_SCOPE("LumenClient::UpdateGameInfo");
  CommandTraits<kCmdUpdateGameInfo>::Request request;
  request.GetPayload().Value1 = value1;
  request.GetPayload().Value2 = value2;
  return _SendOnly(orv_trace_function, &request, "[!LU-LC-UGI!] SendMessage Failed.\n");
}

}  // namespace orv
