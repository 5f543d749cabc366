#include "registry_commands.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "process/process_util.h"
#include "registry/client_server_data_layout.h"
#include "registry/client_server_data_manager.h"
#include "registry/group_data_manager.h"
#include "registry/group_table.h"
#include "registry/node_data_manager.h"
#include "registry/user_data_layout.h"
#include "registry/user_data_manager.h"
#include "segment_text.h"
#include "text_table.h"
#include "toolkit/read_only_segment.h"

namespace orv {

namespace {

constexpr size_t kValueShown = 48;

// The one optional argument: a group name, used to build kernel object names,
// so it is kept to plain printable text without a namespace separator.
bool GroupArgument(CommandContext& context, std::string* group) {
  if (context.args.size() > 1) return Fail(context, kExitUsage, context.usage);
  *group = context.args.empty() ? kDefaultGroup : context.args[0];
  if (group->empty() || group->size() > 128) {
    return Fail(context, kExitUsage, "group: 1 to 128 characters");
  }
  for (char c : *group) {
    if (c < 0x21 || c > 0x7E || c == '\\') {
      return Fail(context, kExitUsage, "group: printable text without blanks or '\\'");
    }
  }
  return true;
}

bool NoArguments(CommandContext& context) {
  if (context.args.empty()) return true;
  return Fail(context, kExitUsage, context.usage);
}

std::string Number(uint32_t value) { return std::to_string(value); }

std::string StateText(uint32_t state) {
  switch (state) {
    case NodeTable::kStateLive:
      return "live";
    case NodeTable::kStateRestarting:
      return "restarting";
    default:
      return Number(state);
  }
}

bool AnyContent(const SegmentReader&) { return true; }

}  // namespace

bool RunNodesCommand(CommandContext& context) {
  std::string group;
  if (!GroupArgument(context, &group)) return false;
  const std::string what = "node registry of group " + group;
  // The probe tells a missing segment from a foreign one for the message.
  ReadOnlySegment probe;
  if (!probe.Open(group + "@" + CNodeDataManager::kDataSuffix, NodeTable::kSegmentSize, AnyContent,
                  what, &context.error)) {
    return false;
  }
  CNodeDataManager nodes;
  if (!nodes.Open(group.c_str())) {
    context.error = "the " + what + " fails its header check";
    return false;
  }
  std::vector<std::pair<uint32_t, NodeRecord>> used;
  struct Walk {
    std::vector<std::pair<uint32_t, NodeRecord>>* used;
    uint32_t slot;
  } walk{&used, 0};
  nodes.EnumData(
      [](const NodeRecord* record, void* user) {
        Walk* w = static_cast<Walk*>(user);
        if (record->node_id != 0) w->used->emplace_back(w->slot, *record);
        ++w->slot;
        return true;
      },
      &walk);

  TextTable table({"slot", "node id", "module", "pid", "port", "state", "alive"});
  for (const auto& entry : used) {
    const NodeRecord& r = entry.second;
    const char* alive =
        r.process_id == 0 ? "-" : (CProcessUtil::IsProcessAlive3(r.process_id) ? "yes" : "no");
    table.AddRow({Number(entry.first), Hex32(r.node_id), Hex32(r.module), Number(r.process_id),
                  Hex32(r.port), StateText(r.state), alive});
  }
  context.out = "Nodes of group " + group + ": " + Number(used.size()) + " of " +
                Number(NodeTable::kSlotCount) + " slots used\n" + table.Render();
  return true;
}

bool RunGroupsCommand(CommandContext& context) {
  if (!NoArguments(context)) return false;
  const uint32_t now = GetTickCount() / 1000;
  TextTable table({"segment", "entry", "name", "last active", "age"});
  std::string notes;
  int present = 0;
  for (uint32_t number = 0; number < 3; ++number) {
    char mapping[128];
    CGroupDataManager::MappingName(number, mapping);
    const std::string what = "group directory segment " + Number(number);
    ReadOnlySegment segment;
    std::string error;
    if (!segment.Open(mapping, group_table::kSegmentSize, group_table::CheckSegment, what,
                      &error)) {
      if (!segment.Missing()) {
        context.error = error;
        return false;
      }
      notes += "segment " + Number(number) + ": not present\n";
      continue;
    }
    ++present;
    // A copy, so that a writer changing the segment meanwhile cannot make one
    // row mix two states.
    std::vector<uint8_t> copy(group_table::kSegmentSize);
    segment.Reader().Read(0, copy.data(), copy.size());
    const SegmentReader reader(copy.data(), copy.size());
    for (uint32_t i = 0; i < group_table::kCapacity; ++i) {
      const size_t at = group_table::EntryOffset(i);
      uint8_t name[group_table::kNameSize] = {};
      reader.Read(at, name, sizeof(name));
      if (name[0] == 0) continue;
      size_t length = 0;
      while (length < sizeof(name) && name[length] != 0) ++length;
      const uint32_t time = reader.U32Or0(at + group_table::kTimeOffset);
      table.AddRow({Number(number), Number(i), PrintableText(name, length, 16), Number(time),
                    time <= now ? Number(now - time) + " s" : "-"});
    }
  }
  if (present == 0) {
    context.error = "the group directory does not exist (no segment present)";
    return false;
  }
  context.out = "Group directory (now " + Number(now) + " s): " + Number(table.RowCount()) +
                " entries\n" + table.Render() + notes;
  return true;
}

bool RunUserDataCommand(CommandContext& context) {
  std::string group;
  if (!GroupArgument(context, &group)) return false;
  const std::string what = "user data of group " + group;
  ReadOnlySegment segment;
  if (!segment.Open(group + "@" + CUserDataManager::kDataSuffix, user_data::kSegmentSize,
                    user_data::CheckHeader, what, &context.error)) {
    return false;
  }
  std::vector<uint8_t> copy(user_data::kSegmentSize);
  segment.Reader().Read(0, copy.data(), copy.size());
  const SegmentReader reader(copy.data(), copy.size());
  if (!user_data::CheckDataCorrect(reader, 0)) {
    context.error = "the " + what + " is damaged (its item sequence is broken)";
    return false;
  }
  TextTable table({"key", "length", "value"});
  size_t used = user_data::kHeaderSize;
  user_data::ForEachItem(reader, [&](const user_data::Item& item) {
    table.AddRow(
        {PrintableText(copy.data() + item.KeyOffset(), item.key_length, kValueShown),
         Number(item.ValueLength()),
         PrintableText(copy.data() + item.ValueOffset(), item.ValueLength(), kValueShown)});
    used = item.offset + item.Size();
    return true;
  });
  context.out = "User data of group " + group + ": " + Number(table.RowCount()) + " items, " +
                Number(used) + " of " + Number(user_data::kSegmentSize) + " bytes used\n" +
                table.Render();
  return true;
}

bool RunCsPortCommand(CommandContext& context) {
  std::string group;
  if (!GroupArgument(context, &group)) return false;
  const std::string what = "client-server registry of group " + group;
  ReadOnlySegment segment;
  if (!segment.Open(group + "@" + CClientServerDataManager::kDataSuffix,
                    client_server_data::kSegmentSize, client_server_data::CheckHeader, what,
                    &context.error)) {
    return false;
  }
  const uint32_t port = client_server_data::ReadPort(segment.Reader());
  context.out = "State service UDP port of group " + group + ": " +
                (port ? Number(port) : std::string("none recorded")) + "\n";
  return true;
}

}  // namespace orv
