// CClientServerResponser: the listening side of a client node. It runs the
// socket server's service thread with one listen port on 127.0.0.1 and hands
// the data of every user-message event that arrives there to its node.
//
// Threads: Init, Start and Stop run on the node owner's thread; OnReciveData
// and _OnUserReceive on the service thread. The node pointer is set before
// the service thread starts and not changed while it runs. While the owner's
// thread reads directly (BeginDirect to EndDirect), it reads
// the listen port itself, and the messages it reads go to its sink first.
#pragma once

#include <windows.h>

#include <cstdint>

#include "csnet/web_receiver_default_imp.h"

namespace orv {

class DirectSink;
class IReceiverProcNode;

class CClientServerResponser : public CWebReceiverDefaultImp {
 public:
  CClientServerResponser() = default;
  // Stops the service thread before the callbacks go away.
  ~CClientServerResponser() override;

  // False for a null node.
  bool Init(IReceiverProcNode* node);
  // Starts the service thread and listens on a free port, written to `port`
  // on success. 0 or 1.
  int Start(uint32_t* port);
  // Closes the listen port and ends the service thread; a second call does
  // nothing. Always 1.
  int Stop();

  // Service thread: one descrambled frame that arrived on `port`.
  int OnReciveData(const uint8_t* data, uint32_t length, uint32_t port) override;

  uint32_t ListenPort() const { return listen_port_; }

  // Owner's thread: the direct reading of the listen port (BeginDirect,
  // GiveBack and EndDirect as CUDPSocketServer has them). Each whole user
  // message read goes to `sink`; what the sink does not take takes the usual
  // way (OnReciveData on the service thread). Stops once the sink is
  // satisfied. Returns the datagrams read, -1 when nothing is read directly.
  int ReadDirect(DirectSink* sink, int max_datagrams);

 protected:
  // Service thread: a user-message event; its data goes to the node.
  int _OnUserReceive(const uint8_t* data, uint32_t length);

 private:
  IReceiverProcNode* node_ = nullptr;
  uint32_t listen_port_ = 0;
  // Set once the service thread was started (also by a Start that failed
  // later), so that Stop ends it.
  bool started_ = false;
};

}  // namespace orv
