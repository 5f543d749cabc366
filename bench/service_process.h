// The reference state service as the benchmark's child: orv-state-service.exe
// from the benchmark's folder, started with its output on a pipe, ready once
// it prints its "ready" line, and stopped with its own --stop request.
#pragma once

#include <windows.h>

#include <string>
#include <thread>

#include "base/scoped_handle.h"

namespace orv {

class ServiceProcess {
 public:
  ServiceProcess() = default;
  ~ServiceProcess();  // stops it, if started
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // False with a reason when the program is missing, does not start, or
  // prints no "ready" line within `timeout_ms`.
  bool Start(DWORD timeout_ms, std::string* error);
  // Asks it to stop and waits; ends it when it does not stop in time.
  void Stop();

 private:
  // Runs on the reader thread: takes the service's output until it closes.
  void ReadOutput();

  ScopedHandle process_;
  ScopedHandle output_;  // read end of its stdout
  ScopedHandle ready_;   // event, set on the "ready" line
  std::thread reader_;
  DWORD pid_ = 0;
};

}  // namespace orv
