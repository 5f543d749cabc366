#include <gtest/gtest.h>

#include <vector>

#include "channel/message_data_base.h"
#include "channel/message_receive_data.h"
#include "channel/message_request_data.h"
#include "channel/message_timer.h"

namespace orv {

namespace {

// The pattern repeats only every 256 bytes, so a copy shifted by a few bytes would not match.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
  return bytes;
}

TEST(MessageReceiveDataTest, KeepsAtMost15000Bytes) {
  const std::vector<uint8_t> source = Pattern(15001);
  struct Case {
    uint32_t length;
    uint32_t kept;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {14999, 14999}, {15000, 15000},
                        {15001, 15000}, {0xFFFFFFFF, 15000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    MessageReceiveData event(0x55, source.data(), c.length);
    EXPECT_EQ(event.EventId(), 200u);
    EXPECT_EQ(event.Port(), 0x55u);
    ASSERT_EQ(event.Length(), c.kept);
    EXPECT_EQ(event.ReceivedLength(), c.length);  // what the frame check needs
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + c.kept, event.Data()));
  }
  MessageReceiveData empty(1, nullptr, 100);
  EXPECT_EQ(empty.Length(), 0u);
  EXPECT_EQ(empty.ReceivedLength(), 0u);
}

TEST(MessageDataBaseTest, CopiesOnlyWhatFits) {
  const std::vector<uint8_t> source = Pattern(15001);
  struct Case {
    const uint8_t* data;
    uint32_t length;
    uint32_t kept;
  };
  const Case cases[] = {{source.data(), 0, 0},        {source.data(), 15000, 15000},
                        {source.data(), 15001, 0},    {nullptr, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    MessageRequestData request(c.data, c.length);
    EXPECT_EQ(request.EventId(), 1300u);
    ASSERT_EQ(request.Length(), c.kept);
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + c.kept, request.Data()));
  }
  // Used directly, the base class takes any event id.
  MessageDataBase other(4711, source.data(), 3);
  EXPECT_EQ(other.EventId(), 4711u);
  EXPECT_EQ(other.Length(), 3u);
  EXPECT_EQ(MessageTimer(9).TimerId(), 9u);
  EXPECT_EQ(MessageTimer(9).EventId(), 100u);
}

}  // namespace

}  // namespace orv
