// Test helper: plays the state service's datagram side in a process of its
// own, built on the library's transport, channel, registry and message
// classes, for what the reference service (orv-state-service, which the web
// client tests use for unanswered commands) does not do: a model of its own
// whose answers show the request's fields, account lists of any count, only
// wrong or stale sequence numbers, another port after a restart, a journal
// of the fields as the web client's tests read them.
//   web_service_helper <group> <ready event> <quit event> [option]...
// Listens on a free port of 127.0.0.1, records it in the group's
// client-server registry (under the registry's lock), signals <ready event>
// and answers requests until <quit event> is signalled. Options:
//   mode=answer      answer every request (default)
//   mode=wrong-seq   answer only with the request's sequence number + 1
//   mode=previous    answer each request with the previous request's sequence
//                    number (an earlier request's late answer); the first
//                    request gets none
//   accounts=<n>     the Id list's Count (entries beyond 100 do not exist)
//   avoid=<port>     never listen on this port (a restart on another port)
//   journal=<path>   append one line per request with its fields on the wire
//   mutex            hold the service's named mutex while running
// Accounts set with SetLoginState are kept by their first name and read back
// by GetLoginState. Exit code 0 after a clean quit.
#include <windows.h>
#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/kernel_object_names.h"
#include "base/little_endian.h"
#include "base/scoped_handle.h"
#include "channel/data_transmition_event.h"
#include "channel/ipc_receiver.h"
#include "channel/ipc_sender.h"
#include "csnet/service_port_recorder.h"
#include "diag/string_convert.h"
#include "message/command_table.h"
#include "message/record_text.h"
#include "ppnet/user_data_record.h"
#include "transport/socket/socket_client.h"
#include "transport/socket/udp_socket_server.h"

namespace orv {

namespace {

enum class Mode { kAnswer, kWrongSequence, kPrevious };

struct Options {
  Mode mode = Mode::kAnswer;
  uint32_t accounts = 3;
  uint32_t avoid = 0;
  bool mutex = false;
  std::string journal;
};

struct Account {
  uint32_t value1 = 0, value2 = 0, value3 = 0;
  std::string name2;
  std::string text;
};

std::string Utf8Of(const char16_t* field, size_t units) {
  return WideToUtf8(GetUtf16AsWide(field, units));
}

class ServiceReceiver : public CIPCChannelReceiverT<CUDPSocketServer> {
 public:
  explicit ServiceReceiver(const Options& options) : options_(options) { sender_.Init(); }
  ~ServiceReceiver() override { Stop(); }

  // Service thread.
  int OnTimer(uint32_t timer_id) override { return 1; }
  // Service thread.
  int OnRequest(const uint8_t* data, uint32_t length) override { return 0; }
  // Service thread: one request event.
  int OnReciveData(const uint8_t* data, uint32_t length, uint32_t port) override {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!UserDataRecord::Parse(data, length, &bytes, &size) || size < INMessage::kCommonHeaderSize)
      return 0;
    uint32_t command = 0;
    LoadU32(bytes, size, INMessage::kCommandOffset, &command);
    ForCommand(command, [&](auto traits) { Handle(traits, bytes, size); });
    return 1;
  }

 private:
  template <class Traits>
  void Handle(Traits, const uint8_t* bytes, uint32_t size) {
    if constexpr (Traits::kHasResponse) {
      typename Traits::Request request;
      if (!request.Decode(bytes, size)) return;
      typename Traits::Response answer(request, 0);
      std::string fields;
      Fill(request.GetPayload(), &answer.GetPayload(), &fields);
      Journal(request, size, fields);
      Answer(request, &answer);
    }
  }

  void Answer(INMessage& request, MessageRsp* answer) {
    const uint32_t sequence = request.GetSequence();
    uint32_t answered = sequence;
    switch (options_.mode) {
      case Mode::kWrongSequence:
        answered = sequence + 1;
        break;
      case Mode::kPrevious:
        answered = previous_sequence_;
        previous_sequence_ = sequence;
        if (answered == 0) return;
        break;
      case Mode::kAnswer:
        break;
    }
    // The answer's image carries the request's sequence number; a stale or
    // wrong one is written over it.
    std::vector<uint8_t> image(answer->GetData(), answer->GetData() + answer->GetSize());
    StoreU32(image.data() + INMessage::kSequenceOffset, answered);
    const DataTransmitionEvent event(image.data(), static_cast<uint32_t>(image.size()));
    sender_.SendDataByPortSync(event.GetData(), event.GetSize(), request.GetSourceId());
  }

  void Journal(INMessage& request, uint32_t size, const std::string& fields) {
    if (options_.journal.empty()) return;
    FILE* file = std::fopen(options_.journal.c_str(), "ab");
    if (file == nullptr) return;
    std::fprintf(file, "cmd=%08x seq=%u src=%u mod=%u size=%u%s\n", request.GetCommand(),
                 request.GetSequence(), request.GetSourceId(), request.GetSourceModule(), size,
                 fields.c_str());
    std::fclose(file);
  }

  void Fill(const ReqSetAccountState2& in, RspSetAccountState2* out, std::string* fields) {
    Account account;
    account.value1 = in.Value1;
    account.value2 = in.Value2;
    account.value3 = in.Value3;
    account.name2 = Utf8Of(in.Name2, kUtf16FieldUnits);
    account.text = GetByteText(in.Text);
    const std::string name1 = Utf8Of(in.Name1, kUtf16FieldUnits);
    *fields = " v1=" + std::to_string(in.Value1) + " v2=" + std::to_string(in.Value2) +
              " v3=" + std::to_string(in.Value3) + " name1=" + name1 + " name2=" + account.name2 +
              " text=" + account.text;
    accounts_[name1] = account;
    out->Value = 1;
  }

  void Fill(const ReqDelAccountState2& in, RspDelAccountState2* out, std::string* fields) {
    const std::string name1 = Utf8Of(in.Name1, kUtf16FieldUnits);
    *fields = " value=" + std::to_string(in.Value) +
              " name2=" + Utf8Of(in.Name2, kUtf16FieldUnits) + " name1=" + name1;
    accounts_.erase(name1);
    out->Value = 1;
  }

  static std::string IdEntry(uint32_t i) { return "id" + std::to_string(i) + "\xc3\xa9"; }

  void Fill(const ReqGetAccountIdEntries2& in, RspGetAccountIdEntries2* out, std::string* fields) {
    *fields = " value=" + std::to_string(in.Value);
    out->Count = options_.accounts;
    for (uint32_t i = 0; i < options_.accounts && i < kAccountEntryCount; ++i)
      PutUtf16(out->Entries[i], Utf8ToWide(IdEntry(i)));
  }

  void Fill(const ReqGetAccountPtEntries2& in, RspGetAccountPtEntries2* out, std::string* fields) {
    *fields = " count=" + std::to_string(in.Count);
    // Entries past Count must be zero on the wire.
    uint32_t nonzero = 0;
    for (uint32_t i = 0; i < kAccountEntryCount; ++i) {
      if (in.Entries[i][0] != 0) nonzero = i + 1;
    }
    *fields += " filled=" + std::to_string(nonzero);
    if (in.Count > 0) *fields += " first=" + Utf8Of(in.Entries[0], kUtf16FieldUnits);
    out->Count = in.Count;
    for (uint32_t i = 0; i < in.Count && i < kAccountEntryCount; ++i)
      PutUtf16(out->Entries[i], Utf8ToWide("pt:" + Utf8Of(in.Entries[i], kUtf16FieldUnits)));
  }

  void FillState(const AccountNamesRecord& in, AccountStateRecord* out, std::string* fields,
                 bool key) {
    const std::string name1 = Utf8Of(in.Name1, kUtf16FieldUnits);
    *fields = " name2=" + Utf8Of(in.Name2, kUtf16FieldUnits) + " name1=" + name1;
    if (key) {
      out->Value = 0x4b4559;
      PutByteText(out->Text, "key:" + name1);
      PutByteText(out->Data, "key data of " + name1);
      return;
    }
    const auto found = accounts_.find(name1);
    if (found == accounts_.end()) return;
    out->Value = found->second.value1;
    PutByteText(out->Text, found->second.text);
    PutByteText(out->Data, found->second.name2 + ":" + std::to_string(found->second.value2) + ":" +
                               std::to_string(found->second.value3));
  }

  void Fill(const ReqGetAccountState2& in, RspGetAccountState3* out, std::string* fields) {
    FillState(in, out, fields, false);
  }
  void Fill(const ReqGetClientVKey& in, RspGetClientVKey* out, std::string* fields) {
    FillState(in, out, fields, true);
  }
  // Commands of the window-message network: never sent over datagrams.
  template <class In, class Out>
  void Fill(const In&, Out*, std::string*) {}

  const Options options_;
  CIPCChannelSenderT<CSocketClient> sender_;
  std::map<std::string, Account> accounts_;
  uint32_t previous_sequence_ = 0;
};

Options ParseOptions(int argc, char** argv, int first) {
  Options options;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t equals = arg.find('=');
    const std::string key = arg.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);
    if (key == "mode") {
      if (value == "wrong-seq") options.mode = Mode::kWrongSequence;
      if (value == "previous") options.mode = Mode::kPrevious;
    } else if (key == "accounts") {
      options.accounts = std::strtoul(value.c_str(), nullptr, 10);
    } else if (key == "avoid") {
      options.avoid = std::strtoul(value.c_str(), nullptr, 10);
    } else if (key == "mutex") {
      options.mutex = true;
    } else if (key == "journal") {
      options.journal = value;
    }
  }
  return options;
}

}  // namespace

int WebServiceHelperMain(int argc, char** argv) {
  if (argc < 4) return 1;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 2;
  const Options options = ParseOptions(argc, argv, 4);
  int code = 0;
  {
    ScopedHandle mutex;
    if (options.mutex) mutex.Reset(CreateMutexW(nullptr, FALSE, kServiceMutexName));
    ServicePortRecorder registry;
    ServiceReceiver receiver(options);
    uint32_t port = 0;
    if (!registry.Init(argv[1], 1000) || !receiver.Start()) {
      code = 3;
    } else {
      for (int tries = 0; tries < 10 && (port == 0 || port == options.avoid); ++tries)
        port = receiver.GetAvailablePort();
      if (port == 0 || port == options.avoid || !receiver.AddListenPort(port) ||
          !registry.Record(port)) {
        code = 4;
      }
    }
    ScopedHandle ready(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]));
    ScopedHandle quit(OpenEventA(SYNCHRONIZE, FALSE, argv[3]));
    if (code == 0 && (!ready || !quit)) code = 5;
    if (code == 0) {
      SetEvent(ready.Get());
      if (WaitForSingleObject(quit.Get(), 120000) != WAIT_OBJECT_0) code = 6;
    }
    if (port != 0) receiver.RemoveListenPort(port);
    receiver.Stop();
  }
  WSACleanup();
  return code;
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::WebServiceHelperMain(argc, argv);
}
