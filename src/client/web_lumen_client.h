// The web state client behind IOrvWebStateClient: a client node that reaches
// the state service over UDP on 127.0.0.1 and waits for its answers on a
// hidden window of the creating thread.
//
// For now it runs without the network: StartUp makes the hidden window only,
// every request fails as a request the node cannot send, and only the rules
// that need no service (size queries, argument checks, IsServerAlive,
// SetGameInfo, NotifyTicketExpired) answer.
#pragma once

#include "client/unique_window.h"

class CWebLumenClient {
 public:
  CWebLumenClient();
  ~CWebLumenClient();
  CWebLumenClient(const CWebLumenClient&) = delete;
  CWebLumenClient& operator=(const CWebLumenClient&) = delete;

  int StartUp();
  // Destroys the hidden window and stops the node; the node's result. Safe
  // to call twice.
  int ShutDown();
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

  bool InitialMsgWnd();

  HWND Window() const { return window_.Get(); }

 private:
  // Stand-ins for the client node until it joins this class.
  int _StartNode();
  int _StopNode();
  int _SendToService();

  UniqueWindow window_;
};
