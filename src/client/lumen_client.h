// The state client behind IOrvStateClient: a node of the process-node network
// (module 0x20001 in "GROUPQUICK200") that sends every request to the state
// service (module 0x10001 of the same group) and waits for its answer on a
// hidden window of the creating thread.
//
// Threads: the creating thread runs StartUp, every operation, every wait and
// ShutDown; the node's receiver thread runs OnReceiveMessage, which hands
// each awaited answer to the exchange (ModuleResponseWaiter::Deliver).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "client/answer_window.h"
#include "client/client_requests.h"
#include "client/module_response_waiter.h"
#include "ppnet/proc_node.h"

namespace orv {

class INMessage;

class LumenClient : public CProcNode {
 public:
  LumenClient();
  ~LumenClient() override;

  // Joins the network and makes the hidden window; 1/0.
  int StartUp();
  // Destroys the hidden window and stops the node; the node's result. Safe
  // to call twice.
  int ShutDown();
  // 1 while the state service's named mutex exists; no message is exchanged.
  int IsServerAlive();

  int SetLoginState2(const char* name1, const char* name2, unsigned int value1, unsigned int value2,
                     unsigned int value3, const char* text);
  int GetLoginState2(const char* name1, const char* name2, char* text, unsigned int* size);
  int GetLoginState3(const char* name1, const char* name2, unsigned int* value, char* data,
                     char* text, unsigned int* size);
  int GetClientVKey(const char* name1, const char* name2, unsigned int* value, char* data,
                    char* text, unsigned int* size);
  int DelLoginState2(const char* name1, const char* name2, unsigned int value);
  int GetAccountEntries2(unsigned int value, char** ptEntries, char** idEntries,
                         unsigned int* count, unsigned int* size);
  int SetGameInfo(unsigned int value1, unsigned int value2, unsigned int value3,
                  unsigned int value4, const char* name1, const char* name2);
  int SetWindowGameInfo(unsigned int value1, unsigned int value2, unsigned int value3, int flag);
  int UpdateWindowGameHandle(unsigned int value);
  int UpdateGameInfo(unsigned int value1, unsigned int value2);

  // Creating thread: the hidden window; false when it cannot be made.
  bool InitialMsgWnd();
  // Creating thread: waits for the answer to `request`. The awaited
  // operations refuse any other thread before they send.
  bool WaitResponse(INMessage* request, INMessage* answer, uint32_t timeout_ms);
  // Any thread: waits in progress and to come end at once (the client is
  // being released).
  void Abort() { waiter_.Abort(); }

  // Receiver thread: one user message addressed to this node. An answer goes
  // on only while an exchange awaits it.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override;

  HWND Window() const { return window_.Get(); }

 private:
  // The exchange of one request with the service: sent to every node of the
  // service's module in the group.
  ModuleResponseWaiter::Result _Exchange(const char* function, const char* tag, INMessage* request,
                                         INMessage* answer, uint32_t timeout_ms);
  // _Exchange as the caller sees it: 1, or 0 with the failed step's line.
  int _SendAndWait(const char* function, const char* tag, INMessage* request, INMessage* answer,
                   uint32_t timeout_ms, const char* send_failed_line, const char* timeout_line);
  // Sends without waiting; 1, or 0 after logging the given line.
  int _SendOnly(const char* function, INMessage* request, const char* send_failed_line);
  // Both names into a record; false after the operation's Invalid Data line.
  template <class Record>
  bool _PutNames(const char* function, const char* tag, Record& record, const char* name1,
                 const char* name2, std::wstring* wide1, std::wstring* wide2);
  // GetLoginState3 and GetClientVKey.
  template <uint32_t Command>
  int _QueryState(const char* function, const StateQueryLines& lines, bool second_name_first,
                  const char* name1, const char* name2, unsigned int* value, char* data, char* text,
                  unsigned int* size);

  AnswerWindow window_;
  ModuleResponseWaiter waiter_;
  // Set by a StartUp whose node started, cleared by ShutDown: a client that
  // is destroyed without ShutDown still stops its receiver thread first.
  bool started_ = false;
};

}  // namespace orv
