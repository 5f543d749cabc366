// Test helper: a process node in its own process.
//   node_helper [--group <name>|-] [--module <hex>] [--protect-module <hex>]
//                     [--intervals <heartbeat ms>,<protect ms>] [--no-stdin]
// Without arguments it takes them from the environment variable
// ORV_NODE_HELPER_ARGS (a process restarted by its protector gets no command
// line, but inherits the protector's environment); when ORV_NODE_HELPER_PIDS
// names a file, it appends its process id there, one per line, so that a test
// can end restarted copies too.
//
// After starting it prints "node <node id> <port, hex> <process id>" and, with
// --protect-module, first asks the first other node of that module in its
// group to protect it. With --no-stdin it then runs until it is ended;
// otherwise it takes commands on standard input, one per line, each answered
// with one line:
//   send <node id> <module hex> <group|->  SendMessageTo a test request; "ok <sequence>"
//   received     "received <n>" and " <source id>,<source module hex>,<command hex>,<sequence>"
//                for each user message received since the last "clear"
//   clear        forget the received messages
//   pid <id>     GetNodeProcessInfo: "pid <process id>" or "fail"
//   protect <id> SetNodeAttribute with that protector id
//   freeze <ms>  block the receiver thread for that long (no heartbeats meanwhile)
//   setdata <key> <value>  SetUserData: the group's user data, "ok" or "fail"
//   getdata <key>          GetUserData: "data <value>" or "fail"
//   id           "id <node id>"
//   stop         Stop the node
//   exit         end the process at once, without stopping (its record stays)
//   quit         stop and exit (so does the end of the input)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "message/message_header_peek.h"
#include "message/message_req.h"
#include "ppnet/proc_node.h"
#include "ppnet/proc_node_proxy_impl.h"
#include "support/helper_stdio.h"
#include "support/node_records.h"

namespace orv {

namespace {

constexpr uint32_t kTestCommand = 0x7E570001;
constexpr uint32_t kFreezeCommand = 0x7E57F00D;

class HelperNode : public CProcNode {
 public:
  // Receiver thread.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override {
    const MessageHeaderPeek header = PeekMessageHeader(data, length);
    if (header.command == kFreezeCommand) {
      Sleep(freeze_ms);
      return;
    }
    std::lock_guard<std::mutex> guard(lock);
    if (received.size() < 1000) received.push_back(header);
  }

  // The receiver window's handle value.
  uint32_t Port() const { return Proxy() ? Proxy()->BaseData().port : 0; }

  std::mutex lock;
  std::vector<MessageHeaderPeek> received;
  DWORD freeze_ms = 0;
};

struct Options {
  std::string group;
  uint32_t module = 0x7001;
  uint32_t protect_module = 0;
  NodeStartOptions start = {2, 5, 100, 500, 1000};
  bool no_stdin = false;
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

Options Parse(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i + 1 <= args.size(); ++i) {
    const std::string& a = args[i];
    const std::string next = i + 1 < args.size() ? args[i + 1] : std::string();
    if (a == "--group") {
      options.group = next == "-" ? std::string() : next;
      ++i;
    } else if (a == "--module") {
      options.module = (uint32_t)std::strtoul(next.c_str(), nullptr, 16);
      ++i;
    } else if (a == "--protect-module") {
      options.protect_module = (uint32_t)std::strtoul(next.c_str(), nullptr, 16);
      ++i;
    } else if (a == "--intervals") {
      options.start.heartbeat_interval = (uint32_t)std::strtoul(next.c_str(), nullptr, 10);
      const size_t comma = next.find(',');
      if (comma != std::string::npos)
        options.start.protect_interval =
            (uint32_t)std::strtoul(next.c_str() + comma + 1, nullptr, 10);
      ++i;
    } else if (a == "--no-stdin") {
      options.no_stdin = true;
    }
  }
  return options;
}

void ListPid() {
  char path[MAX_PATH] = {};
  if (GetEnvironmentVariableA("ORV_NODE_HELPER_PIDS", path, MAX_PATH) == 0) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%lu\n", GetCurrentProcessId());
    std::fclose(file);
  }
}

// The first other live node of `module` in the group, waited for up to 10 s.
uint32_t FindProtector(const std::string& group, uint32_t module, uint32_t own_id) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::vector<NodeRecord> found = NodeRecordsOf(group, [&](const NodeRecord& record) {
      return record.node_id != own_id && record.module == module && record.state == 0;
    });
    if (!found.empty()) return found.front().node_id;
    Sleep(100);
  }
  return 0;
}

std::string Received(HelperNode& node) {
  std::lock_guard<std::mutex> guard(node.lock);
  char text[64];
  std::snprintf(text, sizeof text, "received %u", (unsigned)node.received.size());
  std::string line = text;
  for (const MessageHeaderPeek& h : node.received) {
    std::snprintf(text, sizeof text, " %u,%x,%x,%u", h.source_id, h.source_module, h.command,
                  h.sequence);
    line += text;
  }
  return line + "\n";
}

std::string Run(HelperNode& node, const std::vector<std::string>& w) {
  if (w.empty()) return "?\n";
  if (w[0] == "send" && w.size() == 4) {
    MessageReq request(kTestCommand);
    const uint32_t id = (uint32_t)std::strtoul(w[1].c_str(), nullptr, 10);
    const uint32_t module = (uint32_t)std::strtoul(w[2].c_str(), nullptr, 16);
    const char* group = w[3] == "-" ? nullptr : w[3].c_str();
    if (!node.SendMessageTo(&request, id, module, group)) return "fail\n";
    return "ok " + std::to_string(request.GetSequence()) + "\n";
  }
  if (w[0] == "received") return Received(node);
  if (w[0] == "clear") {
    std::lock_guard<std::mutex> guard(node.lock);
    node.received.clear();
    return "ok\n";
  }
  if (w[0] == "pid" && w.size() == 2) {
    uint32_t pid = 0;
    if (!node.GetNodeProcessInfo((uint32_t)std::strtoul(w[1].c_str(), nullptr, 10), &pid))
      return "fail\n";
    return "pid " + std::to_string(pid) + "\n";
  }
  if (w[0] == "protect" && w.size() == 2) {
    const uint32_t protector = (uint32_t)std::strtoul(w[1].c_str(), nullptr, 10);
    return node.SetNodeAttribute(&protector) ? "ok\n" : "fail\n";
  }
  if (w[0] == "freeze" && w.size() == 2) {
    node.freeze_ms = (DWORD)std::strtoul(w[1].c_str(), nullptr, 10);
    MessageReq freeze(kFreezeCommand);
    // The send returns after its 500 ms limit; the receiver thread sleeps on.
    return node.SendMessageTo(&freeze, node.GetID(), 0, nullptr) ? "ok\n" : "fail\n";
  }
  if (w[0] == "setdata" && w.size() == 3) {
    return node.SetUserData(w[1].c_str(), w[2].data(), static_cast<uint32_t>(w[2].size()))
               ? "ok\n"
               : "fail\n";
  }
  if (w[0] == "getdata" && w.size() == 2) {
    char value[256] = {};
    uint32_t length = sizeof value;
    if (!node.GetUserData(w[1].c_str(), value, &length) || length > sizeof value) return "fail\n";
    return "data " + std::string(value, length) + "\n";
  }
  if (w[0] == "id") return "id " + std::to_string(node.GetID()) + "\n";
  if (w[0] == "stop") return node.Stop() ? "ok\n" : "fail\n";
  if (w[0] == "exit") ExitProcess(0);
  return "?\n";
}

}  // namespace

int NodeHelperMain(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    char text[1024] = {};
    if (GetEnvironmentVariableA("ORV_NODE_HELPER_ARGS", text, sizeof text) < sizeof text)
      args = Words(text);
  }
  const Options options = Parse(args);
  ListPid();

  HelperNode node;
  if (!node.Start(options.group.empty() ? nullptr : options.group.c_str(), options.module,
                  &options.start)) {
    WriteStdout("fail\n");
    return 3;
  }
  if (options.protect_module != 0 && !options.group.empty()) {
    const uint32_t protector = FindProtector(options.group, options.protect_module, node.GetID());
    if (protector != 0) node.SetNodeAttribute(&protector);
  }
  char text[96];
  std::snprintf(text, sizeof text, "node %u %08x %lu\n", node.GetID(), node.Port(),
                GetCurrentProcessId());
  WriteStdout(text);

  if (options.no_stdin) {
    for (;;) Sleep(1000);
  }
  std::string line;
  while (ReadStdinLine(&line)) {
    if (line == "quit") break;
    WriteStdout(Run(node, Words(line)));
  }
  node.Stop();
  WriteStdout("bye\n");
  return 0;
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::NodeHelperMain(argc, argv);
}
