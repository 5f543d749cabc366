// orv_example_load_library: orvlumenclient.dll loaded at run time, as a game
// does that links no import library: LoadLibraryW, GetProcAddress by name,
// the header's PFN_... pointer types.
//
// Uses the web state client, which reaches the state service over UDP on
// 127.0.0.1: its size queries, IsServerAlive, then SetLoginState,
// GetLoginState, GetAccountList and DelLoginState for one account. The
// client is created, used and released on the main thread, then the DLL is
// freed.
//
// Needs a running state service; the SDK's bin/orv-state-service.exe will
// do. Exit status 0 when every step did what it should, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "orvlumenclient.h"

namespace {

const char kName[] = "example-load-library";
const char kText[] = "hello from LoadLibrary";

template <typename T>
T Resolve(HMODULE dll, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

bool Fail(const char* step) {
  std::fprintf(stderr, "orv_example_load_library: %s failed\n", step);
  return false;
}

bool Session(IOrvWebStateClient& web) {
  // The size queries answer at once, without the service.
  unsigned int count = 0, size = 0, value = 0, text_size = 0;
  if (!web.GetAccountList(nullptr, nullptr, &count, &size))
    return Fail("GetAccountList size query");
  if (!web.GetLoginState(kName, &value, nullptr, nullptr, &text_size))
    return Fail("GetLoginState size query");
  std::printf("size queries: lists of %u entries of %u bytes, texts of %u bytes\n", count, size,
              text_size);
  if (!web.IsServerAlive()) return Fail("IsServerAlive (no state service runs)");

  // The web client names an account by one name, given twice when it is set.
  if (!web.SetLoginState(kName, kName, 1, 2, 3, kText)) return Fail("SetLoginState");
  std::printf("set: \"%s\" 1 2 3 \"%s\"\n", kName, kText);

  std::vector<char> data(1024), text(text_size);
  if (!web.GetLoginState(kName, &value, data.data(), text.data(), &text_size))
    return Fail("GetLoginState");
  std::printf("get: value %u, data \"%s\", text \"%s\"\n", value, data.data(), text.data());
  if (value != 1 || std::strcmp(text.data(), kText) != 0)
    return Fail("GetLoginState (another state)");

  std::vector<char> storage(2 * static_cast<size_t>(count) * size);
  std::vector<char*> pt(count), id(count);
  for (unsigned int i = 0; i < count; ++i) {
    pt[i] = &storage[static_cast<size_t>(i) * size];
    id[i] = &storage[static_cast<size_t>(count + i) * size];
  }
  if (!web.GetAccountList(pt.data(), id.data(), &count, &size)) return Fail("GetAccountList");
  std::printf("list: %u account(s)\n", count);
  for (unsigned int i = 0; i < count; ++i) std::printf("  id \"%s\" pt \"%s\"\n", id[i], pt[i]);

  if (!web.DelLoginState(kName, kName, 0)) return Fail("DelLoginState");
  std::printf("delete: \"%s\"\n", kName);
  return true;
}

}  // namespace

int main() {
  HMODULE dll = LoadLibraryW(L"orvlumenclient.dll");
  if (dll == nullptr) {
    std::fprintf(stderr, "orv_example_load_library: cannot load orvlumenclient.dll (error %lu)\n",
                 GetLastError());
    return 1;
  }
  auto create_web = Resolve<PFN_orvCreateWebStateClient>(dll, "orvCreateWebStateClient");
  auto release_web = Resolve<PFN_orvReleaseWebStateClient>(dll, "orvReleaseWebStateClient");
  bool ok = false;
  if (create_web == nullptr || release_web == nullptr) {
    Fail("GetProcAddress");
  } else if (IOrvWebStateClient* web = create_web()) {
    ok = Session(*web);
    release_web(web);
  } else {
    Fail("orvCreateWebStateClient");
  }
  // Every client is released before the DLL goes.
  FreeLibrary(dll);
  return ok ? 0 : 1;
}
