// Where both of the service's transports hand in what they received: the
// window-message node's receiver thread and the datagram server's service
// thread. The model, the journal and the count are reached only here, under
// one lock, so the two threads take turns; each request's journal line is
// written before its answers are handed back for sending.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "journal_file.h"
#include "state_request_handler.h"

namespace orv {

class RequestDesk {
 public:
  // `journal` may be null. Both must outlive the desk.
  RequestDesk(StateRequestHandler* handler, JournalFile* journal)
      : handler_(handler), journal_(journal) {}

  // Any transport's receiving thread: handles one message and journals it,
  // `journal_suffix` (such as " via=udp") after the handler's line.
  HandledRequest Handle(const uint8_t* data, uint32_t size, const char* journal_suffix = "");
  // Messages received by every transport so far.
  uint32_t ReceivedCount();

 private:
  StateRequestHandler* handler_;
  JournalFile* journal_;
  std::mutex lock_;
  uint32_t received_ = 0;
};

}  // namespace orv
