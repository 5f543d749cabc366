// Wire images of the message classes: what a fresh request looks like, what
// Decode takes from short, exact and long images, and the header fields.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "message/command_table.h"
#include "message/message_header_peek.h"
#include "message/message_req.h"
#include "message/message_rsp.h"
#include "message/wire_fields.h"

namespace orv {

namespace {

using Bytes = std::vector<uint8_t>;

// Returns a copy, so an image taken before Decode can still be compared after the message has
// changed.
Bytes ImageOf(INMessage& message) {
  const uint8_t* data = message.GetData();
  return Bytes(data, data + message.GetSize());
}

uint32_t U32At(const Bytes& image, size_t offset) {
  return LoadU32(image.data() + offset);
}

// A received image whose every byte is non-zero and known: a hostile sender's
// reserved word and padding included.
Bytes PatternImage(size_t size, bool is_response, uint32_t command,
                   uint32_t sequence) {
  Bytes image(size);
  // Setting the lowest bit makes each value odd and so never 0, even where the sum wraps at 256:
  // byte 0 is 0x11 and byte 1 is 0x18 | 1 = 0x19. The known fields are then written over the
  // pattern, while the reserved word and the padding keep it.
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(0x11 + 7 * i) | 1;
  if (size > 4) image[4] = is_response ? 1 : 0;
  if (size >= 12) StoreU32(&image[8], command);
  if (size >= 16) StoreU32(&image[12], sequence);
  if (size >= 20) StoreU32(&image[16], 0xA1A2A3A4);
  if (size >= 24) StoreU32(&image[20], 0xB1B2B3B4);
  // In a request, byte 24 already belongs to the payload, so there the pattern is left alone.
  if (is_response && size >= 28) StoreU32(&image[24], 0xC1C2C3C4);
  return image;
}

// The request totals of the protocol, by command.
const std::map<uint32_t, uint32_t> kRequestTotals = {
    {kCmdGetAccountIdEntries2, 28},   {kCmdGetAccountPtEntries2, 13028},
    {kCmdGetLoginState2, 284},        {kCmdSetLoginState2, 376},
    {kCmdDelLoginState2, 288},        {kCmdSetGameInfo, 300},
    {kCmdGetLoginState3, 284},        {kCmdSetWindowGameInfo, 40},
    {kCmdUpdateWindowGameHandle, 28}, {kCmdGetClientVKey, 284},
    {kCmdUpdateGameInfo, 32},         {kCmdWebSetLoginState, 376},
    {kCmdWebDelLoginState, 288},      {kCmdWebGetAccountIdEntries, 28},
    {kCmdWebGetAccountPtEntries, 13028}, {kCmdWebGetLoginState, 284},
    {kCmdWebGetClientVKey, 284},
};

}  // namespace

// Checks each request class against the totals above, both in the vector copied from the image and
// in GetSize.
TEST(MessageImage, FreshRequestOfEveryCommandIsItsHeaderAndZeros) {
  size_t checked = 0;
  ForEachCommand([&checked](auto traits) {
    using Traits = decltype(traits);
    typename Traits::Request request;
    const Bytes image = ImageOf(request);
    SCOPED_TRACE(testing::Message() << std::hex << Traits::kCommand);
    // at() throws for a command that has no entry in the map, which fails the test. The opposite
    // case, an entry whose command is not in the table, shows in the count at the end.
    ASSERT_EQ(kRequestTotals.at(Traits::kCommand), image.size());
    ASSERT_EQ(image.size(), request.GetSize());
    EXPECT_EQ(0u, U32At(image, 0)) << "reserved word";
    EXPECT_EQ(0, image[4]) << "IsResponse";
    EXPECT_EQ(0, image[5] | image[6] | image[7]) << "padding";
    EXPECT_EQ(Traits::kCommand, U32At(image, 8));
    // The number itself depends on how many requests were built before, so the image is only
    // compared with the getter.
    EXPECT_EQ(request.GetSequence(), U32At(image, 12));
    EXPECT_EQ(0u, U32At(image, 16)) << "SourceId";
    EXPECT_EQ(0u, U32At(image, 20)) << "SourceModule";
    for (size_t i = 24; i < image.size(); ++i) {
      ASSERT_EQ(0, image[i]) << "payload byte " << i;
    }
    ++checked;
  });
  EXPECT_EQ(kRequestTotals.size(), checked);
}

// Without a payload class a request is 24 bytes and a response 28, because of Result. The flag is
// the only non-zero byte of a fresh response, and the same holds for the 13032-byte class.
TEST(MessageImage, FreshResponsesAndBareHeaders) {
  MessageReq bare_request(0x20001021);
  EXPECT_EQ(24u, bare_request.GetSize());
  MessageRsp bare_response;
  const Bytes image = ImageOf(bare_response);
  ASSERT_EQ(28u, image.size());
  EXPECT_EQ(Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   0, 0, 0, 0, 0, 0, 0, 0}),
            image);
  VersionMessageRsp<RspGetAccountIdEntries2> largest;
  const Bytes large = ImageOf(largest);
  ASSERT_EQ(13032u, large.size());
  EXPECT_EQ(1, large[4]);
  for (size_t i = 5; i < large.size(); ++i) ASSERT_EQ(0, large[i]) << i;
}

// Flag is at byte 36 and the image ends at 40, so bytes 37 to 39 belong to no field. The other
// fields are filled with ones so that stray bytes would show up there.
TEST(MessageImage, WindowInfoTailPaddingIsZero) {
  CommandTraits<kCmdSetWindowGameInfo>::Request request;
  request.GetPayload().Value1 = 0xFFFFFFFF;
  request.GetPayload().Value2 = 0xFFFFFFFF;
  request.GetPayload().Value3 = 0xFFFFFFFF;
  request.GetPayload().Flag = 1;
  const Bytes image = ImageOf(request);
  ASSERT_EQ(40u, image.size());
  EXPECT_EQ(1, image[36]);
  EXPECT_EQ(0, image[37] | image[38] | image[39]);
}

TEST(MessageImage, SourceFieldsSetAfterTakingTheImageAreInIt) {
  // The sending node takes GetData first and then stamps its identity.
  CommandTraits<kCmdGetLoginState3>::Request request;
  // The pointer is taken before the setters run and read after them. The test fails if a setter
  // moves the image to another buffer or if GetData hands out a snapshot.
  const uint8_t* data = request.GetData();
  request.SetSourceId(0x01020304);
  request.SetSourceModule(0x20001);
  EXPECT_EQ(0x01020304u, LoadU32(data + 16));
  EXPECT_EQ(0x20001u, LoadU32(data + 20));
  EXPECT_EQ(0x01020304u, request.GetSourceId());
  EXPECT_EQ(0x20001u, request.GetSourceModule());
}

// Pins the order of the two names: Name2 starts the payload at byte 24 and Name1 follows 130 bytes
// later, at byte 154. Swapping them could leave the total at 284, which the size checks would not
// notice. Only the low byte of each character is checked, and it comes first.
TEST(MessageImage, PayloadFieldsReachTheImage) {
  CommandTraits<kCmdGetClientVKey>::Request request;
  request.GetPayload().Name2[0] = u'B';
  request.GetPayload().Name1[0] = u'A';
  const Bytes image = ImageOf(request);
  EXPECT_EQ('B', image[24 + 0]);
  EXPECT_EQ('A', image[24 + 130]);
}

TEST(MessageImage, SameRecordUnderTwoCommandsDiffersOnlyInCommandAndSequence) {
  CommandTraits<kCmdGetLoginState2>::Request state2;
  CommandTraits<kCmdGetLoginState3>::Request state3;
  // The braced list compiles only if both pointers have the same type, so this loop also shows
  // that the two commands share one payload record.
  for (auto* payload : {&state2.GetPayload(), &state3.GetPayload()}) {
    payload->Name2[0] = u'x';
    payload->Name1[3] = u'y';
  }
  Bytes a = ImageOf(state2);
  Bytes b = ImageOf(state3);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(0x20001021u, U32At(a, 8));
  EXPECT_EQ(0x20001029u, U32At(b, 8));
  // Holds because state3 is built directly after state2; another request built between them would
  // take a number and break the check.
  EXPECT_EQ(state2.GetSequence() + 1, state3.GetSequence());
  // Clears bytes 8 to 15, the command and the sequence number, so the rest of both images must be
  // equal.
  std::memset(&a[8], 0, 8);
  std::memset(&b[8], 0, 8);
  EXPECT_EQ(a, b);
}

// The source fields of the request are set to non-zero values so that copying them into the answer
// would be noticed; they have to be 0 there. Result is checked through the getter and in the
// image, for the payload class and for the bare one.
TEST(MessageRsp, AnswerToARequestCarriesItsCommandAndSequence) {
  CommandTraits<kCmdWebGetClientVKey>::Request request;
  request.SetSourceId(5555);
  request.SetSourceModule(7);
  VersionMessageRsp<RspGetClientVKey> answer(request, 42);
  EXPECT_TRUE(answer.IsResponse());
  EXPECT_EQ(kCmdWebGetClientVKey, answer.GetCommand());
  EXPECT_EQ(request.GetSequence(), answer.GetSequence());
  EXPECT_EQ(0u, answer.GetSourceId());
  EXPECT_EQ(0u, answer.GetSourceModule());
  EXPECT_EQ(42u, answer.GetResult());
  EXPECT_EQ(42u, U32At(ImageOf(answer), 24));

  MessageRsp bare(request, 9);
  EXPECT_EQ(kCmdWebGetClientVKey, bare.GetCommand());
  EXPECT_EQ(9u, bare.GetResult());
}

// Decode of images of every length class into a 1136-byte response and a
// 284-byte request.
struct DecodeCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  bool response;        // decode into the response class, else the request
  uint32_t image_size;  // bytes received
  bool accepted;
};

class MessageDecode : public testing::TestWithParam<DecodeCase> {};

// Runs the same checks on a request and a response through the base pointer. An accepted image
// replaces the header and as much payload as it covers; a refused one must leave each byte as it
// was.
TEST_P(MessageDecode, TakesHeaderAndCoveredPayloadOnly) {
  const DecodeCase& c = GetParam();
  std::unique_ptr<INMessage> target;
  uint32_t header = 0;
  if (c.response) {
    target.reset(new VersionMessageRsp<RspGetClientVKey>());
    // Result lies before the payload and is checked on its own, so the payload comparison starts
    // at 28 for a response and at 24 for a request.
    header = 28;
  } else {
    target.reset(new CommandTraits<kCmdGetLoginState2>::Request());
    header = 24;
  }
  // Taken before Decode, as the reference for refused images and for the unchanged size.
  const Bytes before = ImageOf(*target);
  // Exactly image_size bytes on the heap, so a read past them is caught.
  const Bytes received = PatternImage(c.image_size, c.response, 0x20011, 77);
  std::unique_ptr<uint8_t[]> exact(new uint8_t[c.image_size ? c.image_size : 1]);
  if (c.image_size) std::memcpy(exact.get(), received.data(), c.image_size);

  ASSERT_EQ(c.accepted, target->Decode(exact.get(), c.image_size));
  const Bytes after = ImageOf(*target);
  ASSERT_EQ(before.size(), after.size()) << "the size is the class's";
  if (!c.accepted) {
    EXPECT_EQ(before, after) << "a refused image changes nothing";
    return;
  }
  EXPECT_EQ(0u, U32At(after, 0)) << "reserved word";
  EXPECT_EQ(c.response ? 1 : 0, after[4]);
  EXPECT_EQ(0, after[5] | after[6] | after[7]) << "padding";
  EXPECT_EQ(0x20011u, target->GetCommand());
  EXPECT_EQ(77u, target->GetSequence());
  EXPECT_EQ(0xA1A2A3A4u, target->GetSourceId());
  EXPECT_EQ(0xB1B2B3B4u, target->GetSourceModule());
  if (c.response) {
    // GetResult is not part of INMessage, so the cast is needed; it is valid because this branch
    // runs only for the response class.
    EXPECT_EQ(0xC1C2C3C4u, static_cast<MessageRsp&>(*target).GetResult());
  }
  // Received bytes count up to image_size and zeros follow. For ReqOneShort, size 283, only byte
  // 283 must be 0. For RspLonger the loop ends at 1136, so the 64 extra bytes are never expected
  // in the object.
  for (uint32_t i = header; i < after.size(); ++i) {
    const uint8_t expected = i < c.image_size ? received[i] : 0;
    ASSERT_EQ(expected, after[i]) << "payload byte " << i;
  }
}

// The sizes lie around the limits: 27 and 28 for the response header, 23 and 24 for the request
// header, then just below, at or above the full size. The lambda shows each case under its own
// name instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MessageDecode,
    testing::Values(DecodeCase{"RspEmpty", true, 0, false},
                    DecodeCase{"RspShorterThanHeader", true, 27, false},
                    DecodeCase{"RspHeaderOnly", true, 28, true},
                    DecodeCase{"RspFourShort", true, 1132, true},
                    DecodeCase{"RspExact", true, 1136, true},
                    DecodeCase{"RspLonger", true, 1200, true},
                    DecodeCase{"ReqShorterThanHeader", false, 23, false},
                    DecodeCase{"ReqHeaderOnly", false, 24, true},
                    DecodeCase{"ReqOneShort", false, 283, true},
                    DecodeCase{"ReqLonger", false, 14001, true}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// 0x80 has its lowest bit clear, so a test of that bit alone would take this image for a request.
// Decode has to store the flag as 1 and not copy the received byte.
TEST(MessageDecode, NonZeroFlagByteReadsAsResponse) {
  Bytes image = PatternImage(32, true, kCmdSetLoginState2, 3);
  image[4] = 0x80;
  VersionMessageRsp<RspSetAccountState2> answer;
  ASSERT_TRUE(answer.Decode(image.data(), 32));
  EXPECT_TRUE(answer.IsResponse());
  EXPECT_EQ(1, answer.GetData()[4]);
}

TEST(MessageDecode, DecodeOfAnotherMessagesImageGivesTheSameImage) {
  // The waiter decodes a received answer into the caller's answer object.
  VersionMessageRsp<RspGetAccountState3> received;
  // The temporary vector lives until the end of this statement, so its bytes are still valid while
  // Decode copies them.
  received.Decode(PatternImage(1136, true, kCmdGetLoginState3, 9).data(), 1136);
  VersionMessageRsp<RspGetAccountState3> answer;
  ASSERT_TRUE(answer.Decode(received.GetData(), received.GetSize()));
  EXPECT_EQ(ImageOf(received), ImageOf(answer));
  // Equal images don't show that the payload fields were read back from the image, so fields of
  // both objects are compared as well.
  EXPECT_EQ(received.GetPayload().Value, answer.GetPayload().Value);
  EXPECT_EQ(0, std::memcmp(received.GetPayload().Data, answer.GetPayload().Data, 1024));
}

struct BareCase {
  uint32_t size;
  bool accepted;
};

// The bare classes refuse even one extra byte, unlike the payload classes, which ignore a longer
// tail. Size 28 is right for a response and wrong for a request, so the two loops also keep the
// header sizes apart.
TEST(MessageDecode, BareHeadersTakeOnlyTheirExactSize) {
  for (const BareCase& c : {BareCase{27, false}, BareCase{28, true}, BareCase{29, false}}) {
    SCOPED_TRACE(c.size);
    const Bytes received = PatternImage(c.size, true, 0x20001023, 5);
    MessageRsp response;
    const Bytes before = ImageOf(response);
    ASSERT_EQ(c.accepted, response.Decode(received.data(), c.size));
    if (c.accepted) {
      EXPECT_EQ(0x20001023u, response.GetCommand());
      EXPECT_EQ(0xC1C2C3C4u, response.GetResult());
    } else {
      EXPECT_EQ(before, ImageOf(response));
    }
  }
  for (const BareCase& c : {BareCase{23, false}, BareCase{24, true}, BareCase{28, false}}) {
    SCOPED_TRACE(c.size);
    const Bytes received = PatternImage(c.size, false, 0x20001021, 5);
    // Starts with a command that differs from the received one, so the check below proves that
    // Decode replaced it.
    MessageReq request(1);
    const Bytes before = ImageOf(request);
    ASSERT_EQ(c.accepted, request.Decode(received.data(), c.size));
    if (c.accepted) {
      EXPECT_EQ(0x20001021u, request.GetCommand());
    } else {
      EXPECT_EQ(before, ImageOf(request));
    }
  }
  MessageRsp response;
  // The size is the right one here, so only the null pointer can cause the refusal.
  EXPECT_FALSE(response.Decode(nullptr, 28));
}

TEST(MessageHeaderPeek, ReadsOnlyTheFieldsTheBytesCover) {
  const Bytes image = PatternImage(24, true, 0x20001029, 12);
  struct Case {
    uint32_t size;
    bool is_response;
    uint32_t command;
    uint32_t sequence;
  };
  // Each pair of sizes steps over the end of a field: 4 and 5 for the flag, 11 and 12 for the
  // command. Size 12 still gives sequence 0, because that field needs 16 bytes.
  for (const Case& c : {Case{0, false, 0, 0}, Case{4, false, 0, 0}, Case{5, true, 0, 0},
                        Case{11, true, 0, 0}, Case{12, true, 0x20001029, 0},
                        Case{16, true, 0x20001029, 12}}) {
    SCOPED_TRACE(c.size);
    // The copy holds only the first c.size bytes, so a wrong read goes past the end of the vector
    // and not into the rest of the image.
    Bytes exact(image.begin(), image.begin() + c.size);
    const MessageHeaderPeek peek = PeekMessageHeader(exact.data(), c.size);
    EXPECT_EQ(c.is_response, peek.is_response);
    EXPECT_EQ(c.command, peek.command);
    EXPECT_EQ(c.sequence, peek.sequence);
  }
  // The last field fills bytes 20 to 23 and needs all 24 bytes. With a null pointer the same size
  // has to give the defaults.
  EXPECT_EQ(0xB1B2B3B4u, PeekMessageHeader(image.data(), 24).source_module);
  EXPECT_FALSE(PeekMessageHeader(nullptr, 24).is_response);
}

}  // namespace orv
