/*
 * Drives the sending template through its public calls, over a transport that stores frames in
 * memory, while a trace capture stores the log lines. The fixture tests then read back the stored
 * frame, its flavour and port, or the logged text. Because the scrambler's lead-in has a random
 * length, the framing test recovers that length from the frame instead of expecting fixed bytes.
 * The last test replaces the memory transport with one whose calls are static.
 */
#include "channel/ipc_sender.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/address_bits.h"
#include "base/little_endian.h"
#include "support/memory_transport.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

const uint8_t kKey[] = "ORV-CHANNEL-K1";

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t v = 0;
  EXPECT_TRUE(LoadU32(bytes.data(), bytes.size(), offset, &v));
  return v;
}

class SenderTest : public ::testing::Test {
 protected:
  TraceCapture cap_{kTraceTrace};
  CIPCChannelSenderT<MemorySendTransport> sender_;
};

TEST_F(SenderTest, TrimsTrailingZerosAndFramesTheRest) {
  struct Case {
    const char* what;
    uint32_t length;
    int last_non_zero;  // index, -1 for an all-zero payload
    uint32_t trimmed;
  };
  // An all-zero payload still keeps one byte, because the scrambler writes nothing for zero plain
  // bytes. With the last non-zero byte at index 40, bytes 0 to 40 stay, which makes 41.
  const Case cases[] = {
      {"one zero byte", 1, -1, 1},
      {"all zero", 100, -1, 1},
      {"all-zero record", 14013, -1, 1},
      {"first byte only", 14013, 0, 1},
      {"ends in the middle", 14013, 40, 41},
      {"no trailing zero", 64, 63, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both stores outlive a case, so without clearing them sent[0] and the log lines could belong
    // to an earlier one.
    sender_.sent.clear();
    cap_.Clear();
    std::vector<uint8_t> payload(c.length, 0);
    for (int i = 0; i <= c.last_non_zero; ++i) {
      // The high bit keeps the byte at index 0 non-zero (0x80); a plain index would write a zero
      // there and shift the expected trim point.
      payload[i] = static_cast<uint8_t>(0x80 | i);
    }
    ASSERT_TRUE(sender_.SendDataByPortSync(payload.data(), c.length, 77));
    ASSERT_EQ(sender_.sent.size(), 1u);
    const std::vector<uint8_t>& frame = sender_.sent[0].frame;
    ASSERT_GE(frame.size(), 8u);
    const uint32_t scrambled = WordAt(frame, 4);
    // The first header word is the length before trimming, the second the size of the scrambled
    // block that starts at byte 8.
    EXPECT_EQ(WordAt(frame, 0), c.length);
    EXPECT_EQ(frame.size(), 8u + scrambled);
    // XOR with the first key byte gives back the lead-in length. For 41 kept bytes it is 6 to 9,
    // so the block has 47 to 50 bytes and the frame 55 to 58.
    const uint32_t lead = frame[8] ^ kKey[0];
    EXPECT_EQ(scrambled, lead + c.trimmed);
    char line[100];
    std::snprintf(line, sizeof line, "[!IPC-CST-SD!] (%u,%u,%u),port = 77\n",
                  c.length, c.trimmed, scrambled);
    EXPECT_TRUE(cap_.Has(line)) << line;
  }
}

TEST_F(SenderTest, EachFlavourUsesItsTransportCall) {
  const uint8_t payload[2] = {1, 2};
  // Different ports tie each stored frame to the call that sent it.
  ASSERT_TRUE(sender_.SendDataByPort(payload, 2, 0x10));
  ASSERT_TRUE(sender_.SendDataByPortSync(payload, 2, 0x20));
  ASSERT_EQ(sender_.sent.size(), 2u);
  EXPECT_FALSE(sender_.sent[0].sync);
  EXPECT_EQ(sender_.sent[0].port, 0x10u);
  EXPECT_TRUE(sender_.sent[1].sync);
  EXPECT_EQ(sender_.sent[1].port, 0x20u);
}

TEST_F(SenderTest, RefusesMissingDataWithoutSending) {
  const uint8_t payload[1] = {1};
  struct Case {
    const void* data;
    uint32_t length;
    bool sync;
    const char* line;
  };
  const Case cases[] = {
      {nullptr, 5, false, "[!IPC-CST-SDBY!] invalid data,00000000,5\n"},
      {nullptr, 0, true, "[!IPC-CST-SDBPS!] invalid data,00000000,0\n"},
  };
  for (const Case& c : cases) {
    cap_.Clear();
    EXPECT_FALSE(c.sync ? sender_.SendDataByPortSync(c.data, c.length, 1)
                        : sender_.SendDataByPort(c.data, c.length, 1));
    EXPECT_TRUE(cap_.Has(c.line)) << c.line;
  }
  // A zero length with a real pointer logs the pointer's value.
  for (bool sync : {false, true}) {
    cap_.Clear();
    char line[100];
    std::snprintf(line, sizeof line, "[!IPC-CST-%s!] invalid data,%08x,0\n",
                  sync ? "SDBPS" : "SDBY", AddressBits(payload));
    EXPECT_FALSE(sync ? sender_.SendDataByPortSync(payload, 0, 1)
                      : sender_.SendDataByPort(payload, 0, 1));
    EXPECT_TRUE(cap_.Has(line)) << line;
  }
  // The store is not cleared in this test, so this covers all four refused calls.
  EXPECT_TRUE(sender_.sent.empty());
}

TEST_F(SenderTest, ReportsTransportFailure) {
  const uint8_t payload[3] = {1, 2, 3};
  // The transport still records the frame when it reports failure, hence two stored frames below
  // and exactly one failure line for each.
  sender_.result = false;
  EXPECT_FALSE(sender_.SendDataByPort(payload, 3, 5));
  EXPECT_FALSE(sender_.SendDataByPortSync(payload, 3, 5));
  EXPECT_EQ(sender_.sent.size(), 2u);
  int failures = 0;
  for (const std::string& m : cap_.Messages()) {
    if (m == "[!IPC-CST-SD!] send failed\n") ++failures;
  }
  EXPECT_EQ(failures, 2);
}

// A transport whose calls are static, as the window-message sender's are, and
// one that needs a constructor argument, as a socket client may.
struct StaticTransport {
  static bool SendDataByPort(const uint8_t*, uint32_t length, uint32_t) {
    last_length = length;
    return true;
  }
  // Failing here while the other call succeeds shows that the sender returns the result of the
  // matching transport call.
  static bool SendDataByPortSync(const void*, uint32_t, uint32_t) { return false; }
  static uint32_t last_length;
};
uint32_t StaticTransport::last_length = 0;

TEST(SenderTransportTest, StaticTransportCalls) {
  CIPCChannelSenderT<StaticTransport> sender;
  const uint8_t payload[20] = {1};
  EXPECT_TRUE(sender.SendDataByPort(payload, 20, 9));
  // The array is 1 followed by 19 zeros, so one byte is left after trimming. With 8 header bytes
  // and a lead-in of 3 to 5, the frame has 12 to 14 bytes.
  EXPECT_GE(StaticTransport::last_length, 8u + 3u + 1u);
  EXPECT_LE(StaticTransport::last_length, 8u + 5u + 1u);
  EXPECT_FALSE(sender.SendDataByPortSync(payload, 20, 9));
}

}  // namespace

}  // namespace orv
