#include "ppnet/light_responser.h"

#include <windows.h>

#include <algorithm>

#include "base/address_bits.h"
#include "diag/tracer.h"
#include "ppnet/heart_beat_record.h"
#include "ppnet/node_record_lookup.h"
#include "ppnet/proc_node.h"
#include "ppnet/protected_process_record.h"
#include "ppnet/record_route.h"
#include "ppnet/user_data_record.h"
#include "process/process_util.h"
#include "process/window_owner.h"
#include "registry/node_data_manager.h"
#include "registry/robust_group_data_manager.h"

namespace orv {

namespace {

// Runs on the thread that walks the registry.
bool CollectLive(const NodeRecord* record, void* user_data) {
  // user_data is the id vector that _GetSortedProteges passes to EnumData; the ids are sorted
  // there, after the walk.
  if (record->state == NodeTable::kStateLive)
    static_cast<std::vector<uint32_t>*>(user_data)->push_back(record->node_id);
  return true;
}

}  // namespace

CLightResponser::~CLightResponser() {
  // Names the receiver's Stop directly: this class's own Stop returns early when the base data
  // holds no port and would then not reach it.
  CMessageWndReceiver::Stop();
}

bool CLightResponser::Init(CProcNode* node, NodeBaseData* base_data,
                           CNodeDataManager* node_registry,
                           CRobustGroupDataManager* group_registry) {
  ORV_TRACE_SCOPE("CLightResponser::Init");
  if (node == nullptr || base_data == nullptr || node_registry == nullptr ||
      group_registry == nullptr) {
    ORV_LOG(kTraceError, "[!PP-LR-I!] Invaild Data,%08x,%08x,%08x,%08x", AddressBits(node),
            AddressBits(base_data), AddressBits(node_registry), AddressBits(group_registry));
    return false;
  }
  // Kept but not owned: nothing here frees them, so they must outlive the responder's use of them.
  node_ = node;
  base_data_ = base_data;
  node_registry_ = node_registry;
  group_registry_ = group_registry;
  heartbeat_activity_.Init();
  processinfo_activity_.Init();
  protect_activity_.Init(node_registry);
  return true;
}

bool CLightResponser::Start(const NodeStartOptions* options, uint32_t* port) {
  ORV_TRACE_SCOPE("CLightResponser::Start");
  // Null options leave both intervals as they are. The values are used later, when a protection
  // record starts the matching timer.
  if (options != nullptr) {
    heartbeat_interval_ = options->heartbeat_interval;
    protect_interval_ = options->protect_interval;
  }
  if (!CMessageWndReceiver::Start()) {
    ORV_LOG(kTraceError, "[!PP-LR-S!] Start Failed.\n");
    return false;
  }
  const uint32_t own_port = Port();
  if (own_port == 0) {
    ORV_LOG(kTraceError, "[!PP-LR-S!] Get Port Failed.\n");
    return false;
  }
  if (!AddListenPort(own_port)) {
    ORV_LOG(kTraceError, "[!PP-LR-S!] Listen Port Failed.\n");
    return false;
  }
  if (port != nullptr) *port = own_port;
  // These two run from the start; the heartbeat and protect timers wait for a protection record.
  _StartTimer(TIMER_ACTIVE_GROUP, kActiveGroupPeriod);
  _StartTimer(TIMER_NODE_CLEAN, kNodeCleanPeriod);
  return true;
}

bool CLightResponser::Stop() {
  ORV_TRACE_SCOPE("CLightResponser::Stop");
  const uint32_t port = base_data_ != nullptr ? base_data_->port : 0;
  if (port == 0) return true;
  // The timers that run; the window takes any other with it.
  for (uint32_t id : {TIMER_NODE_CLEAN, TIMER_ACTIVE_GROUP, TIMER_HEARTBEAT, TIMER_PROTECT}) {
    if (running_timers_.load() & _TimerBit(id)) _StopTimer(id);
  }
  RemoveListenPort(port);
  CMessageWndReceiver::Stop();
  // Their timers are gone: a node started again asks for protection anew
  // and must then start them again.
  protector_id_ = 0;
  proteges_.clear();
  return true;
}

// The answer 1 means the timer id is known, not that its work succeeded: the handler's own result
// is dropped.
int CLightResponser::OnTimer(uint32_t timer_id) {
  ORV_TRACE_SCOPE("CLightResponser::OnTimer");
  switch (timer_id) {
    case TIMER_HEARTBEAT:
      _OnTimerHeartBeat();
      return 1;
    case TIMER_PROTECT:
      _OnTimerProtect();
      return 1;
    case TIMER_ACTIVE_GROUP:
      _OnTimerActiveGroup();
      return 1;
    case TIMER_NODE_CLEAN:
      _OnTimerNodeClean();
      return 1;
    default:
      ORV_LOG(kTraceError, "[!PP-LR-OT!] Unknown ID = %u\n", timer_id);
      return 0;
  }
}

int CLightResponser::OnReciveData(const uint8_t* data, uint32_t length, uint32_t port) {
  ORV_TRACE_SCOPE("CLightResponser::OnReciveData");
  // The route looks at the record id only. Each handler parses the record again in full, and one
  // that it then refuses still answers 1 here.
  switch (RouteReceivedRecord(data, length)) {
    case LightRecordRoute::kProtectedProcess:
      _OnReceiveProtectedProcess(data, length);
      return 1;
    case LightRecordRoute::kHeartBeat:
      _OnReceiveHeartBeat(data, length);
      return 1;
    case LightRecordRoute::kUserData:
      _OnUserReceive(data, length);
      return 1;
    case LightRecordRoute::kRefused:
      break;
  }
  return 0;
}

int CLightResponser::OnRequest(const uint8_t* data, uint32_t length) {
  ORV_TRACE_SCOPE("CLightResponser::OnRequest");
  // The route has already logged a refusal, and the answer is 0 either way.
  if (RouteOwnRequest(data, length) == LightRecordRoute::kProtectedProcess)
    _OnRequestProtectedProcess(data, length);
  return 0;
}

int CLightResponser::_OnUserReceive(const uint8_t* record, uint32_t length) {
  ORV_TRACE_SCOPE("CLightResponser::_OnUserReceive");
  const uint8_t* data = nullptr;
  uint32_t data_length = 0;
  if (node_ == nullptr || !UserDataRecord::Parse(record, length, &data, &data_length)) {
    ORV_LOG(kTraceError, "[!PP-HR-OUR!] Invalid Data,%08x,%08x,%u", AddressBits(node_),
            AddressBits(record), length);
    return 0;
  }
  // Runs on the receiver thread, so a slow node callback holds up the timers and records that
  // follow, heartbeats included.
  node_->OnReceiveMessage(data, data_length);
  return 1;
}

int CLightResponser::_OnRequestProtectedProcess(const uint8_t* record, uint32_t length) {
  ORV_TRACE_SCOPE("CLightResponser::_OnRequestProtectedProcess");
  ProtectedProcessRecord request;
  if (node_registry_ == nullptr || base_data_ == nullptr ||
      !ProtectedProcessRecord::Parse(record, length, &request)) {
    ORV_LOG(kTraceError, "[!PP-LR-ORQPP!] Invalid data,%08x,%u,%08x\n", AddressBits(record),
            length, AddressBits(node_registry_));
    return 0;
  }
  // The request is dropped with no state changed: the protector stays as it was and no timer is
  // started.
  if (!node_registry_->IsOpen()) {
    ORV_LOG(kTraceWarning, "[!PP-LR-ORQRPR!] Data NOT Ready");
    return 1;
  }
  const uint32_t own_pid = GetCurrentProcessId();
  // A process can ask for protection only for itself, so both the node id and the process id must
  // be its own.
  if (request.protege_id != base_data_->node_id || request.protege_process_id != own_pid) {
    ORV_LOG(kTraceError, "[!PP-LR-ORQPP!] %u,%u,%u,%u\n", request.protege_id,
            base_data_->node_id, request.protege_process_id, own_pid);
    return 0;
  }
  // 0 means no protector yet. A later request changes the protector but leaves the running timer
  // alone, so repeated requests cannot keep pushing the next heartbeat back. The test must come
  // before protector_id_ is set.
  if (protector_id_ == 0) {
    _StopTimer(TIMER_HEARTBEAT);
    _StartTimer(TIMER_HEARTBEAT, heartbeat_interval_);
  }
  protector_id_ = request.protector_id;
  uint32_t process_id = 0, port = 0;
  _FindNode(protector_id_, &process_id, &port);
  // Sent on unchanged, so the protector parses the same bytes that were checked here.
  sender_.SendDataByPort(record, length, port);
  return 1;
}

int CLightResponser::_OnReceiveProtectedProcess(const uint8_t* record, uint32_t length) {
  ORV_TRACE_SCOPE("CLightResponser::_OnReceiveProtectedProcess");
  ProtectedProcessRecord request;
  if (!ProtectedProcessRecord::Parse(record, length, &request)) {
    ORV_LOG(kTraceError, "[!PP-LR-ORCPP!] Invalid data,%08x,%u\n", AddressBits(record), length);
    return 0;
  }
  const uint32_t own_id = base_data_ != nullptr ? base_data_->node_id : 0;
  if (request.protector_id != own_id) {
    ORV_LOG(kTraceError, "[!PP-LR-ORCPP!] %u,%u\n", request.protector_id, own_id);
    return 0;
  }
  // Any local process can send this record, and a protege is restarted by
  // the process id it names: the protege's registered port must be a window
  // of that process.
  uint32_t registered_pid = 0, port = 0;
  if (node_registry_ != nullptr && node_registry_->IsOpen())
    _FindNode(request.protege_id, &registered_pid, &port);
  if (!IsWindowOfProcess(port, request.protege_process_id)) {
    ORV_LOG(kTraceError, "[!PP-LR-ORCPP!] Invalid Data,%08x,%08x,%08x\n", request.protege_id,
            request.protege_process_id, port);
    return 0;
  }
  // The protect timer is needed only while there are proteges, so the first one starts it. This
  // must be tested before the insert, after which the set is no longer empty.
  if (proteges_.empty()) {
    _StopTimer(TIMER_PROTECT);
    _StartTimer(TIMER_PROTECT, protect_interval_);
  }
  proteges_.insert(request.protege_id);
  protect_activity_.SetProtect(request.protege_id, request.protege_process_id);
  return 1;
}

int CLightResponser::_OnReceiveHeartBeat(const uint8_t* record, uint32_t length) {
  ORV_TRACE_SCOPE("CLightResponser::_OnReceiveHeartBeat");
  HeartBeatRecord beat;
  if (!HeartBeatRecord::Parse(record, length, &beat)) {
    ORV_LOG(kTraceWarning, "[!PP-LR-ORHB!] Invalid Data,%08x,%u\n", AddressBits(record), length);
    return 0;
  }
  ORV_LOG(kTraceDebug, "[!PP-LR-ORHB!] %u", beat.sender_id);
  // Counted without a look at proteges_: the judgement steps over senders it is not asked about.
  heartbeat_activity_.DoActivityRecv(beat.sender_id);
  return 1;
}

int CLightResponser::_OnTimerHeartBeat() {
  ORV_TRACE_SCOPE("CLightResponser::_OnTimerHeartBeat");
  if (base_data_ == nullptr || node_registry_ == nullptr) {
    ORV_LOG(kTraceError, "[!PP-LR-OTHB!] Invalid Data,%08x,%08x", AddressBits(base_data_),
            AddressBits(node_registry_));
    return 0;
  }
  if (!node_registry_->IsOpen()) {
    ORV_LOG(kTraceWarning, "[!PP-LR-OTHB!] Data NOT Ready");
    return 1;
  }
  uint32_t process_id = 0, port = 0;
  _FindNode(protector_id_, &process_id, &port);
  // With neither port nor process the protector is taken as gone. Clearing protector_id_ matters
  // as much as stopping the timer: the next protection request starts the timer only when it finds
  // 0 there.
  if (port == 0 && process_id == 0) {
    ORV_LOG(kTraceWarning, "[!PP-LR-OTHB!] GetData Failed,%u,%u", port, process_id);
    protector_id_ = 0;
    _StopTimer(TIMER_HEARTBEAT);
    return 0;
  }
  HeartBeatRecord beat;
  // The protector counts beats under this id, so it must be the id the protection request gave as
  // protege.
  beat.sender_id = base_data_->node_id;
  uint8_t bytes[HeartBeatRecord::kSize];
  beat.Write(bytes);
  sender_.SendDataByPort(bytes, sizeof bytes, port);
  heartbeat_activity_.DoActivitySend(protector_id_);
  return 1;
}

int CLightResponser::_OnTimerProtect() {
  ORV_TRACE_SCOPE("CLightResponser::_OnTimerProtect");
  if (node_registry_ == nullptr) {
    ORV_LOG(kTraceWarning, "[!PP-LR-OTP!] Invalid Data,%08x", AddressBits(node_registry_));
    return 1;
  }
  if (!node_registry_->IsOpen()) {
    ORV_LOG(kTraceWarning, "[!PP-LR-OTP!] Data NOT Ready");
    return 1;
  }
  // bsize and esize are the size of proteges_ before and after _GetSortedProteges, which also
  // removes entries, so the three statements must stay in this order.
  ORV_LOG(kTraceDebug, "[!PP-LR-OTP!] bsize = %u", static_cast<unsigned>(proteges_.size()));
  const std::vector<uint32_t> live = _GetSortedProteges();
  ORV_LOG(kTraceDebug, "[!PP-LR-OTP!] esize = %u", static_cast<unsigned>(proteges_.size()));
  // Also keeps an empty list from DoJudge, which would log it as invalid data.
  if (live.empty()) {
    _StopTimer(TIMER_PROTECT);
    ORV_LOG(kTraceWarning, "[!PP-LR-OTP!] %u", 0u);
    return 1;
  }
  // Walks the returned copy, so erasing from proteges_ is harmless to the loop. An erased protege
  // is not judged again until a new protection record names it.
  for (uint32_t id : _GetSortedRestartNode(live)) {
    protect_activity_.DoRestratProtect(id);
    proteges_.erase(id);
  }
  // The next protege then finds the set empty and starts the timer again.
  if (proteges_.empty()) _StopTimer(TIMER_PROTECT);
  return 1;
}

// Like the node clean below, it does not depend on protector_id_ or proteges_ and so runs in
// either role.
int CLightResponser::_OnTimerActiveGroup() {
  ORV_TRACE_SCOPE("CLightResponser::_OnTimerActiveGroup");
  if (group_registry_ == nullptr) {
    ORV_LOG(kTraceWarning, "[!PP-LR-OTAG!] Invalid Data,%08x", AddressBits(group_registry_));
    return 0;
  }
  group_registry_->active();
  return 1;
}

int CLightResponser::_OnTimerNodeClean() {
  ORV_TRACE_SCOPE("CLightResponser::_OnTimerNodeClean");
  if (node_registry_ == nullptr) {
    ORV_LOG(kTraceWarning, "[!PP-LR-OTNC!] Invalid Data,%08x", AddressBits(node_registry_));
    return 0;
  }
  node_registry_->Clean();
  return 1;
}

// Returns the proteges whose registry record is live and drops the others from proteges_, so they
// are not restarted. With live ids 3, 5, 9 and proteges 5, 7 it returns 5 and erases 7. The caller
// must have checked that node_registry_ is set and open.
std::vector<uint32_t> CLightResponser::_GetSortedProteges() {
  ORV_TRACE_SCOPE("CLightResponser::_GetSortedProteges");
  std::vector<uint32_t> live_ids;
  node_registry_->EnumData(&CollectLive, &live_ids);
  // binary_search below needs ascending ids, whatever order the registry walk gave.
  std::sort(live_ids.begin(), live_ids.end());
  std::vector<uint32_t> proteges;
  proteges.reserve(proteges_.size());
  for (auto it = proteges_.begin(); it != proteges_.end();) {
    if (std::binary_search(live_ids.begin(), live_ids.end(), *it)) {
      proteges.push_back(*it);
      ++it;
    } else {
      it = proteges_.erase(it);
    }
  }
  // In the order of proteges_, which must be ascending because the heartbeat judgement relies on
  // it.
  return proteges;
}

// A protege is restarted only when it is judged missing and its process is gone too. With proteges
// 5, 9 judged 1, 0, only the process of 9 is looked up. If that still runs, 9 stays in proteges_
// and is judged again on the next tick.
std::vector<uint32_t> CLightResponser::_GetSortedRestartNode(
    const std::vector<uint32_t>& proteges) {
  ORV_TRACE_SCOPE("CLightResponser::_GetSortedRestartNode");
  std::vector<uint32_t> restart;
  restart.reserve(proteges.size());
  std::vector<uint32_t> judged(proteges.size(), 0);
  // Each call is one judgement: it resets the heartbeat counts and can add a miss, so it must run
  // just once per protect tick.
  heartbeat_activity_.DoJudge(proteges.data(), judged.data(),
                              static_cast<uint32_t>(proteges.size()));
  for (size_t i = 0; i < proteges.size(); ++i) {
    if (judged[i] != 0) continue;
    uint32_t process_id = 0, port = 0;
    // The process id is the one registered now, not the one the protection record named.
    _FindNode(proteges[i], &process_id, &port);
    if (!CProcessUtil::IsProcessAlive3(process_id)) restart.push_back(proteges[i]);
  }
  return restart;
}

// Both outputs are overwritten, even without a registry, when they take the values of a default
// lookup.
void CLightResponser::_FindNode(uint32_t node_id, uint32_t* process_id, uint32_t* port) const {
  NodeRecordLookup lookup;
  if (node_registry_ != nullptr) lookup = FindNodeRecord(*node_registry_, node_id);
  *process_id = lookup.process_id;
  *port = lookup.port;
}

void CLightResponser::_StartTimer(uint32_t id, uint32_t milliseconds) {
  if (StartTimer(id, milliseconds)) running_timers_ |= _TimerBit(id);
}

void CLightResponser::_StopTimer(uint32_t id) {
  if (running_timers_.fetch_and(~_TimerBit(id)) & _TimerBit(id)) StopTimer(id);
}

}  // namespace orv
