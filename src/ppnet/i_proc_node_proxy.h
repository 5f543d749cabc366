// The operations a process node forwards to its proxy, in slot order.
#pragma once

#include <cstdint>

#include "ppnet/node_send.h"
#include "ppnet/node_start_options.h"

namespace orv {

class CProcNode;
class INMessage;

class IProcNodeProxy {
 public:
  virtual ~IProcNodeProxy() {}
  virtual bool InitializeProxy(CProcNode* node) = 0;
  // `group_name` and `options` may be null.
  virtual bool RegisterNode(const char* group_name, uint32_t module, uint32_t process_id,
                            const NodeStartOptions* options) = 0;
  virtual bool RevokeNode() = 0;
  // The attribute's first u32 is the node id of the wanted protector.
  virtual bool SetNodeAttribute(const void* attribute) = 0;
  virtual bool GetNodeProcessData(uint32_t node_id, uint32_t* process_id) = 0;
  // True when at least one target port took the frame. `sent_to` may be null.
  virtual bool SendData(INMessage* message, uint32_t node_id, uint32_t module,
                        const char* group_name, SendMode mode, SentToProcesses* sent_to) = 0;
  virtual bool InsertUserData(const char* key, const void* data, uint32_t length) = 0;
  virtual bool RemoveUserData(const char* key) = 0;
  virtual bool FindUserData(const char* key, void* buffer, uint32_t* length) = 0;
  virtual uint32_t GetNodeID() = 0;
  virtual bool SetGroup(const char* group_name) = 0;
  virtual bool GetGroup(char* buffer, uint32_t* length) = 0;
};

}  // namespace orv
