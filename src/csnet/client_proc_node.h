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

  // Owner's thread, for a caller whose wait saw the port let go: the next
  // send asks again whether the recorded port is held (and fails at once
  // when it is not), instead of sending to a port of the same number.
  void ForgetServicePort();

 protected:
  // Null when making it failed.
  CClientProcNodeProxyImpl* Proxy() const { return proxy_; }

 private:
  CClientProcNodeProxyImpl* proxy_ = nullptr;
};

}  // namespace orv
