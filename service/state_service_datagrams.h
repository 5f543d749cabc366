// The service's datagram side: a UDP listen port on 127.0.0.1, recorded in
// the client-server registry of the service's group for the web clients to
// find. Every user message that arrives goes to the request desk (shared
// with the window-message node); its journal line, ending in " via=udp", is
// written before any answer leaves, then the answers go to the answer sender,
// addressed to the port the request carries in its source id.
#pragma once

#include <cstdint>
#include <string>

#include "answer_sender.h"
#include "channel/ipc_receiver.h"
#include "csnet/service_port_recorder.h"
#include "request_desk.h"
#include "transport/socket/udp_socket_server.h"

namespace orv {

class StateServiceDatagrams : public CIPCChannelReceiverT<CUDPSocketServer> {
 public:
  static constexpr const char* kJournalSuffix = " via=udp";

  // `desk` must outlive the datagram side's run.
  explicit StateServiceDatagrams(RequestDesk* desk);
  // Close(), before the members the service thread uses go away.
  ~StateServiceDatagrams() override;

  // Owner's thread, before Listen.
  void SetAnswerSender(IAnswerSender* sender) { sender_ = sender; }
  // Owner's thread: starts the service thread, listens on a free port and
  // records it in the group's client-server registry (`lock_timeout` ms for
  // its lock). False, with everything undone, when a step fails.
  bool Listen(const char* group_name, uint32_t lock_timeout);
  // Owner's thread: withdraws the recorded port, closes the listen port and
  // ends the service thread. Harmless when not listening.
  void Close();
  // The listen port; 0 while not listening.
  uint32_t Port() const { return port_; }

  // Service thread: one received frame, descrambled.
  int OnReciveData(const uint8_t* data, uint32_t length, uint32_t port) override;
  // Service thread: this side starts no timers.
  int OnTimer(uint32_t timer_id) override { return 1; }
  // Service thread: nothing posts requests to this side.
  int OnRequest(const uint8_t* data, uint32_t length) override { return 0; }

 private:
  RequestDesk* desk_;
  IAnswerSender* sender_ = nullptr;
  // Held open while listening: the segment lives only while someone holds it.
  ServicePortRecorder registry_;
  uint32_t port_ = 0;
  bool recorded_ = false;
};

}  // namespace orv
