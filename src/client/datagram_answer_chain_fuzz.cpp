// A client's whole datagram receiving path in one input: datagrams of pieces
// -> reassembly (socket_receiver_t) -> the received event and the frame
// check and descrambling (ChannelFrame) -> the client-server responder's
// record dispatch and user-message reader -> the answer (client message
// factory) -> the copy into the caller's buffers (answer_copy).
//
// Byte 0 picks how the datagrams come about:
//   even: any bytes, as any local process may send them: records of a 2-byte
//         little-endian length and that many datagram bytes;
//   odd:  a user message (the input's last part) framed and cut into pieces
//         as a node sends it, then up to 7 changes to the datagrams (a byte
//         changed, a datagram dropped, repeated, cut short or two swapped).
//         When only repeats and swaps were made, the message must come
//         through whole, at least once, and the caller must get exactly what
//         the message handed over directly gives.
// Every stage's promise is checked on the way: blocks within 15000 bytes,
// payloads within the announced plain length, user data inside the record,
// the caller's buffers written only within their sizes and with the message's
// own texts (answer_chain_end.h).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/little_endian.h"
#include "channel/channel_buffer.h"
#include "channel/channel_frame.h"
#include "channel/data_transmition_event.h"
#include "channel/message_receive_data.h"
#include "ppnet/record_route.h"
#include "ppnet/user_data_record.h"
#include "support/answer_chain_end.h"
#include "transport/socket/socket_receiver.h"
#include "transport/socket/socket_sender.h"

namespace orv {

namespace {

constexpr uint32_t kListenPort = 5100;

// The sending node's pieces, one datagram each.
class PieceRecorder : public socket_sender_t {
 public:
  bool send_datagram(const void* data, uint32_t length, uint32_t port) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    ORV_FUZZ_CHECK(length <= kDatagramMaxSize && port == kListenPort);
    datagrams.emplace_back(bytes, bytes + length);
    return true;
  }
  std::vector<std::vector<uint8_t>> datagrams;
};

// The receiving side: every block reassembly completes goes the client's way.
class Receiver : public socket_receiver_t {
 public:
  explicit Receiver(const CallerBuffers& caller) : caller_(caller) {}
  ~Receiver() { clear(); }

  std::vector<std::vector<uint8_t>> blocks;  // as reassembled
  std::vector<std::string> handed;           // what each block gave the caller

 protected:
  bool on_block_received(uint32_t port, const uint8_t* buffer, uint32_t buffer_length,
                         uint32_t block_length) override {
    ORV_FUZZ_CHECK(port == kListenPort);
    ORV_FUZZ_CHECK(buffer_length != 0 && buffer_length <= kMaxBlockLength);
    blocks.emplace_back(buffer, buffer + buffer_length);
    handed.push_back(Deliver(port, buffer, buffer_length));
    return true;
  }

 private:
  // As the socket server and the client-server responder take a block.
  std::string Deliver(uint32_t port, const uint8_t* buffer, uint32_t length) {
    const MessageReceiveData event(port, buffer, length);
    ORV_FUZZ_CHECK(event.ReceivedLength() == length && event.Length() == length);
    ChannelBuffer payload;
    if (!ChannelFrame::Decode(event, &payload)) return "frame refused";
    uint32_t plain = 0;
    ORV_FUZZ_CHECK(LoadU32(buffer, length, 0, &plain));
    ORV_FUZZ_CHECK(payload.Size() == plain && plain != 0 && plain <= ChannelFrame::kMaxPlainLength);
    if (!RouteClientServerRecord(payload.Data(), payload.Size())) return "record refused";
    const uint8_t* message = nullptr;
    uint32_t message_length = 0;
    if (!UserDataRecord::Parse(payload.Data(), payload.Size(), &message, &message_length)) {
      return "user message refused";
    }
    ORV_FUZZ_CHECK(payload.Size() == DataTransmitionEvent::kSize &&
                   message == payload.Data() + DataTransmitionEvent::kDataOffset &&
                   message_length <= DataTransmitionEvent::kDataCapacity);
    return CheckAnswerEnd(message, message_length, caller_);
  }

  CallerBuffers caller_;
};

void FeedRaw(FuzzBytes* in, Receiver* receiver) {
  while (!in->Empty()) {
    const uint32_t length = in->U16() & 0x07FF;  // up to 2047 bytes, more than a datagram
    const std::vector<uint8_t> datagram = in->Take(length);
    receiver->receive(kListenPort, datagram.data(), static_cast<uint32_t>(datagram.size()));
    ORV_FUZZ_CHECK(receiver->block_count() <= socket_receiver_t::kMaxPartialBlocks);
  }
}

struct Change {
  uint8_t kind;
  uint8_t which;
  uint16_t at;
  uint8_t value;
};

void FeedBuilt(FuzzBytes* in, Receiver* receiver, const CallerBuffers& caller) {
  std::vector<Change> changes(in->Byte() % 8);
  for (Change& c : changes) c = {in->Byte(), in->Byte(), static_cast<uint16_t>(in->U16()), in->Byte()};
  const std::vector<uint8_t> message = in->Rest();
  const std::vector<uint8_t> frame =
      UserMessageFrame(message.data(), static_cast<uint32_t>(message.size()));
  PieceRecorder sender;
  ORV_FUZZ_CHECK(sender.SendDataByPort(frame.data(), static_cast<uint32_t>(frame.size()), kListenPort));
  std::vector<std::vector<uint8_t>>& datagrams = sender.datagrams;
  ORV_FUZZ_CHECK(!datagrams.empty());

  bool intact = true;  // only repeats and swaps
  for (const Change& c : changes) {
    if (datagrams.empty()) break;
    std::vector<uint8_t>& d = datagrams[c.which % datagrams.size()];
    switch (c.kind % 5) {
      case 0:
        if (d.empty()) break;
        d[c.at % d.size()] ^= c.value | 1;
        intact = false;
        break;
      case 1:
        datagrams.erase(datagrams.begin() + c.which % datagrams.size());
        intact = false;
        break;
      case 2:
        datagrams.push_back(d);
        break;
      case 3:
        std::swap(d, datagrams[c.at % datagrams.size()]);
        break;
      case 4:
        d.resize(c.at % (d.size() + 1));
        intact = false;
        break;
    }
  }
  for (const std::vector<uint8_t>& d : datagrams) {
    receiver->receive(kListenPort, d.data(), static_cast<uint32_t>(d.size()));
  }
  if (!intact) return;
  // Delivered whole: the frame as sent, and what the message gives the caller
  // when handed over directly (a message the record cannot carry travels as
  // an empty one).
  ORV_FUZZ_CHECK(!receiver->blocks.empty() && receiver->blocks[0] == frame);
  const DataTransmitionEvent record(message.data(), static_cast<uint32_t>(message.size()));
  ORV_FUZZ_CHECK(receiver->handed[0] == CheckAnswerEnd(record.Data(), record.DataLength(), caller));
}

}  // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in(data, size);
  const bool built = in.Byte() & 1;
  const CallerBuffers caller = CallerBuffers::From(&in);
  Receiver receiver(caller);
  if (built) {
    FeedBuilt(&in, &receiver, caller);
  } else {
    FeedRaw(&in, &receiver);
  }
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
