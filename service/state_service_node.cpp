#include "base/meeting_point.h"
#include "state_service_node.h"

#include "ppnet/node_start_options.h"
#include "ppnet/proc_node_proxy_impl.h"

namespace orv {

StateServiceNode::~StateServiceNode() { Stop(); }

bool StateServiceNode::JoinGroup() {
  // The state client's own options: 1000 ms for the registries' locks.
  const NodeStartOptions options = {2, 5, 100, 500, 1000};
  return Start(kServiceGroupName, kServiceModule, &options);
}

void StateServiceNode::OnReceiveMessage(const uint8_t* data, uint32_t length) {
  const HandledRequest handled = desk_->Handle(data, length);
  if (sender_ == nullptr) return;
  for (const auto& answer : handled.answers) {
    sender_->SendAnswer(answer, handled.header.source_id, handled.header.source_module);
  }
}

uint32_t StateServiceNode::Port() const {
  return Proxy() != nullptr ? Proxy()->BaseData().port : 0;
}

}  // namespace orv
