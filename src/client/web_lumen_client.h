// The web state client behind IOrvWebStateClient: a client node of the
// datagram network that sends every request to the state service over UDP on
// 127.0.0.1 and waits for the answer on a hidden window of the creating
// thread.
//
// Threads: the creating thread makes the window and runs every operation and
// every wait; the node's service thread runs OnReceiveMessage, which hands
// each awaited answer to the exchange (ModuleResponseWaiter::Deliver). While
// a wait is in progress the creating thread reads the listen port itself and
// takes its answer there (the DirectSource below); what it does not take
// still goes through the service thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "client/answer_window.h"
#include "client/client_requests.h"
#include "client/direct_source.h"
#include "client/module_response_waiter.h"
#include "csnet/client_proc_node.h"

namespace orv {

class INMessage;

class CWebLumenClient : public CClientProcNode, private DirectSource {
 public:
  CWebLumenClient();
  // Stops the node first: its service thread calls OnReceiveMessage.
  ~CWebLumenClient() override;
  CWebLumenClient(const CWebLumenClient&) = delete;
  CWebLumenClient& operator=(const CWebLumenClient&) = delete;

  // Starts the node in "GROUPQUICK200" and makes the hidden window; 1/0.
  int StartUp();
  // Destroys the hidden window and stops the node; the node's result. Safe
  // to call twice.
  int ShutDown();
  // 1 while the state service's named mutex exists; nothing is sent.
  int IsServerAlive();

  int SetLoginState(const char* name1, const char* name2, unsigned int value1, unsigned int value2,
                    unsigned int value3, const char* text);
  int DelLoginState(const char* name1, const char* name2, unsigned int value);
  int GetAccountEntries(char** ptEntries, char** idEntries, unsigned int* count,
                        unsigned int* size);
  int GetLoginState(const char* name, unsigned int* value, char* data, char* text,
                    unsigned int* size);
  int GetClientVKey(const char* name, unsigned int* value, char* data, char* text,
                    unsigned int* size, unsigned int timeout);
  // Not offered by the service: always 0.
  int SetGameInfo(unsigned int value1, unsigned int value2, void* pointer1, void* pointer2);
  int NotifyTicketExpired(void* pointer1, void* pointer2);

  // The hidden window on the calling thread; false when it cannot be made.
  bool InitialMsgWnd();
  // Creating thread: waits for the answer to `request`.
  bool WaitResponse(INMessage* request, INMessage* answer, uint32_t timeout_ms) {
    return waiter_.WaitResponse(request, answer, timeout_ms);
  }
  // Any thread: waits in progress and to come end at once (the client is
  // being released).
  void Abort() { waiter_.Abort(); }

  // Service thread: one message from the service. An answer goes on only
  // while an exchange awaits it.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override;

  HWND Window() const { return window_.Get(); }

 private:
  // DirectSource: the node's listen port, read on the waiting thread. With
  // Debug or Trace lines on there is none, so that the log shows every step
  // of an answer's way through the service thread.
  HANDLE BeginDirect() override;
  int ReadDirect(DirectSink* sink, int max_datagrams) override;
  void GiveBack() override;
  void EndDirect() override;

  // The exchange of one request with the service's recorded port.
  ModuleResponseWaiter::Result _Exchange(const char* function, const char* tag, INMessage* request,
                                         INMessage* answer, uint32_t timeout_ms);
  // SetLoginState and DelLoginState: the exchange as the caller sees it.
  int _SendAndWait(const char* function, const char* tag, INMessage* request, INMessage* answer,
                   uint32_t timeout_ms, const char* send_failed_line, const char* timeout_line);
  // GetLoginState and GetClientVKey, which differ in command, lines and wait.
  template <uint32_t Command>
  int _GetState(const char* function, const StateQueryLines& lines, const char* name,
                unsigned int* value, char* data, char* text, unsigned int* size,
                uint32_t timeout_ms);

  // SetGameInfo and NotifyTicketExpired, which the service does not offer.
  int _NotOffered(const char* function, const char* tag, void* pointer1, void* pointer2);

  AnswerWindow window_;
  ModuleResponseWaiter waiter_;
};

}  // namespace orv
