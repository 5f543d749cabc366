// A caller built as an MSVC-built game is built (clang in MSVC mode, no
// exceptions, no RTTI): it calls the interfaces through the header's classes,
// so every slot index, the __thiscall convention and MSVC's own `delete` on an
// interface pointer are checked against the DLL that MinGW built. It uses no
// run-time library; the test program gives it the exports and its reports.
#include "abi_caller.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    ++g_failures;
    AbiReportFailure("msvc", what);
  }
}

// Large buffers stay out of the stack, which would need the MSVC stack probe.
char g_text[80];
char g_data[1024];

void StateClientSlots(IOrvStateClient* client, int server_alive) {
  unsigned int count = 1, size = 1, value = 7;
  Check(client->GetAccountList2(0, nullptr, nullptr, &count, &size) == 1,
        "GetAccountList2 size query answers 1");
  Check(count == 100 && size == 260, "GetAccountList2 size query gives 100 and 260");
  size = 1;
  Check(client->GetLoginState2("a", "b", nullptr, &size) == 1 && size == 80,
        "GetLoginState2 size query gives 80");
  size = 1;
  Check(client->GetLoginState3("a", "b", &value, g_data, nullptr, &size) == 1,
        "GetLoginState3 size query answers 1");
  Check(size == 80 && value == 0, "GetLoginState3 size query gives 80 and value 0");
  size = 1;
  value = 7;
  Check(client->GetClientVKey("a", "b", &value, nullptr, nullptr, &size) == 1 && size == 80 &&
            value == 0,
        "GetClientVKey size query gives 80 and value 0");
  size = 79;
  Check(client->GetLoginState2("a", "b", g_text, &size) == 0 && size == 79,
        "GetLoginState2 refuses a 79-byte buffer");
  Check(client->IsServerAlive() == (server_alive & 1), "IsServerAlive");
  Check(client->SetGameInfo(1, 2, 3, 4, "a", nullptr) == 0, "SetGameInfo refuses a null name");
  // Without a service every request reaches no one and fails at once; with
  // one the awaited operations are answered and the others taken.
  const int answers = (server_alive & ORV_ABI_SERVICE_ANSWERS) ? 1 : 0;
  Check(client->SetLoginState2("a", "b", 1, 2, 3, "t") == answers,
        "SetLoginState2 is answered exactly when the service runs");
  if (answers) {
    size = 80;
    g_text[0] = 'x';
    Check(client->GetLoginState3("a", "b", &value, g_data, g_text, &size) == 1 && value == 1 &&
              g_text[0] == 't' && g_text[1] == 0,
          "GetLoginState3 reads back what was set");
  }
  Check(client->DelLoginState2("a", "b", 1) == answers,
        "DelLoginState2 is answered exactly when the service runs");
  Check(client->SetWindowGameInfo(1, 2, 3, 0x101) == answers,
        "SetWindowGameInfo is taken exactly when the service runs");
  Check(client->UpdateWindowGameHandle(1) == answers,
        "UpdateWindowGameHandle is taken exactly when the service runs");
  Check(client->UpdateGameInfo(1, 2) == answers,
        "UpdateGameInfo is taken exactly when the service runs");
  // Stopping twice is allowed: here once, and again when it is destroyed.
  Check(client->ShutDown() == 1, "ShutDown");
  Check(client->StartUp() == 1, "StartUp again");
}

void WebClientSlots(IOrvWebStateClient* client, int server_alive) {
  unsigned int count = 1, size = 1, value = 7;
  Check(client->GetAccountList(nullptr, nullptr, &count, &size) == 1 && count == 100 &&
            size == 260,
        "GetAccountList size query gives 100 and 260");
  size = 1;
  Check(client->GetLoginState("a", &value, nullptr, nullptr, &size) == 1 && size == 80 &&
            value == 0,
        "GetLoginState size query gives 80 and value 0");
  size = 1;
  value = 7;
  Check(client->GetClientVKey("a", &value, g_data, nullptr, &size, 1000) == 1 && size == 80 &&
            value == 0,
        "GetClientVKey size query gives 80 and value 0");
  size = 79;
  Check(client->GetLoginState("a", &value, nullptr, g_text, &size) == 0,
        "GetLoginState refuses a 79-byte buffer");
  Check(client->IsServerAlive() == (server_alive & 1), "web IsServerAlive");
  Check(client->SetGameInfo(1, 2, g_text, g_data) == 0, "web SetGameInfo answers 0");
  Check(client->SetGameInfo(1, 2, nullptr, nullptr) == 0, "web SetGameInfo answers 0 for null");
  Check(client->NotifyTicketExpired(g_text, g_data) == 0, "NotifyTicketExpired answers 0");
  Check(client->NotifyTicketExpired(nullptr, g_data) == 0, "NotifyTicketExpired 0 for null");
  // The service answers over datagrams too.
  const int answers = (server_alive & ORV_ABI_SERVICE_ANSWERS) ? 1 : 0;
  Check(client->SetLoginState("a", "b", 1, 2, 3, "t") == answers,
        "web SetLoginState is answered exactly when the service runs");
  Check(client->DelLoginState("a", "b", 1) == answers,
        "web DelLoginState is answered exactly when the service runs");
}

}  // namespace

extern "C" int __cdecl RunMsvcCaller(const OrvExports* exports, int server_alive) {
  g_failures = 0;
  const int windows = AbiMessageWindowCount();

  IOrvStateClient* state = exports->create_state();
  Check(state != nullptr, "orvCreateStateClient gives a client");
  IOrvWebStateClient* web = exports->create_web();
  Check(web != nullptr, "orvCreateWebStateClient gives a client");
  if (state == nullptr || web == nullptr) return g_failures;
  Check(AbiMessageWindowCount() == windows + 2, "each client has its hidden window");

  StateClientSlots(state, server_alive);
  WebClientSlots(web, server_alive);

  exports->release_state(state);
  Check(AbiMessageWindowCount() == windows + 1, "orvReleaseStateClient destroys the client");
  exports->release_web(web);
  Check(AbiMessageWindowCount() == windows, "orvReleaseWebStateClient destroys the client");
  exports->release_state(nullptr);
  exports->release_web(nullptr);

  // MSVC's delete: slot 0, the scalar deleting destructor, with flags 1.
  state = exports->create_state();
  web = exports->create_web();
  Check(state != nullptr && web != nullptr, "second clients");
  if (state == nullptr || web == nullptr) return g_failures;
  Check(AbiMessageWindowCount() == windows + 2, "second clients have their windows");
  delete state;
  Check(AbiMessageWindowCount() == windows + 1, "delete destroys the state client");
  delete web;
  Check(AbiMessageWindowCount() == windows, "delete destroys the web client");
  return g_failures;
}
