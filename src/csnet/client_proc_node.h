// CClientProcNode: the base of a program that reaches the state service over
// the datagram network. It forwards everything to its proxy and receives the
// service's messages through OnReceiveMessage, which the deriving class
// implements.
//
// A deriving class must Stop the node in its own destructor: the proxy's
// service thread calls OnReceiveMessage until then.
#pragma once

#include <windows.h>

#include <cstdint>

#include "csnet/i_client_proc_node.h"

namespace orv {

class CClientProcNodeProxyImpl;

class CClientProcNode : public IClientProcNode {
 public:
  CClientProcNode();
  ~CClientProcNode() override;
  CClientProcNode(const CClientProcNode&) = delete;
  CClientProcNode& operator=(const CClientProcNode&) = delete;

  // Each returns 0 when there is no proxy.
  int Start(const char* group_name, uint32_t value) override;
  int Stop() override;
  int SendMessageTo(INMessage* message) override;

  // Owner's thread. The process that holds the service port the last send
  // went to (SYNCHRONIZE and PROCESS_QUERY_LIMITED_INFORMATION; owned by the
  // node, valid until a send finds another port recorded, Stop or
  // ForgetServiceProcess): a wait for the answer can also end when it ends.
  // Null when there is no proxy, nothing was sent yet, or the owner is not
  // found yet: it is looked up on a pool thread when the port is new (a
  // send meanwhile still goes to the held port).
  HANDLE ServiceProcess();
  // Owner's thread. For a caller whose wait saw that process end: the next
  // send asks again whether the recorded port is held (and fails at once
  // when it is not) and by whom, instead of sending to a port of the same
  // number.
  void ForgetServiceProcess();
  // Owner's thread: whether a socket still holds the service port the last
  // send went to (a bind of our own is refused); a few system requests.
  bool ServicePortHeld();

 protected:
  // Null when making it failed.
  CClientProcNodeProxyImpl* Proxy() const { return proxy_; }

 private:
  CClientProcNodeProxyImpl* proxy_ = nullptr;
};

}  // namespace orv
