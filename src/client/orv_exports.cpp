// The DLL's four exports: the factories hand a started client to the caller,
// holding the DLL loaded for it (client/module_hold.h); the release functions
// destroy it as slot 0 does and end with the tail call that lets go of that
// reference (client/tail_free_library.h), so that a release after the
// program's own FreeLibrary unloads the DLL without returning into it.
#include <new>

#include "client/orv_state_client_impl.h"
#include "client/orv_web_state_client_impl.h"
#include "client/tail_free_library.h"
#include "diag/tracer.h"
#include "orvlumenclient.h"

extern "C" IOrvStateClient* ORV_CDECL orvCreateStateClient(void) {
  ORV_TRACE_SCOPE("orvCreateStateClient");
  orv::COrvStateClientImpl* client = nullptr;
  try {
    client = new (std::nothrow) orv::COrvStateClientImpl();
  } catch (...) {
    // A client that cannot be built is reported like one that cannot be
    // allocated: no exception crosses the export.
    return nullptr;
  }
  if (client == nullptr) return nullptr;
  // Through the slots, as a caller would: start, and on failure stop and
  // destroy (the destructor stops the client a second time). Started, the
  // client holds the DLL: from here on its threads and windows run the
  // DLL's code whatever the program does with its own reference.
  IOrvStateClient* slots = client;
  if (!slots->StartUp() || !client->Hold().Take()) {
    ORV_LOG(orv::kTraceInfo, "orvCreateStateClient Start Failed\n");
    slots->ShutDown();
    slots->DeletingDestructor(1);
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
  if (!started || !client->Hold().Take()) {
    ORV_LOG(orv::kTraceInfo, "orvCreateWebStateClient Start Failed\n");
    client->Client().ShutDown();
    client->DeletingDestructor(1);
    return nullptr;
  }
  return client;
}

// The release functions' bodies, for the assembly below; run on the
// releasing thread. Each returns the module to let go of, or null.
extern "C" __attribute__((used)) HMODULE orv_ReleaseStateClient(IOrvStateClient* client,
                                                                unsigned int) {
  ORV_TRACE_SCOPE("orvReleaseStateClient");
  if (client == nullptr) return nullptr;
  return orv::DestroyHolding(static_cast<orv::COrvStateClientImpl*>(client), 1);
}

extern "C" __attribute__((used)) HMODULE orv_ReleaseWebStateClient(IOrvWebStateClient* client,
                                                                   unsigned int) {
  ORV_TRACE_SCOPE("orvReleaseWebStateClient");
  if (client == nullptr) return nullptr;
  return orv::DestroyHolding(static_cast<orv::COrvWebStateClientImpl*>(client), 1);
}

// void ORV_STDCALL orvReleaseStateClient(IOrvStateClient*) and
// orvReleaseWebStateClient(IOrvWebStateClient*), as the header declares them.
asm(ORV_TAIL_FREE_LIBRARY_STDCALL1(ORV_ASM_STDCALL1_NAME("orvReleaseStateClient"),
                                   ORV_ASM_NAME("orv_ReleaseStateClient")));
asm(ORV_TAIL_FREE_LIBRARY_STDCALL1(ORV_ASM_STDCALL1_NAME("orvReleaseWebStateClient"),
                                   ORV_ASM_NAME("orv_ReleaseWebStateClient")));
