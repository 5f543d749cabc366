// The service's node in the window-message network: module 0x10001 in the
// group "GROUPQUICK200". Every user message goes to the request handler; its
// journal line is written before any answer leaves, then the answers go to
// the answer sender.
#pragma once

#include <cstdint>

#include "answer_sender.h"
#include "journal_file.h"
#include "ppnet/proc_node.h"
#include "state_request_handler.h"

class CStateServiceNode : public CProcNode {
 public:
  static constexpr const char* kGroupName = "GROUPQUICK200";
  static constexpr uint32_t kModule = 0x10001;

  // `journal` may be null. Both must outlive the node's run.
  CStateServiceNode(CStateRequestHandler* handler, CJournalFile* journal)
      : handler_(handler), journal_(journal) {}
  // Stops the node if it still runs, before the members it uses go away.
  ~CStateServiceNode() override;

  // Owner's thread, before JoinGroup.
  void SetAnswerSender(IAnswerSender* sender) { sender_ = sender; }
  // Owner's thread: joins the group as module 0x10001.
  bool JoinGroup();

  // Receiver thread.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override;

  // The receiver window's handle value; 0 while stopped.
  uint32_t Port() const;
  // Messages received; read after Stop.
  uint32_t ReceivedCount() const { return received_; }

 private:
  CStateRequestHandler* handler_;
  CJournalFile* journal_;
  IAnswerSender* sender_ = nullptr;
  uint32_t received_ = 0;
};
