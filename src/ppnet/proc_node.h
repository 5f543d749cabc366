// CProcNode: the base of a program that takes part in the window-message node
// network. It forwards every operation to its proxy (CProcNodeProxyImpl) and
// receives user messages through OnReceiveMessage. A node is stopped before it
// is destroyed: the receiver thread works on the proxy's members.
//
// Threads: the owning program's threads call the operations (SendMessageTo
// from several at once); OnReceiveMessage runs on the node's receiver thread.
#pragma once

#include <cstdint>

#include "ppnet/node_send.h"
#include "ppnet/node_start_options.h"

namespace orv {

class CProcNodeProxyImpl;
class INMessage;

class CProcNode {
 public:
  CProcNode();
  virtual ~CProcNode();
  CProcNode(const CProcNode&) = delete;
  CProcNode& operator=(const CProcNode&) = delete;

  // Receiver thread: one user message; the bytes are valid only during the call.
  virtual void OnReceiveMessage(const uint8_t* data, uint32_t length) = 0;

  // Each returns 0 (false) when there is no proxy.
  // `group_name` and `options` may be null.
  bool Start(const char* group_name, uint32_t module, const NodeStartOptions* options);
  bool Stop();
  // The attribute's first u32 is the node id of the wanted protector.
  bool SetNodeAttribute(const void* attribute);
  bool GetNodeProcessInfo(uint32_t node_id, uint32_t* process_id);
  uint32_t GetID();
  // True when at least one target took the frame. `sent_to`, when given,
  // receives the processes behind the ports that took it (ppnet/node_send.h).
  bool SendMessageTo(INMessage* message, uint32_t node_id, uint32_t module,
                     const char* group_name, SendMode mode = SendMode::kAwaited,
                     SentToProcesses* sent_to = nullptr);
  // Whether the node joined its group's node registry (false when the
  // registry was full or its lock timed out at Start or SetGroup).
  bool IsRegistered();
  // Drops what the node keeps about the process `process` came from (a
  // caller whose wait saw it end); later sends open that port afresh.
  void ForgetProcess(HANDLE process);
  bool SetUserData(const char* key, const void* data, uint32_t length);
  bool RemoveUserData(const char* key);
  bool GetUserData(const char* key, void* buffer, uint32_t* length);
  bool SetGroup(const char* group_name);
  bool GetGroup(char* buffer, uint32_t* length);

 protected:
  // For derived nodes and tests; null when its creation failed.
  CProcNodeProxyImpl* Proxy() const { return proxy_; }

 private:
  CProcNodeProxyImpl* proxy_ = nullptr;
};

}  // namespace orv
