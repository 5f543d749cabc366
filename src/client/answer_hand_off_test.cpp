// The receiver thread's hand-off of awaited answers to the wait in progress:
// taken by the wait, or the window's way for whatever it does not take.
#include "client/answer_hand_off.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "csnet/direct_message_sink.h"

namespace orv {

namespace {

// Records what goes the window's way.
class RecordingFallback : public AnswerHandOff::Fallback {
 public:
  void PostAnswer(const uint8_t* data, uint32_t length) override {
    posted.emplace_back(reinterpret_cast<const char*>(data), length);
  }
  std::vector<std::string> posted;
};

// Takes the message equal to `wanted`, once.
class WantingSink : public DirectMessageSink {
 public:
  explicit WantingSink(std::string wanted) : wanted_(std::move(wanted)) {}
  bool OfferMessage(const uint8_t* data, uint32_t length) override {
    offered.emplace_back(reinterpret_cast<const char*>(data), length);
    if (taken || offered.back() != wanted_) return false;
    taken = true;
    return true;
  }
  bool Satisfied() const override { return taken; }
  std::vector<std::string> offered;
  bool taken = false;

 private:
  std::string wanted_;
};

bool Offer(AnswerHandOff& hand_off, const std::string& bytes) {
  return hand_off.Offer(reinterpret_cast<const uint8_t*>(bytes.data()),
                        static_cast<uint32_t>(bytes.size()));
}

TEST(AnswerHandOff, NothingIsKeptWhileNoWaitReadsHere) {
  RecordingFallback fallback;
  AnswerHandOff hand_off(&fallback);
  EXPECT_FALSE(Offer(hand_off, "answer"));
  const HANDLE ready = hand_off.BeginDirect();
  ASSERT_NE(ready, nullptr);
  hand_off.EndDirect();
  EXPECT_FALSE(Offer(hand_off, "answer"));
  EXPECT_EQ(WaitForSingleObject(ready, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(fallback.posted.empty());
}

// Copies left on the receiver thread wake the wait; it takes its own, the
// one before it and the one after it go the window's way, in order.
TEST(AnswerHandOff, TheWaitTakesItsOwnAndTheRestGoesToTheWindow) {
  RecordingFallback fallback;
  AnswerHandOff hand_off(&fallback);
  const HANDLE ready = hand_off.BeginDirect();
  std::thread([&] {
    EXPECT_TRUE(Offer(hand_off, "other"));
    EXPECT_TRUE(Offer(hand_off, "mine"));
    EXPECT_TRUE(Offer(hand_off, "late"));
  }).join();
  ASSERT_EQ(WaitForSingleObject(ready, 1000), static_cast<DWORD>(WAIT_OBJECT_0));
  WantingSink sink("mine");
  EXPECT_EQ(hand_off.ReadDirect(&sink, 24), 3);
  EXPECT_TRUE(sink.Satisfied());
  EXPECT_EQ(sink.offered, (std::vector<std::string>{"other", "mine"}));
  EXPECT_EQ(fallback.posted, (std::vector<std::string>{"other", "late"}));
  // Nothing left: the event was taken, a read finds nothing.
  EXPECT_EQ(hand_off.ReadDirect(&sink, 24), 0);
  hand_off.EndDirect();
}

// At most kMaxWaiting copies wait; copies nobody read before the last wait
// of the thread ended go the window's way then, not with an inner wait's end.
TEST(AnswerHandOff, CopiesAreBoundedAndLeftOnesGoToTheWindowAtTheLastEnd) {
  RecordingFallback fallback;
  AnswerHandOff hand_off(&fallback);
  hand_off.BeginDirect();
  hand_off.BeginDirect();  // a nested wait
  for (size_t i = 0; i < AnswerHandOff::kMaxWaiting; ++i) {
    EXPECT_TRUE(Offer(hand_off, "a" + std::to_string(i)));
  }
  EXPECT_FALSE(Offer(hand_off, "one too many"));
  hand_off.EndDirect();
  EXPECT_TRUE(fallback.posted.empty());
  hand_off.EndDirect();
  ASSERT_EQ(fallback.posted.size(), AnswerHandOff::kMaxWaiting);
  EXPECT_EQ(fallback.posted.front(), "a0");
  hand_off.EndDirect();  // one too many: harmless
  EXPECT_FALSE(Offer(hand_off, "answer"));
}

}  // namespace

}  // namespace orv
