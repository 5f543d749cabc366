// The web state client behind IOrvWebStateClient: a client node of the
// datagram network that sends every request to the state service over UDP on
// 127.0.0.1 and waits for the answer on a hidden window of the creating
// thread.
//
// Threads: the creating thread makes the window and runs every operation and
// every wait; the node's service thread runs OnReceiveMessage, which only
// posts answers to the window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "client/answer_window.h"
#include "client/module_response_waiter.h"
#include "csnet/client_proc_node.h"

namespace orv {

class INMessage;

class CWebLumenClient : public CClientProcNode {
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
  // Any thread: posts the answer to the hidden window; on failure (also when
  // there is no window) the object stays the caller's.
  BOOL PostMessageW(INMessage* message);

  // Service thread: one message from the service. An answer is posted to
  // the hidden window only while an exchange awaits it.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override;

  HWND Window() const { return window_.Get(); }
  // The waiter, which knows what is awaited (for tests).
  ModuleResponseWaiter& Waiter() { return waiter_; }

 private:
  // Sends `request` and waits for the answer with its command and sequence
  // number; false when not sent (send_failed set) or no answer came in time.
  bool _Exchange(INMessage* request, INMessage* answer, uint32_t timeout_ms, bool* send_failed);
  // _Exchange that logs, under the operation's name, the line for the step
  // that failed. On a thread other than the window's it sends nothing and
  // logs the wrong-thread line with the operation's tag.
  bool _SendAndWait(const char* function, const char* tag, INMessage* request, INMessage* answer,
                    uint32_t timeout_ms, const char* send_failed_line, const char* timeout_line);
  // GetLoginState and GetClientVKey, which differ in command, lines and wait.
  template <uint32_t command>
  int _GetState(const char* function, const char* name, unsigned int* value, char* data, char* text,
                unsigned int* size, uint32_t timeout_ms);

  AnswerWindow window_;
  ModuleResponseWaiter waiter_;
};

}  // namespace orv
