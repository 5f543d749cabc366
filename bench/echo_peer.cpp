/*
 * Sends a ping of a chosen size to a helper process and waits for an answer of a chosen size, by
 * window message or loopback UDP. Start must succeed first: it opens the window and the socket,
 * launches the helper with the window's number and pumps messages until WindowProc has stored the
 * helper's window and port. WindowProc runs on the calling thread, so the flags it sets for
 * PumpUntil need no lock. Both round trips send the front part of the one buffer_.
 */
#include "echo_peer.h"

#include "base/timer_message.h"
#include "echo_protocol.h"
#include "frame_sizes.h"
#include "transport/msgwnd/window_port.h"

namespace orv {

EchoPeer::~EchoPeer() {
  // The helper ends by itself once this window is gone.
  if (window_) DestroyWindow(window_);
  // The helper looks for the window once a second, so three seconds normally let it leave on its
  // own before it is terminated.
  if (helper_.Started() && !helper_.WaitExit(3000)) helper_.Terminate(1, 0);
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
}

LRESULT CALLBACK EchoPeer::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  EchoPeer* self = reinterpret_cast<EchoPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Only the first hello is taken, so the stored window and port stay fixed. self is null for
  // messages that arrive while the window is still being created.
  if (self && message == kHello && !self->hello_) {
    self->echo_window_ = reinterpret_cast<HWND>(lparam);
    self->echo_port_ = static_cast<uint16_t>(wparam);
    self->hello_ = true;
    return 0;
  }
  if (self && message == WM_COPYDATA) {
    const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    // Only the helper's pong of the awaited size counts.
    if (reinterpret_cast<HWND>(wparam) == self->echo_window_ && data &&
        data->dwData == kPong && data->cbData == self->expected_pong_) {
      self->pong_ = true;
      return TRUE;
    }
    return FALSE;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool EchoPeer::Start(std::string* error) {
  buffer_.assign(kMaxEchoBytes, 0xA5);
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"OrvBenchPeer";
  RegisterClassW(&window_class);
  window_ = CreateWindowExW(0, L"OrvBenchPeer", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            window_class.hInstance, nullptr);
  if (!window_) {
    *error = "cannot create the benchmark's window";
    return false;
  }
  // Must come before the helper starts, or WindowProc would have no object to store the hello in.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in address = {};
  // The port stays 0, so the system picks a free one; the helper answers to whatever address a
  // datagram came from.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (socket_ == INVALID_SOCKET ||
      bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    *error = "cannot open a loopback UDP socket";
    return false;
  }
  // Bounds each recv in UdpRoundTrip: a lost datagram ends in false after a second instead of a
  // hang.
  DWORD timeout_ms = 1000;
  setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms),
             sizeof(timeout_ms));

  wchar_t window_text[20];
  swprintf(window_text, 20, L"%lx", static_cast<unsigned long>(PortFromWindow(window_)));
  if (!helper_.Start(L"bench_echo.exe", {window_text})) {
    *error = "cannot start bench_echo.exe beside the benchmark";
    return false;
  }
  if (!PumpUntil(hello_, 10000)) {
    *error = "bench_echo.exe did not say hello";
    return false;
  }
  return true;
}

// Watches the flag by reference, since WindowProc changes it while messages are being delivered
// below.
bool EchoPeer::PumpUntil(const bool& flag, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  while (!flag) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD spent = GetTickCount() - start;
    if (spent >= timeout_ms) return false;
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout_ms - spent, QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    MSG message;
    // Peeking also delivers the messages other processes send to the window.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // DispatchMessageW would call the address in such a timer message, so it is removed from the
      // queue without being dispatched.
      if (!IsTimerWithCallback(message.message, static_cast<uintptr_t>(message.lParam))) {
        DispatchMessageW(&message);
      }
    }
  }
  return true;
}

bool EchoPeer::CopyDataRoundTrip(uint32_t request, uint32_t response) {
  // A ping needs at least four bytes because its first four carry the pong's size.
  if (request < 4 || request > kMaxEchoBytes || response < 4 || response > kMaxEchoBytes)
    return false;
  StoreU32(buffer_.data(), response);
  COPYDATASTRUCT ping = {kPing, request, buffer_.data()};
  // Set before the ping leaves, since WindowProc compares the answer with them and it can follow
  // at once.
  pong_ = false;
  expected_pong_ = response;
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(echo_window_, WM_COPYDATA, reinterpret_cast<WPARAM>(window_),
                           reinterpret_cast<LPARAM>(&ping), SMTO_NORMAL, 500, &result) ||
      !result) {
    return false;
  }
  return PumpUntil(pong_, 1000);
}

bool EchoPeer::UdpRoundTrip(const std::vector<uint32_t>& request, uint32_t response) {
  sockaddr_in echo = {};
  echo.sin_family = AF_INET;
  echo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  echo.sin_port = htons(echo_port_);
  const uint32_t count = static_cast<uint32_t>(request.size());
  for (uint32_t i = 0; i < count; ++i) {
    // Twelve bytes hold the three numbers stored below. With sizes {1232, 33} the pieces go out as
    // 0 of 2 and 1 of 2, and the helper answers on the second.
    if (request[i] < 12 || request[i] > kEchoMaxDatagram) return false;
    StoreU32(buffer_.data(), i);
    StoreU32(buffer_.data() + 4, count);
    StoreU32(buffer_.data() + 8, response);
    if (sendto(socket_, reinterpret_cast<const char*>(buffer_.data()),
               static_cast<int>(request[i]), 0, reinterpret_cast<const sockaddr*>(&echo),
               sizeof(echo)) != static_cast<int>(request[i])) {
      return false;
    }
  }
  // The helper cuts its answer with the same function, so sizes must match in order. A timeout
  // gives -1, which matches none.
  const std::vector<uint32_t> answer = DatagramSizes(response);
  std::vector<uint8_t> in(2048);
  for (size_t i = 0; i < answer.size(); ++i) {
    const int got = recv(socket_, reinterpret_cast<char*>(in.data()), static_cast<int>(in.size()), 0);
    if (got != static_cast<int>(answer[i])) return false;
  }
  return true;
}

}  // namespace orv
