// The DLL's four exports: the factories hand a started client to the caller,
// the release functions destroy it through slot 0.
#include <new>

#include "client/orv_state_client_impl.h"
#include "client/orv_web_state_client_impl.h"
#include "diag/tracer.h"
#include "orvlumenclient.h"

extern "C" IOrvStateClient* ORV_CDECL orvCreateStateClient(void) {
  ORV_TRACE_SCOPE("orvCreateStateClient");
  IOrvStateClient* client = nullptr;
  try {
    client = new (std::nothrow) orv::COrvStateClientImpl();
  } catch (...) {
    // A client that cannot be built is reported like one that cannot be
    // allocated: no exception crosses the export.
    return nullptr;
  }
  if (client == nullptr) return nullptr;
  // Through the slots, as a caller would: start, and on failure stop and
  // destroy (the destructor stops the client a second time).
  if (!client->StartUp()) {
    ORV_LOG(orv::kTraceInfo, "orvCreateStateClient Start Failed\n");
    client->ShutDown();
    client->DeletingDestructor(1);
    return nullptr;
  }
  return client;
}

extern "C" IOrvWebStateClient* ORV_CDECL orvCreateWebStateClient(void) {
  ORV_TRACE_SCOPE("orvCreateWebStateClient");
  orv::COrvWebStateClientImpl* client = nullptr;
  try {
    client = new (std::nothrow) orv::COrvWebStateClientImpl();
  } catch (...) {
    return nullptr;
  }
  if (client == nullptr) return nullptr;
  // The web interface has no start and stop slots: the client is started
  // and, on failure, stopped directly.
  int started = 0;
  try {
    started = client->Client().StartUp();
  } catch (...) {
    started = 0;
  }
  if (!started) {
    ORV_LOG(orv::kTraceInfo, "orvCreateWebStateClient Start Failed\n");
    client->Client().ShutDown();
    client->DeletingDestructor(1);
    return nullptr;
  }
  return client;
}

extern "C" void ORV_STDCALL orvReleaseStateClient(IOrvStateClient* client) {
  ORV_TRACE_SCOPE("orvReleaseStateClient");
  if (client != nullptr) client->DeletingDestructor(1);
}

extern "C" void ORV_STDCALL orvReleaseWebStateClient(IOrvWebStateClient* client) {
  ORV_TRACE_SCOPE("orvReleaseWebStateClient");
  if (client != nullptr) client->DeletingDestructor(1);
}
