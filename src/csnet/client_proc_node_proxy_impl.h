// CClientProcNodeProxyImpl: the working part of a client node. It owns the
// client-server registry accessor, the responder that listens for answers and
// the channel sender over the UDP client socket.
//
// Threads: Start, Stop and SendMessageTo run on the node owner's thread, the
// only one that uses the sender, the stored ports and the service's process
// handle. The responder's service
// thread delivers to the owner node; the registry locks itself.
#pragma once

#include <cstdint>

#include "channel/ipc_sender.h"
#include "csnet/client_server_responser.h"
#include "csnet/i_client_proc_node.h"
#include "csnet/udp_port_owner.h"
#include "registry/client_server_data_manager.h"
#include "transport/socket/socket_client.h"

namespace orv {

class CClientProcNodeProxyImpl : public IClientProcNode {
 public:
  // With a null owner nothing is opened and nothing can be received.
  explicit CClientProcNodeProxyImpl(IReceiverProcNode* owner);
  ~CClientProcNodeProxyImpl() override;

  // Service thread, were it called: the proxy receives nothing itself.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override {}

  int Start(const char* group_name, uint32_t value) override;
  int Stop() override;
  int SendMessageTo(INMessage* message) override;

  // Owner's thread: the responder's direct receiving (see
  // CClientServerResponser::BeginDirect).
  HANDLE BeginDirect() { return responser_.BeginDirect(); }
  int ReadDirect(DirectSink* sink, int max_datagrams) {
    return responser_.ReadDirect(sink, max_datagrams);
  }
  void GiveBack() { responser_.GiveBack(); }
  void EndDirect() { responser_.EndDirect(); }

  // The process behind the service port the last send went to (see
  // CClientProcNode::ServiceProcess); null before a send.
  HANDLE ServiceProcess() { return owner_watch_.Process(); }
  void ForgetServiceProcess();
  bool ServicePortHeld() const { return held_port_ != 0 && IsUdpPortHeld(held_port_); }

  // 0 while none is known / nothing listens.
  uint32_t ServicePort() const { return service_port_; }
  uint32_t ListenPort() const { return listen_port_; }

 private:
  // Owner's thread: whether a socket holds `service_port_` (asked when the
  // port is new or was forgotten); the watch then looks for its process.
  bool _FindServiceProcess();

  IReceiverProcNode* owner_;
  CClientServerDataManager registry_;
  CClientServerResponser responser_;
  uint32_t service_port_ = 0;
  // How long a send asks again whether the port of a process that just
  // ended is still held: 25 x 2 ms.
  static constexpr int kEndedPortTries = 25;
  static constexpr DWORD kEndedPortPollMs = 2;

  // The port last found held (0: none, or forgotten), and its process.
  uint32_t held_port_ = 0;
  // The port whose process was seen to end (ForgetServiceProcess), until
  // the next send has asked about it.
  uint32_t ended_port_ = 0;
  UdpPortOwnerWatch owner_watch_;
  uint32_t listen_port_ = 0;
  CIPCChannelSenderT<CSocketClient> sender_;
};

}  // namespace orv
