// Command numbers, the request and answer classes of each command and the
// answer time-outs of the clients. A request and its answer carry the same
// command; the answer has IsResponse set and the request's sequence number.
//
//   CommandTraits<kCmdGetLoginState3>::Request req;      // builds a request
//   CommandTraits<kCmdGetLoginState3>::Response answer;  // the empty answer
//   ForCommand(cmd, [&](auto traits) { ... });           // by received number
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "message/request_records.h"
#include "message/response_records.h"
#include "message/version_message_req.h"
#include "message/version_message_rsp.h"

namespace orv {

// State client (window-message network).
constexpr uint32_t kCmdGetAccountIdEntries2 = 0x20001017;
constexpr uint32_t kCmdGetAccountPtEntries2 = 0x20001019;
constexpr uint32_t kCmdGetLoginState2 = 0x20001021;
constexpr uint32_t kCmdSetLoginState2 = 0x20001023;
constexpr uint32_t kCmdDelLoginState2 = 0x20001025;
constexpr uint32_t kCmdSetGameInfo = 0x20001027;
constexpr uint32_t kCmdGetLoginState3 = 0x20001029;
constexpr uint32_t kCmdSetWindowGameInfo = 0x20001031;
constexpr uint32_t kCmdUpdateWindowGameHandle = 0x20001033;
constexpr uint32_t kCmdGetClientVKey = 0x20001035;
constexpr uint32_t kCmdUpdateGameInfo = 0x20001041;
// Web state client (datagram network). The key query lies outside 0x20002xxx.
constexpr uint32_t kCmdWebSetLoginState = 0x20002001;
constexpr uint32_t kCmdWebDelLoginState = 0x20002003;
constexpr uint32_t kCmdWebGetAccountIdEntries = 0x20002005;
constexpr uint32_t kCmdWebGetAccountPtEntries = 0x20002007;
constexpr uint32_t kCmdWebGetLoginState = 0x20002009;
constexpr uint32_t kCmdWebGetClientVKey = 0x20011;

// Answer time-outs in ms; kNotAwaited for commands whose answer nobody waits
// for, kCallerTimeout where the caller passes its own.
constexpr uint32_t kNotAwaited = 0;
constexpr uint32_t kCallerTimeout = 0xffffffffu;

template <uint32_t command>
struct CommandTraits;

namespace command_table_detail {
template <uint32_t command, class ReqRecord, class RspRecord, uint32_t timeout_ms>
struct Entry {
  static constexpr uint32_t kCommand = command;
  using RequestRecord = ReqRecord;
  using ResponseRecord = RspRecord;  // void: the command has no answer
  using Request = VersionMessageReq<ReqRecord, command>;
  using Response = std::conditional_t<std::is_void<RspRecord>::value, void,
                                      VersionMessageRsp<RspRecord>>;
  static constexpr bool kHasResponse = !std::is_void<RspRecord>::value;
  static constexpr uint32_t kAnswerTimeoutMs = timeout_ms;
};
}  // namespace command_table_detail

#define ORV_COMMAND(cmd, req, rsp, ms) \
  template <>                          \
  struct CommandTraits<cmd> : command_table_detail::Entry<cmd, req, rsp, ms> {}

ORV_COMMAND(kCmdGetAccountIdEntries2, ReqGetAccountIdEntries2, RspGetAccountIdEntries2, 500);
ORV_COMMAND(kCmdGetAccountPtEntries2, ReqGetAccountPtEntries2, RspGetAccountPtEntries2, 500);
ORV_COMMAND(kCmdGetLoginState2, ReqGetAccountState2, RspGetAccountState2, 30000);
ORV_COMMAND(kCmdSetLoginState2, ReqSetAccountState2, RspSetAccountState2, 200);
ORV_COMMAND(kCmdDelLoginState2, ReqDelAccountState2, RspDelAccountState2, 200);
ORV_COMMAND(kCmdSetGameInfo, ReqSetGameInfo2, RspSetGameInfo, kNotAwaited);
ORV_COMMAND(kCmdGetLoginState3, ReqGetAccountState2, RspGetAccountState3, 30000);
ORV_COMMAND(kCmdSetWindowGameInfo, ReqSetGameWindowInfo, RspSetGameWindowInfo, kNotAwaited);
ORV_COMMAND(kCmdUpdateWindowGameHandle, ReqUpdateGameWindowHandle, void, kNotAwaited);
ORV_COMMAND(kCmdGetClientVKey, ReqGetClientVKey, RspGetClientVKey, 30000);
ORV_COMMAND(kCmdUpdateGameInfo, ReqUpdateGameInfo, void, kNotAwaited);
ORV_COMMAND(kCmdWebSetLoginState, ReqSetAccountState2, RspSetAccountState2, 200);
ORV_COMMAND(kCmdWebDelLoginState, ReqDelAccountState2, RspDelAccountState2, 200);
ORV_COMMAND(kCmdWebGetAccountIdEntries, ReqGetAccountIdEntries2, RspGetAccountIdEntries2, 500);
ORV_COMMAND(kCmdWebGetAccountPtEntries, ReqGetAccountPtEntries2, RspGetAccountPtEntries2, 500);
ORV_COMMAND(kCmdWebGetLoginState, ReqGetAccountState2, RspGetAccountState3, 200);
ORV_COMMAND(kCmdWebGetClientVKey, ReqGetClientVKey, RspGetClientVKey, kCallerTimeout);

#undef ORV_COMMAND

using AllCommands = std::integer_sequence<
    uint32_t, kCmdGetAccountIdEntries2, kCmdGetAccountPtEntries2, kCmdGetLoginState2,
    kCmdSetLoginState2, kCmdDelLoginState2, kCmdSetGameInfo, kCmdGetLoginState3,
    kCmdSetWindowGameInfo, kCmdUpdateWindowGameHandle, kCmdGetClientVKey,
    kCmdUpdateGameInfo, kCmdWebSetLoginState, kCmdWebDelLoginState,
    kCmdWebGetAccountIdEntries, kCmdWebGetAccountPtEntries, kCmdWebGetLoginState,
    kCmdWebGetClientVKey>;

namespace command_table_detail {
template <class F, uint32_t... cmds>
bool ForCommandIn(uint32_t command, F& f, std::integer_sequence<uint32_t, cmds...>) {
  return ((command == cmds ? (f(CommandTraits<cmds>{}), true) : false) || ...);
}
template <class F, uint32_t... cmds>
void ForEachIn(F& f, std::integer_sequence<uint32_t, cmds...>) {
  (f(CommandTraits<cmds>{}), ...);
}
}  // namespace command_table_detail

// Calls f(CommandTraits<command>{}) when `command` is in the table; false when
// it is not.
template <class F>
bool ForCommand(uint32_t command, F&& f) {
  return command_table_detail::ForCommandIn(command, f, AllCommands{});
}

// Calls f(CommandTraits<c>{}) for every command c of the table, in order.
template <class F>
void ForEachCommand(F&& f) {
  command_table_detail::ForEachIn(f, AllCommands{});
}

// The message totals of the protocol (GetSize of each class).
static_assert(CommandTraits<kCmdSetLoginState2>::Request::kSize == 376, "");
static_assert(CommandTraits<kCmdGetLoginState2>::Request::kSize == 284, "");
static_assert(CommandTraits<kCmdGetClientVKey>::Request::kSize == 284, "");
static_assert(CommandTraits<kCmdDelLoginState2>::Request::kSize == 288, "");
static_assert(CommandTraits<kCmdGetAccountIdEntries2>::Request::kSize == 28, "");
static_assert(CommandTraits<kCmdGetAccountPtEntries2>::Request::kSize == 13028, "");
static_assert(CommandTraits<kCmdSetGameInfo>::Request::kSize == 300, "");
static_assert(CommandTraits<kCmdSetWindowGameInfo>::Request::kSize == 40, "");
static_assert(CommandTraits<kCmdUpdateWindowGameHandle>::Request::kSize == 28, "");
static_assert(CommandTraits<kCmdUpdateGameInfo>::Request::kSize == 32, "");
static_assert(VersionMessageRsp<RspSetAccountState2>::kSize == 32 &&
                  VersionMessageRsp<RspDelAccountState2>::kSize == 32 &&
                  VersionMessageRsp<RspSetGameInfo>::kSize == 32 &&
                  VersionMessageRsp<RspSetGameWindowInfo>::kSize == 32, "");
static_assert(VersionMessageRsp<RspGetAccountState2>::kSize == 108, "");
static_assert(VersionMessageRsp<RspGetAccountState3>::kSize == 1136 &&
                  VersionMessageRsp<RspGetClientVKey>::kSize == 1136, "");
static_assert(VersionMessageRsp<RspGetAccountIdEntries2>::kSize == 13032 &&
                  VersionMessageRsp<RspGetAccountPtEntries2>::kSize == 13032, "");

}  // namespace orv
