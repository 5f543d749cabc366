// The state client behind IOrvStateClient: a node of the process-node network
// that sends every request to the state service and waits for its answer on a
// hidden window of the creating thread.
//
// For now it runs without the network: StartUp makes the hidden window only,
// every request fails as a request the node cannot send, and only the rules
// that need no service (size queries, argument checks, IsServerAlive) answer.
#pragma once

#include "client/unique_window.h"

class LumenClient {
 public:
  LumenClient();
  ~LumenClient();
  LumenClient(const LumenClient&) = delete;
  LumenClient& operator=(const LumenClient&) = delete;

  // Joins the network and makes the hidden window; 1/0.
  int StartUp();
  // Destroys the hidden window and stops the node; the node's result. Safe
  // to call twice.
  int ShutDown();
  // 1 while the state service's named mutex exists.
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

  // The hidden window on the calling thread; false when it cannot be made.
  bool InitialMsgWnd();

  HWND Window() const { return window_.Get(); }

 private:
  // Stand-ins for the process node until it joins this class.
  int _StartNode();
  int _StopNode();
  int _SendToService();

  UniqueWindow window_;
};
