// The answers and journal lines of the service, request bytes in, response
// bytes out, without any transport.
#include "state_request_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message/command_table.h"
#include "message/record_text.h"
#include "message/wire_fields.h"

namespace orv {

namespace {

using Bytes = std::vector<uint8_t>;

// A fixed secret makes the model's client keys the same in every run; the key check still asks the
// model for the expected text instead of spelling it out.
const ClientKeySecret kSecret = {11, 22};
// Both source values come back in the expected journal lines as id=77 and module=0x20001, so
// changing one here means changing those strings too.
constexpr uint32_t kClientId = 77;
constexpr uint32_t kClientModule = 0x20001;

// Takes the request by non-const reference because it stamps the source fields first, as a sending
// node would. The bytes are then copied, so the image stays valid after the request object is
// gone.
template <class Request>
Bytes ImageOf(Request& request) {
  request.SetSourceId(kClientId);
  request.SetSourceModule(kClientModule);
  const uint8_t* data = request.GetData();
  return Bytes(data, data + request.GetSize());
}

// A function that returns a value cannot use ASSERT, so a failed decode is recorded as a test
// failure and the response is still returned.
template <class Response>
Response Decoded(const Bytes& image) {
  Response response;
  EXPECT_TRUE(response.Decode(image.data(), static_cast<uint32_t>(image.size())));
  return response;
}

// Sends requests through the handler as plain byte images and keeps the model at hand, so a test
// can check both the answers and the state they left. The test framework builds a new fixture for
// each test, so no account or report carries over from one test to the next.
class StateRequestHandlerTest : public ::testing::Test {
 protected:
  // The options have to arrive here because the handler copies them when it is built; changing
  // them later would have no effect. model_ is declared before handler_, so it is built before and
  // destroyed after the handler that keeps its address.
  explicit StateRequestHandlerTest(AnswerOptions options = AnswerOptions())
      : model_(kSecret), handler_(&model_, options) {}

  // Sends one request of `command` whose payload `fill` sets; returns what
  // the handler made of it.
  template <uint32_t command, class Fill>
  HandledRequest Send(Fill fill) {
    typename CommandTraits<command>::Request request;
    fill(request.GetPayload());
    // Kept so that a test can compare the sequence number in the answer after the request itself
    // has gone out of scope.
    last_sequence_ = request.GetSequence();
    const Bytes image = ImageOf(request);
    return handler_.Handle(image.data(), static_cast<uint32_t>(image.size()));
  }
  template <uint32_t command>
  HandledRequest Send() {
    // The empty fill is a generic lambda because the payload type differs from command to command.
    return Send<command>([](auto&) {});
  }

  // The single answer of a handled request, decoded as `command`'s answer.
  template <uint32_t command>
  typename CommandTraits<command>::Response Answer(const HandledRequest& handled) {
    // The journal line is printed on failure because it shows which command was handled and why it
    // got no answer, or more than one.
    EXPECT_EQ(1u, handled.answers.size()) << handled.journal;
    // The failed count above does not end the function, so this return keeps the next line from
    // indexing an empty vector.
    if (handled.answers.empty()) return {};
    return Decoded<typename CommandTraits<command>::Response>(handled.answers[0]);
  }

  // Derives the other two values from the first: value1 5 is stored with 6 and 7. The answer is
  // ignored, so a refused account shows only in the checks that follow.
  void SetState(const char16_t* name1, const char16_t* name2, uint32_t value1,
                const char* text) {
    Send<kCmdSetLoginState2>([&](ReqSetAccountState2& r) {
      r.Value1 = value1;
      r.Value2 = value1 + 1;
      r.Value3 = value1 + 2;
      PutUtf16(r.Name1, name1);
      PutUtf16(r.Name2, name2);
      PutByteText(r.Text, text);
    });
  }

  StateModel model_;
  StateRequestHandler handler_;
  uint32_t last_sequence_ = 0;
};

// Returns a fill for any payload that can be passed as an AccountNamesRecord, which lets the query
// commands share it. The pointers are captured by value because the lambda outlives this call; the
// strings behind them must live until Send has run, as literals do.
auto Names(const char16_t* name1, const char16_t* name2) {
  return [=](AccountNamesRecord& r) {
    PutUtf16(r.Name1, name1);
    PutUtf16(r.Name2, name2);
  };
}

// Runs the whole command table against one model. Result is not compared, because it depends on
// what the earlier commands left in that model.
TEST_F(StateRequestHandlerTest, EveryAnsweredCommandIsAnsweredOnceUnderItsCommandAndSequence) {
  ForEachCommand([&](auto traits) {
    using T = decltype(traits);
    const HandledRequest handled = Send<T::kCommand>();
    SCOPED_TRACE(handled.journal);
    EXPECT_EQ(T::kCommand, handled.header.command);
    // Decided at compile time, so the checks that use T::Response are not instantiated for a
    // command that has no response record.
    if constexpr (T::kHasResponse) {
      // ASSERT leaves only this lambda, so a failure here skips the rest of this command's checks
      // and the loop goes on with the next one.
      ASSERT_EQ(1u, handled.answers.size());
      const Bytes& image = handled.answers[0];
      ASSERT_EQ(T::Response::kSize, image.size());
      EXPECT_EQ(0u, LoadU32(image.data()));
      EXPECT_EQ(1u, image[INMessage::kIsResponseOffset]);
      EXPECT_EQ(T::kCommand, LoadU32(image.data() + INMessage::kCommandOffset));
      EXPECT_EQ(last_sequence_, LoadU32(image.data() + INMessage::kSequenceOffset));
      // The node stamps its own source fields when it sends.
      EXPECT_EQ(0u, LoadU32(image.data() + INMessage::kSourceIdOffset));
      EXPECT_EQ(0u, LoadU32(image.data() + INMessage::kSourceModuleOffset));
    } else {
      EXPECT_TRUE(handled.answers.empty());
    }
  });
}

// Follows one account from creation to a second deletion. Value is 1 in the answers while the
// account is known and 0 once it is gone.
TEST_F(StateRequestHandlerTest, LoginStateIsSetQueriedAndDeleted) {
  auto set = Answer<kCmdSetLoginState2>(Send<kCmdSetLoginState2>([](ReqSetAccountState2& r) {
    r.Value1 = 41;
    r.Value2 = 42;
    r.Value3 = 43;
    PutUtf16(r.Name1, u"alice");
    PutUtf16(r.Name2, u"north");
    PutByteText(r.Text, "online");
  }));
  EXPECT_EQ(0u, set.GetResult());
  EXPECT_EQ(1u, set.GetPayload().Value);

  auto short_form = Answer<kCmdGetLoginState2>(Send<kCmdGetLoginState2>(Names(u"alice", u"north")));
  EXPECT_EQ("online", GetByteText(short_form.GetPayload().Text));

  // The long form answers the same under the window and the datagram commands.
  auto check_long = [&](const auto& answer) {
    EXPECT_EQ(0u, answer.GetResult());
    EXPECT_EQ("online", GetByteText(answer.GetPayload().Text));
    EXPECT_EQ(41u, answer.GetPayload().Value);
    // Data is text the handler makes from the three stored numbers, so 41, 42 and 43 must appear
    // under their own names and in this order.
    EXPECT_EQ("value1=41 value2=42 value3=43", GetByteText(answer.GetPayload().Data));
  };
  check_long(Answer<kCmdGetLoginState3>(Send<kCmdGetLoginState3>(Names(u"alice", u"north"))));
  check_long(Answer<kCmdWebGetLoginState>(Send<kCmdWebGetLoginState>(Names(u"alice", u"north"))));

  auto key = Answer<kCmdGetClientVKey>(Send<kCmdGetClientVKey>(Names(u"alice", u"north")));
  // The key answer carries the key in Text, where the state queries carry the stored text; Data
  // still describes the account.
  EXPECT_EQ(model_.ClientKey(u"alice", u"north"), GetByteText(key.GetPayload().Text));
  EXPECT_EQ(1u, key.GetPayload().Value);
  EXPECT_EQ("value1=41 value2=42 value3=43", GetByteText(key.GetPayload().Data));

  auto del = Answer<kCmdDelLoginState2>(Send<kCmdDelLoginState2>([](ReqDelAccountState2& r) {
    PutUtf16(r.Name1, u"alice");
    PutUtf16(r.Name2, u"north");
  }));
  EXPECT_EQ(0u, del.GetResult());
  EXPECT_EQ(1u, del.GetPayload().Value);

  // Unknown now: empty answers with Result 1, but still a key.
  auto gone = Answer<kCmdGetLoginState3>(Send<kCmdGetLoginState3>(Names(u"alice", u"north")));
  EXPECT_EQ(1u, gone.GetResult());
  EXPECT_EQ("", GetByteText(gone.GetPayload().Text));
  EXPECT_EQ(0u, gone.GetPayload().Value);
  EXPECT_EQ("", GetByteText(gone.GetPayload().Data));
  auto key_again = Answer<kCmdWebGetClientVKey>(Send<kCmdWebGetClientVKey>(Names(u"alice", u"north")));
  // The same key comes back after the deletion, so it depends on the names and not on a stored
  // account. Only Value tells the two answers apart.
  EXPECT_EQ(GetByteText(key.GetPayload().Text), GetByteText(key_again.GetPayload().Text));
  EXPECT_EQ(0u, key_again.GetPayload().Value);
  auto del_again = Answer<kCmdWebDelLoginState>(Send<kCmdWebDelLoginState>([](ReqDelAccountState2& r) {
    PutUtf16(r.Name1, u"alice");
    PutUtf16(r.Name2, u"north");
  }));
  // The first deletion left nothing to remove, so repeating it is refused rather than counted as
  // done.
  EXPECT_EQ(1u, del_again.GetResult());
  EXPECT_EQ(0u, del_again.GetPayload().Value);
}

// An account is identified by both names together, so one id may occur in several accounts and the
// lists must keep them apart.
TEST_F(StateRequestHandlerTest, AccountListsGiveIdsThenTheirPtEntries) {
  auto empty = Answer<kCmdGetAccountIdEntries2>(Send<kCmdGetAccountIdEntries2>());
  EXPECT_EQ(0u, empty.GetPayload().Count);

  SetState(u"id-a", u"pt-a", 1, "");
  SetState(u"id-b", u"pt-b", 2, "");
  // Repeats id-a with another second name, which adds a third account instead of changing the
  // first.
  SetState(u"id-a", u"pt-c", 3, "");
  auto ids = Answer<kCmdGetAccountIdEntries2>(Send<kCmdGetAccountIdEntries2>());
  ASSERT_EQ(3u, ids.GetPayload().Count);
  EXPECT_EQ(u"id-a", GetUtf16(ids.GetPayload().Entries[0]));
  EXPECT_EQ(u"id-b", GetUtf16(ids.GetPayload().Entries[1]));
  EXPECT_EQ(u"id-a", GetUtf16(ids.GetPayload().Entries[2]));
  // The slot just past the count must be blank, so a client that ignores Count does not pick up a
  // stray name.
  EXPECT_EQ(u"", GetUtf16(ids.GetPayload().Entries[3]));

  // Copies the id answer into the request through their common base, count and entries unchanged.
  // Repeated ids are resolved in order: id-a, id-b, id-a gives pt-a, pt-b, pt-c, so the second
  // id-a finds the second account of that name and not the first one again.
  auto pts = Answer<kCmdGetAccountPtEntries2>(Send<kCmdGetAccountPtEntries2>(
      [&](ReqGetAccountPtEntries2& r) { static_cast<AccountEntriesRecord&>(r) = ids.GetPayload(); }));
  ASSERT_EQ(3u, pts.GetPayload().Count);
  EXPECT_EQ(u"pt-a", GetUtf16(pts.GetPayload().Entries[0]));
  EXPECT_EQ(u"pt-b", GetUtf16(pts.GetPayload().Entries[1]));
  EXPECT_EQ(u"pt-c", GetUtf16(pts.GetPayload().Entries[2]));

  // A count beyond the list is read as 100 entries, no further.
  auto many = Answer<kCmdWebGetAccountPtEntries>(Send<kCmdWebGetAccountPtEntries>(
      [](ReqGetAccountPtEntries2& r) {
        r.Count = 0xFFFFFFFF;
        PutUtf16(r.Entries[99], u"id-b");
      }));
  // The answer keeps positions: the id placed in slot 99 gets its entry in slot 99, and the blank
  // ids before it match no account and give blank entries.
  EXPECT_EQ(100u, many.GetPayload().Count);
  EXPECT_EQ(u"pt-b", GetUtf16(many.GetPayload().Entries[99]));
  EXPECT_EQ(u"", GetUtf16(many.GetPayload().Entries[0]));
}

TEST_F(StateRequestHandlerTest, FullAccountTableRefusesNewAccounts) {
  // The table holds 100 accounts. Names n0 to n99 with the same second name are 100 different
  // pairs, so this fills it exactly.
  for (int i = 0; i < 100; ++i) {
    std::u16string name = u"n";
    // Decimal digits have the same codes in both character types, so widening each char is enough.
    for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
    SetState(name.c_str(), u"p", 0, "");
  }
  auto refused = Answer<kCmdWebSetLoginState>(Send<kCmdWebSetLoginState>([](ReqSetAccountState2& r) {
    PutUtf16(r.Name1, u"late");
  }));
  EXPECT_EQ(1u, refused.GetResult());
  EXPECT_EQ(0u, refused.GetPayload().Value);
  auto ids = Answer<kCmdWebGetAccountIdEntries>(Send<kCmdWebGetAccountIdEntries>());
  // The refusal must leave the table as it was: still 100 entries, with the last accepted account
  // in the last slot.
  EXPECT_EQ(100u, ids.GetPayload().Count);
  EXPECT_EQ(u"n99", GetUtf16(ids.GetPayload().Entries[99]));
}

// Some of these commands have no response, so the test reads the model directly. Each later report
// may change only the fields it carries.
TEST_F(StateRequestHandlerTest, GameAndWindowReportsReachTheModel) {
  Send<kCmdSetGameInfo>([](ReqSetGameInfo2& r) {
    r.Value1 = 1;
    r.Value2 = 2;
    r.Value3 = 3;
    r.Value4 = 4;
    PutUtf16(r.Name1, u"game");
    PutUtf16(r.Name2, u"zone");
  });
  // Carries just the first two values: 10 and 20 replace 1 and 2, while 3, 4 and both names stay
  // from the report before.
  Send<kCmdUpdateGameInfo>([](ReqUpdateGameInfo& r) {
    r.Value1 = 10;
    r.Value2 = 20;
  });
  Send<kCmdSetWindowGameInfo>([](ReqSetGameWindowInfo& r) {
    r.Value3 = 7;
    r.Flag = 1;
  });
  // The handle comes in its own message and must not clear value3 and flag, set just before.
  Send<kCmdUpdateWindowGameHandle>([](ReqUpdateGameWindowHandle& r) { r.Value = 0x20042; });
  const GameInfo& game = model_.Game();
  EXPECT_EQ(10u, game.value1);
  EXPECT_EQ(20u, game.value2);
  EXPECT_EQ(3u, game.value3);
  EXPECT_EQ(4u, game.value4);
  EXPECT_EQ(u"game", game.name1);
  EXPECT_EQ(u"zone", game.name2);
  EXPECT_EQ(7u, model_.Window().value3);
  EXPECT_EQ(1u, model_.Window().flag);
  EXPECT_EQ(0x20042u, model_.Window().handle);
}

TEST_F(StateRequestHandlerTest, JournalShowsTheFieldsInWireOrder) {
  // The request is already handled when a case is built. Braced lists are evaluated from left to
  // right, so the commands run in the order written and the loop below only compares text.
  struct Case {
    HandledRequest handled;
    std::string fields;  // after the header part
  };
  const std::vector<Case> cases = {
      {Send<kCmdSetLoginState2>([](ReqSetAccountState2& r) {
         r.Value1 = 1;
         r.Value2 = 2;
         r.Value3 = 3;
         // The accented letter is one UTF-16 unit and must appear in the journal as the two UTF-8
         // bytes C3 A9.
         PutUtf16(r.Name1, u"al\u00E9");
         PutUtf16(r.Name2, u"n");
         // A quote is journaled with a backslash and a line break as \x0A, which keeps each
         // message on one journal line.
         PutByteText(r.Text, "say \"hi\"\n");
       }),
       "size=376 Value1=1 Value2=2 Value3=3 Name1=\"al\xC3\xA9\" Name2=\"n\" "
       "Text=\"say \\\"hi\\\"\\x0A\" answer=yes"},
      {Send<kCmdGetLoginState2>(Names(u"a", u"b")), "size=284 Name2=\"b\" Name1=\"a\" answer=yes"},
      {Send<kCmdGetClientVKey>(Names(u"a", u"b")), "size=284 Name2=\"b\" Name1=\"a\" answer=yes"},
      {Send<kCmdDelLoginState2>([](ReqDelAccountState2& r) {
         r.Value = 9;
         PutUtf16(r.Name1, u"a");
         PutUtf16(r.Name2, u"b");
       }),
       "size=288 Value=9 Name2=\"b\" Name1=\"a\" answer=yes"},
      {Send<kCmdGetAccountIdEntries2>([](ReqGetAccountIdEntries2& r) { r.Value = 5; }),
       "size=28 Value=5 answer=yes"},
      {Send<kCmdGetAccountPtEntries2>([](ReqGetAccountPtEntries2& r) {
         r.Count = 2;
         PutUtf16(r.Entries[0], u"x");
         PutUtf16(r.Entries[1], u"y");
         // Filled although Count is 2, so a journal that ran past the count would show it. The
         // size does not follow the count: 24 header bytes, 4 for Count and 100 entries of 130
         // bytes make 13028.
         PutUtf16(r.Entries[2], u"beyond the count");
       }),
       "size=13028 Count=2 Entries=[\"x\",\"y\"] answer=yes"},
      {Send<kCmdSetGameInfo>([](ReqSetGameInfo2& r) {
         // All values differ, so the expected text proves the order on the wire: Value4 stands
         // before Value3, and Name2 before Name1.
         r.Value1 = 1;
         r.Value2 = 2;
         r.Value3 = 3;
         r.Value4 = 4;
         PutUtf16(r.Name1, u"g1");
         PutUtf16(r.Name2, u"g2");
       }),
       "size=300 Value1=1 Value2=2 Value4=4 Value3=3 Name2=\"g2\" Name1=\"g1\" answer=yes"},
      {Send<kCmdSetWindowGameInfo>([](ReqSetGameWindowInfo& r) {
         r.Value1 = 1;
         r.Value2 = 2;
         r.Value3 = 3;
         r.Flag = 1;
       }),
       "size=40 Value1=1 Value2=2 Value3=3 Flag=1 answer=yes"},
      {Send<kCmdUpdateWindowGameHandle>([](ReqUpdateGameWindowHandle& r) { r.Value = 65636; }),
       "size=28 Value=65636 answer=none"},
      {Send<kCmdUpdateGameInfo>([](ReqUpdateGameInfo& r) {
         // This command is served too, but has no response record, hence answer=none.
         r.Value1 = 6;
         r.Value2 = 7;
       }),
       "size=32 Value1=6 Value2=7 answer=none"},
  };
  for (const Case& c : cases) {
    char head[96];
    // The sequence number differs for each request, so this common part is built from the parsed
    // header. It takes at most 51 characters.
    std::snprintf(head, sizeof head, "cmd=0x%X seq=%u id=77 module=0x20001 ",
                  (unsigned)c.handled.header.command, (unsigned)c.handled.header.sequence);
    EXPECT_EQ(head + c.fields, c.handled.journal);
  }
}

TEST_F(StateRequestHandlerTest, WhatIsNoRequestIsJournaledAndDropped) {
  EXPECT_EQ("cmd=0x0 seq=0 id=0 module=0x0 size=0 short answer=none",
            handler_.Handle(nullptr, 0).journal);

  // One good request is the base of the three bad images; each differs from it in a single
  // respect, so the journal word names the reason for the drop.
  typename CommandTraits<kCmdGetLoginState3>::Request request;
  Bytes image = ImageOf(request);
  const std::string seq = std::to_string(request.GetSequence());
  Bytes response = image;
  response[INMessage::kIsResponseOffset] = 1;
  Bytes unknown = image;
  StoreU32(unknown.data() + INMessage::kCommandOffset, 0x20001037);
  struct Case {
    Bytes bytes;
    std::string journal;
  };
  // In the cut image the id is whole and still printed, while the module lacks its last byte and
  // is journaled as 0 instead of a partial number.
  const std::vector<Case> cases = {
      // The module field is not whole in 23 bytes.
      {Bytes(image.begin(), image.begin() + 23),
       "cmd=0x20001029 seq=" + seq + " id=77 module=0x0 size=23 short answer=none"},
      {response, "cmd=0x20001029 seq=" + seq + " id=77 module=0x20001 size=284 response answer=none"},
      {unknown, "cmd=0x20001037 seq=" + seq + " id=77 module=0x20001 size=284 unknown answer=none"},
  };
  for (const Case& c : cases) {
    const HandledRequest handled = handler_.Handle(c.bytes.data(), (uint32_t)c.bytes.size());
    EXPECT_TRUE(handled.answers.empty()) << handled.journal;
    EXPECT_EQ(c.journal, handled.journal);
  }
  EXPECT_EQ(0u, model_.Accounts().size());
}

TEST_F(StateRequestHandlerTest, ShortRequestIsAnsweredWithTheMissingFieldsZero) {
  // Stored under two empty names, so a lookup finds it only when both names of the request read as
  // empty.
  SetState(u"", u"", 5, "blank");
  typename CommandTraits<kCmdGetLoginState2>::Request request;
  // This name lies beyond the 24 bytes handed over but is still in memory behind them. A handler
  // that read past the given size would look for this name and miss the account.
  PutUtf16(request.GetPayload().Name2, u"cut off");
  const Bytes image = ImageOf(request);
  // Only the header arrives: both names read as empty.
  const HandledRequest handled = handler_.Handle(image.data(), 24);
  auto answer = Answer<kCmdGetLoginState2>(handled);
  EXPECT_EQ("blank", GetByteText(answer.GetPayload().Text));
  EXPECT_EQ(request.GetSequence(), answer.GetSequence());
}

// Runs the same fixture with every test option switched on.
class AnswerOptionsTest : public StateRequestHandlerTest {
 protected:
  // Static because it is called to make the base class argument, before any part of this object
  // exists.
  static AnswerOptions Options() {
    AnswerOptions options;
    options.withheld_commands = {kCmdSetLoginState2};
    options.wrong_sequence_first = true;
    options.answer_twice = true;
    return options;
  }
  AnswerOptionsTest() : StateRequestHandlerTest(Options()) {}
};

TEST_F(AnswerOptionsTest, WithheldWrongSequenceAndTwice) {
  const HandledRequest withheld = Send<kCmdSetLoginState2>([](ReqSetAccountState2& r) {
    PutUtf16(r.Name1, u"kept");
  });
  EXPECT_TRUE(withheld.answers.empty());
  EXPECT_NE(std::string::npos, withheld.journal.find(" answer=withheld")) << withheld.journal;
  EXPECT_EQ(1u, model_.Accounts().size());  // served, only not answered

  // The first request left Name2 unset, which the model stores as an empty name, so the lookup
  // pairs "kept" with an empty string.
  const HandledRequest handled = Send<kCmdGetLoginState2>(Names(u"kept", u""));
  // One answer becomes three images: the copy with the wrong sequence number first, then the right
  // answer twice.
  ASSERT_EQ(3u, handled.answers.size());
  const Bytes& wrong = handled.answers[0];
  // The sum wraps at 32 bits, so it just flips the top bit: sequence 5 becomes 0x80000005.
  EXPECT_EQ(last_sequence_ + 0x80000000u, LoadU32(wrong.data() + INMessage::kSequenceOffset));
  EXPECT_EQ(last_sequence_, LoadU32(handled.answers[1].data() + INMessage::kSequenceOffset));
  EXPECT_EQ(handled.answers[1], handled.answers[2]);
  // With the right number put back, the copy must equal the real answer byte for byte, so nothing
  // but the sequence differs.
  Bytes same_but_sequence = wrong;
  StoreU32(same_but_sequence.data() + INMessage::kSequenceOffset, last_sequence_);
  EXPECT_EQ(handled.answers[1], same_but_sequence);

  // The options add nothing to a command without a response record.
  EXPECT_TRUE(Send<kCmdUpdateGameInfo>().answers.empty());
}

class FullDataTest : public StateRequestHandlerTest {
 protected:
  static AnswerOptions Options() {
    AnswerOptions options;
    options.full_data_name = u"full";
    return options;
  }
  FullDataTest() : StateRequestHandlerTest(Options()) {}
};

TEST_F(FullDataTest, OnlyTheNamedAccountsDataFillsItsField) {
  SetState(u"full", u"north", 7, "t");
  SetState(u"other", u"north", 7, "t");
  const std::string values = "value1=7 value2=8 value3=9";
  const std::string filled = values + std::string(1023 - values.size(), '.');
  auto data = [](const auto& answer) { return GetByteText(answer.GetPayload().Data); };
  EXPECT_EQ(filled, data(Answer<kCmdGetLoginState3>(
                        Send<kCmdGetLoginState3>(Names(u"full", u"north")))));
  EXPECT_EQ(filled, data(Answer<kCmdWebGetLoginState>(
                        Send<kCmdWebGetLoginState>(Names(u"full", u"north")))));
  EXPECT_EQ(filled, data(Answer<kCmdGetClientVKey>(
                        Send<kCmdGetClientVKey>(Names(u"full", u"north")))));
  EXPECT_EQ(values, data(Answer<kCmdGetLoginState3>(
                        Send<kCmdGetLoginState3>(Names(u"other", u"north")))));
}

}  // namespace

}  // namespace orv
