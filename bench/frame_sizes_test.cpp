#include "frame_sizes.h"

#include <gtest/gtest.h>

namespace orv {

TEST(FrameSizes, DatagramsOfAtMost1200FrameBytes) {
  struct Case {
    uint32_t frame;
    std::vector<uint32_t> datagrams;
  } cases[] = {
      {1, {33}},
      {1200, {1232}},
      {1201, {1232, 33}},
      {2400, {1232, 1232}},
      {0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(DatagramSizes(c.frame), c.datagrams) << c.frame;
}

// A frame is its 8-byte header, the scrambler's lead-in (3 to 15 bytes) and
// the event trimmed after its last non-zero byte.
TEST(FrameSizes, TrimmedEventInAFrame) {
  // GetLoginState3 request: event header 12, message header 24, then Name2
  // at 0 and Name1 at 130 of the payload; the last non-zero byte of "ab" is
  // the low byte of its 'b', payload byte 132.
  const uint32_t request_trimmed = 12 + 24 + 133;
  StateAnswer answer;
  answer.text = "t";  // only the text: the answer ends at its first byte
  ExchangeSizes sizes = GetLoginState3Frames(u"ab", u"x", answer);
  EXPECT_GE(sizes.request, 8 + 8 + request_trimmed);
  EXPECT_LE(sizes.request, 8 + 15 + request_trimmed);
  const uint32_t answer_trimmed = 12 + 28 + 1;
  EXPECT_GE(sizes.response, 8 + 6 + answer_trimmed);
  EXPECT_LE(sizes.response, 8 + 9 + answer_trimmed);

  // Data reaches further than the text: 80 + 4 + its length.
  answer.data = std::string(1023, 'd');
  sizes = GetLoginState3Frames(u"ab", u"x", answer);
  EXPECT_GE(sizes.response, 8 + 8 + 12 + 28 + 84 + 1023);
  EXPECT_LE(sizes.response, 8 + 15 + 12 + 28 + 84 + 1023);

  // The web query holds the name in both fields, so it ends at the same place.
  const ExchangeSizes web = WebGetLoginStateFrames(u"ab", answer);
  EXPECT_GE(web.request, 8 + 8 + request_trimmed);
  EXPECT_LE(web.request, 8 + 15 + request_trimmed);
}

TEST(FrameSizes, SetLoginState2EndsAtItsText) {
  // Text at payload offset 272; the one-value answer ends at its value.
  const uint32_t trimmed = 12 + 24 + 272 + 5;
  const ExchangeSizes sizes = SetLoginState2Frames(u"a", u"b", 1, 2, 3, "hello");
  EXPECT_GE(sizes.request, 8 + 8 + trimmed);
  EXPECT_LE(sizes.request, 8 + 15 + trimmed);
  EXPECT_GE(sizes.response, 8 + 6 + 12 + 28 + 1);
  EXPECT_LE(sizes.response, 8 + 9 + 12 + 28 + 1);
}

}  // namespace orv
