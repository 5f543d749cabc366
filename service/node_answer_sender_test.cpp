// Answers reach only a node that the registry holds under the request's id
// and module; an id of 0, a wrong module or an unknown id gets nothing.
#include "node_answer_sender.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

#include "ppnet/node_start_options.h"

#include "message/command_table.h"
#include "support/test_client_node.h"

namespace orv {

namespace {

constexpr const char* kGroup = "ORVTSVCANS";

TEST(NodeAnswerSenderTest, SendsOnlyToTheNamedNode) {
  TestClientNode service;
  TestClientNode client;
  ASSERT_TRUE(service.Join(kGroup, 0x7E51));
  ASSERT_TRUE(client.Join(kGroup, 0x20001));
  NodeAnswerSender sender(&service, kGroup);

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
  EXPECT_EQ(request.GetSequence(), LoadU32(received[0].data() + INMessage::kSequenceOffset));
  // Stamped with the sending node's identity.
  EXPECT_EQ(service.GetID(), LoadU32(received[0].data() + INMessage::kSourceIdOffset));
  EXPECT_EQ(0x7E51u, LoadU32(received[0].data() + INMessage::kSourceModuleOffset));
  EXPECT_TRUE(service.Take().empty());
}

// A service node that answers every request it receives and notes whether
// the request's sender was released by then.
class AnsweringServiceNode : public CProcNode {
 public:
  explicit AnsweringServiceNode(const std::vector<uint8_t>& answer) : answer_(answer) {}
  ~AnsweringServiceNode() override { Stop(); }
  void SetSender(NodeAnswerSender* sender, uint32_t client_id) {
    sender_ = sender;
    client_id_ = client_id;
  }
  // Receiver thread, inside the client's send.
  void OnReceiveMessage(const uint8_t*, uint32_t) override {
    sender_->SendAnswer(answer_, client_id_, 0x20001);
    const DWORD state = InSendMessageEx(nullptr);
    released_ = (state & ISMEX_REPLIED) != 0 ? 1 : 0;
  }
  std::atomic<int> released_{-1};

 private:
  std::vector<uint8_t> answer_;
  NodeAnswerSender* sender_ = nullptr;
  uint32_t client_id_ = 0;
};

// The client's send is released once its answer goes out, not when the
// service's handling of the request ends; the answer still arrives.
TEST(NodeAnswerSenderTest, AnsweringReleasesTheRequestsSender) {
  CommandTraits<kCmdGetLoginState2>::Request request;
  CommandTraits<kCmdGetLoginState2>::Response response(request, 0);
  const uint8_t* data = response.GetData();
  const std::vector<uint8_t> image(data, data + response.GetSize());

  AnsweringServiceNode service(image);
  TestClientNode client;
  const NodeStartOptions options = {2, 5, 100, 500, 1000};
  ASSERT_TRUE(service.Start(kGroup, 0x10001, &options));
  ASSERT_TRUE(client.Join(kGroup, 0x20001));
  NodeAnswerSender sender(&service, kGroup);
  service.SetSender(&sender, client.GetID());

  ASSERT_TRUE(client.SendMessageTo(&request, 0, 0x10001, kGroup));
  ASSERT_TRUE(client.WaitCount(1, 5000));
  const auto received = client.Take();
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ(image.size(), received[0].size());
  // The handler notes its state once the answer is out, after the send returned.
  for (int i = 0; i < 500 && service.released_ < 0; ++i) Sleep(10);
  EXPECT_EQ(1, service.released_.load());
}

}  // namespace

}  // namespace orv
