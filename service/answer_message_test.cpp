// A finished answer image travels unchanged through the message interface,
// with the source fields a node stamps into it.
#include "answer_message.h"

#include <gtest/gtest.h>

#include "message/command_table.h"

namespace orv {

namespace {

TEST(AnswerMessageTest, CarriesTheImage) {
  CommandTraits<kCmdGetLoginState2>::Request request;
  CommandTraits<kCmdGetLoginState2>::Response response(request, 1);
  response.GetPayload().Text[0] = 'x';
  const uint8_t* data = response.GetData();
  const std::vector<uint8_t> image(data, data + response.GetSize());

  AnswerMessage message(image);
  EXPECT_TRUE(message.IsResponse());
  EXPECT_EQ(kCmdGetLoginState2, message.GetCommand());
  EXPECT_EQ(request.GetSequence(), message.GetSequence());
  ASSERT_EQ(image.size(), message.GetSize());
  // The stamps go into the message's own buffer; `image` stays as the reference.
  message.SetSourceId(5);
  message.SetSourceModule(0x10001);
  std::vector<uint8_t> sent(message.GetData(), message.GetData() + message.GetSize());
  EXPECT_EQ(5u, sent[INMessage::kSourceIdOffset]);
  // Take the stamps out again before comparing: 0x10001 lies little-endian as 01 00 01 00, so only
  // bytes 0 and 2 of the module field need clearing, and 5 fits in the first byte of the id.
  sent[INMessage::kSourceIdOffset] = 0;
  sent[INMessage::kSourceModuleOffset] = 0;
  sent[INMessage::kSourceModuleOffset + 2] = 0;
  EXPECT_EQ(image, sent);

  // One byte short is refused; only the exact size is copied in.
  EXPECT_FALSE(message.Decode(image.data(), static_cast<uint32_t>(image.size() - 1)));
  EXPECT_TRUE(message.Decode(image.data(), static_cast<uint32_t>(image.size())));
  // The accepted image overwrote the stamped 5 with the 0 it was built with.
  EXPECT_EQ(0u, message.GetSourceId());
}

}  // namespace

}  // namespace orv
