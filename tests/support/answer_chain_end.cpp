#include "support/answer_chain_end.h"

#include <cstring>
#include <memory>

#include "channel/channel_buffer.h"
#include "channel/channel_frame.h"
#include "channel/data_transmition_event.h"
#include "message/client_message_factory.h"
#include "message/message_rsp.h"
#include "message/response_records.h"
#include "message/version_message_rsp.h"

namespace orv {

namespace {

constexpr char kUntouched = 'x';

// A record's bytes as received: zero beyond their end.
class PayloadBytes {
 public:
  PayloadBytes(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  uint8_t At(size_t offset) const { return offset < size_ ? bytes_[offset] : 0; }
  std::string Field(size_t offset, size_t size) const {
    std::string out;
    for (size_t i = 0; i < size; ++i) out += static_cast<char>(At(offset + i));
    return out;
  }
  uint32_t U32(size_t offset) const {
    return At(offset) | At(offset + 1) << 8 | At(offset + 2) << 16 |
           static_cast<uint32_t>(At(offset + 3)) << 24;
  }
  char16_t Unit(size_t offset) const { return static_cast<char16_t>(At(offset) | At(offset + 1) << 8); }

 private:
  const uint8_t* bytes_;
  size_t size_;
};

// The text of a field: up to its zero, or all of it.
std::string TextOf(const std::string& field) { return field.substr(0, field.find('\0')); }

// `buffer` holds `text` and a zero, and nothing after them was written.
void CheckHolds(const std::vector<char>& buffer, const std::string& text) {
  ORV_FUZZ_CHECK(text.size() < buffer.size());
  ORV_FUZZ_CHECK(std::memcmp(buffer.data(), text.data(), text.size()) == 0);
  ORV_FUZZ_CHECK(buffer[text.size()] == '\0');
  for (size_t i = text.size() + 1; i < buffer.size(); ++i) ORV_FUZZ_CHECK(buffer[i] == kUntouched);
}

void CheckUntouched(const std::vector<char>& buffer) {
  for (char c : buffer) ORV_FUZZ_CHECK(c == kUntouched);
}

}  // namespace

std::string CheckStateCopies(const AccountStateRecord& answer, const uint8_t* record, size_t size,
                             const CallerBuffers& caller) {
  const PayloadBytes bytes(record, size);
  const std::string text_field = bytes.Field(AccountStateRecord::kTextOffset, kShortTextBytes);
  const std::string data_field = bytes.Field(AccountStateRecord::kDataOffset, kLongTextBytes);
  const uint32_t value = bytes.U32(AccountStateRecord::kValueOffset);
  const bool text_ends = text_field.find('\0') != std::string::npos;
  const bool data_ends = data_field.find('\0') != std::string::npos;
  std::string handed;
  for (TextRule rule : {TextRule::kWhole, TextRule::kCut}) {
    unsigned int got = 0x5EED;
    std::vector<char> text(caller.text_size, kUntouched);
    std::vector<char> data(kLongTextBytes, kUntouched);
    const bool copied = CopyStateAnswer(answer, rule, &got, caller.with_data ? data.data() : nullptr,
                                        text.data(), text.size());
    if (rule == TextRule::kWhole) {
      // Whole or not at all: a text without its zero is not handed on.
      ORV_FUZZ_CHECK(copied == (text_ends && (!caller.with_data || data_ends)));
      if (!copied) {
        ORV_FUZZ_CHECK(got == 0x5EED);
        CheckUntouched(text);
        CheckUntouched(data);
        handed += "refused;";
        continue;
      }
      CheckHolds(text, TextOf(text_field));
      if (caller.with_data) CheckHolds(data, TextOf(data_field));
    } else {
      // Cut to the buffer, always terminated.
      ORV_FUZZ_CHECK(copied);
      CheckHolds(text, TextOf(text_field).substr(0, caller.text_size - 1));
      if (caller.with_data) CheckHolds(data, TextOf(data_field).substr(0, kLongTextBytes - 1));
    }
    if (!caller.with_data) CheckUntouched(data);
    ORV_FUZZ_CHECK(got == value);
    handed += std::to_string(got) + ":" + std::string(text.data()) + ":" +
              (caller.with_data ? std::string(data.data()) : "") + ";";
  }
  return handed;
}

std::string CheckEntryCopies(const AccountEntriesRecord& answer, const uint8_t* record,
                             size_t size, const CallerBuffers& caller) {
  const PayloadBytes bytes(record, size);
  std::vector<std::vector<char>> entries(kAccountEntryCount,
                                         std::vector<char>(caller.entry_size, kUntouched));
  std::vector<char*> out;
  for (std::vector<char>& entry : entries) out.push_back(entry.data());
  CopyAccountEntries(answer, caller.count, out.data(), caller.entry_size, &Utf8OfEntry);
  std::string handed;
  for (uint32_t i = 0; i < kAccountEntryCount; ++i) {
    if (i >= caller.count) {
      CheckUntouched(entries[i]);
      continue;
    }
    // The entry as the message's bytes hold it.
    char16_t units[kUtf16FieldUnits];
    for (size_t u = 0; u < kUtf16FieldUnits; ++u) {
      units[u] = bytes.Unit(AccountEntriesRecord::kEntriesOffset +
                            i * AccountEntriesRecord::kEntryBytes + 2 * u);
    }
    const std::string expected = Utf8OfEntry(units);
    CheckHolds(entries[i], expected.substr(0, caller.entry_size - 1));
    handed += expected + ";";
  }
  return handed;
}

namespace {

template <class Payload>
const Payload* PayloadOf(INMessage* message) {
  auto* answer = dynamic_cast<VersionMessageRsp<Payload>*>(message);
  return answer ? &answer->GetPayload() : nullptr;
}

}  // namespace

std::vector<uint8_t> FuzzBytes::Take(size_t n) {
  const size_t k = n < size_ - at_ ? n : size_ - at_;
  std::vector<uint8_t> out(data_ + at_, data_ + at_ + k);
  at_ += k;
  return out;
}

CallerBuffers CallerBuffers::From(FuzzBytes* in) {
  CallerBuffers caller;
  const uint8_t flags = in->Byte();
  caller.text_size = 80 + in->Byte();
  caller.with_data = flags & 2;
  caller.count = in->Byte();
  caller.entry_size = 260 + in->Byte();
  return caller;
}

std::string Utf8OfEntry(const char16_t (&entry)[kUtf16FieldUnits]) {
  std::string out;
  auto put = [&out](char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (size_t i = 0; i < kUtf16FieldUnits && entry[i] != 0; ++i) {
    const char16_t u = entry[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < kUtf16FieldUnits && entry[i + 1] >= 0xDC00 &&
        entry[i + 1] <= 0xDFFF) {
      put(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (entry[i + 1] - 0xDC00));
      ++i;
    } else {
      put(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
  }
  return out;
}

std::vector<uint8_t> UserMessageFrame(const uint8_t* message, uint32_t length) {
  const DataTransmitionEvent record(message, length);
  ChannelBuffer frame;
  ORV_FUZZ_CHECK(ChannelFrame::Encode(record.GetData(), record.GetSize(), 0, &frame));
  return std::vector<uint8_t>(frame.Data(), frame.Data() + frame.Size());
}

std::string CheckAnswerEnd(const uint8_t* message, uint32_t length, const CallerBuffers& caller) {
  std::unique_ptr<INMessage> answer(ClientMessageFactory::CreateMessage(message, length));
  if (!answer) return "no answer";
  // An answer of the command the message names, its image whole.
  ORV_FUZZ_CHECK(answer->IsResponse());
  ORV_FUZZ_CHECK(length >= INMessage::kCommonHeaderSize);
  const uint8_t* command = message + INMessage::kCommandOffset;
  ORV_FUZZ_CHECK(answer->GetCommand() == (command[0] | command[1] << 8 | command[2] << 16 |
                                          static_cast<uint32_t>(command[3]) << 24));
  const uint8_t* image = answer->GetData();
  volatile uint8_t last = image[answer->GetSize() - 1];
  (void)last;
  // The payload as the message's bytes after the header hold it.
  const uint8_t* payload = message + MessageRsp::kHeaderSize;
  const size_t size = length > MessageRsp::kHeaderSize ? length - MessageRsp::kHeaderSize : 0;
  std::string handed = std::to_string(answer->GetCommand()) + "/";
  if (const auto* state = PayloadOf<RspGetAccountState3>(answer.get())) {
    handed += CheckStateCopies(*state, payload, size, caller);
  } else if (const auto* key = PayloadOf<RspGetClientVKey>(answer.get())) {
    handed += CheckStateCopies(*key, payload, size, caller);
  } else if (const auto* ids = PayloadOf<RspGetAccountIdEntries2>(answer.get())) {
    handed += CheckEntryCopies(*ids, payload, size, caller);
  } else if (const auto* pts = PayloadOf<RspGetAccountPtEntries2>(answer.get())) {
    handed += CheckEntryCopies(*pts, payload, size, caller);
  }
  return handed;
}

}  // namespace orv
