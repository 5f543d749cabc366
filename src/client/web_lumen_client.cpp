#include "client/web_lumen_client.h"

#include <string>

#include "client/query_sizes.h"
#include "client/service_mutex.h"
#include "diag/string_convert.h"
#include "diag/tracer.h"

CWebLumenClient::CWebLumenClient() = default;

CWebLumenClient::~CWebLumenClient() = default;

int CWebLumenClient::StartUp() {
  ORV_TRACE_SCOPE("CWebLumenClient::StartUp");
  if (!_StartNode()) {
    ORV_LOG(kTraceInfo, "[!LU-LWC-SU!] Start Failed\n");
    return 0;
  }
  if (!InitialMsgWnd()) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-SU!] Initial Failed\n");
    return 0;
  }
  return 1;
}

bool CWebLumenClient::InitialMsgWnd() {
  ORV_TRACE_SCOPE("CWebLumenClient::InitialMsgWnd");
  window_.Reset(CreateWindowExW(0, L"Message", L"LumenWebClientWnd", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, nullptr, nullptr));
  if (window_.Get() == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-IMW!] Create window failed. Error code: %d\n",
            static_cast<int>(GetLastError()));
    return false;
  }
  return true;
}

int CWebLumenClient::ShutDown() {
  ORV_TRACE_SCOPE("CWebLumenClient::ShutDown");
  window_.Reset();
  return _StopNode();
}

int CWebLumenClient::IsServerAlive() {
  ORV_TRACE_SCOPE("CWebLumenClient::IsServerAlive");
  if (ServiceMutexExists()) return 1;
  ORV_LOG(kTraceWarning, "[LU-LWC-ISA] didn't work");
  return 0;
}

int CWebLumenClient::SetLoginState(const char* name1, const char* name2, unsigned int value1,
                                   unsigned int value2, unsigned int value3, const char* text) {
  ORV_TRACE_SCOPE("CWebLumenClient::SetLoginState");
  if (name1 == nullptr || name2 == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-SLS!] Invalid Data,%08x,%08x", RawPointer(name1),
            RawPointer(name2));
    return 0;
  }
  if (text == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-SLS!] Invalid Data,%08x", RawPointer(text));
    return 0;
  }
  if (!_SendToService()) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-SLS!] SendMessage Failed.\n");
    return 0;
  }
  return 1;
}

int CWebLumenClient::DelLoginState(const char* name1, const char* name2, unsigned int value) {
  ORV_TRACE_SCOPE("CWebLumenClient::DelLoginState");
  if (name1 == nullptr || name2 == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-DLS!] Invalid Data,%08x,%08x", RawPointer(name1),
            RawPointer(name2));
    return 0;
  }
  if (!_SendToService()) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-DLS!] SendMessage Failed.\n");
    return 0;
  }
  return 1;
}

int CWebLumenClient::GetAccountEntries(char** ptEntries, char** idEntries, unsigned int* count,
                                       unsigned int* size) {
  ORV_TRACE_SCOPE("CWebLumenClient::GetAccountEntries");
  if (count == nullptr || size == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-GAE!] Invalid Data,%08x,%08x", RawPointer(count),
            RawPointer(size));
    return 0;
  }
  if (ptEntries == nullptr || idEntries == nullptr) {
    *count = kAccountListCount;
    *size = kAccountEntrySize;
    return 1;
  }
  if (!_SendToService()) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-GAE!] SendMessage Failed.\n");
    return 0;
  }
  return 1;
}

int CWebLumenClient::GetLoginState(const char* name, unsigned int* value, char* data, char* text,
                                   unsigned int* size) {
  ORV_TRACE_SCOPE("CWebLumenClient::GetLoginState");
  if (value == nullptr || size == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-GLS!] Invalid Data,%08x,%08x", RawPointer(value),
            RawPointer(size));
    return 0;
  }
  *value = 0;
  if (text == nullptr) {
    *size = kQueryTextSize;
    return 1;
  }
  if (*size < kQueryTextSize) {
    ORV_LOG(kTraceError, "[!LU-LWC-GLS3!] Invalid Data\n");
    return 0;
  }
  if (name == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-GLS!] Invalid Data,%08x", RawPointer(name));
    return 0;
  }
  const std::wstring wide = Utf8ToWide(name);
  if (!_SendToService()) {
    ORV_LOGW(kTraceWarning, L"[!LU-LWC-GLS!] SendMessage Failed,%s,%s\n", wide.c_str(),
             wide.c_str());
    return 0;
  }
  return 1;
}

int CWebLumenClient::GetClientVKey(const char* name, unsigned int* value, char* data, char* text,
                                   unsigned int* size, unsigned int timeout) {
  ORV_TRACE_SCOPE("CWebLumenClient::GetClientVKey");
  if (value == nullptr || size == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-GCVK!] Invalid Data,%08x,%08x", RawPointer(value),
            RawPointer(size));
    return 0;
  }
  *value = 0;
  if (text == nullptr) {
    *size = kQueryTextSize;
    return 1;
  }
  if (*size < kQueryTextSize) {
    ORV_LOG(kTraceError, "[!LU-LWC-GLS2!] Invalid Data\n");
    return 0;
  }
  if (name == nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-GCVK!] Invalid Data,%08x", RawPointer(name));
    return 0;
  }
  const std::wstring wide = Utf8ToWide(name);
  if (!_SendToService()) {
    ORV_LOGW(kTraceWarning, L"[!LU-LWC-GCVK!] SendMessage Failed,%s,%s\n", wide.c_str(),
             wide.c_str());
    return 0;
  }
  return 1;
}

int CWebLumenClient::SetGameInfo(unsigned int value1, unsigned int value2, void* pointer1,
                                 void* pointer2) {
  ORV_TRACE_SCOPE("CWebLumenClient::SetGameInfo");
  if (pointer1 != nullptr && pointer2 != nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-SGI!] NotImpl");
  } else {
    ORV_LOG(kTraceWarning, "[!LU-LWC-SGI!] Invalid Data,%08x,%08x", RawPointer(pointer1),
            RawPointer(pointer2));
  }
  return 0;
}

int CWebLumenClient::NotifyTicketExpired(void* pointer1, void* pointer2) {
  ORV_TRACE_SCOPE("CWebLumenClient::NotifyTicketExpired");
  if (pointer1 != nullptr && pointer2 != nullptr) {
    ORV_LOG(kTraceWarning, "[!LU-LWC-NTE!] NotImpl");
  } else {
    ORV_LOG(kTraceWarning, "[!LU-LWC-NTE!] Invalid Data,%08x,%08x", RawPointer(pointer1),
            RawPointer(pointer2));
  }
  return 0;
}

// Without the network the node starts and stops trivially and refuses to
// send, which is what every operation reports when the node cannot send.
int CWebLumenClient::_StartNode() { return 1; }
int CWebLumenClient::_StopNode() { return 1; }
int CWebLumenClient::_SendToService() { return 0; }
