#include "echo_peer.h"

#include "base/timer_message.h"
#include "echo_protocol.h"
#include "frame_sizes.h"
#include "transport/msgwnd/window_port.h"

namespace orv {

namespace {

SOCKET LoopbackSocket() {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s != INVALID_SOCKET &&
      bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  DWORD timeout_ms = 1000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms),
             sizeof(timeout_ms));
  return s;
}

}  // namespace

const char* ShapeName(CopyDataShape shape) {
  switch (shape) {
    case CopyDataShape::kHandlerToCaller: return "handler->caller";
    case CopyDataShape::kWorkerToCaller: return "worker->caller";
    case CopyDataShape::kHandlerToReceiver: return "handler->receiver";
    case CopyDataShape::kWorkerToReceiver: return "worker->receiver";
  }
  return "";
}

bool PongReceiver::Start() {
  static const ATOM window_class = [] {
    WNDCLASSW c = {};
    c.lpfnWndProc = WindowProc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"OrvBenchReceiver";
    return RegisterClassW(&c);
  }();
  if (window_class == 0) return false;
  if (!done_) done_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  ScopedHandle ready(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!done_ || !ready) return false;
  thread_ = std::thread(&PongReceiver::Run, this, ready.Get());
  WaitForSingleObject(ready.Get(), INFINITE);
  if (window_ == nullptr) {
    thread_.join();
    return false;
  }
  return true;
}

void PongReceiver::Run(HANDLE ready) {
  window_ = CreateWindowExW(0, L"OrvBenchReceiver", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetEvent(ready);
  if (!window_) return;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

void PongReceiver::Stop() {
  if (!thread_.joinable()) return;
  // WM_CLOSE destroys the window on its own thread, WM_DESTROY ends the loop.
  PostMessageW(window_, WM_CLOSE, 0, 0);
  thread_.join();
  window_ = nullptr;
}

void PongReceiver::Expect(HWND echo, uint32_t size) {
  echo_ = echo;
  expected_ = size;
}

LRESULT CALLBACK PongReceiver::WindowProc(HWND window, UINT message, WPARAM wparam,
                                          LPARAM lparam) {
  PongReceiver* self = reinterpret_cast<PongReceiver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && message == WM_COPYDATA) {
    const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (reinterpret_cast<HWND>(wparam) == self->echo_.load() && data && data->dwData == kPong &&
        data->cbData == self->expected_.load()) {
      SetEvent(self->done_.Get());
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wparam, lparam);
}

EchoPeer::~EchoPeer() {
  // The helper ends by itself once this window is gone.
  if (window_) DestroyWindow(window_);
  if (helper_.Started() && !helper_.WaitExit(3000)) helper_.Terminate(1, 0);
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  // Closing the socket ends the receiving thread's read.
  if (handoff_socket_ != INVALID_SOCKET) closesocket(handoff_socket_);
  if (handoff_thread_.joinable()) handoff_thread_.join();
  receiver_.Stop();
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

bool EchoPeer::Prepare(std::string* error) {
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
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  socket_ = LoopbackSocket();
  handoff_socket_ = LoopbackSocket();
  handoff_done_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (socket_ == INVALID_SOCKET || handoff_socket_ == INVALID_SOCKET || !handoff_done_) {
    *error = "cannot open two loopback UDP sockets";
    return false;
  }
  handoff_thread_ = std::thread(&EchoPeer::ReceiveForHandOff, this);
  if (!receiver_.Start()) {
    *error = "cannot start the receiving thread's window";
    return false;
  }
  return true;
}

bool EchoPeer::Attach(HWND echo_window, uint16_t echo_port, std::string* error) {
  if (!Prepare(error)) return false;
  echo_window_ = echo_window;
  echo_port_ = echo_port;
  return true;
}

bool EchoPeer::Start(std::string* error) {
  if (!Prepare(error)) return false;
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

bool EchoPeer::PumpUntil(const bool& flag, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    // Peeking delivers the messages other processes send to the window; it
    // comes first, so that what is there already is taken without a wait.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsTimerWithCallback(message.message, static_cast<uintptr_t>(message.lParam))) {
        DispatchMessageW(&message);
      }
    }
    if (flag) return true;
    const DWORD spent = GetTickCount() - start;
    if (spent >= timeout_ms) return false;
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout_ms - spent, QS_ALLINPUT, 0);
  }
}

bool EchoPeer::SendPing(HWND reply_to, bool from_worker, uint32_t request, uint32_t response) {
  if (request < 4 || request > kMaxEchoBytes || response < 4 || response > kMaxEchoBytes)
    return false;
  StoreU32(buffer_.data(), response);
  COPYDATASTRUCT ping = {from_worker ? kPingWorker : kPing, request, buffer_.data()};
  DWORD_PTR result = 0;
  // Only whether it went counts: under Wine a ping that reaches the helper
  // while its handler sends another caller's pong now and then returns 0
  // although the helper released it with TRUE; the pong then still comes.
  return SendMessageTimeoutW(echo_window_, WM_COPYDATA, reinterpret_cast<WPARAM>(reply_to),
                             reinterpret_cast<LPARAM>(&ping), SMTO_NORMAL, 500, &result) != 0;
}

bool EchoPeer::CopyDataRoundTrip(uint32_t request, uint32_t response, CopyDataShape shape) {
  const bool from_worker =
      shape == CopyDataShape::kWorkerToCaller || shape == CopyDataShape::kWorkerToReceiver;
  if (shape == CopyDataShape::kHandlerToReceiver || shape == CopyDataShape::kWorkerToReceiver)
    return CopyDataRoundTripTo(receiver_, from_worker, request, response);
  pong_ = false;
  expected_pong_ = response;
  return SendPing(window_, from_worker, request, response) && PumpUntil(pong_, 1000);
}

bool EchoPeer::CopyDataRoundTripTo(PongReceiver& receiver, bool from_worker, uint32_t request,
                                   uint32_t response) {
  receiver.Expect(echo_window_, response);
  return SendPing(receiver.Window(), from_worker, request, response) && receiver.Wait(1000);
}

bool EchoPeer::SendRequest(SOCKET socket, const std::vector<uint32_t>& request,
                           uint32_t response, uint32_t tag) {
  sockaddr_in echo = {};
  echo.sin_family = AF_INET;
  echo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  echo.sin_port = htons(echo_port_);
  const uint32_t count = static_cast<uint32_t>(request.size());
  for (uint32_t i = 0; i < count; ++i) {
    if (request[i] < kEchoMinPiece || request[i] > kEchoMaxDatagram) return false;
    StoreU32(buffer_.data() + kEchoIndexOffset, i);
    StoreU32(buffer_.data() + kEchoCountOffset, count);
    StoreU32(buffer_.data() + kEchoAnswerOffset, response);
    StoreU32(buffer_.data() + kEchoTagOffset, tag);
    if (sendto(socket, reinterpret_cast<const char*>(buffer_.data()),
               static_cast<int>(request[i]), 0, reinterpret_cast<const sockaddr*>(&echo),
               sizeof(echo)) != static_cast<int>(request[i])) {
      return false;
    }
  }
  return true;
}

bool EchoPeer::UdpRoundTrip(const std::vector<uint32_t>& request, uint32_t response) {
  return UdpRoundTripOn(socket_, request, response);
}

bool EchoPeer::UdpStartUpRoundTrip(const std::vector<uint32_t>& request, uint32_t response) {
  const SOCKET fresh = LoopbackSocket();
  if (fresh == INVALID_SOCKET) return false;
  const bool ok = UdpRoundTripOn(fresh, request, response);
  closesocket(fresh);
  return ok;
}

bool EchoPeer::UdpRoundTripOn(SOCKET socket, const std::vector<uint32_t>& request,
                              uint32_t response) {
  const uint32_t tag = ++tag_;
  if (!SendRequest(socket, request, response, tag)) return false;
  const std::vector<uint32_t> answer = DatagramSizes(response);
  std::vector<uint8_t> in(2048);
  for (size_t i = 0; i < answer.size();) {
    const int got = recv(socket, reinterpret_cast<char*>(in.data()), static_cast<int>(in.size()), 0);
    if (got == SOCKET_ERROR) return false;
    // A late answer of an earlier round trip is skipped.
    if (got < 4 || LoadU32(in.data()) != tag) continue;
    if (got != static_cast<int>(answer[i])) return false;
    ++i;
  }
  return true;
}

bool EchoPeer::UdpHandOffRoundTrip(const std::vector<uint32_t>& request, uint32_t response) {
  const uint32_t tag = ++tag_;
  handoff_expected_ = static_cast<uint32_t>(DatagramSizes(response).size());
  handoff_tag_ = tag;  // published last: the receiver counts from here on
  if (!SendRequest(handoff_socket_, request, response, tag)) return false;
  return WaitForSingleObject(handoff_done_.Get(), 1000) == WAIT_OBJECT_0;
}

void EchoPeer::ReceiveForHandOff() {
  std::vector<uint8_t> in(2048);
  uint32_t counted_tag = 0;
  uint32_t counted = 0;
  for (;;) {
    const int got =
        recv(handoff_socket_, reinterpret_cast<char*>(in.data()), static_cast<int>(in.size()), 0);
    if (got == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      if (error == WSAETIMEDOUT || error == WSAECONNRESET || error == WSAEMSGSIZE) continue;
      return;  // closed
    }
    const uint32_t tag = handoff_tag_.load();
    if (got < 4 || LoadU32(in.data()) != tag) continue;
    if (counted_tag != tag) {
      counted_tag = tag;
      counted = 0;
    }
    if (++counted == handoff_expected_.load()) SetEvent(handoff_done_.Get());
  }
}

}  // namespace orv
