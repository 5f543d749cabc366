// The state client behind IOrvStateClient: a node of the process-node network
// (module 0x20001 in "GROUPQUICK200") that sends every request to the state
// service (module 0x10001 of the same group) and waits for its answer on a
// hidden window of the creating thread.
//
// Threads: the creating thread runs StartUp, every operation, every wait and
// ShutDown; the node's receiver thread runs OnReceiveMessage and hands each
// awaited answer over: to the wait in progress through an AnswerHandOff, or
// else by posting it to the hidden window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "client/answer_hand_off.h"
#include "client/answer_window.h"
#include "client/module_response_waiter.h"
#include "ppnet/proc_node.h"

namespace orv {

class INMessage;

class LumenClient : public CProcNode, private AnswerHandOff::Fallback {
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
  // Any thread: posts an answer object to the hidden window as message 5001.
  // False (the object still the caller's) when there is no window or the
  // platform refuses.
  BOOL PostMessageW(INMessage* message);
  // Creating thread: waits for the answer to `request` on the hidden window.
  // The awaited operations refuse any other thread before they send.
  bool WaitResponse(INMessage* request, INMessage* answer, uint32_t timeout_ms);

  // Receiver thread: one user message addressed to this node. An answer goes
  // on only while an exchange awaits it.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override;

  HWND Window() const { return window_.Get(); }
  // The waiter, which knows what is awaited (for tests).
  ModuleResponseWaiter& Waiter() { return waiter_; }

 private:
  // The lines a state query logs: its tag, the tag of its short-buffer line,
  // its send and wait formats (two names, wide) and its bad-answer line.
  struct StateQueryLines {
    const char* tag;
    const char* size_tag;
    const wchar_t* send_failed;
    const wchar_t* timeout;
    const char* invalid_answer;
    bool second_name_first;  // the send and wait lines name the second text first
  };

  // Sends to every node of the service's module in the group; true when at
  // least one took the request.
  bool _SendToService(INMessage* request, SendMode mode = SendMode::kAwaited);
  // Sends and waits for the answer; on failure logs the given line under the
  // operation's name. On a thread other than the window's it sends nothing
  // and logs the wrong-thread line with the operation's tag.
  bool _SendAndWait(const char* function, const char* tag, INMessage* request, INMessage* answer,
                    uint32_t timeout_ms, const char* send_failed_line, const char* timeout_line);
  // Sends without waiting; 1, or 0 after logging the given line.
  int _SendOnly(const char* function, INMessage* request, const char* send_failed_line);
  // GetLoginState3 and GetClientVKey: checks, request, wait and copy.
  template <uint32_t Command>
  int _QueryState(const char* function, const StateQueryLines& lines, const char* name1,
                  const char* name2, unsigned int* value, char* data, char* text,
                  unsigned int* size);

  // Makes the answer object and posts it to the hidden window: on the
  // receiver thread when no wait reads the hand-off, and as the hand-off's
  // Fallback on the thread that waits.
  void PostAnswer(const uint8_t* data, uint32_t length) override;

  AnswerWindow window_;
  AnswerHandOff hand_off_{this};
  ModuleResponseWaiter waiter_;
  // Set by a StartUp whose node started, cleared by ShutDown: a client that
  // is destroyed without ShutDown still stops its receiver thread first.
  bool started_ = false;
};

}  // namespace orv
