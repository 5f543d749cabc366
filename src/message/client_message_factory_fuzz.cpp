// Received answers from any process: the factory, the classes' Decode (also
// of every request class, as the answering side reads them) and the text
// getters must stay inside the bytes they are given, and an answer the
// factory makes carries the received header.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "diag/tracer.h"
#include "message/client_message_factory.h"
#include "message/command_table.h"
#include "message/message_header_peek.h"
#include "message/record_text.h"

namespace orv {

int FuzzOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  const uint32_t size32 = static_cast<uint32_t>(size);
  std::unique_ptr<INMessage> message(ClientMessageFactory::CreateMessage(data, size32));
  if (message) {
    // An answer, its header as received: response flag, command, sequence
    // number and source fields.
    const uint8_t* image = message->GetData();
    volatile uint8_t sink = image[message->GetSize() - 1];
    (void)sink;
    if (!message->IsResponse() || size32 < INMessage::kCommonHeaderSize ||
        message->GetSize() < INMessage::kCommonHeaderSize || image[INMessage::kIsResponseOffset] != 1 ||
        std::memcmp(image + INMessage::kCommandOffset, data + INMessage::kCommandOffset,
                    INMessage::kCommonHeaderSize - INMessage::kCommandOffset) != 0) {
      __builtin_trap();
    }
    auto* state = dynamic_cast<VersionMessageRsp<RspGetAccountState3>*>(message.get());
    if (state) {
      GetByteText(state->GetPayload().Text);
      GetByteText(state->GetPayload().Data);
    }
    auto* list = dynamic_cast<VersionMessageRsp<RspGetAccountIdEntries2>*>(message.get());
    if (list) {
      for (const auto& entry : list->GetPayload().Entries) GetUtf16AsWide(entry);
    }
  }
  const MessageHeaderPeek header = PeekMessageHeader(data, size32);
  ForCommand(header.command, [&](auto traits) {
    typename decltype(traits)::Request request;
    request.Decode(data, size32);
    request.GetData();
  });
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orv::Tracer::Init(orv::kTraceTrace);  // format every log line too
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
