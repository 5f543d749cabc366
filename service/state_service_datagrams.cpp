#include "state_service_datagrams.h"

#include "diag/process_env.h"
#include "ppnet/user_data_record.h"

namespace orv {

StateServiceDatagrams::StateServiceDatagrams(RequestDesk* desk) : desk_(desk) {
  // Windows Sockets for the process (started once, with the environment).
  CProcessEnv::Instance();
}

StateServiceDatagrams::~StateServiceDatagrams() { Close(); }

bool StateServiceDatagrams::Listen(const char* group_name, uint32_t lock_timeout) {
  if (!registry_.Init(group_name, lock_timeout) || !Start()) {
    Close();
    return false;
  }
  port_ = GetAvailablePort();
  if (port_ == 0 || !AddListenPort(port_)) {
    port_ = 0;
    Close();
    return false;
  }
  recorded_ = registry_.Record(port_);
  if (!recorded_) {
    Close();
    return false;
  }
  return true;
}

void StateServiceDatagrams::Close() {
  // First the registry, so that no client looks for the port while it closes.
  if (recorded_) registry_.Withdraw(port_);
  recorded_ = false;
  if (port_ != 0) RemoveListenPort(port_);
  port_ = 0;
  Stop();
}

int StateServiceDatagrams::OnReciveData(const uint8_t* data, uint32_t length, uint32_t port) {
  // Anything else on the port (another kind of event, a wrong size) is dropped.
  const uint8_t* message = nullptr;
  uint32_t size = 0;
  if (!UserDataRecord::Parse(data, length, &message, &size)) return 0;
  const HandledRequest handled = desk_->Handle(message, size, kJournalSuffix);
  if (sender_ == nullptr) return 1;
  for (const auto& answer : handled.answers) {
    sender_->SendAnswer(answer, handled.header.source_id, handled.header.source_module);
  }
  return 1;
}

}  // namespace orv
