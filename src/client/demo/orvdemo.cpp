// Loads orvlumenclient.dll as a game does (LoadLibrary, GetProcAddress),
// creates both clients, prints their size queries and IsServerAlive, and
// releases them.
#include <windows.h>

#include <cstdio>

#include "orvlumenclient.h"

namespace orv {

namespace {

template <typename T>
T Resolve(HMODULE dll, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

}  // namespace

int OrvDemoMain() {
  HMODULE dll = LoadLibraryW(L"orvlumenclient.dll");
  if (dll == nullptr) {
    std::printf("orvdemo: cannot load orvlumenclient.dll (error %lu)\n", GetLastError());
    return 1;
  }
  auto create_state = Resolve<PFN_orvCreateStateClient>(dll, "orvCreateStateClient");
  auto create_web = Resolve<PFN_orvCreateWebStateClient>(dll, "orvCreateWebStateClient");
  auto release_state = Resolve<PFN_orvReleaseStateClient>(dll, "orvReleaseStateClient");
  auto release_web = Resolve<PFN_orvReleaseWebStateClient>(dll, "orvReleaseWebStateClient");
  if (!create_state || !create_web || !release_state || !release_web) {
    std::printf("orvdemo: an export is missing\n");
    return 1;
  }

  int status = 0;
  IOrvStateClient* state = create_state();
  if (state == nullptr) {
    std::printf("state client: could not start\n");
    status = 1;
  } else {
    unsigned int count = 0, size = 0, value = 0, text_size = 0;
    int ok = state->GetAccountList2(0, nullptr, nullptr, &count, &size);
    std::printf("state client: GetAccountList2 size query -> %d, count %u, size %u\n", ok, count,
                size);
    ok = state->GetLoginState3("player", "game", &value, nullptr, nullptr, &text_size);
    std::printf("state client: GetLoginState3 size query -> %d, size %u, value %u\n", ok, text_size,
                value);
    std::printf("state client: IsServerAlive -> %d\n", state->IsServerAlive());
    release_state(state);
    std::printf("state client: released\n");
  }

  IOrvWebStateClient* web = create_web();
  if (web == nullptr) {
    std::printf("web state client: could not start\n");
    status = 1;
  } else {
    unsigned int count = 0, size = 0, value = 0, text_size = 0;
    int ok = web->GetAccountList(nullptr, nullptr, &count, &size);
    std::printf("web state client: GetAccountList size query -> %d, count %u, size %u\n", ok, count,
                size);
    ok = web->GetLoginState("player", &value, nullptr, nullptr, &text_size);
    std::printf("web state client: GetLoginState size query -> %d, size %u, value %u\n", ok,
                text_size, value);
    std::printf("web state client: IsServerAlive -> %d\n", web->IsServerAlive());
    release_web(web);
    std::printf("web state client: released\n");
  }

  FreeLibrary(dll);
  return status;
}

}  // namespace orv

int main() {
  return orv::OrvDemoMain();
}
