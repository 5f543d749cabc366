// The benchmark's side of the raw ping-pongs (echo_protocol.h): a
// message-only window on the calling thread and a loopback UDP socket, and
// the echo helper process bench_echo.exe that answers them.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace orv {

class EchoPeer {
 public:
  EchoPeer() = default;
  ~EchoPeer();
  EchoPeer(const EchoPeer&) = delete;
  EchoPeer& operator=(const EchoPeer&) = delete;

  // Starts the helper and waits for its hello. False with a reason.
  bool Start(std::string* error);

  // One WM_COPYDATA ping of `request` bytes and its pong of `response` bytes;
  // false when the pong does not come within a second.
  bool CopyDataRoundTrip(uint32_t request, uint32_t response);
  // One request cut into datagrams of the sizes given and the answer's
  // datagrams for a frame of `response` bytes.
  bool UdpRoundTrip(const std::vector<uint32_t>& request, uint32_t response);

 private:
  // Runs on the calling thread, inside the message pumps of the calls above.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool PumpUntil(const bool& flag, DWORD timeout_ms);

  HWND window_ = nullptr;
  HWND echo_window_ = nullptr;
  uint16_t echo_port_ = 0;
  SOCKET socket_ = INVALID_SOCKET;
  ChildProcess helper_;
  bool hello_ = false;
  bool pong_ = false;
  uint32_t expected_pong_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace orv
