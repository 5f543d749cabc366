// What orv_bench and its echo helper (bench_echo.exe) exchange for the raw
// ping-pongs, the floor of each transport:
//   - WM_COPYDATA: a ping of the request's frame size whose first four bytes
//     give the pong's size; wParam names the window the pong goes to (the
//     sender's own, or its receiving thread's). The helper releases the
//     ping's sender at once (ReplyMessage) and sends a pong (dwData kPong)
//     of that size to that window: from its handler for dwData kPing, from
//     a worker thread that the handler wakes for kPingWorker. These are the
//     hops of a service answering a request, in the two shapes a service
//     can have, done as fast as they can be.
//   - UDP on 127.0.0.1: a request's datagrams, each beginning with its piece
//     index, the piece count, the answer's frame size and a tag (u32 each, in
//     the 32 bytes a piece header takes); after the last piece the helper
//     sends the answer's datagrams to the sender's address, each beginning
//     with the request's tag, so that a late answer is told from the awaited
//     one.
// The helper tells the benchmark its window and its UDP port with kHello,
// posted to the benchmark's window (wParam the port, lParam the window); it
// answers every caller alike, so that several caller processes share it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/little_endian.h"

namespace orv {

constexpr ULONG_PTR kPing = 0x4F525650;  // "PVRO"
constexpr ULONG_PTR kPong = 0x4F52564F;
constexpr ULONG_PTR kPingWorker = 0x4F525657;
constexpr UINT kHello = WM_APP + 1;
// No frame of the library is larger than an event in a frame.
constexpr uint32_t kMaxEchoBytes = 16384;
constexpr uint32_t kEchoPieceHeader = 32;
constexpr uint32_t kEchoMaxDatagram = 1232;
// Where the words of a request piece sit; an answer datagram carries the tag
// at 0.
constexpr uint32_t kEchoIndexOffset = 0;
constexpr uint32_t kEchoCountOffset = 4;
constexpr uint32_t kEchoAnswerOffset = 8;
constexpr uint32_t kEchoTagOffset = 12;
constexpr uint32_t kEchoMinPiece = 16;

}  // namespace orv
