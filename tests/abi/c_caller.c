/* A C caller: the same checks as the MSVC caller through the header's C view.
 * Built three times: by MinGW gcc, by clang in MSVC mode with the thiscall
 * pointers, and by clang in MSVC mode with the __fastcall form that MSVC's C
 * compiler needs. ORV_C_CALLER names the entry point; no run-time library
 * is used. */
#include "abi_caller.h"

#define ORV_STR2(x) #x
#define ORV_STR(x) ORV_STR2(x)

static int g_failures;

static void Check(int ok, const char* what) {
  if (!ok) {
    ++g_failures;
    AbiReportFailure(ORV_STR(ORV_C_CALLER), what);
  }
}

static char g_text[80];
static char g_data[1024];

static void StateClientSlots(IOrvStateClient* client, int server_alive) {
  unsigned int count = 1, size = 1, value = 7;
  int answers;
  Check(IOrvStateClient_GetAccountList2(client, 0, 0, 0, &count, &size) == 1 && count == 100 &&
            size == 260,
        "GetAccountList2 size query gives 100 and 260");
  size = 1;
  Check(IOrvStateClient_GetLoginState2(client, "a", "b", 0, &size) == 1 && size == 80,
        "GetLoginState2 size query gives 80");
  size = 1;
  Check(IOrvStateClient_GetLoginState3(client, "a", "b", &value, g_data, 0, &size) == 1 &&
            size == 80 && value == 0,
        "GetLoginState3 size query gives 80 and value 0");
  size = 1;
  value = 7;
  Check(IOrvStateClient_GetClientVKey(client, "a", "b", &value, 0, 0, &size) == 1 && size == 80 &&
            value == 0,
        "GetClientVKey size query gives 80 and value 0");
  size = 79;
  Check(IOrvStateClient_GetLoginState3(client, "a", "b", &value, 0, g_text, &size) == 0 &&
            size == 79,
        "GetLoginState3 refuses a 79-byte buffer");
  Check(IOrvStateClient_IsServerAlive(client) == (server_alive & 1), "IsServerAlive");
  Check(IOrvStateClient_SetGameInfo(client, 1, 2, 3, 4, 0, "b") == 0,
        "SetGameInfo refuses a null name");
  /* Without a service every request reaches no one and fails at once; with
     one the awaited operations are answered and the others taken. */
  answers = (server_alive & ORV_ABI_SERVICE_ANSWERS) ? 1 : 0;
  Check(IOrvStateClient_SetLoginState2(client, "a", "b", 1, 2, 3, "t") == answers,
        "SetLoginState2 is answered exactly when the service runs");
  if (answers) {
    size = 80;
    g_text[0] = 'x';
    Check(IOrvStateClient_GetLoginState3(client, "a", "b", &value, 0, g_text, &size) == 1 &&
              value == 1 && g_text[0] == 't' && g_text[1] == 0,
          "GetLoginState3 reads back what was set");
  }
  Check(IOrvStateClient_DelLoginState2(client, "a", "b", 1) == answers,
        "DelLoginState2 is answered exactly when the service runs");
  Check(IOrvStateClient_SetWindowGameInfo(client, 1, 2, 3, 1) == answers,
        "SetWindowGameInfo is taken exactly when the service runs");
  Check(IOrvStateClient_UpdateWindowGameHandle(client, 1) == answers,
        "UpdateWindowGameHandle is taken exactly when the service runs");
  Check(IOrvStateClient_UpdateGameInfo(client, 1, 2) == answers,
        "UpdateGameInfo is taken exactly when the service runs");
  Check(IOrvStateClient_ShutDown(client) == 1, "ShutDown");
  Check(IOrvStateClient_StartUp(client) == 1, "StartUp again");
}

static void WebClientSlots(IOrvWebStateClient* client, int server_alive) {
  unsigned int count = 1, size = 1, value = 7;
  int answers;
  Check(IOrvWebStateClient_GetAccountList(client, 0, 0, &count, &size) == 1 && count == 100 &&
            size == 260,
        "GetAccountList size query gives 100 and 260");
  size = 1;
  Check(IOrvWebStateClient_GetLoginState(client, "a", &value, 0, 0, &size) == 1 && size == 80 &&
            value == 0,
        "GetLoginState size query gives 80 and value 0");
  size = 1;
  value = 7;
  Check(IOrvWebStateClient_GetClientVKey(client, "a", &value, 0, 0, &size, 5) == 1 &&
            size == 80 && value == 0,
        "GetClientVKey size query gives 80 and value 0");
  size = 79;
  Check(IOrvWebStateClient_GetClientVKey(client, "a", &value, 0, g_text, &size, 5) == 0,
        "GetClientVKey refuses a 79-byte buffer");
  Check(IOrvWebStateClient_IsServerAlive(client) == (server_alive & 1), "web IsServerAlive");
  Check(IOrvWebStateClient_SetGameInfo(client, 1, 2, g_text, g_data) == 0,
        "web SetGameInfo answers 0");
  Check(IOrvWebStateClient_NotifyTicketExpired(client, 0, 0) == 0,
        "NotifyTicketExpired answers 0");
  /* The service answers over datagrams too. */
  answers = (server_alive & ORV_ABI_SERVICE_ANSWERS) ? 1 : 0;
  Check(IOrvWebStateClient_SetLoginState(client, "a", "b", 1, 2, 3, "t") == answers,
        "web SetLoginState is answered exactly when the service runs");
  Check(IOrvWebStateClient_DelLoginState(client, "a", "b", 1) == answers,
        "web DelLoginState is answered exactly when the service runs");
}

int __cdecl ORV_C_CALLER(const OrvExports* exports, int server_alive) {
  const int windows = AbiMessageWindowCount();
  IOrvStateClient* state;
  IOrvWebStateClient* web;
  g_failures = 0;

  state = exports->create_state();
  web = exports->create_web();
  Check(state != 0 && web != 0, "the factories give clients");
  if (state == 0 || web == 0) return g_failures;
  Check(AbiMessageWindowCount() == windows + 2, "each client has its hidden window");

  StateClientSlots(state, server_alive);
  WebClientSlots(web, server_alive);

  exports->release_state(state);
  exports->release_web(web);
  Check(AbiMessageWindowCount() == windows, "the release functions destroy the clients");

  /* Slot 0 called directly with flags 1, as MSVC's delete does. */
  state = exports->create_state();
  web = exports->create_web();
  Check(state != 0 && web != 0, "second clients");
  if (state == 0 || web == 0) return g_failures;
  IOrvStateClient_DeletingDestructor(state, 1);
  IOrvWebStateClient_DeletingDestructor(web, 1);
  Check(AbiMessageWindowCount() == windows, "slot 0 with flags 1 destroys the clients");
  return g_failures;
}
