#include "client/orv_web_state_client_impl.h"

#include "client/tail_free_library.h"
#include "diag/tracer.h"

namespace orv {

// Each slot is one ClientCalls::Call (see orv_state_client_impl.cpp).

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
                                          const char* text) {
  return Call("COrvWebStateClientImpl::SetLoginState",
              [&] { return client_.SetLoginState(name1, name2, value1, value2, value3, text); });
}

int COrvWebStateClientImpl::DelLoginState(const char* name1, const char* name2,
                                          unsigned int value) {
  return Call("COrvWebStateClientImpl::DelLoginState",
              [&] { return client_.DelLoginState(name1, name2, value); });
}

int COrvWebStateClientImpl::GetAccountList(char** ptEntries, char** idEntries, unsigned int* count,
                                           unsigned int* size) {
  return Call("COrvWebStateClientImpl::GetAccountList",
              [&] { return client_.GetAccountEntries(ptEntries, idEntries, count, size); });
}

int COrvWebStateClientImpl::GetLoginState(const char* name, unsigned int* value, char* data,
                                          char* text, unsigned int* size) {
  return Call("COrvWebStateClientImpl::GetLoginState",
              [&] { return client_.GetLoginState(name, value, data, text, size); });
}

int COrvWebStateClientImpl::GetClientVKey(const char* name, unsigned int* value, char* data,
                                          char* text, unsigned int* size, unsigned int timeout) {
  return Call("COrvWebStateClientImpl::GetClientVKey",
              [&] { return client_.GetClientVKey(name, value, data, text, size, timeout); });
}

// Slot 6 opens no scope: the client operation traces itself.
int COrvWebStateClientImpl::IsServerAlive() {
  return Call(nullptr, [&] { return client_.IsServerAlive(); });
}

int COrvWebStateClientImpl::SetGameInfo(unsigned int value1, unsigned int value2, void* pointer1,
                                        void* pointer2) {
  return Call("COrvWebStateClientImpl::SetGameInfo",
              [&] { return client_.SetGameInfo(value1, value2, pointer1, pointer2); });
}

int COrvWebStateClientImpl::NotifyTicketExpired(void* pointer1, void* pointer2) {
  return Call("COrvWebStateClientImpl::NotifyTicketExpired",
              [&] { return client_.NotifyTicketExpired(pointer1, pointer2); });
}

}  // namespace orv
