// orv_msvc_consumer: compiled in MSVC mode and linked by lld-link against the
// SDK's orvlumenclient.lib; talks to the reference state service through
// the state client: records a login state, reads it back, deletes it, reads
// it again, and gives the client back with delete (slot 0, as MSVC callers
// may). No run-time library: its own entry point; its exit code is the
// number of failed checks, 100 and up when it could not begin. Test-only.
#include "orvlumenclient.h"

extern "C" __declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

namespace {

const char kName1[] = "msvc-consumer";
const char kName2[] = "Game linked by lld-link";
const char kText[] = "hello from MSVC mode";

bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace

extern "C" void __cdecl Start() {
  IOrvStateClient* client = orvCreateStateClient();
  if (client == nullptr) ExitProcess(100);
  if (!client->IsServerAlive()) ExitProcess(101);

  unsigned int failures = 0;
  unsigned int value = 0, size = 0;
  char data[1024];
  char text[80];
  if (client->SetLoginState2(kName1, kName2, 11, 12, 13, kText) != 1) ++failures;
  if (client->GetLoginState3(kName1, kName2, &value, nullptr, nullptr, &size) != 1) ++failures;
  if (size != sizeof text) ++failures;
  if (client->GetLoginState3(kName1, kName2, &value, data, text, &size) != 1) ++failures;
  if (value != 11 || !SameText(text, kText)) ++failures;
  if (client->DelLoginState2(kName1, kName2, 0) != 1) ++failures;
  if (client->GetLoginState3(kName1, kName2, &value, data, text, &size) != 1) ++failures;
  if (value != 0 || text[0] != '\0') ++failures;
  delete client;
  ExitProcess(failures);
}
