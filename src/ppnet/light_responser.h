// CLightResponser: the receiving side of a process node. It owns the node's
// receiver thread and message-only window (whose handle value is the node's
// port) and, on that thread, hands user messages to the node, runs the node's
// side of process protection (heartbeats to its protector, checks of its
// proteges) and keeps its group entry and node registry tidy on two slow
// timers.
//
// Threads: Init, Start and Stop run on the owner's thread (Init and Start
// before any timer exists, Stop returns after the receiver thread ended).
// Every callback and handler runs on the receiver thread, one frame, event or
// timer at a time, so the protector id, the protege set and the activities
// need no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "channel/ipc_receiver_default_imp.h"
#include "channel/ipc_sender.h"
#include "ppnet/activity_protect.h"
#include "ppnet/heartbeat_activity.h"
#include "ppnet/node_base_data.h"
#include "ppnet/node_start_options.h"
#include "ppnet/processinfo_activity.h"
#include "transport/msgwnd/message_wnd_receiver.h"
#include "transport/msgwnd/message_wnd_sender.h"

namespace orv {

class CProcNode;
class CNodeDataManager;
class CRobustGroupDataManager;

class CLightResponser : public CIPCReceiverDefaultImp {
 public:
  // Caller timer ids (the window timer ids are these plus 1000).
  static constexpr uint32_t TIMER_HEARTBEAT = 1001;
  static constexpr uint32_t TIMER_PROTECT = 1002;
  static constexpr uint32_t TIMER_ACTIVE_GROUP = 1003;
  static constexpr uint32_t TIMER_NODE_CLEAN = 1004;
  static constexpr uint32_t kActiveGroupPeriod = 60000;
  static constexpr uint32_t kNodeCleanPeriod = 600000;

  // Record ids.
  static constexpr uint32_t PPNET_PROTECTED_PROCESS = 0x1001;
  static constexpr uint32_t PPNET_HEARTBEAT = 0x1002;
  static constexpr uint32_t PPNET_USER_DATA = 0xF000;

  CLightResponser() = default;
  // Ends the receiver thread before the members its callbacks use go away.
  ~CLightResponser() override;

  // Owner's thread. All four must be set.
  bool Init(CProcNode* node, NodeBaseData* base_data, CNodeDataManager* node_registry,
            CRobustGroupDataManager* group_registry);
  // Owner's thread: thread, window, listening, the two slow timers. `options`
  // may be null (the intervals keep their defaults).
  bool Start(const NodeStartOptions* options, uint32_t* port);
  // Owner's thread; acts only when the base data holds a port: stops the
  // timers and the thread and forgets the protector and the proteges, so that
  // a node started again protects and is protected afresh. Always true.
  bool Stop();

  // Receiver thread: one timer tick.
  int OnTimer(uint32_t timer_id) override;
  // Receiver thread: one record another process (or this one) sent; `port`
  // is the local port and not used.
  int OnReciveData(const uint8_t* data, uint32_t length, uint32_t port) override;
  // Receiver thread: a request this process posted to its own receiver.
  int OnRequest(const uint8_t* data, uint32_t length) override;

  // For tests, while the receiver thread is not running or from its thread.
  uint32_t ProtectorId() const { return protector_id_; }
  const std::set<uint32_t>& Proteges() const { return proteges_; }
  uint32_t HeartbeatInterval() const { return heartbeat_interval_; }
  uint32_t ProtectInterval() const { return protect_interval_; }

 protected:
  // Every timer of the responder is started and stopped through these, on
  // the thread that runs the handler (the receiver's window timers); a test
  // responder records them. Only a timer that runs is killed: a kill is a
  // request to the system like any other.
  virtual void _StartTimer(uint32_t id, uint32_t milliseconds);
  virtual void _StopTimer(uint32_t id);

 private:
  // All of these run on the receiver thread.
  int _OnTimerHeartBeat();
  int _OnTimerProtect();
  int _OnTimerActiveGroup();
  int _OnTimerNodeClean();
  int _OnReceiveHeartBeat(const uint8_t* record, uint32_t length);
  int _OnReceiveProtectedProcess(const uint8_t* record, uint32_t length);
  int _OnRequestProtectedProcess(const uint8_t* record, uint32_t length);
  int _OnUserReceive(const uint8_t* record, uint32_t length);
  std::vector<uint32_t> _GetSortedProteges();
  std::vector<uint32_t> _GetSortedRestartNode(const std::vector<uint32_t>& proteges);
  // The process id and port of the first registry record with `node_id`,
  // both 0 when there is none (read without the registry's lock).
  void _FindNode(uint32_t node_id, uint32_t* process_id, uint32_t* port) const;

  // One bit per timer (id - TIMER_HEARTBEAT) that was set and not killed
  // since; Stop reads it on the caller's thread.
  static uint32_t _TimerBit(uint32_t id) { return 1u << ((id - TIMER_HEARTBEAT) & 31); }
  std::atomic<uint32_t> running_timers_{0};

  NodeBaseData* base_data_ = nullptr;
  CNodeDataManager* node_registry_ = nullptr;
  CRobustGroupDataManager* group_registry_ = nullptr;
  CProcNode* node_ = nullptr;
  CIPCChannelSenderT<CMessageWndSender> sender_;
  uint32_t protector_id_ = 0;
  // Bounded: an id enters only with a live registry record that owns its
  // port, and ids without a live record are dropped on every protect tick.
  std::set<uint32_t> proteges_;
  uint32_t heartbeat_interval_ = 100;
  uint32_t protect_interval_ = 500;
  CHeartbeatActivity heartbeat_activity_;
  CProcessinfoActivity processinfo_activity_;
  CActivityProtect protect_activity_;
};

}  // namespace orv
