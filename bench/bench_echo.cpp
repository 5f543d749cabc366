// The benchmark's echo helper: answers orv_bench's pings over WM_COPYDATA and
// UDP (echo_protocol.h), as fast as the transport allows and doing nothing
// else, so that the benchmark measures the floor of each transport.
//   usage: bench_echo <window of orv_bench, hexadecimal>
// It ends when that window is gone.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/timer_message.h"
#include "echo_protocol.h"
#include "frame_sizes.h"
#include "transport/msgwnd/window_port.h"

namespace orv {

namespace {

HWND g_bench = nullptr;
uint32_t g_pong_size = 0;
std::vector<uint8_t> g_pong(kMaxEchoBytes, 0x5A);

// Runs on the main thread. The pong goes out after the ping's SendMessage has
// returned, as a service answers after taking a request in.
LRESULT CALLBACK EchoWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COPYDATA) {
    const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (reinterpret_cast<HWND>(wparam) != g_bench || data == nullptr || data->dwData != kPing ||
        data->cbData < 4 || data->lpData == nullptr) {
      return FALSE;
    }
    const uint32_t size = LoadU32(static_cast<const uint8_t*>(data->lpData));
    if (size < 4 || size > kMaxEchoBytes) return FALSE;
    g_pong_size = size;
    PostMessageW(window, WM_APP, 0, 0);
    return TRUE;
  }
  if (message == WM_APP && g_pong_size != 0) {
    COPYDATASTRUCT pong = {kPong, g_pong_size, g_pong.data()};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(g_bench, WM_COPYDATA, reinterpret_cast<WPARAM>(window),
                        reinterpret_cast<LPARAM>(&pong), SMTO_NORMAL, 500, &result);
    g_pong_size = 0;
    return 0;
  }
  if (message == WM_TIMER) {
    if (!IsWindow(g_bench)) PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Runs on its own thread until the socket is closed.
void UdpEcho(SOCKET socket) {
  std::vector<uint8_t> in(2048);
  std::vector<uint8_t> out(kEchoMaxDatagram, 0x5A);
  for (;;) {
    sockaddr_in from = {};
    int from_length = sizeof(from);
    const int got = recvfrom(socket, reinterpret_cast<char*>(in.data()),
                             static_cast<int>(in.size()), 0,
                             reinterpret_cast<sockaddr*>(&from), &from_length);
    if (got == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAECONNRESET || WSAGetLastError() == WSAEMSGSIZE) continue;
      return;
    }
    // Only the loopback sender of a whole request piece is answered.
    if (got < 12 || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;
    const uint32_t index = LoadU32(in.data());
    const uint32_t count = LoadU32(in.data() + 4);
    const uint32_t answer = LoadU32(in.data() + 8);
    if (count == 0 || index + 1 != count || answer == 0 || answer > kMaxEchoBytes) continue;
    for (uint32_t size : DatagramSizes(answer)) {
      sendto(socket, reinterpret_cast<const char*>(out.data()), static_cast<int>(size), 0,
             reinterpret_cast<const sockaddr*>(&from), from_length);
    }
  }
}

// Owner of the helper's socket and of Windows Sockets themselves.
struct UdpSocket {
  SOCKET socket = INVALID_SOCKET;
  bool started = false;
  ~UdpSocket() {
    if (socket != INVALID_SOCKET) closesocket(socket);
    if (started) WSACleanup();
  }
};

}  // namespace

int BenchEchoMain(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_echo <window of orv_bench, hexadecimal>\n");
    return 2;
  }
  g_bench = WindowFromPort(static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 16)));
  if (!IsWindow(g_bench)) return 2;

  WSADATA wsa;
  UdpSocket owner;
  owner.started = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
  if (!owner.started) return 3;
  owner.socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  const SOCKET udp = owner.socket;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  if (udp == INVALID_SOCKET || bind(udp, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      getsockname(udp, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 3;
  }

  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = EchoWindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"OrvBenchEcho";
  RegisterClassW(&window_class);
  HWND window = CreateWindowExW(0, L"OrvBenchEcho", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                window_class.hInstance, nullptr);
  if (!window) return 4;
  SetTimer(window, 1, 1000, nullptr);

  std::thread udp_thread(UdpEcho, udp);
  PostMessageW(g_bench, kHello, ntohs(address.sin_port), reinterpret_cast<LPARAM>(window));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // No timer of ours has a callback: one with an address is forged.
    if (!IsTimerWithCallback(message.message, static_cast<uintptr_t>(message.lParam))) {
      DispatchMessageW(&message);
    }
  }
  // Closing the socket ends the echo thread's recvfrom.
  closesocket(owner.socket);
  owner.socket = INVALID_SOCKET;
  udp_thread.join();
  DestroyWindow(window);
  return 0;
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::BenchEchoMain(argc, argv);
}
