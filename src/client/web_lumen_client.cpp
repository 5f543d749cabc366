#include "client/web_lumen_client.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/address_bits.h"
#include "base/meeting_point.h"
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

}  // namespace

CWebLumenClient::CWebLumenClient() = default;

CWebLumenClient::~CWebLumenClient() { CClientProcNode::Stop(); }

int CWebLumenClient::StartUp() {
  ORV_TRACE_SCOPE("CWebLumenClient::StartUp");
  return FinishStartUp(orv_trace_function, "[!LU-LWC-SU!]",
                       Start(kServiceGroupName, kClientModule) != 0,
                       [this] { return InitialMsgWnd(); });
}

bool CWebLumenClient::InitialMsgWnd() {
  ORV_TRACE_SCOPE("CWebLumenClient::InitialMsgWnd");
  return MakeClientWindow(orv_trace_function, "[!LU-LWC-IMW!]", kWindowName, window_, waiter_,
                          this);
}

HANDLE CWebLumenClient::BeginDirect() {
  if (Tracer::Level() >= kTraceDebug || Proxy() == nullptr) return nullptr;
  return Proxy()->BeginDirect();
}

int CWebLumenClient::ReadDirect(DirectSink* sink, int max_datagrams) {
  return Proxy() != nullptr ? Proxy()->ReadDirect(sink, max_datagrams) : -1;
}

void CWebLumenClient::GiveBack() {
  if (Proxy() != nullptr) Proxy()->GiveBack();
}

void CWebLumenClient::EndDirect() {
  if (Proxy() != nullptr) Proxy()->EndDirect();
}

int CWebLumenClient::ShutDown() {
  ORV_TRACE_SCOPE("CWebLumenClient::ShutDown");
  // A shut-down client receives nothing more: a wait still in progress ends.
  waiter_.Abort();
  window_.Destroy();
  return Stop();
}

int CWebLumenClient::IsServerAlive() {
  ORV_TRACE_SCOPE("CWebLumenClient::IsServerAlive");
  return ServiceAlive(orv_trace_function, "[LU-LWC-ISA] didn't work");
}

void CWebLumenClient::OnReceiveMessage(const uint8_t* data, uint32_t length) {
  ORV_TRACE_SCOPE("CWebLumenClient::OnReceiveMessage");
  waiter_.Deliver(orv_trace_function, "[!LU-LWC-ORM!]", data, length);
}

ModuleResponseWaiter::Result CWebLumenClient::_Exchange(const char* function, const char* tag,
                                                        INMessage* request, INMessage* answer,
                                                        uint32_t timeout_ms) {
  // The process that holds the service's port, when known (it is looked up
  // off this thread when the port is new): the wait also ends when it ends;
  // until it is known, the wait asks now and then whether the port is still
  // held. The next send then asks again whether the port is held.
  ModuleResponseWaiter::ServiceWatch service;
  const ModuleResponseWaiter::Result result = waiter_.Exchange(
      function, tag, request, answer, timeout_ms,
      [&] {
        if (SendMessageTo(request) == 0) return false;
        if (ServiceProcess() != nullptr) {
          service.processes.push_back(ServiceProcess());
        } else {
          service.still_there = [this] { return ServicePortHeld(); };
        }
        return true;
      },
      service);
  if (result == ModuleResponseWaiter::Result::kServiceGone) ForgetServiceProcess();
  return result;
}

int CWebLumenClient::_SendAndWait(const char* function, const char* tag, INMessage* request,
                                  INMessage* answer, uint32_t timeout_ms,
                                  const char* send_failed_line, const char* timeout_line) {
  return ReportExchange(_Exchange(function, tag, request, answer, timeout_ms), function,
                        send_failed_line, timeout_line);
}

int CWebLumenClient::SetLoginState(const char* name1, const char* name2, unsigned int value1,
                                   unsigned int value2, unsigned int value3, const char* text) {
  ORV_TRACE_SCOPE("CWebLumenClient::SetLoginState");
  static constexpr const char* kTag = "[!LU-LWC-SLS!]";
  if (name1 == nullptr || name2 == nullptr) {
    return InvalidData(orv_trace_function, kTag, name1, name2);
  }
  using Traits = CommandTraits<kCmdWebSetLoginState>;
  typename Traits::Request request;
  ReqSetAccountState2& record = request.GetPayload();
  record.Value1 = value1;
  record.Value2 = value2;
  record.Value3 = value3;
  std::wstring wide;
  // Names that do not fit their fields would name another account.
  if (!PutNameField(record.Name1, name1, &wide) || !PutNameField(record.Name2, name2, &wide)) {
    LogInvalidData(orv_trace_function, kTag, name1, name2);
    return 0;
  }
  if (text == nullptr || !PutByteText(record.Text, text)) {
    return InvalidData(orv_trace_function, kTag, text);
  }
  typename Traits::Response answer;
  // An answer in time is success; its content is not examined.
  return _SendAndWait(orv_trace_function, kTag, &request, &answer, Traits::kAnswerTimeoutMs,
                      "[!LU-LWC-SLS!] SendMessage Failed.\n", "[!LU-LWC-SLS!] Wait timeout.\n");
}

int CWebLumenClient::DelLoginState(const char* name1, const char* name2, unsigned int value) {
  ORV_TRACE_SCOPE("CWebLumenClient::DelLoginState");
  static constexpr const char* kTag = "[!LU-LWC-DLS!]";
  using Traits = CommandTraits<kCmdWebDelLoginState>;
  typename Traits::Request request;
  ReqDelAccountState2& record = request.GetPayload();
  record.Value = value;
  std::wstring wide;
  if (name1 == nullptr || name2 == nullptr) {
    return InvalidData(orv_trace_function, kTag, name1, name2);
  }
  if (!PutNameField(record.Name2, name2, &wide) || !PutNameField(record.Name1, name1, &wide)) {
    LogInvalidData(orv_trace_function, kTag, name1, name2);
    return 0;
  }
  typename Traits::Response answer;
  return _SendAndWait(orv_trace_function, kTag, &request, &answer, Traits::kAnswerTimeoutMs,
                      "[!LU-LWC-DLS!] SendMessage Failed.\n", "[!LU-LWC-DLS!] Wait timeout.\n");
}

int CWebLumenClient::GetAccountEntries(char** ptEntries, char** idEntries, unsigned int* count,
                                       unsigned int* size) {
  ORV_TRACE_SCOPE("CWebLumenClient::GetAccountEntries");
  static const AccountListLines kLines = {
      "[!LU-LWC-GAE!]", "[!LU-LWC-GAE!] SendMessage Failed.\n", "[!LU-LWC-GAE!] Wait timeout.\n",
      "[!LU-LWC-GAE!] SendMessage2 Failed.\n", "[!LU-LWC-GAE!] Wait2 timeout.\n"};
  return ListAccounts<CommandTraits<kCmdWebGetAccountIdEntries>,
                      CommandTraits<kCmdWebGetAccountPtEntries>>(
      orv_trace_function, kLines, 0, ptEntries, idEntries, count, size,
      [&](INMessage* request, INMessage* answer, uint32_t timeout_ms) {
        return _Exchange(orv_trace_function, kLines.tag, request, answer, timeout_ms);
      },
      &LoggedEntryAsUtf8);
}

template <uint32_t Command>
int CWebLumenClient::_GetState(const char* function, const StateQueryLines& lines, const char* name,
                               unsigned int* value, char* data, char* text, unsigned int* size,
                               uint32_t timeout_ms) {
  return QueryState<CommandTraits<Command>>(
      function, lines, value, data, text, size,
      [&](auto& record, std::wstring* first, std::wstring* second) {
        // The name in both fields; one that does not fit would name another
        // account.
        if (name == nullptr || !PutNameField(record.Name2, name, first) ||
            !PutNameField(record.Name1, name, second)) {
          LogInvalidData(function, lines.tag, name);
          if (name == nullptr) CallError::Record(ERROR_INVALID_PARAMETER);
          return false;
        }
        return true;
      },
      [&](INMessage* request, INMessage* answer) {
        return _Exchange(function, lines.tag, request, answer, timeout_ms);
      });
}

int CWebLumenClient::GetLoginState(const char* name, unsigned int* value, char* data, char* text,
                                   unsigned int* size) {
  ORV_TRACE_SCOPE("CWebLumenClient::GetLoginState");
  static const StateQueryLines kLines = {"[!LU-LWC-GLS!]", "[!LU-LWC-GLS3!]",
                                         L"[!LU-LWC-GLS!] SendMessage Failed,%s,%s\n",
                                         L"[!LU-LWC-GLS!] Wait timeout,%s,%s\n", nullptr};
  return _GetState<kCmdWebGetLoginState>(orv_trace_function, kLines, name, value, data, text, size,
                                         CommandTraits<kCmdWebGetLoginState>::kAnswerTimeoutMs);
}

int CWebLumenClient::GetClientVKey(const char* name, unsigned int* value, char* data, char* text,
                                   unsigned int* size, unsigned int timeout) {
  ORV_TRACE_SCOPE("CWebLumenClient::GetClientVKey");
  static const StateQueryLines kLines = {"[!LU-LWC-GCVK!]", "[!LU-LWC-GLS2!]",
                                         L"[!LU-LWC-GCVK!] SendMessage Failed,%s,%s\n",
                                         L"[!LU-LWC-GCVK!] Wait timeout,%s,%s\n", nullptr};
  // The caller's time-out, unchanged (a wait lasts at least one tick).
  return _GetState<kCmdWebGetClientVKey>(orv_trace_function, kLines, name, value, data, text, size,
                                         timeout);
}

int CWebLumenClient::SetGameInfo(unsigned int value1, unsigned int value2, void* pointer1,
                                 void* pointer2) {
  ORV_TRACE_SCOPE("CWebLumenClient::SetGameInfo");
  return _NotOffered(orv_trace_function, "[!LU-LWC-SGI!]", pointer1, pointer2);
}

int CWebLumenClient::NotifyTicketExpired(void* pointer1, void* pointer2) {
  ORV_TRACE_SCOPE("CWebLumenClient::NotifyTicketExpired");
  return _NotOffered(orv_trace_function, "[!LU-LWC-NTE!]", pointer1, pointer2);
}

int CWebLumenClient::_NotOffered(const char* function, const char* tag, void* pointer1,
                                 void* pointer2) {
  if (pointer1 == nullptr || pointer2 == nullptr) {
    return InvalidData(function, tag, pointer1, pointer2);
  }
  ORV_LOG_AS(function, kTraceWarning, "%s NotImpl", tag);
  return CallError::Fail(ERROR_NOT_SUPPORTED);
}

}  // namespace orv
