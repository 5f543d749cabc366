#include "client/orv_web_state_client_impl.h"

#include "client/tail_free_library.h"
#include "diag/tracer.h"

namespace orv {

// No C++ exception may leave a slot (see orv_state_client_impl.cpp).

COrvWebStateClientImpl::COrvWebStateClientImpl() = default;

COrvWebStateClientImpl::~COrvWebStateClientImpl() {
  {
    ORV_TRACE_SCOPE("COrvWebStateClientImpl::~COrvWebStateClientImpl");
    if (!client_.ShutDown()) ORV_LOG(kTraceInfo, "[!LU-OWSCI-D!] ShutDown Failed.\n");
  }
  // The scope has closed; the client is destroyed after this body.
}

// Slot 0: destroys the object, then lets go of the DLL's reference it held.
ORV_TAIL_SLOT0(COrvWebStateClientImpl)

int COrvWebStateClientImpl::SetLoginState(const char* name1, const char* name2, unsigned int value1,
                                          unsigned int value2, unsigned int value3,
                                          const char* text) try {
  ORV_TRACE_SCOPE("COrvWebStateClientImpl::SetLoginState");
  return client_.SetLoginState(name1, name2, value1, value2, value3, text);
} catch (...) {
  return 0;
}

int COrvWebStateClientImpl::DelLoginState(const char* name1, const char* name2,
                                          unsigned int value) try {
  ORV_TRACE_SCOPE("COrvWebStateClientImpl::DelLoginState");
  return client_.DelLoginState(name1, name2, value);
} catch (...) {
  return 0;
}

int COrvWebStateClientImpl::GetAccountList(char** ptEntries, char** idEntries, unsigned int* count,
                                           unsigned int* size) try {
  ORV_TRACE_SCOPE("COrvWebStateClientImpl::GetAccountList");
  return client_.GetAccountEntries(ptEntries, idEntries, count, size);
} catch (...) {
  return 0;
}

int COrvWebStateClientImpl::GetLoginState(const char* name, unsigned int* value, char* data,
                                          char* text, unsigned int* size) try {
  ORV_TRACE_SCOPE("COrvWebStateClientImpl::GetLoginState");
  return client_.GetLoginState(name, value, data, text, size);
} catch (...) {
  return 0;
}

int COrvWebStateClientImpl::GetClientVKey(const char* name, unsigned int* value, char* data,
                                          char* text, unsigned int* size,
                                          unsigned int timeout) try {
  ORV_TRACE_SCOPE("COrvWebStateClientImpl::GetClientVKey");
  return client_.GetClientVKey(name, value, data, text, size, timeout);
} catch (...) {
  return 0;
}

// Slot 6 opens no scope: the client operation traces itself.
int COrvWebStateClientImpl::IsServerAlive() try { return client_.IsServerAlive(); } catch (...) {
  return 0;
}

int COrvWebStateClientImpl::SetGameInfo(unsigned int value1, unsigned int value2, void* pointer1,
                                        void* pointer2) try {
  ORV_TRACE_SCOPE("COrvWebStateClientImpl::SetGameInfo");
  return client_.SetGameInfo(value1, value2, pointer1, pointer2);
} catch (...) {
  return 0;
}

int COrvWebStateClientImpl::NotifyTicketExpired(void* pointer1, void* pointer2) try {
  ORV_TRACE_SCOPE("COrvWebStateClientImpl::NotifyTicketExpired");
  return client_.NotifyTicketExpired(pointer1, pointer2);
} catch (...) {
  return 0;
}

}  // namespace orv
