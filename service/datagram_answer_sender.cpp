#include "datagram_answer_sender.h"

#include "channel/data_transmition_event.h"

namespace orv {

bool DatagramAnswerSender::Init() { return sender_.Init(); }

void DatagramAnswerSender::SendAnswer(const std::vector<uint8_t>& image, uint32_t target_id,
                                      uint32_t /*target_module*/) {
  if (target_id == 0 || target_id > 0xFFFF || image.empty() ||
      image.size() > DataTransmitionEvent::kMaxDataLength) {
    return;
  }
  const DataTransmitionEvent event(image.data(), static_cast<uint32_t>(image.size()));
  // A client that went away loses its answer; the sender logs the failure.
  sender_.SendDataByPortSync(event.GetData(), event.GetSize(), target_id);
}

}  // namespace orv
