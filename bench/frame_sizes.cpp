/*
 * Works out how many bytes a call takes on the wire by building the real messages and encoding
 * them, keeping only the resulting sizes. The three exchange functions fill a request, derive the
 * response from it and pass both through ChannelFrameSize. DatagramSizes then turns such a frame
 * size into UDP datagram sizes. Because trailing zero bytes of an event are trimmed, the last
 * non-zero field decides the size, so the field contents matter as much as the message type.
 */
#include "frame_sizes.h"

#include "channel/channel_buffer.h"
#include "channel/channel_frame.h"
#include "channel/data_transmition_event.h"
#include "message/command_table.h"
#include "message/record_text.h"
#include "transport/socket/subblock_header.h"

namespace orv {

namespace {

// Header fields as a live exchange has them: a node id, a module, a sequence.
template <class Message>
void StampSource(Message& message) {
  message.SetSourceId(0x00012345);
  message.SetSourceModule(0x20001);
}

template <class Request>
void PutNames(Request& request, const std::u16string& name1, const std::u16string& name2) {
  PutUtf16(request.GetPayload().Name1, name1);
  PutUtf16(request.GetPayload().Name2, name2);
}

// The command selects the matching request and response types. Data lies behind Text in the
// payload: with only the text "t" the event trims to 12 + 28 + 1 = 41 bytes, while 1023 bytes of
// data make it 12 + 28 + 84 + 1023 = 1147.
template <uint32_t command>
uint32_t StateAnswerFrame(const typename CommandTraits<command>::Request& request,
                          const StateAnswer& answer) {
  typename CommandTraits<command>::Response response(request, 1);
  response.SetSourceId(0x00054321);
  response.SetSourceModule(0x10001);
  response.GetPayload().Value = answer.value;
  PutByteText(response.GetPayload().Data, answer.data);
  PutByteText(response.GetPayload().Text, answer.text);
  return ChannelFrameSize(response);
}

}  // namespace

// Returns 0 when the event cannot be encoded; DatagramSizes turns that into an empty list.
uint32_t ChannelFrameSize(INMessage& message) {
  const uint8_t* image = message.GetData();
  DataTransmitionEvent event(image, message.GetSize());
  ChannelBuffer frame;
  if (!ChannelFrame::Encode(event.GetData(), event.GetSize(), 0, &frame)) return 0;
  return frame.Size();
}

// Each piece gets its own header: 1201 frame bytes become 1200 + 32 = 1232 and 1 + 32 = 33.
std::vector<uint32_t> DatagramSizes(uint32_t frame_size) {
  std::vector<uint32_t> sizes;
  for (uint32_t sent = 0; sent < frame_size; sent += kSubblockMaxLength) {
    const uint32_t piece =
        frame_size - sent < kSubblockMaxLength ? frame_size - sent : kSubblockMaxLength;
    sizes.push_back(static_cast<uint32_t>(kSubblockHeaderSize) + piece);
  }
  return sizes;
}

ExchangeSizes GetLoginState3Frames(const std::u16string& name1, const std::u16string& name2,
                                   const StateAnswer& answer) {
  CommandTraits<kCmdGetLoginState3>::Request request;
  StampSource(request);
  PutNames(request, name1, name2);
  ExchangeSizes sizes;
  sizes.request = ChannelFrameSize(request);
  sizes.response = StateAnswerFrame<kCmdGetLoginState3>(request, answer);
  return sizes;
}

ExchangeSizes SetLoginState2Frames(const std::u16string& name1, const std::u16string& name2,
                                   uint32_t value1, uint32_t value2, uint32_t value3,
                                   const std::string& text) {
  CommandTraits<kCmdSetLoginState2>::Request request;
  StampSource(request);
  PutNames(request, name1, name2);
  request.GetPayload().Value1 = value1;
  request.GetPayload().Value2 = value2;
  request.GetPayload().Value3 = value3;
  // Text is the furthest field filled: "hello" at payload offset 272 trims the event to 12 + 24 +
  // 272 + 5 = 313 bytes.
  PutByteText(request.GetPayload().Text, text);
  CommandTraits<kCmdSetLoginState2>::Response response(request, 1);
  response.SetSourceId(0x00054321);
  response.SetSourceModule(0x10001);
  // A non-zero value keeps the trimming from cutting into the header: the event ends one byte into
  // the payload.
  response.GetPayload().Value = 1;
  ExchangeSizes sizes;
  sizes.request = ChannelFrameSize(request);
  sizes.response = ChannelFrameSize(response);
  return sizes;
}

ExchangeSizes WebGetLoginStateFrames(const std::u16string& name, const StateAnswer& answer) {
  CommandTraits<kCmdWebGetLoginState>::Request request;
  StampSource(request);
  PutNames(request, name, name);
  ExchangeSizes sizes;
  sizes.request = ChannelFrameSize(request);
  sizes.response = StateAnswerFrame<kCmdWebGetLoginState>(request, answer);
  return sizes;
}

}  // namespace orv
