#include "message/client_message_factory.h"

#include <new>
#include <type_traits>

#include "diag/tracer.h"
#include "message/command_table.h"
#include "message/message_header_peek.h"

namespace orv {

namespace ClientMessageFactory {

namespace {

template <class Traits>
INMessage* NewResponse() {
  if constexpr (Traits::kHasResponse) {
    try {
      return new typename Traits::Response();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  } else {
    return nullptr;
  }
}

}  // namespace

INMessage* CreateMessage(const void* bytes, uint32_t size) {
  if (bytes == nullptr || size == 0) return nullptr;
  ORV_TRACE_SCOPE("ClientMessageFactory::CreateMessage");

  const MessageHeaderPeek header = PeekMessageHeader(bytes, size);
  if (!header.is_response) {
    ORV_LOGW(kTraceWarning,
             L"ClientMessageFactory::CreateMessage,Client,Receive an unknown message command: %d size: %d is response: %ls\n",
             static_cast<int>(header.command), static_cast<int>(size), L"false");
    return nullptr;
  }
  INMessage* message = CreateResponseMessage(bytes, size);
  if (message == nullptr) {
    ORV_LOGW(kTraceWarning,
             L"ClientMessageFactory::CreateMessage,Client,Receive an unknown message command: %d size: %d is response: %ls\n",
             static_cast<int>(header.command), static_cast<int>(size), L"true");
    return nullptr;
  }
  if (!message->Decode(bytes, size)) {
    ORV_LOGW(kTraceWarning,
             L"Receive an invalid message command: %d size: %d is response: %ls\n",
             static_cast<int>(header.command), static_cast<int>(size),
             header.is_response ? L"true" : L"false");
    delete message;
    return nullptr;
  }
  return message;
}

INMessage* CreateResponseMessage(const void* bytes, uint32_t size) {
  ORV_TRACE_SCOPE("ClientMessageFactory::CreateResponseMessage");
  const MessageHeaderPeek header = PeekMessageHeader(bytes, size);
  ORV_LOG(kTraceInfo, "ClientMessageFactory::CreateResponseMessagen -- nCmd[%d]\n",
          static_cast<int>(header.command));
  if (bytes == nullptr || size < INMessage::kCommandOffset + 4) return nullptr;

  INMessage* message = nullptr;
  ForCommand(header.command, [&message](auto traits) {
    message = NewResponse<decltype(traits)>();
  });
  return message;
}

}  // namespace ClientMessageFactory

}  // namespace orv
