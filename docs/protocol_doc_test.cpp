// Holds the tables of docs/protocol.md against the code: every offset, width
// and fixed value a table gives must be the one the code uses, and every
// field, command and record the code lays out must have its row. Where the
// code names a layout only by writing it (the piece header, the node record),
// the test writes a sample and reads it back at the document's offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/kernel_object_names.h"
#include "channel/channel_frame.h"
#include "channel/channel_key.h"
#include "channel/data_transmition_event.h"
#include "channel/pp_net_event.h"
#include "channel/scrambler.h"
#include "markdown_tables.h"
#include "message/command_table.h"
#include "message/message_rsp.h"
#include "ppnet/heart_beat_record.h"
#include "ppnet/protected_process_record.h"
#include "registry/client_server_data_layout.h"
#include "registry/group_table.h"
#include "registry/lock_owner.h"
#include "registry/node_table.h"
#include "registry/user_data_layout.h"
#include "transport/socket/block_id.h"
#include "transport/socket/socket_receiver.h"
#include "transport/socket/subblock_header.h"

namespace orv {

namespace {

// Expected values are compared with table cells as text, so numbers are turned into the plain
// decimal form the document uses: no padding, sign or separators. A cell that writes the same
// number in hexadecimal would not match where cells are compared as strings.
std::string S(uint64_t value) { return std::to_string(value); }

// The prefix is a literal, so std::uppercase changes the digits alone: 255 gives "0xFF", not
// "0XFF". The lock constants are compared with this exact text, so the letter case matters.
std::string Hex(uint64_t value) {
  std::ostringstream text;
  text << "0x" << std::uppercase << std::hex << value;
  return text.str();
}

// ---------------------------------------------------------------------------
// The document and its tables.

const std::vector<MarkdownTable>& Tables() {
  // Parsed once, on first use, and then kept until the program ends. Find hands out pointers into
  // this vector, and they stay valid because nothing changes it after that.
  static const std::vector<MarkdownTable> tables = [] {
    // If the file cannot be opened, the stream yields no text and there are no tables. The tests
    // then fail on a null table or on missing rows instead of passing with nothing checked.
    std::ifstream in(ORV_PROTOCOL_DOC, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMarkdownTables(text.str());
  }();
  return tables;
}

// Compares whole names, not parts of them: a heading "`A`, `B` (4 bytes)" answers to "A" and to
// "B" but not to "A, B". This lets one table document several records of the same layout.
bool Names(const MarkdownTable& table, const std::string& name) {
  for (const std::string& n : HeadingNames(table.heading)) {
    if (n == name) return true;
  }
  return false;
}

// The `index`-th table under the heading that names `name`; null when none.
const MarkdownTable* Find(const std::string& name, size_t index = 0) {
  for (const MarkdownTable& table : Tables()) {
    // The order of the two conditions matters: index counts down only on tables whose heading
    // names the wanted name. With index 1 the first such table lowers it to 0 and the second is
    // returned.
    if (Names(table, name) && index-- == 0) return &table;
  }
  return nullptr;
}

// The number that follows `word` and a blank in `text` ("payload 352"), or
// the one before " bytes)" when `word` is empty; kNoNumber when there is none.
constexpr uint64_t kNoNumber = ~0ull;
// Two ways of finding the first digit, then one way of reading the number. No digits at the place
// found, or a number CellNumber rejects, gives kNoNumber, which matches no real size, so a heading
// without its number fails the comparison.
uint64_t HeadingNumber(const std::string& text, const std::string& word) {
  size_t at = 0;
  if (word.empty()) {
    const size_t end = text.rfind(" bytes)");
    if (end == std::string::npos || end == 0) return kNoNumber;
    // Steps back over the digits before " bytes)". If the text begins with them, find_last_not_of
    // gives npos and adding 1 wraps to 0, the right start. For "x (32 bytes)" the search stops at
    // the bracket and the number starts at the 3.
    at = text.find_last_not_of("0123456789", end - 1) + 1;
  } else {
    // Takes the first place where the word is followed by a blank. In "payload 352, message 400"
    // the word "message" leads to 400.
    at = text.find(word + " ");
    if (at == std::string::npos) return kNoNumber;
    at += word.size() + 1;
  }
  uint64_t value = 0;
  const size_t end = text.find_first_not_of("0123456789", at);
  // When the digits run to the end of the text, end is npos and the length passed to substr is
  // huge. substr cuts it to what is left.
  return CellNumber(text.substr(at, end - at), &value) ? value : kNoNumber;
}

std::string Where(const MarkdownTable& table) {
  return "protocol.md line " + S(table.line) + " (" + table.heading + ")";
}

// Goes from the last byte to the first, so the byte at the lowest address ends up lowest: 34 12 00
// 00 gives 0x1234. The width must be at most 8, or the upper bytes are shifted out. Reading byte
// by byte needs no alignment and does not depend on the host's byte order.
uint64_t ReadLittleEndian(const uint8_t* bytes, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// ---------------------------------------------------------------------------
// One row of a layout table as the code has it.

struct Row {
  // Only the beginning of the cell has to match, so the document may go on with an explanation
  // after the name. The offset must match as well, which keeps apart rows such as the two "zero"
  // fields at 8 and 12.
  std::string field;   // what the row's Field cell begins with
  // Kept as text because some places depend on the data, for example "S" or a sum with the key
  // length. Such rows are compared as strings and are not looked up in an image.
  std::string offset;  // as the document writes it: a number, or "S", ...
  std::string width;
  // The value the code writes there: checked in the image and against a
  // number in the table's Value column.
  std::optional<uint64_t> value;
  // Compared whenever the table has a Type column, even when empty, so rows for such a table must
  // set it.
  std::string type;        // the Type column, where the table has one
  // Used for cells such as "at most" a limit. When it is empty, a Value cell that is not a number
  // is not compared.
  std::string value_text;  // the Value column when it is no number
};

// For the common row with a fixed offset and width. It leaves the type empty and so fits tables
// without a Type column. Without a value, the row's bytes are not read from an image, and a number
// in the document's Value cell counts as an error.
Row Field(std::string field, uint64_t offset, uint64_t width,
          std::optional<uint64_t> value = std::nullopt) {
  return Row{std::move(field), S(offset), S(width), value, "", ""};
}

// compare cuts the range to the text's length, so a text shorter than start is unequal and does
// not read past its end.
bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// Every row of `table` is one of `rows` (by field and offset) with the same
// width, type and value, and every one of `rows` has its row. With an
// `image`, numbers that `rows` give are read there (from `base` on).
void ExpectLayout(const MarkdownTable* table, const std::vector<Row>& rows,
                  const uint8_t* image = nullptr, size_t image_size = 0, size_t base = 0) {
  // A failed ASSERT leaves this function but not the test that called it, so one bad table does
  // not keep a test from checking its later ones. It also requires the function to return void.
  ASSERT_NE(table, nullptr);
  SCOPED_TRACE(Where(*table));
  // Columns are found by name, so their order in the document is free. Offset, Width and Field
  // must be there; Type and Value may be missing, and their checks are then skipped.
  const int offset_column = table->Column("Offset");
  const int width_column = table->Column("Width");
  const int field_column = table->Column("Field");
  const int type_column = table->Column("Type");
  const int value_column = table->Column("Value");
  ASSERT_GE(offset_column, 0);
  ASSERT_GE(width_column, 0);
  ASSERT_GE(field_column, 0);
  // Each code row can be matched once. A row that stands twice in the document finds no unused
  // partner the second time and fails, and rows still unused at the end are those the document
  // lacks.
  std::vector<bool> used(rows.size(), false);
  for (const std::vector<std::string>& cells : table->rows) {
    // Must come before the cells are indexed, since the parser keeps rows whose number of cells
    // differs from the header's.
    ASSERT_EQ(cells.size(), table->columns.size()) << cells[0];
    const std::string field = Unquoted(cells[field_column]);
    const std::string& offset = cells[offset_column];
    size_t match = rows.size();
    for (size_t i = 0; i < rows.size() && match == rows.size(); ++i) {
      // A prefix alone is not enough: "data" is also the start of "data length", and the offset
      // decides between them. The loop ends at the first match, and match stays at rows.size()
      // when there is none.
      if (!used[i] && StartsWith(field, rows[i].field) && rows[i].offset == offset) match = i;
    }
    ASSERT_LT(match, rows.size()) << "the code lays out no '" << field << "' at " << offset;
    used[match] = true;
    const Row& row = rows[match];
    EXPECT_EQ(cells[width_column], row.width) << field;
    if (type_column >= 0) {
      EXPECT_EQ(cells[type_column], row.type) << field;
    }
    if (value_column >= 0) {
      uint64_t number = 0;
      if (CellNumber(cells[value_column], &number)) {
        // A number in the Value column claims that the field is fixed, so the code must supply a
        // value to hold it against. The value is read through the optional on the next line, hence
        // ASSERT.
        ASSERT_TRUE(row.value.has_value()) << field << ": the code writes no fixed value";
        EXPECT_EQ(number, *row.value) << field;
      } else if (!row.value_text.empty()) {
        EXPECT_EQ(cells[value_column], row.value_text) << field;
      }
    }
    uint64_t at = 0;
    uint64_t width = 0;
    // Reads the image at the document's own offset and width, not at the code's, so a wrong number
    // in the document leads to the wrong bytes. Symbolic offsets or widths are no numbers and skip
    // this step.
    if (image != nullptr && row.value && CellNumber(offset, &at) &&
        CellNumber(cells[width_column], &width)) {
      // The offset is relative to base. A record inside a segment is checked by passing the whole
      // segment and the record's start, and this bound keeps the read within the image.
      ASSERT_LE(base + at + width, image_size) << field;
      const uint8_t* bytes = image + base + at;
      if (width == 1 || width == 4 || width == 8) {
        EXPECT_EQ(ReadLittleEndian(bytes, width), *row.value) << field << " in the image";
      } else {
        // Widths other than 1, 4 and 8 are not read as one number. A value for such a field can
        // only mean that the whole range is zero, and each byte is then checked, as for the
        // reserved end of a segment.
        ASSERT_EQ(*row.value, 0u) << field;
        for (uint64_t i = 0; i < width; ++i) EXPECT_EQ(bytes[i], 0) << field << " byte " << i;
      }
    }
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_TRUE(used[i]) << "no row for '" << rows[i].field << "' at " << rows[i].offset;
  }
}

// The table under the heading that names `name` and gives its size as
// "(<size> bytes)" lays out `rows` as ExpectLayout checks them.
void ExpectSizedLayout(const std::string& name, uint64_t size, const std::vector<Row>& rows,
                       const uint8_t* image = nullptr, size_t image_size = 0, size_t base = 0) {
  const MarkdownTable* table = Find(name);
  ASSERT_NE(table, nullptr) << name;
  // A heading without "(<n> bytes)" gives kNoNumber and fails here. The rows are checked even so,
  // because EXPECT does not stop the function.
  EXPECT_EQ(HeadingNumber(table->heading, ""), size) << name;
  ExpectLayout(table, rows, image, image_size, base);
}

// A Name | Value table holds exactly these names and values.
void ExpectValues(const MarkdownTable* table, const std::map<std::string, std::string>& values) {
  ASSERT_NE(table, nullptr);
  SCOPED_TRACE(Where(*table));
  std::map<std::string, std::string> documented;
  for (const std::vector<std::string>& cells : table->rows) {
    ASSERT_EQ(cells.size(), 2u);
    documented[cells[0]] = Unquoted(cells[1]);
  }
  EXPECT_EQ(documented, values);
}

// ---------------------------------------------------------------------------
// Messages.

TEST(ProtocolDoc, MessageHeader) {
  // The heading gives two sizes, one after "requests" and one after "answers", because Result
  // belongs to the answer header alone. One table serves both headers.
  const MarkdownTable* table = Find("Message header");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(HeadingNumber(table->heading, "requests"), INMessage::kCommonHeaderSize);
  EXPECT_EQ(HeadingNumber(table->heading, "answers"), MessageRsp::kHeaderSize);
  // The padding has no constant of its own. It is what lies between the one-byte IsResponse and
  // Command: with IsResponse at 4 and Command at 8 it would start at 5 and be 3 bytes wide. The
  // width given for reserved likewise relies on that field starting at 0.
  const uint32_t padding = INMessage::kIsResponseOffset + 1;
  ExpectLayout(table,
               {
                   Field("reserved", INMessage::kReservedOffset, INMessage::kIsResponseOffset),
                   Field("IsResponse", INMessage::kIsResponseOffset, 1),
                   Field("padding", padding, INMessage::kCommandOffset - padding),
                   Field("Command", INMessage::kCommandOffset, 4),
                   Field("Sequence", INMessage::kSequenceOffset, 4),
                   Field("SourceId", INMessage::kSourceIdOffset, 4),
                   Field("SourceModule", INMessage::kSourceModuleOffset, 4),
                   Field("Result", MessageRsp::kResultOffset,
                         MessageRsp::kHeaderSize - MessageRsp::kResultOffset),
               });
}

// Declared without a body on purpose of the specialisations below: a record type that has none
// does not link once a test asks for its name. A new record in the command table therefore needs
// its line here.
template <class Record>
const char* RecordName();
// #R turns the type's name into text exactly as it is written, so the name in the document must
// match the C++ name letter for letter.
#define ORV_RECORD_NAME(R)      \
  template <>                   \
  const char* RecordName<R>() { \
    return #R;                  \
  }
ORV_RECORD_NAME(ReqSetAccountState2)
ORV_RECORD_NAME(ReqGetAccountState2)
ORV_RECORD_NAME(ReqGetClientVKey)
ORV_RECORD_NAME(ReqDelAccountState2)
ORV_RECORD_NAME(ReqGetAccountIdEntries2)
ORV_RECORD_NAME(ReqGetAccountPtEntries2)
ORV_RECORD_NAME(ReqSetGameInfo2)
ORV_RECORD_NAME(ReqSetGameWindowInfo)
ORV_RECORD_NAME(ReqUpdateGameWindowHandle)
ORV_RECORD_NAME(ReqUpdateGameInfo)
ORV_RECORD_NAME(RspSetAccountState2)
ORV_RECORD_NAME(RspDelAccountState2)
ORV_RECORD_NAME(RspSetGameInfo)
ORV_RECORD_NAME(RspSetGameWindowInfo)
ORV_RECORD_NAME(RspGetAccountState2)
ORV_RECORD_NAME(RspGetAccountState3)
ORV_RECORD_NAME(RspGetClientVKey)
ORV_RECORD_NAME(RspGetAccountIdEntries2)
ORV_RECORD_NAME(RspGetAccountPtEntries2)
#undef ORV_RECORD_NAME
template <>
const char* RecordName<void>() {
  // Stands for a command whose request or response record is void. The document must have the word
  // "none" in that cell, not leave it empty.
  return "none";
}

// The two special values are tested first, since they would otherwise come out as ordinary numbers
// of milliseconds. A time-out of 5000 gives "5000 ms".
std::string AwaitedText(uint32_t timeout_ms) {
  if (timeout_ms == kNotAwaited) return "not awaited";
  if (timeout_ms == kCallerTimeout) return "the caller's time-out";
  return S(timeout_ms) + " ms";
}

TEST(ProtocolDoc, CommandTable) {
  const MarkdownTable* table = Find("Command table");
  ASSERT_NE(table, nullptr);
  SCOPED_TRACE(Where(*table));
  std::map<uint64_t, std::vector<std::string>> rows;
  for (const std::vector<std::string>& cells : table->rows) {
    uint64_t command = 0;
    ASSERT_TRUE(CellNumber(cells[0], &command)) << cells[0];
    // Rows are keyed by the number, not by its spelling, so 0x10 and 16 count as the same command.
    // emplace keeps the first row and reports the second.
    EXPECT_TRUE(rows.emplace(command, cells).second) << cells[0] << " twice";
  }
  size_t commands = 0;
  // The lambda is called with one traits object per command and uses just its type. An ASSERT in
  // it returns from the lambda alone, so the commands after a failed one are still checked.
  ForEachCommand([&](auto traits) {
    using Traits = decltype(traits);
    // Counted before the checks that can return early, so the total compared with the number of
    // rows holds even when a command has no row.
    ++commands;
    SCOPED_TRACE(Hex(Traits::kCommand));
    auto row = rows.find(Traits::kCommand);
    ASSERT_NE(row, rows.end()) << "command without a row";
    const std::vector<std::string>& cells = row->second;
    // Four cells are read below. More are allowed, so the document can add a column of remarks
    // without a change here.
    ASSERT_GE(cells.size(), 4u);
    EXPECT_EQ(Unquoted(cells[1]), RecordName<typename Traits::RequestRecord>());
    EXPECT_EQ(Unquoted(cells[2]), RecordName<typename Traits::ResponseRecord>());
    EXPECT_EQ(cells[3], AwaitedText(Traits::kAnswerTimeoutMs));
  });
  // The loop finds a row for each command of the code, and this finds the opposite: a row left
  // over in the document makes the two counts differ.
  EXPECT_EQ(rows.size(), commands) << "rows for commands the code does not have";
}

// The records: their sizes and fields, from the code's offset constants.
struct RecordLayout {
  std::string name;
  // The record's own size, while message is the size of the whole message type that carries the
  // record. A heading gives both.
  uint32_t payload;
  uint32_t message;
  std::vector<Row> rows;
};

// The texts of the Type column, built from the code's constants so that a changed field size
// changes the text expected from the document. kEntries uses kUtf16 and must stay below it, as
// these strings are initialised in the order they stand.
const std::string kU32 = "u32";
const std::string kUtf16 = "UTF-16[" + S(kUtf16FieldUnits) + "]";
const std::string kShortText = "bytes[" + S(kShortTextBytes) + "]";
const std::string kLongText = "bytes[" + S(kLongTextBytes) + "]";
const std::string kEntries = S(kAccountEntryCount) + " \xC3\x97 " + kUtf16;  // "100 × ..."

Row U32(const char* name, uint32_t offset) { return {name, S(offset), "4", {}, kU32, ""}; }
// The type counts 16-bit units and the width counts bytes, hence the factor 2: a field of 10 units
// would be "UTF-16[10]" and 20 bytes wide.
Row Utf16(const char* name, uint32_t offset) {
  return {name, S(offset), S(2 * kUtf16FieldUnits), {}, kUtf16, ""};
}
Row Bytes(const char* name, uint32_t offset, size_t size) {
  return {name, S(offset), S(size), {}, "bytes[" + S(size) + "]", ""};
}
// The width comes from the entry count and the record's own entry size, while the type is built
// from the count and the text field size. The document must agree with both.
Row Entries(uint32_t offset) {
  return {"Entries", S(offset), S(kAccountEntryCount * AccountEntriesRecord::kEntryBytes),
          {},        kEntries,  ""};
}

// The message type depends on the command as well as on the record, so both are needed to obtain
// its size. Answers below need the record alone.
template <class Record, uint32_t command>
RecordLayout Request(std::vector<Row> rows) {
  return {RecordName<Record>(), Record::kSize, VersionMessageReq<Record, command>::kSize,
          std::move(rows)};
}
template <class Record>
RecordLayout Answer(std::vector<Row> rows) {
  return {RecordName<Record>(), Record::kSize, VersionMessageRsp<Record>::kSize, std::move(rows)};
}

// The list the Records test treats as complete: a record table that is not in it fails, and so
// does an entry without a table. The order of records and of fields is free, because they are
// looked up by name and offset.
std::vector<RecordLayout> CodeRecords() {
  using Set = ReqSetAccountState2;
  using Del = ReqDelAccountState2;
  using Game = ReqSetGameInfo2;
  using Window = ReqSetGameWindowInfo;
  using Names = AccountNamesRecord;
  using List = AccountEntriesRecord;
  using State = AccountStateRecord;
  // These four layouts are each shared by several records. The functions take the rows by value,
  // so each record gets its own copy.
  const std::vector<Row> names = {Utf16("Name2", Names::kName2Offset),
                                  Utf16("Name1", Names::kName1Offset)};
  const std::vector<Row> value = {U32("Value", ValueRecord::kValueOffset)};
  const std::vector<Row> list = {U32("Count", List::kCountOffset), Entries(List::kEntriesOffset)};
  const std::vector<Row> state = {Bytes("Text", State::kTextOffset, kShortTextBytes),
                                  U32("Value", State::kValueOffset),
                                  Bytes("Data", State::kDataOffset, kLongTextBytes)};
  return {
      Request<Set, kCmdSetLoginState2>(
          {U32("Value1", Set::kValue1Offset), U32("Value2", Set::kValue2Offset),
           U32("Value3", Set::kValue3Offset), Utf16("Name1", Set::kName1Offset),
           Utf16("Name2", Set::kName2Offset), Bytes("Text", Set::kTextOffset, kShortTextBytes)}),
      Request<ReqGetAccountState2, kCmdGetLoginState2>(names),
      Request<ReqGetClientVKey, kCmdGetClientVKey>(names),
      Request<Del, kCmdDelLoginState2>({U32("Value", Del::kValueOffset),
                                        Utf16("Name2", Del::kName2Offset),
                                        Utf16("Name1", Del::kName1Offset)}),
      Request<ReqGetAccountIdEntries2, kCmdGetAccountIdEntries2>(value),
      Request<ReqUpdateGameWindowHandle, kCmdUpdateWindowGameHandle>(value),
      Request<ReqGetAccountPtEntries2, kCmdGetAccountPtEntries2>(list),
      Request<Game, kCmdSetGameInfo>(
          {U32("Value1", Game::kValue1Offset), U32("Value2", Game::kValue2Offset),
           U32("Value4", Game::kValue4Offset), U32("Value3", Game::kValue3Offset),
           Utf16("Name2", Game::kName2Offset), Utf16("Name1", Game::kName1Offset)}),
      Request<Window, kCmdSetWindowGameInfo>({U32("Value1", Window::kValue1Offset),
                                              U32("Value2", Window::kValue2Offset),
                                              U32("Value3", Window::kValue3Offset),
                                              {"Flag", S(Window::kFlagOffset), "1", {}, "u8", ""}}),
      Request<ReqUpdateGameInfo, kCmdUpdateGameInfo>(
          {U32("Value1", ReqUpdateGameInfo::kValue1Offset),
           U32("Value2", ReqUpdateGameInfo::kValue2Offset)}),
      Answer<RspSetAccountState2>(value),
      Answer<RspDelAccountState2>(value),
      Answer<RspSetGameInfo>(value),
      Answer<RspSetGameWindowInfo>(value),
      Answer<RspGetAccountState2>(
          {Bytes("Text", RspGetAccountState2::kTextOffset, kShortTextBytes)}),
      Answer<RspGetAccountState3>(state),
      Answer<RspGetClientVKey>(state),
      Answer<RspGetAccountIdEntries2>(list),
      Answer<RspGetAccountPtEntries2>(list),
  };
}

TEST(ProtocolDoc, Records) {
  std::map<std::string, RecordLayout> records;
  // emplace ignores a name already present, so each record must be listed once in CodeRecords.
  for (RecordLayout& record : CodeRecords()) records.emplace(record.name, record);
  std::set<std::string> documented;
  for (const MarkdownTable& table : Tables()) {
    // Record tables are recognised by exactly these four columns in this order. Tables with a
    // Value column belong to other tests, and a new table with these columns must name a record of
    // the code in its heading.
    if (table.columns != std::vector<std::string>{"Offset", "Width", "Field", "Type"}) continue;
    // A table shared by several records is checked once for each name in its heading, with that
    // record's own sizes and rows. The payload and message numbers must therefore hold for all of
    // them.
    for (const std::string& name : HeadingNames(table.heading)) {
      SCOPED_TRACE(Where(table));
      auto record = records.find(name);
      ASSERT_NE(record, records.end()) << "the code has no record " << name;
      EXPECT_TRUE(documented.insert(name).second) << name << " twice";
      EXPECT_EQ(HeadingNumber(table.heading, "payload"), record->second.payload);
      EXPECT_EQ(HeadingNumber(table.heading, "message"), record->second.message);
      ExpectLayout(&table, record->second.rows);
    }
  }
  // The other direction: a record that the code has and no heading names is reported here.
  for (const auto& record : records) {
    EXPECT_EQ(documented.count(record.first), 1u) << record.first << " has no table";
  }
}

// ---------------------------------------------------------------------------
// The channel.

TEST(ProtocolDoc, ChannelFrame) {
  uint8_t payload[100];
  for (size_t i = 0; i < sizeof payload; ++i) payload[i] = static_cast<uint8_t>(i + 1);
  ChannelBuffer frame;
  ASSERT_TRUE(ChannelFrame::Encode(payload, sizeof payload, 1, &frame));
  // Guards the subtraction below, which is unsigned and would wrap to a huge length for a frame no
  // longer than its header.
  ASSERT_GT(frame.Size(), ChannelFrame::kHeaderSize);
  // Taken from the finished frame, so that the length stored at offset 4 must agree with the bytes
  // that really follow the header.
  const uint32_t scrambled = frame.Size() - ChannelFrame::kHeaderSize;
  ExpectLayout(
      Find("Channel frame"),
      {Field("plain length", 0, 4, sizeof payload), Field("scrambled length", 4, 4, scrambled),
       Row{"scrambled block", S(ChannelFrame::kHeaderSize), "S", {}, "", ""}},
      frame.Data(), frame.Size());
}

// "3 to 5" -> {3, 5}; "64 and more" -> {64, 0} (no end).
std::pair<uint64_t, uint64_t> Range(const std::string& cell) {
  std::istringstream in(cell);
  uint64_t low = 0, high = 0;
  std::string word;
  in >> low >> word;
  // The end is read only after the word "to". In "64 and more" the word is "and", so high stays 0,
  // which the caller takes as no end.
  if (word == "to") in >> high;
  return {low, high};
}

TEST(ProtocolDoc, ScramblerLeadIn) {
  const MarkdownTable* table = Find("Lead-in length");
  ASSERT_NE(table, nullptr);
  SCOPED_TRACE(Where(*table));
  ASSERT_FALSE(table->rows.empty());
  uint64_t next_length = 1;  // the ranges cover every trimmed length from 1 on
  for (const std::vector<std::string>& cells : table->rows) {
    const auto lengths = Range(cells[0]);
    const auto lead_in = Range(cells[1]);
    // Each range must start right after the one before: after "3 to 5" the next starts at 6. This
    // finds gaps and overlaps, and also an open range that is not the last, since it sets
    // next_length back to 1.
    EXPECT_EQ(lengths.first, next_length) << cells[0];
    next_length = lengths.second + 1;
    // Tests both ends of a range, where a wrong limit would show. An open range has no upper end,
    // so a length 1000 above its start stands in: 64 and 1064.
    for (uint64_t t : {lengths.first, lengths.second ? lengths.second : lengths.first + 1000}) {
      std::vector<uint8_t> plain(t, 0x5A);
      // Leaves 16 bytes for the lead-in, more than the longest one the ranges of this test allow
      // for.
      std::vector<uint8_t> block(t + 16);
      uint64_t seen_low = 0xFF, seen_high = 0;
      // 400 draws see every length of a range of at most 8 but for a chance
      // below 10^-20.
      for (int draw = 0; draw < 400; ++draw) {
        // Set anew for each draw, because the call takes the room in the block through this
        // variable and returns the length written in it.
        uint32_t size = static_cast<uint32_t>(block.size());
        ASSERT_TRUE(EncryptBuffer(plain.data(), static_cast<uint32_t>(t), block.data(), &size));
        const uint32_t l = size - static_cast<uint32_t>(t);
        // The lead-in's first byte is L, its last the check byte L >> 1.
        ASSERT_EQ(block[0] ^ ChannelKey[0], l);
        // The key is applied by position in the block and repeats after kChannelKeyLength bytes.
        // With L = 5 the byte at position 4 must give 2 once the key is taken off.
        ASSERT_EQ(block[l - 1] ^ ChannelKey[(l - 1) % kChannelKeyLength], l >> 1);
        seen_low = std::min<uint64_t>(seen_low, l);
        seen_high = std::max<uint64_t>(seen_high, l);
      }
      // Both ends must be reached exactly, so a documented range that is too wide fails as well as
      // one that is too narrow.
      EXPECT_EQ(seen_low, lead_in.first) << "t = " << t;
      EXPECT_EQ(seen_high, lead_in.second) << "t = " << t;
    }
  }
  EXPECT_EQ(next_length, 1u) << "the last range has an end";  // "and more" gives 0 + 1

  const MarkdownTable* bytes = Find("Scrambled block");
  ASSERT_NE(bytes, nullptr);
  std::vector<std::string> positions;
  for (const std::vector<std::string>& cells : bytes->rows) positions.push_back(cells[0]);
  // Holds the document to the same three parts the loop above relies on. With L = 5 they are byte
  // 0, bytes 1 to 3 and byte 4.
  EXPECT_EQ(positions, (std::vector<std::string>{"0", "1 to L - 2", "L - 1"}));
}

TEST(ProtocolDoc, ChannelConstants) {
  ExpectValues(Find("Channel constants"),
               {{"key", std::string(reinterpret_cast<const char*>(ChannelKey), kChannelKeyLength)},
                {"key length", S(kChannelKeyLength)},
                {"largest plain length", S(ChannelFrame::kMaxPlainLength)}});
}

TEST(ProtocolDoc, NodeRecords) {
  uint8_t header[PPNetEvent::kHeaderSize];
  // The id is just a sample. The row for it has no value and is not compared; the filler is the
  // same for all records and is checked in the header.
  PPNetEvent::WriteHeader(header, 0x1234);
  ExpectLayout(Find("Node records", 0),
               {Field("record id", 0, 4), Field("filler", 4, 4, PPNetEvent::kFiller)}, header,
               sizeof header);
  // The second table under the same heading lists the record ids. As a map the rows may stand in
  // any order, but an id the code does not use, or one left out, makes the maps differ.
  const MarkdownTable* ids = Find("Node records", 1);
  ASSERT_NE(ids, nullptr);
  std::map<uint64_t, std::pair<std::string, std::string>> documented;
  for (const std::vector<std::string>& cells : ids->rows) {
    uint64_t id = 0;
    ASSERT_TRUE(CellNumber(cells[0], &id)) << cells[0];
    documented[id] = {Unquoted(cells[1]), cells[2]};
  }
  EXPECT_EQ(documented,
            (std::map<uint64_t, std::pair<std::string, std::string>>{
                {ProtectedProcessRecord::kRecordId,
                 {"ProtectedProcessRecord", S(ProtectedProcessRecord::kSize)}},
                {HeartBeatRecord::kRecordId, {"HeartBeatRecord", S(HeartBeatRecord::kSize)}},
                {DataTransmitionEvent::kRecordId,
                 {"DataTransmitionEvent", S(DataTransmitionEvent::kSize)}}}));

  const uint8_t data[] = {1, 2, 3};
  // Three bytes are enough to show the length field: the image must hold 3 at its offset, while
  // the document's Value cell gives the limit as text.
  DataTransmitionEvent event(data, sizeof data);
  ExpectSizedLayout(
      "DataTransmitionEvent", DataTransmitionEvent::kSize,
      {Field("record id", 0, 4, DataTransmitionEvent::kRecordId),
       Field("filler", 4, 4, PPNetEvent::kFiller),
       Row{"data length", S(DataTransmitionEvent::kDataLengthOffset), "4", sizeof data, "",
           "at most " + S(DataTransmitionEvent::kMaxDataLength)},
       Field("data", DataTransmitionEvent::kDataOffset, DataTransmitionEvent::kDataCapacity)},
      event.GetData(), event.GetSize());

  ProtectedProcessRecord protect;
  // Each field gets a different value, so two fields exchanged in the writer or in the document
  // show up as a wrong number.
  protect.protege_id = 0x11111111;
  protect.protector_id = 0x22222222;
  protect.protege_process_id = 0x33333333;
  uint8_t protect_image[ProtectedProcessRecord::kSize];
  protect.Write(protect_image);
  ExpectSizedLayout("ProtectedProcessRecord", ProtectedProcessRecord::kSize,
                    {Field("record id", 0, 4, ProtectedProcessRecord::kRecordId),
                     Field("filler", 4, 4, PPNetEvent::kFiller),
                     Field("protege node id", 8, 4, protect.protege_id),
                     Field("protector node id", 12, 4, protect.protector_id),
                     Field("protege process id", 16, 4, protect.protege_process_id)},
                    protect_image, sizeof protect_image);

  HeartBeatRecord beat;
  beat.sender_id = 0x44444444;
  uint8_t beat_image[HeartBeatRecord::kSize];
  beat.Write(beat_image);
  ExpectSizedLayout(
      "HeartBeatRecord", HeartBeatRecord::kSize,
      {Field("record id", 0, 4, HeartBeatRecord::kRecordId),
       Field("filler", 4, 4, PPNetEvent::kFiller), Field("sender node id", 8, 4, beat.sender_id)},
      beat_image, sizeof beat_image);
}

// ---------------------------------------------------------------------------
// Datagrams.

TEST(ProtocolDoc, DatagramPieceHeader) {
  subblock_header_t header;
  // Eight different bytes, so this field also shows the byte order: the first byte of the image
  // must be 08. The other fields repeat one byte and show only their place.
  header.block_id = 0x0102030405060708ull;
  header.block_length = 0x11111111;
  header.buffer_length = 0x22222222;
  header.subblock_count = 0x33333333;
  header.subblock_index = 0x44444444;
  header.subblock_offset = 0x55555555;
  header.subblock_length = 0x66666666;
  uint8_t image[kSubblockHeaderSize];
  ASSERT_TRUE(write_subblock_header(header, image, sizeof image));
  ExpectSizedLayout(
      "subblock_header_t", kSubblockHeaderSize,
      {Field("block_id", 0, 8, header.block_id), Field("block_length", 8, 4, header.block_length),
       Field("buffer_length", 12, 4, header.buffer_length),
       Field("subblock_count", 16, 4, header.subblock_count),
       Field("subblock_index", 20, 4, header.subblock_index),
       Field("subblock_offset", 24, 4, header.subblock_offset),
       Field("subblock_length", 28, 4, header.subblock_length)},
      image, sizeof image);

  ExpectValues(Find("Datagram limits"),
               {{"piece header", S(kSubblockHeaderSize)},
                {"largest piece", S(kSubblockMaxLength)},
                {"largest datagram", S(kDatagramMaxSize)},
                {"largest block", S(socket_receiver_t::kMaxBlockLength)},
                {"partial blocks held", S(socket_receiver_t::kMaxPartialBlocks)},
                {"block counter limit", S(kBlockCounterLimit)}});
}

// ---------------------------------------------------------------------------
// Shared segments.

TEST(ProtocolDoc, NodeRegistry) {
  // Filled with 0xEE first, so a field documented as zero passes only if Initialise really wrote
  // it. In a zeroed buffer a forgotten field would go unnoticed.
  std::vector<uint8_t> segment(NodeTable::kSegmentSize, 0xEE);
  NodeTable::Initialise(segment.data(), NodeTable::kSegmentSize);
  // The reserved part has no offset constant. It starts where the last slot's record ends and
  // reaches to the end of the segment, and all of it must be zero.
  const uint32_t records_end =
      NodeTable::kRecordsOffset + NodeTable::kSlotCount * NodeTable::kRecordSize;
  ExpectSizedLayout(
      "Node registry segment", NodeTable::kSegmentSize,
      {Field("magic", 0, 4, NodeTable::kMagic), Field("version", 4, 4, NodeTable::kVersion),
       Field("zero", 8, 4, 0), Field("zero", 12, 4, 0),
       Field("segment size", NodeTable::kSizeOffset, 4, NodeTable::kSegmentSize),
       Row{"node records",
           S(NodeTable::kRecordsOffset),
           S(NodeTable::kSlotCount * NodeTable::kRecordSize),
           {},
           "",
           S(NodeTable::kSlotCount) + " \xC3\x97 " + S(NodeTable::kRecordSize)},
       Field("reserved", records_end, NodeTable::kSegmentSize - records_end, 0)},
      segment.data(), segment.size());

  // Works on the segment just initialised. Slot 0 lies at kRecordsOffset, which is passed as base
  // below, so the document's offsets count from the start of the record.
  NodeTable nodes(segment.data(), segment.size());
  const NodeRecord record = {0x11111111, 0x22222222, 0x33333333, 0x44444444,
                             NodeTable::kStateRestarting};
  ASSERT_TRUE(nodes.WriteSlot(0, record));
  ExpectSizedLayout(
      "Node record", NodeTable::kRecordSize,
      {Field("node id", 0, 4, record.node_id), Field("module", 4, 4, record.module),
       Field("process id", 8, 4, record.process_id), Field("port", 12, 4, record.port),
       Field("state: " + S(NodeTable::kStateLive) + " live, " + S(NodeTable::kStateRestarting) +
                 " restarting",
             16, 4, record.state)},
      segment.data(), segment.size(), NodeTable::kRecordsOffset);
}

TEST(ProtocolDoc, UserDataRegistry) {
  using namespace user_data;
  std::vector<uint8_t> segment(kSegmentSize, 0xEE);
  // The whole item area after the header must be zero after this, and the 0xEE filling shows any
  // byte left out.
  InitSegment(SegmentWriter(segment.data(), segment.size()));
  ExpectSizedLayout(
      "User-data segment", kSegmentSize,
      {Field("magic", 0, 4, kMagic), Field("version", 4, 4, kVersion), Field("zero", 8, 4, 0),
       Field("zero", 12, 4, 0), Field("segment size", kSizeOffset, 4, kSegmentSize),
       Field("items", kHeaderSize, kSegmentSize - kHeaderSize, 0)},
      segment.data(), segment.size());

  const uint8_t key[] = {'a', 'b'};
  const uint8_t value[] = {'x', 'y', 'z'};
  const std::vector<uint8_t> item = FormatItem(Key{key, sizeof key}, value, sizeof value);
  // Also makes sure that the two memcmp calls below stay inside the item.
  ASSERT_EQ(item.size(), kItemHeaderSize + sizeof key + sizeof value);
  ExpectLayout(
      Find("User-data item"),
      {Field("total", 0, 4, sizeof key + sizeof value), Field("key length", 4, 4, sizeof key),
       Row{"key bytes", S(kItemHeaderSize), "key length", {}, "", ""},
       Row{"value bytes", S(kItemHeaderSize) + " + key length", "total - key length", {}, "", ""}},
      item.data(), item.size());
  // Key and value have data-dependent offsets or widths, which ExpectLayout compares as text only,
  // so their bytes are checked here. With "ab" and "xyz" total is 5 and the key length 2; the
  // value starts 2 bytes after the key and is 5 - 2 = 3 bytes long.
  EXPECT_EQ(std::memcmp(item.data() + kItemHeaderSize, key, sizeof key), 0);
  EXPECT_EQ(std::memcmp(item.data() + kItemHeaderSize + sizeof key, value, sizeof value), 0);
}

TEST(ProtocolDoc, GroupDirectory) {
  using namespace group_table;
  std::vector<uint8_t> segment(kSegmentSize, 0xEE);
  SegmentWriter writer(segment.data(), segment.size());
  InitSegment(writer);
  ExpectSizedLayout("Group directory segment", kSegmentSize,
                    {Field("magic", 0, 4, kMagic), Field("version", 4, 4, kVersion),
                     Field("capacity", 8, 4, kCapacity),
                     Row{"group entries",
                         S(kHeaderSize),
                         S(kCapacity * kEntrySize),
                         {},
                         "",
                         S(kCapacity) + " \xC3\x97 " + S(kEntrySize)}},
                    segment.data(), segment.size());

  // Starts at -1, so the 0 expected below must have come from Set. It is the first entry of an
  // empty directory, and the checks that follow read entry 0.
  int current = -1;
  ASSERT_TRUE(Set(writer, "GRP", 777, &current));
  ASSERT_EQ(current, 0);
  ExpectSizedLayout(
      "Group entry", kEntrySize,
      {Field("group name: at most " + S(kMaxNameLength) + " characters", 0, kNameSize),
       Field("zero", kZeroOffset, 4, 0), Field("last active time", kTimeOffset, 4, 777)},
      segment.data(), segment.size(), EntryOffset(0));
  // Compares by length, as a string comparison would stop at the first zero byte. The three
  // letters, the end of the name and one byte after it are checked.
  EXPECT_EQ(std::memcmp(segment.data() + EntryOffset(0), "GRP\0\0", 5), 0);
}

TEST(ProtocolDoc, ClientServerPortRegistry) {
  using namespace client_server_data;
  std::vector<uint8_t> segment(kSegmentSize, 0xEE);
  SegmentWriter writer(segment.data(), segment.size());
  InitSegment(writer);
  // 50123 is 0xC3CB and must be stored as CB C3 00 00. Being above 32767, it would also show a
  // port widened as a signed 16-bit number.
  ASSERT_TRUE(WritePort(writer, 50123));
  ExpectSizedLayout(
      "Client-server port segment", kSegmentSize,
      {Field("magic", kMagicOffset, 4, kMagic), Field("version", kVersionOffset, 4, kVersion),
       Field("zero", 8, 4, 0), Field("segment size", kSizeOffset, 4, kSegmentSize),
       Field("the service's UDP port", kPortOffset, 4, 50123),
       Field("zero", kPortOffset + 4, kSegmentSize - kPortOffset - 4, 0)},
      segment.data(), segment.size());
}

TEST(ProtocolDoc, LockOwnerSegment) {
  using lock_owner::OwnerSegment;
  ExpectSizedLayout("Lock owner segment", lock_owner::kSegmentSize,
                    {Field("W:", offsetof(OwnerSegment, owner), sizeof(OwnerSegment::owner))});
}

// ---------------------------------------------------------------------------
// Kernel object names.

// An Object | Kind | Name table: each object's kind and name.
std::map<std::string, std::pair<std::string, std::string>> NameRows(const MarkdownTable* table) {
  std::map<std::string, std::pair<std::string, std::string>> rows;
  // A missing table gives no rows, so the caller's comparison fails and lists the expected names.
  // Rows without exactly three cells are left out and show up as missing in the same way.
  if (table == nullptr) return rows;
  for (const std::vector<std::string>& cells : table->rows) {
    if (cells.size() == 3) rows[cells[0]] = {cells[1], Unquoted(cells[2])};
  }
  return rows;
}

// The names are ASCII: their wide forms carry the same characters.
std::string Narrow(const wchar_t* wide) {
  // The cast keeps the low bits of each character, which is lossless for ASCII alone. A name with
  // other characters would need a real conversion.
  std::string text;
  for (; *wide; ++wide) text.push_back(static_cast<char>(*wide));
  return text;
}

TEST(ProtocolDoc, KernelObjectNames) {
  using Rows = std::map<std::string, std::pair<std::string, std::string>>;
  ExpectValues(Find("Name prefix"), {{"registry prefix", kRegistryNamePrefix}});
  const std::string event = "auto-reset event";
  const Rows registries = NameRows(Find("Registry names"));
  EXPECT_EQ(registries,
            (Rows{{"node registry", {"mapping", kNodeDataSuffix}},
                  {"node registry lock", {event, kNodeLockSuffix}},
                  {"user data", {"mapping", kUserDataSuffix}},
                  {"user data lock", {event, kUserLockSuffix}},
                  {"client-server port", {"mapping", kClientServerDataSuffix}},
                  {"client-server port lock", {event, kClientServerLockSuffix}}}));
  EXPECT_EQ(NameRows(Find("Group directory names")),
            (Rows{{"group directory", {"mapping", kGroupDataName}},
                  {"group directory lock", {event, kGroupLockName}}}));
  EXPECT_EQ(NameRows(Find("Other names")),
            (Rows{{"state service presence", {"mutex", Narrow(kServiceMutexName)}},
                  {"node receiver window",
                   {"window name prefix", Narrow(kReceiverWindowNamePrefix)}}}));
  // The lock objects: the text, then the hash of the event's name.
  const std::string lock_event = std::string("G@") + kNodeLockSuffix;
  const std::string hash =
      lock_owner::SegmentName(lock_event).substr(lock_owner::kNameLength - 16);
  const Rows objects = NameRows(Find("Lock objects"));
  EXPECT_EQ(objects,
            (Rows{{"lock owner mutex", {"mutex", std::string(kRegistryNamePrefix) + "LOCKMUTEX-"}},
                  {"lock turn semaphore",
                   {"semaphore", std::string(kRegistryNamePrefix) + "LOCKTURNS-"}},
                  {"lock owner segment",
                   {"mapping", std::string(kRegistryNamePrefix) + "LOCKSTAMP-"}}}));
  EXPECT_EQ(objects.at("lock owner mutex").second + hash, lock_owner::MutexName(lock_event));
  EXPECT_EQ(objects.at("lock turn semaphore").second + hash,
            lock_owner::SemaphoreName(lock_event));
  EXPECT_EQ(objects.at("lock owner segment").second + hash, lock_owner::SegmentName(lock_event));
  ExpectValues(Find("Lock constants"),
               {{"turn semaphore count and maximum at creation", Hex(lock_owner::kCountMax)},
                {"count below which a holder puts counts back",
                 Hex(lock_owner::kReplenishBelow)}});
  // What the text says of the client-server lock's name.
  const std::string lock = kClientServerLockSuffix;
  EXPECT_EQ(lock.size(), 173u);
  EXPECT_EQ(std::count(lock.begin(), lock.end(), '"'), 10);
}

}  // namespace

}  // namespace orv
