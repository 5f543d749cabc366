// What orv_bench and its echo helper (bench_echo.exe) exchange for the raw
// ping-pongs, the floor of each transport:
//   - WM_COPYDATA: a ping (dwData kPing) of the request's frame size whose
//     first four bytes give the pong's size; the helper answers with a pong
//     (dwData kPong) of that size to the window that sent the ping.
//   - UDP on 127.0.0.1: a request's datagrams, each beginning with its piece
//     index, the piece count and the answer's frame size (u32 each, in the
//     32 bytes a piece header takes); after the last piece the helper sends
//     the answer's datagrams to the sender's address.
// The helper tells the benchmark its window and its UDP port with kHello,
// posted to the benchmark's window (wParam the port, lParam the window).
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/little_endian.h"

namespace orv {

constexpr ULONG_PTR kPing = 0x4F525650;  // "PVRO"
constexpr ULONG_PTR kPong = 0x4F52564F;
constexpr UINT kHello = WM_APP + 1;
// No frame of the library is larger than an event in a frame.
constexpr uint32_t kMaxEchoBytes = 16384;
constexpr uint32_t kEchoPieceHeader = 32;
constexpr uint32_t kEchoMaxDatagram = 1232;

}  // namespace orv
