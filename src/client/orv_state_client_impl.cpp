#include "client/orv_state_client_impl.h"

#include "client/tail_free_library.h"
#include "diag/tracer.h"

namespace orv {

// Each slot is one ClientCalls::Call: its reason for the caller, safe
// release, no exception leaving it.

COrvStateClientImpl::COrvStateClientImpl() = default;

// The inner braces end the scope before the member is destroyed, so its exit line covers the stop
// but not the client's own destruction. A failed stop can only be logged, as a destructor returns
// nothing.
COrvStateClientImpl::~COrvStateClientImpl() {
  {
    ORV_TRACE_SCOPE("COrvStateClientImpl::~COrvStateClientImpl");
    if (!client_.ShutDown()) ORV_LOG(kTraceInfo, "[!LU-OSCI-D!] ShutDown Failed.\n");
  }
  // The scope has closed; the client is destroyed after this body.
}

// Slot 0: destroys the object, then lets go of the DLL's reference it held.
ORV_TAIL_SLOT0(COrvStateClientImpl)

int COrvStateClientImpl::SetLoginState2(const char* name1, const char* name2, unsigned int value1,
                                        unsigned int value2, unsigned int value3,
                                        const char* text) {
  return Call("COrvStateClientImpl::SetLoginState2",
              [&] { return client_.SetLoginState2(name1, name2, value1, value2, value3, text); });
}

int COrvStateClientImpl::GetLoginState2(const char* name1, const char* name2, char* text,
                                        unsigned int* size) {
  return Call("COrvStateClientImpl::GetLoginState2",
              [&] { return client_.GetLoginState2(name1, name2, text, size); });
}

int COrvStateClientImpl::GetLoginState3(const char* name1, const char* name2, unsigned int* value,
                                        char* data, char* text, unsigned int* size) {
  return Call("COrvStateClientImpl::GetLoginState3",
              [&] { return client_.GetLoginState3(name1, name2, value, data, text, size); });
}

int COrvStateClientImpl::DelLoginState2(const char* name1, const char* name2, unsigned int value) {
  return Call("COrvStateClientImpl::DelLoginState2",
              [&] { return client_.DelLoginState2(name1, name2, value); });
}

int COrvStateClientImpl::GetAccountList2(unsigned int value, char** ptEntries, char** idEntries,
                                         unsigned int* count, unsigned int* size) {
  return Call("COrvStateClientImpl::GetAccountList2",
              [&] { return client_.GetAccountEntries2(value, ptEntries, idEntries, count, size); });
}

// Slots 6 to 8 open no scope: the client operations trace themselves.
int COrvStateClientImpl::StartUp() {
  return Call(nullptr, [&] { return client_.StartUp(); });
}

int COrvStateClientImpl::ShutDown() {
  return Call(nullptr, [&] { return client_.ShutDown(); });
}

int COrvStateClientImpl::IsServerAlive() {
  return Call(nullptr, [&] { return client_.IsServerAlive(); });
}

int COrvStateClientImpl::SetGameInfo(unsigned int value1, unsigned int value2, unsigned int value3,
                                     unsigned int value4, const char* name1, const char* name2) {
  return Call("COrvStateClientImpl::SetGameInfo",
              [&] { return client_.SetGameInfo(value1, value2, value3, value4, name1, name2); });
}

int COrvStateClientImpl::SetWindowGameInfo(unsigned int value1, unsigned int value2,
                                           unsigned int value3, int flag) {
  return Call("COrvStateClientImpl::SetWindowGameInfo",
              [&] { return client_.SetWindowGameInfo(value1, value2, value3, flag); });
}

int COrvStateClientImpl::UpdateWindowGameHandle(unsigned int value) {
  return Call("COrvStateClientImpl::UpdateWindowGameHandle",
              [&] { return client_.UpdateWindowGameHandle(value); });
}

int COrvStateClientImpl::UpdateGameInfo(unsigned int value1, unsigned int value2) {
  return Call("COrvStateClientImpl::UpdateGameInfo",
              [&] { return client_.UpdateGameInfo(value1, value2); });
}

int COrvStateClientImpl::GetClientVKey(const char* name1, const char* name2, unsigned int* value,
                                       char* data, char* text, unsigned int* size) {
  return Call("COrvStateClientImpl::GetClientVKey",
              [&] { return client_.GetClientVKey(name1, name2, value, data, text, size); });
}

}  // namespace orv
