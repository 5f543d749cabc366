#include "client/lumen_client.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/address_bits.h"
#include "base/meeting_point.h"
#include "client/answer_copy.h"
#include "client/service_mutex.h"
#include "diag/string_convert.h"
#include "diag/tracer.h"
#include "message/client_message_factory.h"
#include "message/command_table.h"
#include "message/message_header_peek.h"
#include "message/record_text.h"
#include "ppnet/node_send.h"

namespace orv {

namespace {

// The five values the node is started with: heartbeat every 100 ms, a
// protection check every 500 ms, 1000 ms for a registry lock.
const NodeStartOptions kStartOptions = {2, 5, 100, 500, kStateRegistryLockTimeoutMs};

// One received account entry as UTF-8.
std::string EntryAsUtf8(const char16_t (&entry)[kUtf16FieldUnits]) {
  return WideToUtf8(GetUtf16AsWide(entry));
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
  started_ = Start(kServiceGroupName, kClientModule, &kStartOptions) != 0;
  // The service answers a node it finds in the group's node registry only:
  // a client without a record there would wait out every call, for good.
  if (started_ && !IsRegistered()) {
    ORV_LOG(kTraceWarning,
            "[!LU-LC-SU!] Register Failed: the node registry of %s is full or its lock "
            "was held past %u ms\n",
            kServiceGroupName, static_cast<unsigned>(kStateRegistryLockTimeoutMs));
    return 0;
  }
  return FinishStartUp(orv_trace_function, "[!LU-LC-SU!]", started_,
                       [this] { return InitialMsgWnd(); });
}

bool LumenClient::InitialMsgWnd() {
  return MakeClientWindow("LumenClient::InitialMsgWnd", "[!LU-LC-IMW!]", L"LumenClientWnd", window_,
                          waiter_, nullptr);
}

int LumenClient::ShutDown() {
  ORV_TRACE_SCOPE("LumenClient::ShutDown");
  // A shut-down client receives nothing more: a wait still in progress (the
  // caller's own call, say) ends now.
  waiter_.Abort();
  window_.Destroy();
  started_ = false;
  return Stop() ? 1 : 0;
}

int LumenClient::IsServerAlive() {
  ORV_TRACE_SCOPE("LumenClient::IsServerAlive");
  return ServiceAlive(orv_trace_function, "[LU-LC-ISA] didn't work");
}

bool LumenClient::WaitResponse(INMessage* request, INMessage* answer, uint32_t timeout_ms) {
  ORV_TRACE_SCOPE("LumenClient::WaitResponse");
  return waiter_.WaitResponse(request, answer, timeout_ms);
}

// Receiver thread.
void LumenClient::OnReceiveMessage(const uint8_t* data, uint32_t length) {
  waiter_.Deliver("LumenClient::OnReceiveMessage", "[!LU-LC-ORM!]", data, length);
}

ModuleResponseWaiter::Result LumenClient::_Exchange(const char* function, const char* tag,
                                                    INMessage* request, INMessage* answer,
                                                    uint32_t timeout_ms) {
  ORV_TRACE_SCOPE("LumenClient::WaitResponse");
  // The processes behind the ports the request reached: the wait ends when
  // they have all ended, and the node forgets a port whose process did.
  SentToProcesses sent_to;
  ModuleResponseWaiter::ServiceWatch services;
  const ModuleResponseWaiter::Result result = waiter_.Exchange(
      function, tag, request, answer, timeout_ms,
      [&] {
        if (!SendMessageTo(request, 0, kServiceModule, kServiceGroupName, SendMode::kAwaited,
                           &sent_to)) {
          return false;
        }
        services.processes.assign(sent_to.processes, sent_to.processes + sent_to.count);
        return true;
      },
      services);
  if (result == ModuleResponseWaiter::Result::kServiceGone) {
    for (HANDLE service : services.processes) {
      if (WaitForSingleObject(service, 0) == WAIT_OBJECT_0) ForgetProcess(service);
    }
  }
  return result;
}

int LumenClient::_SendAndWait(const char* function, const char* tag, INMessage* request,
                              INMessage* answer, uint32_t timeout_ms, const char* send_failed_line,
                              const char* timeout_line) {
  return ReportExchange(_Exchange(function, tag, request, answer, timeout_ms), function,
                        send_failed_line, timeout_line);
}

int LumenClient::_SendOnly(const char* function, INMessage* request, const char* send_failed_line) {
  if (SendMessageTo(request, 0, kServiceModule, kServiceGroupName, SendMode::kNotAwaited)) {
    return 1;
  }
  ORV_LOG_AS(function, kTraceWarning, "%s", send_failed_line);
  return CallError::Fail(ERROR_SERVICE_NOT_ACTIVE);
}

template <class Record>
bool LumenClient::_PutNames(const char* function, const char* tag, Record& record,
                            const char* name1, const char* name2, std::wstring* wide1,
                            std::wstring* wide2) {
  if (name1 == nullptr || name2 == nullptr) {
    InvalidData(function, tag, name1, name2);
    return false;
  }
  if (PutNameField(record.Name2, name2, wide2) && PutNameField(record.Name1, name1, wide1)) {
    return true;
  }
  LogInvalidData(function, tag, name1, name2);
  return false;
}

int LumenClient::SetLoginState2(const char* name1, const char* name2, unsigned int value1,
                                unsigned int value2, unsigned int value3, const char* text) {
  ORV_TRACE_SCOPE("LumenClient::SetLoginState2");
  using Traits = CommandTraits<kCmdSetLoginState2>;
  static constexpr const char* kTag = "[!LU-LC-SLS2!]";
  if (name1 == nullptr || name2 == nullptr) {
    return InvalidData(orv_trace_function, kTag, name1, name2);
  }
  Traits::Request request;
  ReqSetAccountState2& record = request.GetPayload();
  record.Value1 = value1;
  record.Value2 = value2;
  record.Value3 = value3;
  if (text == nullptr || !PutByteText(record.Text, text)) {
    return InvalidData(orv_trace_function, kTag, text);
  }
  std::wstring wide1;
  std::wstring wide2;
  if (!_PutNames(orv_trace_function, kTag, record, name1, name2, &wide1, &wide2)) return 0;
  Traits::Response answer;
  // An answer in time is success; its content is not examined.
  return _SendAndWait(orv_trace_function, kTag, &request, &answer, Traits::kAnswerTimeoutMs,
                      "[!LU-LC-SLS2!] SendMessage Failed.\n", "[!LU-LC-SLS2!] Wait timeout.\n");
}

int LumenClient::GetLoginState2(const char* name1, const char* name2, char* text,
                                unsigned int* size) {
  ORV_TRACE_SCOPE("LumenClient::GetLoginState2");
  using Traits = CommandTraits<kCmdGetLoginState2>;
  static constexpr const char* kTag = "[!LU-LC-GLS2!]";
  if (size == nullptr) return InvalidData(orv_trace_function, kTag, size);
  if (text == nullptr) {
    *size = kQueryTextSize;
    return 1;
  }
  if (*size < kQueryTextSize) {
    ORV_LOG(kTraceError, "[!LU-LC-GLS2!] Invalid Data\n");
    return CallError::Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  Traits::Request request;
  std::wstring wide1;
  std::wstring wide2;
  if (!_PutNames(orv_trace_function, kTag, request.GetPayload(), name1, name2, &wide1, &wide2)) {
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
    return CallError::Fail(ERROR_INVALID_DATA);
  }
  return 1;
}

template <uint32_t Command>
int LumenClient::_QueryState(const char* function, const StateQueryLines& lines,
                             bool second_name_first, const char* name1, const char* name2,
                             unsigned int* value, char* data, char* text, unsigned int* size) {
  using Traits = CommandTraits<Command>;
  return QueryState<Traits>(
      function, lines, value, data, text, size,
      [&](auto& record, std::wstring* first, std::wstring* second) {
        std::wstring wide1;
        std::wstring wide2;
        if (!_PutNames(function, lines.tag, record, name1, name2, &wide1, &wide2)) return false;
        *first = second_name_first ? wide2 : wide1;
        *second = second_name_first ? wide1 : wide2;
        return true;
      },
      [&](INMessage* request, INMessage* answer) {
        return _Exchange(function, lines.tag, request, answer, Traits::kAnswerTimeoutMs);
      });
}

int LumenClient::GetLoginState3(const char* name1, const char* name2, unsigned int* value,
                                char* data, char* text, unsigned int* size) {
  ORV_TRACE_SCOPE("LumenClient::GetLoginState3");
  static const StateQueryLines kLines = {
      "[!LU-LC-GLS3!]", "[!LU-LC-GLS3!]", L"[!LU-LC-GLS3!] SendMessage Failed,%s,%s\n",
      L"[!LU-LC-GLS3!] Wait timeout,%s,%s\n", "[!LU-LC-GLS3!] Invalid answer\n"};
  return _QueryState<kCmdGetLoginState3>(orv_trace_function, kLines, false, name1, name2, value,
                                         data, text, size);
}

int LumenClient::GetClientVKey(const char* name1, const char* name2, unsigned int* value,
                               char* data, char* text, unsigned int* size) {
  ORV_TRACE_SCOPE("LumenClient::GetClientVKey");
  // Its short-buffer line carries GetLoginState2's tag, and its send and
  // wait lines name the second text first.
  static const StateQueryLines kLines = {
      "[!LU-LC-GCVK!]", "[!LU-LC-GLS2!]", L"[!LU-LC-GCVK!] SendMessage Failed,%s,%s\n",
      L"[!LU-LC-GCVK!] Wait timeout,%s,%s\n", "[!LU-LC-GCVK!] Invalid answer\n"};
  return _QueryState<kCmdGetClientVKey>(orv_trace_function, kLines, true, name1, name2, value, data,
                                        text, size);
}

int LumenClient::DelLoginState2(const char* name1, const char* name2, unsigned int value) {
  ORV_TRACE_SCOPE("LumenClient::DelLoginState2");
  using Traits = CommandTraits<kCmdDelLoginState2>;
  static constexpr const char* kTag = "[!LU-LC-DLS2!]";
  Traits::Request request;
  request.GetPayload().Value = value;
  std::wstring wide1;
  std::wstring wide2;
  if (!_PutNames(orv_trace_function, kTag, request.GetPayload(), name1, name2, &wide1, &wide2)) {
    return 0;
  }
  // Written before sending, so that a failed send still names the account.
  ORV_LOGW(kTraceInfo, L"[!LU-LC-DLS2!] Name = %s,%s,%u", wide1.c_str(), wide2.c_str(), value);
  Traits::Response answer;
  return _SendAndWait(orv_trace_function, kTag, &request, &answer, Traits::kAnswerTimeoutMs,
                      "[!LU-LC-DLS2!] SendMessage Failed.\n", "[!LU-LC-DLS2!] Wait timeout.\n");
}

int LumenClient::GetAccountEntries2(unsigned int value, char** ptEntries, char** idEntries,
                                    unsigned int* count, unsigned int* size) {
  ORV_TRACE_SCOPE("LumenClient::GetAccountEntries2");
  static const AccountListLines kLines = {
      "[!LU-LC-GAE2!]", "[!LU-LC-GAE2!] SendMessage Failed.\n", "[!LU-LC-GAE2!] Wait timeout.\n",
      "[!LU-LC-GAE2!] SendMessage2 Failed.\n", "[!LU-LC-GAE2!] Wait2 timeout.\n"};
  return ListAccounts<CommandTraits<kCmdGetAccountIdEntries2>,
                      CommandTraits<kCmdGetAccountPtEntries2>>(
      orv_trace_function, kLines, value, ptEntries, idEntries, count, size,
      [&](INMessage* request, INMessage* answer, uint32_t timeout_ms) {
        return _Exchange(orv_trace_function, kLines.tag, request, answer, timeout_ms);
      },
      &EntryAsUtf8);
}

int LumenClient::SetGameInfo(unsigned int value1, unsigned int value2, unsigned int value3,
                             unsigned int value4, const char* name1, const char* name2) {
  ORV_TRACE_SCOPE("LumenClient::SetGameInfo");
  static constexpr const char* kTag = "[!LU-LC-SGI2!]";
  CommandTraits<kCmdSetGameInfo>::Request request;
  ReqSetGameInfo2& record = request.GetPayload();
  record.Value1 = value1;
  record.Value2 = value2;
  record.Value4 = value4;
  record.Value3 = value3;
  std::wstring wide1;
  std::wstring wide2;
  if (!_PutNames(orv_trace_function, kTag, record, name1, name2, &wide1, &wide2)) return 0;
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
