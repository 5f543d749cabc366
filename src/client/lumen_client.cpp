#include "client/lumen_client.h"

#include <string>

#include "client/query_sizes.h"
#include "client/service_mutex.h"
#include "diag/string_convert.h"
#include "diag/tracer.h"

LumenClient::LumenClient() = default;

LumenClient::~LumenClient() = default;

int LumenClient::StartUp() {
  ORV_TRACE_SCOPE("LumenClient::StartUp");
  if (!_StartNode()) {
    ORV_LOG(kTraceInfo, "[!LU-LC-SU!] Start Failed\n");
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
  // A message-only window of the system class: it keeps the class's own
  // window procedure and belongs to the calling thread.
  window_.Reset(CreateWindowExW(0, L"Message", L"LumenClientWnd", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, nullptr, nullptr));
  if (window_.Get() == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-IMW!] Create window failed. Error code: %d\n",
            static_cast<int>(GetLastError()));
    return false;
  }
  return true;
}

int LumenClient::ShutDown() {
  ORV_TRACE_SCOPE("LumenClient::ShutDown");
  window_.Reset();
  return _StopNode();
}

int LumenClient::IsServerAlive() {
  ORV_TRACE_SCOPE("LumenClient::IsServerAlive");
  if (ServiceMutexExists()) return 1;
  ORV_LOG(kTraceWarning, "[LU-LC-ISA] didn't work");
  return 0;
}

int LumenClient::SetLoginState2(const char* name1, const char* name2, unsigned int value1,
                                unsigned int value2, unsigned int value3, const char* text) {
  ORV_TRACE_SCOPE("LumenClient::SetLoginState2");
  if (name1 == nullptr || name2 == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-SLS2!] Invalid Data,%08x,%08x", RawPointer(name1),
            RawPointer(name2));
    return 0;
  }
  if (text == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-SLS2!] Invalid Data,%08x", RawPointer(text));
    return 0;
  }
  if (!_SendToService()) {
    ORV_LOG(kTraceWarning, "[!LU-LC-SLS2!] SendMessage Failed.\n");
    return 0;
  }
  return 1;
}

int LumenClient::GetLoginState2(const char* name1, const char* name2, char* text,
                                unsigned int* size) {
  ORV_TRACE_SCOPE("LumenClient::GetLoginState2");
  if (size == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-GLS2!] Invalid Data,%08x", RawPointer(size));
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
  if (name1 == nullptr || name2 == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-GLS2!] Invalid Data,%08x,%08x", RawPointer(name1),
            RawPointer(name2));
    return 0;
  }
  if (!_SendToService()) {
    ORV_LOG(kTraceWarning, "[!LU-LC-GLS2!] SendMessage Failed.\n");
    return 0;
  }
  return 1;
}

int LumenClient::GetLoginState3(const char* name1, const char* name2, unsigned int* value,
                                char* data, char* text, unsigned int* size) {
  ORV_TRACE_SCOPE("LumenClient::GetLoginState3");
  if (value == nullptr || size == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-GLS3!] Invalid Data,%08x,%08x", RawPointer(value),
            RawPointer(size));
    return 0;
  }
  *value = 0;
  if (text == nullptr) {
    *size = kQueryTextSize;
    return 1;
  }
  if (*size < kQueryTextSize) {
    ORV_LOG(kTraceError, "[!LU-LC-GLS3!] Invalid Data\n");
    return 0;
  }
  if (name1 == nullptr || name2 == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-GLS3!] Invalid Data,%08x,%08x", RawPointer(name1),
            RawPointer(name2));
    return 0;
  }
  const std::wstring wide1 = Utf8ToWide(name1);
  const std::wstring wide2 = Utf8ToWide(name2);
  if (!_SendToService()) {
    ORV_LOGW(kTraceWarning, L"[!LU-LC-GLS3!] SendMessage Failed,%s,%s\n", wide1.c_str(),
             wide2.c_str());
    return 0;
  }
  return 1;
}

int LumenClient::GetClientVKey(const char* name1, const char* name2, unsigned int* value,
                               char* data, char* text, unsigned int* size) {
  ORV_TRACE_SCOPE("LumenClient::GetClientVKey");
  if (value == nullptr || size == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-GCVK!] Invalid Data,%08x,%08x", RawPointer(value),
            RawPointer(size));
    return 0;
  }
  *value = 0;
  if (text == nullptr) {
    *size = kQueryTextSize;
    return 1;
  }
  if (*size < kQueryTextSize) {
    ORV_LOG(kTraceError, "[!LU-LC-GLS2!] Invalid Data\n");
    return 0;
  }
  if (name1 == nullptr || name2 == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-GCVK!] Invalid Data,%08x,%08x", RawPointer(name1),
            RawPointer(name2));
    return 0;
  }
  const std::wstring wide1 = Utf8ToWide(name1);
  const std::wstring wide2 = Utf8ToWide(name2);
  if (!_SendToService()) {
    // This operation names the second text first.
    ORV_LOGW(kTraceWarning, L"[!LU-LC-GCVK!] SendMessage Failed,%s,%s\n", wide2.c_str(),
             wide1.c_str());
    return 0;
  }
  return 1;
}

int LumenClient::DelLoginState2(const char* name1, const char* name2, unsigned int value) {
  ORV_TRACE_SCOPE("LumenClient::DelLoginState2");
  if (name1 == nullptr || name2 == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-DLS2!] Invalid Data,%08x,%08x", RawPointer(name1),
            RawPointer(name2));
    return 0;
  }
  const std::wstring wide1 = Utf8ToWide(name1);
  const std::wstring wide2 = Utf8ToWide(name2);
  // Written before sending, so that a failed send still names the account.
  ORV_LOGW(kTraceInfo, L"[!LU-LC-DLS2!] Name = %s,%s,%u", wide1.c_str(), wide2.c_str(), value);
  if (!_SendToService()) {
    ORV_LOG(kTraceWarning, "[!LU-LC-DLS2!] SendMessage Failed.\n");
    return 0;
  }
  return 1;
}

int LumenClient::GetAccountEntries2(unsigned int value, char** ptEntries, char** idEntries,
                                    unsigned int* count, unsigned int* size) {
  ORV_TRACE_SCOPE("LumenClient::GetAccountEntries2");
  if (count == nullptr || size == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-GAE2!] Invalid Data,%08x,%08x", RawPointer(count),
            RawPointer(size));
    return 0;
  }
  if (ptEntries == nullptr || idEntries == nullptr) {
    *count = kAccountListCount;
    *size = kAccountEntrySize;
    return 1;
  }
  if (!_SendToService()) {
    ORV_LOG(kTraceWarning, "[!LU-LC-GAE2!] SendMessage Failed.\n");
    return 0;
  }
  return 1;
}

int LumenClient::SetGameInfo(unsigned int value1, unsigned int value2, unsigned int value3,
                             unsigned int value4, const char* name1, const char* name2) {
  ORV_TRACE_SCOPE("LumenClient::SetGameInfo");
  if (name1 == nullptr || name2 == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LC-SGI2!] Invalid Data,%08x,%08x", RawPointer(name1),
            RawPointer(name2));
    return 0;
  }
  if (!_SendToService()) {
    ORV_LOG(kTraceWarning, "[!LU-LC-SGI2!] SendMessage Failed.\n");
    return 0;
  }
  return 1;
}

int LumenClient::SetWindowGameInfo(unsigned int value1, unsigned int value2, unsigned int value3,
                                   int flag) {
  ORV_TRACE_SCOPE("LumenClient::SetWindowGameInfo");
  if (!_SendToService()) {
    // The same line as SetLoginState2's.
    ORV_LOG(kTraceWarning, "[!LU-LC-SLS2!] SendMessage Failed.\n");
    return 0;
  }
  return 1;
}

int LumenClient::UpdateWindowGameHandle(unsigned int value) {
  ORV_TRACE_SCOPE("LumenClient::UpdateWindowGameHandle");
  if (!_SendToService()) {
    ORV_LOG(kTraceWarning, "[!LU-LC-UWGH!] SendMessage Failed.\n");
    return 0;
  }
  return 1;
}

int LumenClient::UpdateGameInfo(unsigned int value1, unsigned int value2) {
  ORV_TRACE_SCOPE("LumenClient::UpdateGameInfo");
  if (!_SendToService()) {
    ORV_LOG(kTraceWarning, "[!LU-LC-UGI!] SendMessage Failed.\n");
    return 0;
  }
  return 1;
}

// Without the network the node starts and stops trivially and refuses to
// send, which is what every operation reports when the node cannot send.
int LumenClient::_StartNode() { return 1; }
int LumenClient::_StopNode() { return 1; }
int LumenClient::_SendToService() { return 0; }
