// The transport-free half of the reference state service: takes the bytes of
// one received message, applies a request to the model, and gives back its
// journal line and the answer images to send, in order. Whichever transport
// delivered the bytes sends the answers back its own way (to the node named
// by the request's source fields, or to the port it carries).
//
// Every request of the command table that names a response record is
// answered once: IsResponse 1, the request's command and sequence number, the
// response record of the table, Result 0 when the request was served and 1
// when the account is unknown or the account table is full. Requests without
// a response record change the model and get no answer. Received answers,
// unknown commands and images shorter than a request header are journaled
// and dropped.
//
// Test options change only what is sent: a withheld command gets no answer,
// `wrong_sequence_first` puts a copy under the sequence number plus
// 0x80000000 before the answer, `answer_twice` sends the answer twice,
// `full_data_name` fills the Data text of every answer about an account of
// that first name (its values text, then dots) to the field's 1023 bytes, so
// that a benchmark sees answers at their full size.
//
// Threads: one thread at a time; RequestDesk (request_desk.h) takes the
// transports' receiving threads in turn.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "message/message_header_peek.h"
#include "state_model.h"

namespace orv {

struct AnswerOptions {
  std::set<uint32_t> withheld_commands;
  bool wrong_sequence_first = false;
  bool answer_twice = false;
  std::u16string full_data_name;  // empty: no account's Data is filled
};

struct HandledRequest {
  MessageHeaderPeek header;
  uint32_t size = 0;
  // One journal line, without its line break.
  std::string journal;
  // Complete response images in send order; empty when nothing is sent.
  std::vector<std::vector<uint8_t>> answers;
};

class StateRequestHandler {
 public:
  static constexpr uint32_t kResultDone = 0;
  static constexpr uint32_t kResultRefused = 1;
  static constexpr uint32_t kWrongSequenceOffset = 0x80000000u;

  StateRequestHandler(StateModel* model, const AnswerOptions& options)
      : model_(model), options_(options) {}

  // Reads only the `size` bytes at `data` (null with size 0 is allowed).
  HandledRequest Handle(const uint8_t* data, uint32_t size);

 private:
  StateModel* model_;
  AnswerOptions options_;
};

}  // namespace orv
