#include "client/orv_state_client_impl.h"

#include "client/tail_free_library.h"
#include "diag/tracer.h"

namespace orv {

// No C++ exception may leave a slot: the caller may come from another
// compiler with another unwinder. One that escapes the client (an allocation
// that failed) is reported as the operation's failure, 0.

COrvStateClientImpl::COrvStateClientImpl() = default;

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
                                        const char* text) try {
  ORV_TRACE_SCOPE("COrvStateClientImpl::SetLoginState2");
  return client_.SetLoginState2(name1, name2, value1, value2, value3, text);
} catch (...) {
  return 0;
}

int COrvStateClientImpl::GetLoginState2(const char* name1, const char* name2, char* text,
                                        unsigned int* size) try {
  ORV_TRACE_SCOPE("COrvStateClientImpl::GetLoginState2");
  return client_.GetLoginState2(name1, name2, text, size);
} catch (...) {
  return 0;
}

int COrvStateClientImpl::GetLoginState3(const char* name1, const char* name2, unsigned int* value,
                                        char* data, char* text, unsigned int* size) try {
  ORV_TRACE_SCOPE("COrvStateClientImpl::GetLoginState3");
  return client_.GetLoginState3(name1, name2, value, data, text, size);
} catch (...) {
  return 0;
}

int COrvStateClientImpl::DelLoginState2(const char* name1, const char* name2,
                                        unsigned int value) try {
  ORV_TRACE_SCOPE("COrvStateClientImpl::DelLoginState2");
  return client_.DelLoginState2(name1, name2, value);
} catch (...) {
  return 0;
}

int COrvStateClientImpl::GetAccountList2(unsigned int value, char** ptEntries, char** idEntries,
                                         unsigned int* count, unsigned int* size) try {
  ORV_TRACE_SCOPE("COrvStateClientImpl::GetAccountList2");
  return client_.GetAccountEntries2(value, ptEntries, idEntries, count, size);
} catch (...) {
  return 0;
}

// Slots 6 to 8 open no scope: the client operations trace themselves.
int COrvStateClientImpl::StartUp() try { return client_.StartUp(); } catch (...) {
  return 0;
}

int COrvStateClientImpl::ShutDown() try { return client_.ShutDown(); } catch (...) {
  return 0;
}

int COrvStateClientImpl::IsServerAlive() try { return client_.IsServerAlive(); } catch (...) {
  return 0;
}

int COrvStateClientImpl::SetGameInfo(unsigned int value1, unsigned int value2, unsigned int value3,
                                     unsigned int value4, const char* name1,
                                     const char* name2) try {
  ORV_TRACE_SCOPE("COrvStateClientImpl::SetGameInfo");
  return client_.SetGameInfo(value1, value2, value3, value4, name1, name2);
} catch (...) {
  return 0;
}

int COrvStateClientImpl::SetWindowGameInfo(unsigned int value1, unsigned int value2,
                                           unsigned int value3, int flag) try {
  ORV_TRACE_SCOPE("COrvStateClientImpl::SetWindowGameInfo");
  return client_.SetWindowGameInfo(value1, value2, value3, flag);
} catch (...) {
  return 0;
}

int COrvStateClientImpl::UpdateWindowGameHandle(unsigned int value) try {
  ORV_TRACE_SCOPE("COrvStateClientImpl::UpdateWindowGameHandle");
  return client_.UpdateWindowGameHandle(value);
} catch (...) {
  return 0;
}

int COrvStateClientImpl::UpdateGameInfo(unsigned int value1, unsigned int value2) try {
  ORV_TRACE_SCOPE("COrvStateClientImpl::UpdateGameInfo");
  return client_.UpdateGameInfo(value1, value2);
} catch (...) {
  return 0;
}

int COrvStateClientImpl::GetClientVKey(const char* name1, const char* name2, unsigned int* value,
                                       char* data, char* text, unsigned int* size) try {
  ORV_TRACE_SCOPE("COrvStateClientImpl::GetClientVKey");
  return client_.GetClientVKey(name1, name2, value, data, text, size);
} catch (...) {
  return 0;
}

}  // namespace orv
