#include "client/web_lumen_client.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "base/address_bits.h"
#include "base/meeting_point.h"
#include "client/answer_copy.h"
#include "client/query_sizes.h"
#include "client/service_mutex.h"
#include "csnet/client_proc_node_proxy_impl.h"
#include "diag/string_convert.h"
#include "diag/tracer.h"
#include "message/client_message_factory.h"
#include "message/command_table.h"
#include "message/message_header_peek.h"
#include "message/record_text.h"

namespace orv {

namespace {

const wchar_t kWindowName[] = L"LumenWebClientWnd";

// One received account entry as UTF-8, logged as it is handed on.
std::string LoggedEntryAsUtf8(const char16_t (&entry)[kUtf16FieldUnits]) {
  ORV_TRACE_NAME("CWebLumenClient::GetAccountEntries");
  std::string utf8 = WideToUtf8(GetUtf16AsWide(entry));
  ORV_LOG(kTraceDebug, "%s", utf8.c_str());
  return utf8;
}

// The name in both UTF-16 fields of a query; false when it does not fit.
bool PutQueryName(AccountNamesRecord& record, const std::wstring& name) {
  return PutUtf16(record.Name2, name) && PutUtf16(record.Name1, name);
}

}  // namespace

CWebLumenClient::CWebLumenClient() = default;

CWebLumenClient::~CWebLumenClient() { CClientProcNode::Stop(); }

int CWebLumenClient::StartUp() {
  ORV_TRACE_SCOPE("CWebLumenClient::StartUp");
  if (!Start(kServiceGroupName, kClientModule)) {
    ORV_LOG(kTraceInfo, "[!LU-LWC-SU!] Start Failed\n");
    return 0;
  }
  if (!InitialMsgWnd()) {
    // The node stays started until ShutDown.
    ORV_LOG(kTraceWarning, "[!LU-LWC-SU!] Initial Failed\n");
    return 0;
  }
  return 1;
}

bool CWebLumenClient::InitialMsgWnd() {
  ORV_TRACE_SCOPE("CWebLumenClient::InitialMsgWnd");
  const HWND window = window_.Create(kWindowName);
  if (window == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-IMW!] Create window failed. Error code: %d\n",
            static_cast<int>(GetLastError()));
    return false;
  }
  waiter_.InitialMsgWnd(window, AnswerWindow::kAnswerMessage);
  waiter_.SetDirectSource(this);
  return true;
}

HANDLE CWebLumenClient::BeginDirect() {
  if (Tracer::Level() >= kTraceDebug || Proxy() == nullptr) return nullptr;
  return Proxy()->BeginDirectReceive();
}

int CWebLumenClient::ReadDirect(DirectMessageSink* sink, int max_datagrams) {
  return Proxy() != nullptr ? Proxy()->ReceiveDirect(sink, max_datagrams) : 0;
}

void CWebLumenClient::EndDirect() {
  if (Proxy() != nullptr) Proxy()->EndDirectReceive();
}

int CWebLumenClient::ShutDown() {
  ORV_TRACE_SCOPE("CWebLumenClient::ShutDown");
  window_.Destroy();
  return Stop();
}

int CWebLumenClient::IsServerAlive() {
  ORV_TRACE_SCOPE("CWebLumenClient::IsServerAlive");
  if (ServiceMutexExists()) return 1;
  ORV_LOG(kTraceWarning, "[LU-LWC-ISA] didn't work");
  return 0;
}

BOOL CWebLumenClient::PostMessageW(INMessage* message) {
  ORV_TRACE_SCOPE("CWebLumenClient::PostMessageW");
  return window_.Post(message) ? TRUE : FALSE;
}

void CWebLumenClient::OnReceiveMessage(const uint8_t* data, uint32_t length) {
  ORV_TRACE_SCOPE("CWebLumenClient::OnReceiveMessage");
  if (data == nullptr || length == 0) return;
  const MessageHeaderPeek header = PeekMessageHeader(data, length);
  ORV_LOG(kTraceDebug, "[!LU-LWC-ORM!] command: %u, sequence: %u, is response: %s\n",
          header.command, header.sequence, header.is_response ? "true" : "false");
  // No wait will ever claim it (late or doubled answers, anything a local
  // process sends to the listen port): dropped before it is made.
  if (!header.is_response || !waiter_.IsAwaited(header.command, header.sequence)) return;
  std::unique_ptr<INMessage> message(ClientMessageFactory::CreateMessage(data, length));
  if (!message) return;
  if (!PostMessageW(message.get())) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-ORM!] PostMessage Failed. Error code: %d\n",
            static_cast<int>(GetLastError()));
    return;
  }
  // The window's queue owns it now.
  message.release();
}

bool CWebLumenClient::_Exchange(INMessage* request, INMessage* answer, uint32_t timeout_ms,
                                bool* send_failed) {
  const ModuleResponseWaiter::Awaiting awaiting(waiter_, *request);
  *send_failed = !SendMessageTo(request);
  return !*send_failed && waiter_.WaitResponse(request, answer, timeout_ms);
}

bool CWebLumenClient::_SendAndWait(const char* function, const char* tag, INMessage* request,
                                   INMessage* answer, uint32_t timeout_ms,
                                   const char* send_failed_line, const char* timeout_line) {
  // Refused before sending: no answer could reach a wait on this thread.
  if (!waiter_.CheckOwnerThread(function, tag)) return false;
  bool send_failed = false;
  if (_Exchange(request, answer, timeout_ms, &send_failed)) return true;
  ORV_LOG_AS(function, kTraceWarning, "%s", send_failed ? send_failed_line : timeout_line);
  return false;
}

int CWebLumenClient::SetLoginState(const char* name1, const char* name2, unsigned int value1,
                                   unsigned int value2, unsigned int value3, const char* text) {
  ORV_TRACE_SCOPE("CWebLumenClient::SetLoginState");
  if (name1 == nullptr || name2 == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-SLS!] Invalid Data,%08x,%08x", AddressBits(name1),
            AddressBits(name2));
    return 0;
  }
  using Traits = CommandTraits<kCmdWebSetLoginState>;
  typename Traits::Request request;
  ReqSetAccountState2& record = request.GetPayload();
  record.Value1 = value1;
  record.Value2 = value2;
  record.Value3 = value3;
  // Names that do not fit their fields would name another account.
  if (!PutUtf16(record.Name1, Utf8ToWide(name1)) || !PutUtf16(record.Name2, Utf8ToWide(name2))) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-SLS!] Invalid Data,%08x,%08x", AddressBits(name1),
            AddressBits(name2));
    return 0;
  }
  if (text == nullptr || !PutByteText(record.Text, text)) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-SLS!] Invalid Data,%08x", AddressBits(text));
    return 0;
  }
  typename Traits::Response answer;
  if (!_SendAndWait(orv_trace_function, "[!LU-LWC-SLS!]", &request, &answer,
                    Traits::kAnswerTimeoutMs, "[!LU-LWC-SLS!] SendMessage Failed.\n",
                    "[!LU-LWC-SLS!] Wait timeout.\n")) {
    return 0;
  }
  // An answer in time is success; its content is not examined.
  return 1;
}

int CWebLumenClient::DelLoginState(const char* name1, const char* name2, unsigned int value) {
  ORV_TRACE_SCOPE("CWebLumenClient::DelLoginState");
  using Traits = CommandTraits<kCmdWebDelLoginState>;
  typename Traits::Request request;
  ReqDelAccountState2& record = request.GetPayload();
  record.Value = value;
  if (name1 == nullptr || name2 == nullptr || !PutUtf16(record.Name2, Utf8ToWide(name2)) ||
      !PutUtf16(record.Name1, Utf8ToWide(name1))) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-DLS!] Invalid Data,%08x,%08x", AddressBits(name1),
            AddressBits(name2));
    return 0;
  }
  typename Traits::Response answer;
  if (!_SendAndWait(orv_trace_function, "[!LU-LWC-DLS!]", &request, &answer,
                    Traits::kAnswerTimeoutMs, "[!LU-LWC-DLS!] SendMessage Failed.\n",
                    "[!LU-LWC-DLS!] Wait timeout.\n")) {
    return 0;
  }
  return 1;
}

int CWebLumenClient::GetAccountEntries(char** ptEntries, char** idEntries, unsigned int* count,
                                       unsigned int* size) {
  ORV_TRACE_SCOPE("CWebLumenClient::GetAccountEntries");
  if (count == nullptr || size == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-GAE!] Invalid Data,%08x,%08x", AddressBits(count),
            AddressBits(size));
    return 0;
  }
  if (ptEntries == nullptr || idEntries == nullptr) {
    *count = kAccountListCount;
    *size = kAccountEntrySize;
    return 1;
  }

  using IdTraits = CommandTraits<kCmdWebGetAccountIdEntries>;
  typename IdTraits::Request id_request;
  id_request.GetPayload().Value = 0;
  typename IdTraits::Response id_answer;
  if (!_SendAndWait(orv_trace_function, "[!LU-LWC-GAE!]", &id_request, &id_answer,
                    IdTraits::kAnswerTimeoutMs, "[!LU-LWC-GAE!] SendMessage Failed.\n",
                    "[!LU-LWC-GAE!] Wait timeout.\n")) {
    return 0;
  }
  const RspGetAccountIdEntries2& ids = id_answer.GetPayload();
  // The record holds no more than 100 entries, whatever its count says.
  const uint32_t n = std::min<uint32_t>(ids.Count, kAccountEntryCount);
  if (*size < kAccountEntrySize || *count < n) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-GAE!] Buffer is too small.\n");
    return 0;
  }
  // Every entry the answer fills needs a buffer of the caller's, as the state
  // client checks too; a null one would be written through.
  for (uint32_t i = 0; i < n; ++i) {
    if (ptEntries[i] == nullptr || idEntries[i] == nullptr) {
      ORV_LOG(kTraceWarning, "[!LU-LWC-GAE!] Invalid Data,%08x,%08x", AddressBits(ptEntries[i]),
              AddressBits(idEntries[i]));
      return 0;
    }
  }
  *count = n;
  *size = kAccountEntrySize;

  using PtTraits = CommandTraits<kCmdWebGetAccountPtEntries>;
  typename PtTraits::Request pt_request;
  ReqGetAccountPtEntries2& wanted = pt_request.GetPayload();
  wanted.Count = n;
  for (uint32_t i = 0; i < n; ++i) {
    std::memcpy(wanted.Entries[i], ids.Entries[i], sizeof wanted.Entries[i]);
  }
  CopyAccountEntries(ids, n, idEntries, kAccountEntrySize, &LoggedEntryAsUtf8);
  typename PtTraits::Response pt_answer;
  if (!_SendAndWait(orv_trace_function, "[!LU-LWC-GAE!]", &pt_request, &pt_answer,
                    PtTraits::kAnswerTimeoutMs, "[!LU-LWC-GAE!] SendMessage2 Failed.\n",
                    "[!LU-LWC-GAE!] Wait2 timeout.\n")) {
    return 0;
  }
  // The second answer's own count is not read: it answers the n ids sent.
  CopyAccountEntries(pt_answer.GetPayload(), n, ptEntries, kAccountEntrySize, &LoggedEntryAsUtf8);
  return 1;
}

template <uint32_t command>
int CWebLumenClient::_GetState(const char* function, const char* name, unsigned int* value,
                               char* data, char* text, unsigned int* size, uint32_t timeout_ms) {
  const char* const orv_trace_function = function;
  const bool key = command == kCmdWebGetClientVKey;
  if (value == nullptr || size == nullptr) {
    ORV_LOG(
        kTraceWarning,
        key ? "[!LU-LWC-GCVK!] Invalid Data,%08x,%08x" : "[!LU-LWC-GLS!] Invalid Data,%08x,%08x",
        AddressBits(value), AddressBits(size));
    return 0;
  }
  *value = 0;
  if (text == nullptr) {
    *size = kQueryTextSize;
    return 1;
  }
  if (*size < kQueryTextSize) {
    ORV_LOG(kTraceError, key ? "[!LU-LWC-GLS2!] Invalid Data\n" : "[!LU-LWC-GLS3!] Invalid Data\n");
    return 0;
  }
  using Traits = CommandTraits<command>;
  typename Traits::Request request;
  const std::wstring wide = name != nullptr ? Utf8ToWide(name) : std::wstring();
  // A name that does not fit its fields would name another account.
  if (name == nullptr || !PutQueryName(request.GetPayload(), wide)) {
    ORV_LOG(kTraceWarning,
            key ? "[!LU-LWC-GCVK!] Invalid Data,%08x" : "[!LU-LWC-GLS!] Invalid Data,%08x",
            AddressBits(name));
    return 0;
  }
  if (!waiter_.CheckOwnerThread(function, key ? "[!LU-LWC-GCVK!]" : "[!LU-LWC-GLS!]")) return 0;
  typename Traits::Response answer;
  bool send_failed = false;
  if (!_Exchange(&request, &answer, timeout_ms, &send_failed)) {
    if (send_failed) {
      ORV_LOGW(kTraceWarning,
               key ? L"[!LU-LWC-GCVK!] SendMessage Failed,%s,%s\n"
                   : L"[!LU-LWC-GLS!] SendMessage Failed,%s,%s\n",
               wide.c_str(), wide.c_str());
    } else {
      ORV_LOGW(
          kTraceWarning,
          key ? L"[!LU-LWC-GCVK!] Wait timeout,%s,%s\n" : L"[!LU-LWC-GLS!] Wait timeout,%s,%s\n",
          wide.c_str(), wide.c_str());
    }
    return 0;
  }
  // Texts cut to fit; the text buffer holds at least 80 bytes, as checked.
  CopyStateAnswer(answer.GetPayload(), TextRule::kCut, value, data, text, kShortTextBytes);
  return 1;
}

int CWebLumenClient::GetLoginState(const char* name, unsigned int* value, char* data, char* text,
                                   unsigned int* size) {
  ORV_TRACE_SCOPE("CWebLumenClient::GetLoginState");
  return _GetState<kCmdWebGetLoginState>(orv_trace_function, name, value, data, text, size,
                                         CommandTraits<kCmdWebGetLoginState>::kAnswerTimeoutMs);
}

int CWebLumenClient::GetClientVKey(const char* name, unsigned int* value, char* data, char* text,
                                   unsigned int* size, unsigned int timeout) {
  ORV_TRACE_SCOPE("CWebLumenClient::GetClientVKey");
  // The caller's time-out, unchanged.
  return _GetState<kCmdWebGetClientVKey>(orv_trace_function, name, value, data, text, size,
                                         timeout);
}

int CWebLumenClient::SetGameInfo(unsigned int value1, unsigned int value2, void* pointer1,
                                 void* pointer2) {
  ORV_TRACE_SCOPE("CWebLumenClient::SetGameInfo");
  if (pointer1 != nullptr && pointer2 != nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-SGI!] NotImpl");
  } else {
    ORV_LOG(kTraceWarning, "[!LU-LWC-SGI!] Invalid Data,%08x,%08x", AddressBits(pointer1),
            AddressBits(pointer2));
  }
  return 0;
}

int CWebLumenClient::NotifyTicketExpired(void* pointer1, void* pointer2) {
  ORV_TRACE_SCOPE("CWebLumenClient::NotifyTicketExpired");
  if (pointer1 != nullptr && pointer2 != nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-NTE!] NotImpl");
  } else {
    ORV_LOG(kTraceWarning, "[!LU-LWC-NTE!] Invalid Data,%08x,%08x", AddressBits(pointer1),
            AddressBits(pointer2));
  }
  return 0;
}

}  // namespace orv
