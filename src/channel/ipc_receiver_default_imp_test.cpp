/*
 * Calls the default callbacks directly, then sends a request through the dispatch path, over an
 * in-memory transport that needs no window.
 */
#include "channel/ipc_receiver_default_imp.h"

#include <gtest/gtest.h>

#include "support/memory_transport.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

TEST(ReceiverDefaultImpTest, CallbacksOnlyLog) {
  TraceCapture cap(kTraceTrace);
  CIPCReceiverDefaultImpT<MemoryReceiveTransport> receiver(7);
  const uint8_t data[2] = {1, 2};
  EXPECT_EQ(receiver.OnTimer(12), 1);
  EXPECT_EQ(receiver.OnReciveData(data, 2, 7), 1);
  EXPECT_EQ(receiver.OnRequest(data, 2), 0);
  // The capture is not cleared between the calls, so the three lines can be looked up together.
  EXPECT_TRUE(cap.Has("[!IPC-RDI-OT!] Not Impl,TimerId = 12.\n"));
  EXPECT_TRUE(cap.Has("[!IPC-RDI-ORD!] Not Impl.\n"));
  EXPECT_TRUE(cap.Has("[!IPC-RDI-OR!] Not Impl.\n"));
  // A request posted to it answers with OnRequest's result.
  EXPECT_EQ(receiver.Dispatch(new MessageRequestData(data, 2)), 0);
  // The port passed through the inherited constructors must reach the transport.
  EXPECT_EQ(receiver.Port(), 7u);
}

}  // namespace

}  // namespace orv
