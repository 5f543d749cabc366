// The service's node in the window-message network: module 0x10001 in the
// group "GROUPQUICK200". Every user message goes to the request desk (shared
// with the datagram side); its journal line is written before any answer
// leaves, then the answers go to the answer sender.
#pragma once

#include <cstdint>

#include "answer_sender.h"
#include "ppnet/proc_node.h"
#include "request_desk.h"

namespace orv {

class StateServiceNode : public CProcNode {
 public:

  // `desk` must outlive the node's run.
  explicit StateServiceNode(RequestDesk* desk) : desk_(desk) {}
  // Stops the node if it still runs, before the members it uses go away.
  ~StateServiceNode() override;

  // Owner's thread, before JoinGroup.
  void SetAnswerSender(IAnswerSender* sender) { sender_ = sender; }
  // Owner's thread: joins the group as module 0x10001.
  bool JoinGroup();

  // Receiver thread.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override;

  // The receiver window's handle value; 0 while stopped.
  uint32_t Port() const;

 private:
  RequestDesk* desk_;
  IAnswerSender* sender_ = nullptr;
};

}  // namespace orv
