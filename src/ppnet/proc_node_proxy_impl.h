// CProcNodeProxyImpl: what a process node does. It owns the node's light
// responder (receiver thread, window, port, timers, protection), the node's
// identity and its three registry handles: the group's node and user-data
// registries and the machine-wide group registry.
//
// Threads: the owning program's threads call every operation; the light
// responder's receiver thread reads the base data and the registries
// meanwhile, which is safe because Start completes the base data before a
// group is joined and Stop ends that thread before anything is cleared.
// SendData keeps its state on the stack and may run on several threads, also
// while another thread moves or stops the node: the node registry keeps its
// view mapped while a send walks it (CNodeDataManager's view lock), and the
// port table (PortPeerTable) locks itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channel/ipc_sender.h"
#include "ppnet/i_proc_node_proxy.h"
#include "ppnet/light_responser.h"
#include "ppnet/node_base_data.h"
#include "ppnet/port_peer_table.h"
#include "registry/node_data_manager.h"
#include "registry/robust_group_data_manager.h"
#include "registry/user_data_manager.h"
#include "transport/msgwnd/message_wnd_sender.h"

namespace orv {

class CProcNodeProxyImpl : public IProcNodeProxy {
 public:
  static constexpr uint32_t kLockWaitForever = 0xFFFFFFFFu;

  CProcNodeProxyImpl() = default;
  // Ends the receiver thread of a node that was not stopped, before the
  // registries it reads go away.
  ~CProcNodeProxyImpl() override;

  bool InitializeProxy(CProcNode* node) override;
  bool RegisterNode(const char* group_name, uint32_t module, uint32_t process_id,
                    const NodeStartOptions* options) override;
  bool RevokeNode() override;
  bool SetNodeAttribute(const void* attribute) override;
  bool GetNodeProcessData(uint32_t node_id, uint32_t* process_id) override;
  bool SendData(INMessage* message, uint32_t node_id, uint32_t module,
                const char* group_name, SendMode mode, SentToProcesses* sent_to) override;
  bool InsertUserData(const char* key, const void* data, uint32_t length) override;
  bool RemoveUserData(const char* key) override;
  bool FindUserData(const char* key, void* buffer, uint32_t* length) override;
  uint32_t GetNodeID() override;
  // Whether the node holds a record in its group's node registry (false when
  // the registry was full or its lock timed out when it joined).
  bool IsRegistered() const { return registered_; }
  // See PortPeerTable::Forget.
  void ForgetProcess(HANDLE process) { peers_.Forget(process); }
  bool SetGroup(const char* group_name) override;
  bool GetGroup(char* buffer, uint32_t* length) override;

  // For tests.
  const NodeBaseData& BaseData() const { return base_data_; }
  uint32_t LockWait() const { return lock_wait_; }
  CLightResponser& Responder() { return responder_; }

 private:
  void _SetGroup(const char* group_name);
  void _ResetGroup();
  void _GetPorts(uint32_t node_id, uint32_t module, const char* group_name,
                 std::vector<uint32_t>* ports);
  bool _GetGroupPorts(uint32_t node_id, uint32_t module, const char* group_name,
                      std::vector<uint32_t>* ports);

  CLightResponser responder_;
  NodeBaseData base_data_;
  CIPCChannelSenderT<CMessageWndSender> sender_;
  PortPeerTable peers_;
  bool registered_ = false;
  uint32_t lock_wait_ = kLockWaitForever;
  std::string group_name_;
  CNodeDataManager node_registry_;
  CUserDataManager user_registry_;
  CRobustGroupDataManager group_registry_;
};

}  // namespace orv
