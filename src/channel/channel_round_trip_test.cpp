// Sender -> in-memory transport -> receiver: what goes in comes out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "channel/data_transmition_event.h"
#include "channel/ipc_sender.h"
#include "support/memory_transport.h"
#include "support/recording_receiver.h"

namespace orv {

namespace {

TEST(ChannelRoundTripTest, PayloadsComeOutByteIdentical) {
  CIPCChannelSenderT<MemorySendTransport> sender;
  RecordingReceiver receiver(0xBEEF);
  // The fixed seed repeats the same bytes on each run, so a failing payload can be reproduced.
  std::srand(2024);

  std::vector<std::vector<uint8_t>> payloads;
  for (uint32_t n = 1; n <= 130; ++n) {  // every lead-in class and its edges
    std::vector<uint8_t> p(n);
    for (auto& b : p) b = static_cast<uint8_t>(std::rand());
    payloads.push_back(p);
    // The list already holds a copy of the unchanged bytes. With n = 1 this makes the payload a
    // single zero, which still travels as one byte.
    p.back() = 0;  // one trailing zero
    payloads.push_back(p);
  }
  payloads.push_back(std::vector<uint8_t>(1, 0));
  payloads.push_back(std::vector<uint8_t>(5000, 0));
  // Nothing can be trimmed here, so the frame is near its largest: at most 14900 + 16 + 8 = 14924
  // bytes, under the limit checked below.
  payloads.push_back(std::vector<uint8_t>(14900, 0xFF));
  for (uint32_t data_length : {0u, 1u, 28u, 1000u, 13032u, 14000u}) {
    std::vector<uint8_t> data(data_length);
    // Setting the low bit keeps each byte non-zero, so trimming stops exactly at the end of the
    // data: 12 + 1000 = 1012 bytes for a length of 1000.
    for (auto& b : data) b = static_cast<uint8_t>(std::rand() | 1);
    DataTransmitionEvent record(data.data(), data_length);
    payloads.emplace_back(record.GetData(), record.GetData() + record.GetSize());
  }

  for (size_t i = 0; i < payloads.size(); ++i) {
    const std::vector<uint8_t>& payload = payloads[i];
    SCOPED_TRACE(payload.size());
    sender.sent.clear();
    receiver.received.clear();
    const bool sync = i % 2 == 0;
    ASSERT_TRUE(sync ? sender.SendDataByPortSync(payload.data(),
                                                 static_cast<uint32_t>(payload.size()), 3)
                     : sender.SendDataByPort(payload.data(),
                                             static_cast<uint32_t>(payload.size()), 3));
    ASSERT_EQ(sender.sent.size(), 1u);
    ASSERT_LT(sender.sent[0].frame.size(), 15000u);  // the window transport's limit
    receiver.Deliver(sender.sent[0].frame);
    ASSERT_EQ(receiver.received.size(), 1u);
    EXPECT_EQ(receiver.received[0].bytes, payload);
    // The receiver reports its own local port, not the 3 that the sender addressed.
    EXPECT_EQ(receiver.received[0].port, 0xBEEFu);
  }
}

}  // namespace

}  // namespace orv
