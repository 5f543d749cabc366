// Answers reach only a node that the registry holds under the request's id
// and module; an id of 0, a wrong module or an unknown id gets nothing.
#include "node_answer_sender.h"

#include <gtest/gtest.h>

#include "message/command_table.h"
#include "test_client_node.h"

namespace {

constexpr const char* kGroup = "ORVTSVCANS";

TEST(NodeAnswerSenderTest, SendsOnlyToTheNamedNode) {
  TestClientNode service;
  TestClientNode client;
  ASSERT_TRUE(service.Join(kGroup, 0x7E51));
  ASSERT_TRUE(client.Join(kGroup, 0x20001));
  CNodeAnswerSender sender(&service, kGroup);

  CommandTraits<kCmdGetLoginState2>::Request request;
  CommandTraits<kCmdGetLoginState2>::Response response(request, 0);
  const uint8_t* data = response.GetData();
  const std::vector<uint8_t> image(data, data + response.GetSize());

  sender.SendAnswer(image, 0, 0x20001);
  sender.SendAnswer(image, client.GetID(), 0x20002);
  sender.SendAnswer(image, client.GetID() + 1, 0x20001);
  sender.SendAnswer(image, service.GetID(), 0x20001);
  sender.SendAnswer(image, client.GetID(), 0x20001);
  ASSERT_TRUE(client.WaitCount(1, 5000));
  const auto received = client.Take();
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ(image.size(), received[0].size());
  EXPECT_EQ(request.GetSequence(), wire::GetU32(received[0].data() + INMessage::kSequenceOffset));
  // Stamped with the sending node's identity.
  EXPECT_EQ(service.GetID(), wire::GetU32(received[0].data() + INMessage::kSourceIdOffset));
  EXPECT_EQ(0x7E51u, wire::GetU32(received[0].data() + INMessage::kSourceModuleOffset));
  EXPECT_TRUE(service.Take().empty());
}

}  // namespace
