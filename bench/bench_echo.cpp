// The benchmark's echo helper: answers orv_bench's pings over WM_COPYDATA and
// UDP (echo_protocol.h), as fast as the transport allows and doing nothing
// else, so that the benchmark measures the floor of each transport.
//   usage: bench_echo <window of orv_bench, hexadecimal>
// It ends when that window is gone. Any window that sends a ping gets its
// pong, so that the benchmark's caller processes share the one echo.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/timer_message.h"
#include "echo_protocol.h"
#include "frame_sizes.h"
#include "transport/msgwnd/window_port.h"

namespace orv {

namespace {

HWND g_bench = nullptr;
HWND g_window = nullptr;
std::vector<uint8_t> g_pong(kMaxEchoBytes, 0x5A);

void SendPong(HWND to, uint32_t size) {
  COPYDATASTRUCT pong = {kPong, size, g_pong.data()};
  DWORD_PTR result = 0;
  SendMessageTimeoutW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(g_window),
                      reinterpret_cast<LPARAM>(&pong), SMTO_NORMAL, 500, &result);
}

// The worker of kPingWorker: pongs to send, handed over by the handler.
struct PongWorker {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::pair<HWND, uint32_t>> pongs;
  bool quit = false;

  void Run() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake.wait(hold, [&] { return quit || !pongs.empty(); });
      if (quit) return;
      const std::pair<HWND, uint32_t> pong = pongs.front();
      pongs.pop_front();
      hold.unlock();
      SendPong(pong.first, pong.second);
      hold.lock();
    }
  }
  void Hand(HWND to, uint32_t size) {
    {
      std::lock_guard<std::mutex> hold(lock);
      pongs.emplace_back(to, size);
    }
    wake.notify_one();
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> hold(lock);
      quit = true;
    }
    wake.notify_one();
  }
};
PongWorker g_worker;

// Runs on the main thread. The ping's sender is released first, as a service
// releases a request it has taken in; the pong goes out from the handler
// itself, with nothing queued in between, or from the worker.
LRESULT CALLBACK EchoWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COPYDATA) {
    const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    const HWND to = reinterpret_cast<HWND>(wparam);
    if (to == nullptr || data == nullptr || (data->dwData != kPing && data->dwData != kPingWorker) ||
        data->cbData < 4 || data->lpData == nullptr) {
      return FALSE;
    }
    const uint32_t size = LoadU32(static_cast<const uint8_t*>(data->lpData));
    if (size < 4 || size > kMaxEchoBytes) return FALSE;
    const bool from_worker = data->dwData == kPingWorker;
    ReplyMessage(TRUE);
    if (from_worker) {
      g_worker.Hand(to, size);
    } else {
      SendPong(to, size);
    }
    return TRUE;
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
    if (got < static_cast<int>(kEchoMinPiece) || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
      continue;
    const uint32_t index = LoadU32(in.data() + kEchoIndexOffset);
    const uint32_t count = LoadU32(in.data() + kEchoCountOffset);
    const uint32_t answer = LoadU32(in.data() + kEchoAnswerOffset);
    if (count == 0 || index + 1 != count || answer == 0 || answer > kMaxEchoBytes) continue;
    StoreU32(out.data(), LoadU32(in.data() + kEchoTagOffset));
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
  g_window = window;
  SetTimer(window, 1, 1000, nullptr);

  std::thread udp_thread(UdpEcho, udp);
  std::thread worker_thread(&PongWorker::Run, &g_worker);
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
  g_worker.Stop();
  worker_thread.join();
  DestroyWindow(window);
  return 0;
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::BenchEchoMain(argc, argv);
}
