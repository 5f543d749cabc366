#include "state_service_app.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <random>

#include "base/meeting_point.h"
#include "datagram_answer_sender.h"
#include "delayed_answer_sender.h"
#include "diag/string_convert.h"
#include "journal_file.h"
#include "journal_line.h"
#include "node_answer_sender.h"
#include "orv_version.h"
#include "presence_mutex.h"
#include "request_desk.h"
#include "service_options.h"
#include "state_service_datagrams.h"
#include "state_service_node.h"
#include "stop_signal.h"

namespace orv {

namespace {

// Flushed at once because output to a pipe is buffered, and a program waiting for the ready line
// would otherwise not see it.
void Say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void Complain(const std::string& line) {
  std::fprintf(stderr, "orv-state-service: %s\n", line.c_str());
  std::fflush(stderr);
}

// Fresh for every run, so that client keys cannot be computed from the names.
ClientKeySecret DrawSecret() {
  std::random_device device;
  LARGE_INTEGER counter = {};
  QueryPerformanceCounter(&counter);
  // The device gives 32 bits per call, so two calls fill one 64-bit half of the secret.
  auto draw = [&] { return (static_cast<uint64_t>(device()) << 32) | device(); };
  ClientKeySecret secret;
  secret.first = draw() ^ static_cast<uint64_t>(counter.QuadPart);
  secret.second = draw() ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 20);
  return secret;
}

// Takes no lock, so it may run only after both sides have stopped changing the model.
std::string Summary(const StateModel& model, uint32_t received) {
  std::string out = "stopped: " + std::to_string(received) + " messages received, " +
                    std::to_string(model.Accounts().size()) + " accounts\n";
  for (const AccountState& a : model.Accounts()) {
    JournalLine line;
    line.Word("account").Utf16("name1", a.name1.c_str(), a.name1.size());
    line.Utf16("name2", a.name2.c_str(), a.name2.size());
    line.Dec("value1", a.state.value1).Dec("value2", a.state.value2);
    line.Dec("value3", a.state.value3).Bytes("text", a.state.text.c_str(), a.state.text.size());
    out += line.Text() + "\n";
  }
  const GameInfo& game = model.Game();
  if (game.reported) {
    JournalLine line;
    line.Word("game").Dec("value1", game.value1).Dec("value2", game.value2);
    line.Dec("value3", game.value3).Dec("value4", game.value4);
    line.Utf16("name1", game.name1.c_str(), game.name1.size());
    line.Utf16("name2", game.name2.c_str(), game.name2.size());
    out += line.Text() + "\n";
  }
  const WindowInfo& window = model.Window();
  // The handle and the other window values come in separate messages; either one is enough for the
  // line.
  if (window.reported || window.handle_reported) {
    JournalLine line;
    line.Word("window").Dec("value1", window.value1).Dec("value2", window.value2);
    line.Dec("value3", window.value3).Dec("flag", window.flag).Hex("handle", window.handle);
    out += line.Text() + "\n";
  }
  return out;
}

}  // namespace

int RunStateService(const std::vector<std::string>& args) {
  ServiceOptions options;
  std::string error;
  if (!ParseServiceOptions(args, &options, &error)) {
    Complain(error);
    std::fputs(ServiceUsage(), stderr);
    return 2;
  }
  if (options.help) {
    Say(ServiceUsage());
    return 0;
  }
  if (options.version) {
    Say(std::string("orv-state-service ") + ORV_VERSION_STRING + "\n");
    return 0;
  }
  if (options.stop_pid != 0) {
    if (!StopSignal::Request(options.stop_pid, 10000)) {
      Complain("no state service " + std::to_string(options.stop_pid) + " stopped");
      return 1;
    }
    Say("stopped " + std::to_string(options.stop_pid) + "\n");
    return 0;
  }

  PresenceMutex mutex;
  if (options.use_mutex) {
    const PresenceMutex::Outcome outcome = mutex.Create();
    if (outcome == PresenceMutex::Outcome::kAlreadyExists) {
      Complain("the service mutex exists already: another state service runs "
               "(--no-mutex runs without it)");
      return 1;
    }
    if (outcome != PresenceMutex::Outcome::kHeld) {
      Complain("cannot create the service mutex");
      return 1;
    }
  }
  JournalFile journal;
  if (!options.journal_path.empty() && !journal.Open(Utf8ToWide(options.journal_path))) {
    Complain("cannot write the journal " + options.journal_path);
    return 1;
  }
  StopSignal stop;
  if (!stop.Create()) {
    Complain("cannot create the stop event");
    return 1;
  }

  StateModel model(DrawSecret());
  StateRequestHandler handler(&model, options.answers);
  RequestDesk desk(&handler, options.journal_path.empty() ? nullptr : &journal);

  // The window-message side.
  StateServiceNode node(&desk);
  NodeAnswerSender node_sender(&node, kServiceGroupName);
  std::unique_ptr<DelayedAnswerSender> node_delayed;
  if (options.delay_ms != 0)
    node_delayed.reset(new DelayedAnswerSender(&node_sender, options.delay_ms));
  node.SetAnswerSender(node_delayed ? static_cast<IAnswerSender*>(node_delayed.get())
                                    : &node_sender);

  // The datagram side, with the same options; its delay thread is its own,
  // so each side's sender is used by one thread at a time. Its senders are
  // made first, so that they outlive the service thread that uses them.
  DatagramAnswerSender datagram_sender;
  std::unique_ptr<DelayedAnswerSender> datagram_delayed;
  if (options.delay_ms != 0)
    datagram_delayed.reset(new DelayedAnswerSender(&datagram_sender, options.delay_ms));
  StateServiceDatagrams datagrams(&desk);
  datagrams.SetAnswerSender(datagram_delayed ? static_cast<IAnswerSender*>(datagram_delayed.get())
                                             : &datagram_sender);

  if (!node.JoinGroup() || node.GetID() == 0) {
    node.Stop();
    Complain("cannot join the group GROUPQUICK200");
    return 1;
  }
  // The state client's lock time-out for the registry, as the node uses.
  if (!datagram_sender.Init() || !datagrams.Listen(kServiceGroupName, 1000)) {
    node.Stop();
    Complain("cannot listen for datagrams on 127.0.0.1 or record the port for GROUPQUICK200");
    return 1;
  }
  char ready[112];
  std::snprintf(ready, sizeof ready, "ready node %u port 0x%08X pid %lu udp %u\n",
                (unsigned)node.GetID(), (unsigned)node.Port(), GetCurrentProcessId(),
                (unsigned)datagrams.Port());
  Say(ready);

  stop.Wait();
  // Nothing may send through a side once it stops; clients stop finding the
  // datagram port before it closes.
  if (datagram_delayed) datagram_delayed->Stop();
  if (node_delayed) node_delayed->Stop();
  datagrams.Close();
  node.Stop();
  mutex.Release();
  Say(Summary(model, desk.ReceivedCount()));
  stop.Finished();
  return 0;
}

}  // namespace orv
