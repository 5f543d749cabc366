// A node's window-message receiving path in one input: a WM_COPYDATA frame
// -> the receiver window's check (window_message_checks) -> the received event
// and the frame check and descrambling (ChannelFrame) -> the light
// responder's record dispatch (record_route) and the reader of the handler
// it picks -> for a user message, the answer (client message factory) and
// its copy into the caller's buffers (answer_copy).
//
// Byte 0 picks how the frame comes about; bits 1 to 3 say whether the
// receiver listens, whether the sender passes a record and data:
//   even: any bytes (the rest of the input), as any local process may send;
//   odd:  a record the input describes (a user message, a heartbeat, a
//         protection record, or any bytes), framed as a node sends it, then
//         up to 7 changes to the frame (a byte changed, the frame cut short,
//         bytes added, the frame made 15001 bytes long). Unchanged and sent
//         properly, it must be accepted and decode to the record itself,
//         which must take the handler's way of its record id and read as the
//         record read directly does; a user message must give the caller
//         exactly what the message handed over directly gives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "channel/channel_buffer.h"
#include "channel/channel_frame.h"
#include "channel/data_transmition_event.h"
#include "channel/message_receive_data.h"
#include "ppnet/heart_beat_record.h"
#include "ppnet/protected_process_record.h"
#include "ppnet/record_route.h"
#include "ppnet/user_data_record.h"
#include "support/answer_chain_end.h"
#include "transport/window_message_checks.h"

namespace orv {

namespace {

constexpr uint32_t kWindowPort = 0x000A0B0C;  // the receiving window's handle value

uint32_t RecordId(const uint8_t* data, uint32_t length) {
  uint32_t id = 0;
  ORV_FUZZ_CHECK(LoadU32(data, length, 0, &id));
  return id;
}

// A fixed-size record of its handler's reader: read only at its own id and
// size, and written back as read.
template <class Record>
std::string ReadFixed(const char* name, const uint8_t* data, uint32_t length) {
  ORV_FUZZ_CHECK(RecordId(data, length) == Record::kRecordId);
  Record record;
  if (!Record::Parse(data, length, &record)) return std::string(name) + " refused";
  ORV_FUZZ_CHECK(length == Record::kSize);
  uint8_t written[Record::kSize];
  record.Write(written);
  return std::string(name) + " " + std::string(written, written + sizeof written);
}

// What the handler the dispatch picked reads from a record; the same text
// for the same reading.
std::string ReadRecord(const uint8_t* data, uint32_t length, const CallerBuffers& caller) {
  switch (RouteReceivedRecord(data, length)) {
    case LightRecordRoute::kRefused:
      return "refused";
    case LightRecordRoute::kProtectedProcess:
      return ReadFixed<ProtectedProcessRecord>("protection", data, length);
    case LightRecordRoute::kHeartBeat:
      return ReadFixed<HeartBeatRecord>("heartbeat", data, length);
    case LightRecordRoute::kUserData: {
      ORV_FUZZ_CHECK(RecordId(data, length) == DataTransmitionEvent::kRecordId);
      const uint8_t* message = nullptr;
      uint32_t message_length = 0;
      if (!UserDataRecord::Parse(data, length, &message, &message_length)) return "user refused";
      ORV_FUZZ_CHECK(length == DataTransmitionEvent::kSize &&
                     message == data + DataTransmitionEvent::kDataOffset &&
                     message_length <= DataTransmitionEvent::kDataCapacity);
      return "user " + CheckAnswerEnd(message, message_length, caller);
    }
  }
  __builtin_trap();
}

struct Sent {
  bool listening;
  bool with_record;
  bool with_data;
};

// The window procedure's WM_COPYDATA and the receive thread's dispatch.
// Empty when the frame goes no further than the window or the frame check.
std::string Receive(const Sent& sent, const std::vector<uint8_t>& frame,
                    const CallerBuffers& caller, std::vector<uint8_t>* decoded) {
  decoded->clear();
  const size_t size = sent.with_record ? frame.size() : 0;
  const window_message::CopyDataCheck check =
      window_message::CheckCopyData(sent.listening, sent.with_record, size, sent.with_data);
  if (check != window_message::CopyDataCheck::kAccept) return "";
  ORV_FUZZ_CHECK(sent.listening && sent.with_record && size < 15000 &&
                 (size == 0 || sent.with_data));
  const MessageReceiveData event(kWindowPort, sent.with_data ? frame.data() : nullptr,
                                 static_cast<uint32_t>(size));
  ORV_FUZZ_CHECK(event.Length() == (sent.with_data ? size : 0));
  ChannelBuffer payload;
  if (!ChannelFrame::Decode(event, &payload)) return "";
  decoded->assign(payload.Data(), payload.Data() + payload.Size());
  uint32_t plain = 0;
  ORV_FUZZ_CHECK(LoadU32(frame.data(), frame.size(), 0, &plain));
  ORV_FUZZ_CHECK(payload.Size() == plain && plain != 0 && plain <= ChannelFrame::kMaxPlainLength);
  return ReadRecord(payload.Data(), payload.Size(), caller);
}

// The record the input describes: byte `kind` and the input's rest.
std::vector<uint8_t> BuildRecord(uint8_t kind, const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> record;
  switch (kind % 4) {
    case 0: {
      const DataTransmitionEvent event(rest.data(), static_cast<uint32_t>(rest.size()));
      return std::vector<uint8_t>(event.GetData(), event.GetData() + event.GetSize());
    }
    case 1:
      record.assign(HeartBeatRecord::kSize, 0);
      StoreU32(record.data(), HeartBeatRecord::kRecordId);
      break;
    case 2:
      record.assign(ProtectedProcessRecord::kSize, 0);
      StoreU32(record.data(), ProtectedProcessRecord::kRecordId);
      break;
    default:
      return rest.empty() ? std::vector<uint8_t>(1, 0) : rest;
  }
  // The fields after the record id from the input.
  for (size_t i = 4; i < record.size() && i - 4 < rest.size(); ++i) record[i] = rest[i - 4];
  return record;
}

}  // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in(data, size);
  const uint8_t how = in.Byte();
  const Sent sent = {(how & 2) != 0, (how & 4) != 0, (how & 8) != 0};
  const CallerBuffers caller = CallerBuffers::From(&in);
  std::vector<uint8_t> decoded;
  if ((how & 1) == 0) {
    Receive(sent, in.Rest(), caller, &decoded);
    return 0;
  }

  const uint8_t kind = in.Byte();
  const uint8_t change_count = in.Byte() % 8;
  std::vector<uint8_t> changes = in.Take(4u * change_count);
  const std::vector<uint8_t> record = BuildRecord(kind, in.Rest());
  ChannelBuffer encoded;
  ORV_FUZZ_CHECK(ChannelFrame::Encode(record.data(), static_cast<uint32_t>(record.size()),
                                      kWindowPort, &encoded));
  std::vector<uint8_t> frame(encoded.Data(), encoded.Data() + encoded.Size());
  const bool changed = !changes.empty();
  for (size_t i = 0; i + 3 < changes.size(); i += 4) {
    const uint32_t at = changes[i + 1] | changes[i + 2] << 8;
    switch (changes[i] % 4) {
      case 0:
        frame[at % frame.size()] ^= changes[i + 3] | 1;
        break;
      case 1:
        frame.resize(1 + at % frame.size());
        break;
      case 2:
        frame.insert(frame.end(), 1 + changes[i + 3] % 16, changes[i + 3]);
        break;
      case 3:
        // One byte past what a received event keeps, its header telling of
        // the 15000 bytes kept and of a plain length that holds all they
        // decode to: refused all the same.
        frame.resize(15001, changes[i + 3]);
        StoreU32(frame.data(), ChannelFrame::kMaxPlainLength);
        StoreU32(frame.data() + 4, 15000 - ChannelFrame::kHeaderSize);
        break;
    }
  }
  ORV_FUZZ_CHECK(frame.size() >= 1);
  const std::string got = Receive(sent, frame, caller, &decoded);
  if (frame.size() > 15000) {
    // The window refuses it; an event made of it anyway (as the datagram
    // transport makes one of what it reassembled) keeps 15000 bytes and
    // never decodes.
    ORV_FUZZ_CHECK(decoded.empty());
    const MessageReceiveData event(kWindowPort, frame.data(), static_cast<uint32_t>(frame.size()));
    ChannelBuffer payload;
    ORV_FUZZ_CHECK(event.Length() == 15000 && !ChannelFrame::Decode(event, &payload));
  }
  if (changed || !sent.listening || !sent.with_record || !sent.with_data ||
      record.size() > ChannelFrame::kMaxPlainLength || frame.size() >= 15000) {
    return 0;
  }
  ORV_FUZZ_CHECK(decoded == record);
  ORV_FUZZ_CHECK(got == ReadRecord(record.data(), static_cast<uint32_t>(record.size()), caller));
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
