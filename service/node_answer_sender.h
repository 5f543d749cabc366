// The window-message side of the service's answers: each goes through the
// node's SendMessageTo to the node that the request's source fields name,
// and only when the group's node registry holds a node of that id with that
// module; an id of 0 would address every node of the module, so it is never
// sent to. The group must be the one the node itself is in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "answer_sender.h"
#include "registry/node_data_manager.h"

namespace orv {

class CProcNode;

class NodeAnswerSender : public IAnswerSender {
 public:
  // `node` must outlive this sender and be in the group `group_name`.
  NodeAnswerSender(CProcNode* node, const char* group_name);

  // The node's receiving thread, or the delay thread: one of them only.
  void SendAnswer(const std::vector<uint8_t>& image, uint32_t target_id,
                  uint32_t target_module) override;

 private:
  bool IsRegistered(uint32_t node_id, uint32_t module);

  CProcNode* node_;
  std::string group_name_;
  CNodeDataManager registry_;  // read-only, opened at the first answer
  bool registry_open_ = false;
};

}  // namespace orv
