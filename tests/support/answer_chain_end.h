// Test support for the fuzz targets that chain a client's receiving path from
// the transport's bytes to the caller's buffers (datagram_answer_chain_fuzz,
// window_message_chain_fuzz): the input reader, the frame a node sends for a
// user message, and the path's end, where a user message becomes an answer
// (ClientMessageFactory) whose texts and lists are copied to the caller's
// buffers (answer_copy.h) and checked against the message's own bytes.
// Platform-free; everything runs on the fuzzer's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/answer_copy.h"
#include "support/fuzz_check.h"

namespace orv {

// Reads the input front to back; past its end every read gives zeros.
class FuzzBytes {
 public:
  FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t U16() { return Byte() | static_cast<uint32_t>(Byte()) << 8; }
  // Up to `n` bytes, fewer where the input ends.
  std::vector<uint8_t> Take(size_t n);
  std::vector<uint8_t> Rest() { return Take(size_ - at_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The caller's side of an answer copy, from four input bytes: flags (bit 1:
// there is a long-text buffer), the text buffer's size (80 and up, as the
// clients require), the list's count and each entry buffer's size (260 and
// up).
struct CallerBuffers {
  size_t text_size = 80;
  bool with_data = false;
  uint32_t count = 0;
  size_t entry_size = 260;
  static CallerBuffers From(FuzzBytes* in);
};

// UTF-8 of a UTF-16 entry read up to its zero or its 65 units, decoded here
// from the units themselves: a lone surrogate becomes U+FFFD.
std::string Utf8OfEntry(const char16_t (&entry)[kUtf16FieldUnits]);

// The channel frame of the record a node sends for a user message of
// `length` bytes (a DataTransmitionEvent, 14013 bytes before trimming), as
// the channel sender builds it.
std::vector<uint8_t> UserMessageFrame(const uint8_t* message, uint32_t length);

// A state answer's and a list's copies into buffers of exactly the caller's
// sizes, under both text rules, checked against the fields as the record's
// received bytes hold them (`size` bytes at `record`, zero beyond). Return
// what was handed on.
std::string CheckStateCopies(const AccountStateRecord& answer, const uint8_t* record, size_t size,
                             const CallerBuffers& caller);
std::string CheckEntryCopies(const AccountEntriesRecord& answer, const uint8_t* record,
                             size_t size, const CallerBuffers& caller);

// A user message of `length` bytes reached the client: the factory's answer,
// when it is a state answer or a list, is copied under both text rules into
// buffers of exactly the caller's sizes, and what lands there is checked
// against the fields as the message's bytes hold them. Returns what was
// handed on, so that two ways of delivering one message can be compared.
std::string CheckAnswerEnd(const uint8_t* message, uint32_t length, const CallerBuffers& caller);

}  // namespace orv
