// The factory of received answers: the class it builds for every command, the
// images it refuses and the lines it logs for them.
#include "message/client_message_factory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "message/command_table.h"
#include "message/record_text.h"
#include "message/wire_fields.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

using Bytes = std::vector<uint8_t>;

// Each field is written only when the size covers it whole, so cut-off images can be built too.
// Size 4 carries no flag, size 11 has the flag but leaves the command bytes at 0, and size 12 has
// the command but no sequence number.
Bytes Image(uint32_t size, bool is_response, uint32_t command, uint32_t sequence = 1) {
  Bytes image(size, 0);
  if (size > 4) image[4] = is_response ? 1 : 0;
  if (size >= 12) StoreU32(&image[8], command);
  if (size >= 16) StoreU32(&image[12], sequence);
  return image;
}

// Hands the factory exactly the received bytes in their own heap block, so a
// read past them is a sanitizer report in the native build.
std::unique_ptr<INMessage> Create(const Bytes& image) {
  // An empty image gives 0 + 1 = 1 byte, so the factory still gets a real pointer and only the
  // size says the input is empty. The copy is then skipped, because data() of an empty vector may
  // be null.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[image.size() + !image.size()]);
  if (!image.empty()) std::memcpy(exact.get(), image.data(), image.size());
  return std::unique_ptr<INMessage>(ClientMessageFactory::CreateMessage(
      exact.get(), static_cast<uint32_t>(image.size())));
}

// The command is printed as a signed int, so 0xFFFFFFFF is expected as -1. The newline is part of
// the captured line and has to match as well.
std::string UnknownLine(uint32_t command, size_t size, const char* is_response) {
  return "ClientMessageFactory::CreateMessage,Client,Receive an unknown message command: " +
         std::to_string(static_cast<int>(command)) + " size: " + std::to_string(size) +
         " is response: " + is_response + "\n";
}

// One expected result of the factory. A type_index is used because it can be stored in a vector
// and compared, which a plain type_info reference can't.
struct FactoryRow {
  uint32_t command;
  std::type_index type;  // of the object built
  uint32_t size;         // its GetSize
};

// Takes type and size from the same class, so a row can't pair a class with the size of another
// one.
template <class Rsp>
FactoryRow Row(uint32_t command) {
  return FactoryRow{command, std::type_index(typeid(Rsp)), Rsp::kSize};
}

// The factory's table: every command that names an answer class.
const std::vector<FactoryRow>& AnswerTable() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::vector<FactoryRow> rows = {
      Row<VersionMessageRsp<RspGetAccountIdEntries2>>(0x20001017),
      Row<VersionMessageRsp<RspGetAccountIdEntries2>>(0x20002005),
      Row<VersionMessageRsp<RspGetAccountPtEntries2>>(0x20001019),
      Row<VersionMessageRsp<RspGetAccountPtEntries2>>(0x20002007),
      Row<VersionMessageRsp<RspGetAccountState2>>(0x20001021),
      Row<VersionMessageRsp<RspSetAccountState2>>(0x20001023),
      Row<VersionMessageRsp<RspSetAccountState2>>(0x20002001),
      Row<VersionMessageRsp<RspDelAccountState2>>(0x20001025),
      Row<VersionMessageRsp<RspDelAccountState2>>(0x20002003),
      Row<VersionMessageRsp<RspSetGameInfo>>(0x20001027),
      Row<VersionMessageRsp<RspGetAccountState3>>(0x20001029),
      Row<VersionMessageRsp<RspGetAccountState3>>(0x20002009),
      Row<VersionMessageRsp<RspSetGameWindowInfo>>(0x20001031),
      Row<VersionMessageRsp<RspGetClientVKey>>(0x20001035),
      Row<VersionMessageRsp<RspGetClientVKey>>(0x20011),
  };
  return rows;
}

}  // namespace

// Feeds each class an image of exactly its own size and checks both the dynamic type and the
// header fields. Capture runs at trace level because the creation line is not a warning: the
// refusal tests capture from Warning up and count a single line.
TEST(ClientMessageFactory, BuildsTheAnswerClassOfEveryCommand) {
  TraceCapture cap(kTraceTrace);
  for (const FactoryRow& row : AnswerTable()) {
    SCOPED_TRACE(testing::Message() << std::hex << row.command);
    std::unique_ptr<INMessage> message = Create(Image(row.size, true, row.command, 31));
    ASSERT_NE(nullptr, message);
    // Binding to a reference first gives typeid an operand without side effects; since INMessage
    // is polymorphic, it still yields the class actually built and not INMessage.
    const INMessage& built = *message;
    EXPECT_EQ(row.type, std::type_index(typeid(built)));
    EXPECT_EQ(row.size, message->GetSize());
    EXPECT_TRUE(message->IsResponse());
    EXPECT_EQ(row.command, message->GetCommand());
    EXPECT_EQ(31u, message->GetSequence());
    EXPECT_TRUE(cap.Has("ClientMessageFactory::CreateResponseMessagen -- nCmd[" +
                        std::to_string(static_cast<int>(row.command)) + "]\n"));
  }
  // The table above and the command table agree on which commands answer.
  size_t answering = 0;
  // Only the counts are compared. Of the 17 commands two have a void answer record, which leaves
  // 15, the number of rows above. A new answering command without a row here fails this check.
  ForEachCommand([&answering](auto traits) {
    answering += decltype(traits)::kHasResponse ? 1 : 0;
  });
  EXPECT_EQ(AnswerTable().size(), answering);
}

// Sends a filled payload through GetData, the factory and Decode, and reads it back from the new
// object.
TEST(ClientMessageFactory, KeyAnswerCarriesTheImagesTextValueAndData) {
  VersionMessageRsp<RspGetClientVKey> sent;
  PutByteText(sent.GetPayload().Text, "text of the answer");
  sent.GetPayload().Value = 0x01020304;
  PutByteText(sent.GetPayload().Data, std::string(1023, 'k'));
  Bytes image(sent.GetData(), sent.GetData() + sent.GetSize());
  // A default-built response has command 0, which the factory would refuse, so the command is
  // patched into the copied image.
  StoreU32(&image[8], 0x20011);
  image[4] = 1;

  std::unique_ptr<INMessage> message = Create(image);
  ASSERT_NE(nullptr, message);
  auto* answer = dynamic_cast<VersionMessageRsp<RspGetClientVKey>*>(message.get());
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ("text of the answer", GetByteText(answer->GetPayload().Text));
  EXPECT_EQ(0x01020304u, answer->GetPayload().Value);
  EXPECT_EQ(std::string(1023, 'k'), GetByteText(answer->GetPayload().Data));
}

// The object keeps its class size of 1136 whatever arrives. With 28 bytes the payload stays all
// zero, with 1132 only bytes 1132 to 1135 stay zero, and with 14001 everything from byte 1136 on
// is dropped.
TEST(ClientMessageFactory, ShortAndLongAnswersAreDecodedAsFarAsTheyGo) {
  for (uint32_t size : {28u, 1132u, 1136u, 14001u}) {
    SCOPED_TRACE(size);
    Bytes image = Image(size, true, 0x20001029);
    // Filling starts behind the 28 header bytes, so flag, command and sequence number stay as
    // Image wrote them.
    for (uint32_t i = 28; i < size; ++i) image[i] = 'v';
    std::unique_ptr<INMessage> message = Create(image);
    ASSERT_NE(nullptr, message);
    EXPECT_EQ(1136u, message->GetSize());
    const uint8_t* data = message->GetData();
    for (uint32_t i = 28; i < 1136; ++i) {
      ASSERT_EQ(i < size ? 'v' : 0, data[i]) << i;
    }
  }
}

// The response flag decides before the command does: a request is refused even when its command
// has an answer class, and it is logged as unknown all the same.
TEST(ClientMessageFactory, RefusesRequestsOfEveryCommand) {
  ForEachCommand([](auto traits) {
    using Traits = decltype(traits);
    SCOPED_TRACE(testing::Message() << std::hex << Traits::kCommand);
    // A new capture for each command keeps the count of one line below from including lines of
    // earlier commands.
    TraceCapture cap(kTraceWarning);
    typename Traits::Request request;
    const Bytes image(request.GetData(), request.GetData() + request.GetSize());
    EXPECT_EQ(nullptr, Create(image));
    EXPECT_TRUE(cap.Has(UnknownLine(Traits::kCommand, image.size(), "false")));
    EXPECT_EQ(1u, cap.Lines().size());
  });
}

TEST(ClientMessageFactory, RefusesAnswersToUnknownCommands) {
  // 0x20001033 and 0x20001041 are sent but never answered.
  for (uint32_t command : {0x20001033u, 0x20001041u, 0u, 0x20001018u, 0x20002011u, 0xFFFFFFFFu}) {
    // Besides the two unanswered commands, the list holds both ends of the 32-bit range and two
    // numbers that lie close to known ones, so a test by range instead of by exact number would
    // fail here.
    SCOPED_TRACE(testing::Message() << std::hex << command);
    TraceCapture cap(kTraceWarning);
    EXPECT_EQ(nullptr, Create(Image(32, true, command)));
    EXPECT_TRUE(cap.Has(UnknownLine(command, 32, "true")));
    EXPECT_EQ(1u, cap.Lines().size());
  }
  TraceCapture cap(kTraceWarning);
  EXPECT_EQ(nullptr, Create(Image(32, true, 0x20001033)));
  // Spelled out in full, without UnknownLine, so that a mistake in that helper can't hide one in
  // the log text. 0x20001033 is 536875059 in decimal.
  EXPECT_TRUE(cap.Has(
      "ClientMessageFactory::CreateMessage,Client,Receive an unknown message command: "
      "536875059 size: 32 is response: true\n"));
}

// Covers a null pointer with and without a size, and a valid pointer with size 0. Capturing at
// trace level makes a line of lower severity fail the test too.
TEST(ClientMessageFactory, NullOrEmptyInputIsDroppedWithoutALogLine) {
  TraceCapture cap(kTraceTrace);
  const uint8_t one = 1;
  EXPECT_EQ(nullptr, ClientMessageFactory::CreateMessage(nullptr, 0));
  EXPECT_EQ(nullptr, ClientMessageFactory::CreateMessage(nullptr, 1136));
  EXPECT_EQ(nullptr, ClientMessageFactory::CreateMessage(&one, 0));
  EXPECT_TRUE(cap.Lines().empty());
}

TEST(ClientMessageFactory, ImagesShorterThanAHeaderAreRefusedWithinTheirBytes) {
  struct Case {
    uint32_t size;
    std::string line;
  };
  // The sizes sit on both sides of each limit: the flag is byte 4, the command ends with byte 11
  // and the response header with byte 27. From 12 bytes on the command 0x20011, decimal 131089, is
  // readable, so the wording changes from unknown to invalid.
  const Case cases[] = {
      // Too short to carry the response flag: taken for a request.
      {4, UnknownLine(0, 4, "false")},
      // A flag but no whole command.
      {11, UnknownLine(0, 11, "true")},
      // A known command, but less than a response header: the class refuses it.
      {12, "Receive an invalid message command: 131089 size: 12 is response: true\n"},
      {27, "Receive an invalid message command: 131089 size: 27 is response: true\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TraceCapture cap(kTraceWarning);
    Bytes image = Image(c.size, true, 0x20011);
    if (c.size == 4) image = Bytes{0, 0, 0, 0};
    EXPECT_EQ(nullptr, Create(image));
    // If the expected line is absent, the first captured line is printed to show what was logged
    // instead.
    EXPECT_TRUE(cap.Has(c.line)) << (cap.Lines().empty() ? "" : cap.Lines()[0]);
    EXPECT_EQ(1u, cap.Lines().size());
  }
}

}  // namespace orv
