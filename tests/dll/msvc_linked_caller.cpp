// A program built the way an MSVC game links the DLL: compiled in MSVC mode
// and linked by an MSVC-style linker against the import library made from the
// DLL's .def file, so the loader binds its imports (including the decorated
// stdcall references) to the DLL's plain export names. No run-time library:
// its own entry point, and its exit code is the number of failed checks.
#include "orvlumenclient.h"

extern "C" __declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

extern "C" void __cdecl Start() {
  unsigned int failures = 0, count = 0, size = 0, value = 7;

  IOrvStateClient* state = orvCreateStateClient();
  if (state == nullptr) ExitProcess(100);
  if (state->GetAccountList2(0, nullptr, nullptr, &count, &size) != 1) ++failures;
  if (count != 100 || size != 260) ++failures;
  if (state->GetLoginState3("a", "b", &value, nullptr, nullptr, &size) != 1) ++failures;
  if (size != 80 || value != 0) ++failures;
  orvReleaseStateClient(state);
  orvReleaseStateClient(nullptr);

  IOrvWebStateClient* web = orvCreateWebStateClient();
  if (web == nullptr) ExitProcess(101);
  if (web->NotifyTicketExpired(nullptr, nullptr) != 0) ++failures;
  orvReleaseWebStateClient(web);

  web = orvCreateWebStateClient();
  if (web == nullptr) ExitProcess(102);
  delete web;

  ExitProcess(failures);
}
