#include "node_answer_sender.h"

#include <windows.h>

#include "answer_message.h"
#include "diag/tracer.h"
#include "ppnet/proc_node.h"

namespace orv {

namespace {

struct NodeLookup {
  uint32_t node_id;
  uint32_t module;
  bool found;
};

// The calling thread, inside the registry walk.
bool MatchNode(const NodeRecord* record, void* user_data) {
  auto* lookup = static_cast<NodeLookup*>(user_data);
  if (record->node_id != lookup->node_id) return true;
  // The first record with the id is the one SendMessageTo would reach.
  lookup->found = record->module == lookup->module && record->port != 0;
  return false;
}

}  // namespace

NodeAnswerSender::NodeAnswerSender(CProcNode* node, const char* group_name)
    : node_(node), group_name_(group_name) {}

bool NodeAnswerSender::IsRegistered(uint32_t node_id, uint32_t module) {
  if (!registry_open_) registry_open_ = registry_.Open(group_name_.c_str());
  NodeLookup lookup = {node_id, module, false};
  return registry_open_ && registry_.EnumData(&MatchNode, &lookup) && lookup.found;
}

void NodeAnswerSender::SendAnswer(const std::vector<uint8_t>& image, uint32_t target_id,
                                  uint32_t target_module) {
  // The log keeps the name it has always had.
  ORV_TRACE_SCOPE("CNodeAnswerSender::SendAnswer");
  if (target_id == 0 || !IsRegistered(target_id, target_module)) {
    ORV_LOG(kTraceWarning, "[!SVC-NAS-SA!] no node %u of module %08x\n", (unsigned)target_id,
            (unsigned)target_module);
    return;
  }
  // The request is taken in (handled and journaled): release its sender now,
  // with the 0 the receiver would give it for a received frame, so that the
  // client waits for this answer in its own queue rather than in its send.
  // No effect on the delay thread, which serves no sent message.
  ReplyMessage(0);
  AnswerMessage answer(image);
  // Addressed by id within the node's own group: the node looks the port up
  // in the registry it holds open, instead of opening the group's registry
  // anew for every answer (a fifth of a millisecond under Wine).
  if (!node_->SendMessageTo(&answer, target_id, target_module, nullptr)) {
    ORV_LOG(kTraceWarning, "[!SVC-NAS-SA!] SendMessage Failed,%u,%08x\n", (unsigned)target_id,
            (unsigned)target_module);
  }
}

}  // namespace orv
