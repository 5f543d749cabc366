// orv-state-service.exe in its own process, reached as a node of module
// 0x20001: every command answered under its command and sequence number to
// the requesting node only, the journal's lines, the test options, and a
// clean stop that leaves no node record and no mutex behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/kernel_object_names.h"
#include "message/command_table.h"
#include "message/record_text.h"
#include "registry/client_server_data_manager.h"
#include "registry/node_data_manager.h"
#include "support/node_helper_process.h"
#include "support/node_records.h"
#include "support/state_service_process.h"
#include "support/test_client_node.h"

namespace orv {

namespace {

bool MutexExists() {
  ScopedHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, kServiceMutexName));
  return mutex.Valid();
}

// The group's node record of a process; node id 0 when there is none.
NodeRecord RecordOf(DWORD process_id) { return NodeRecordOfProcess("GROUPQUICK200", process_id); }

std::wstring TempFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name + std::to_wstring(GetCurrentProcessId()) + L".txt";
}

std::vector<std::string> FileLines(const std::wstring& path) {
  std::ifstream in(path.c_str());
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

auto Names(const char16_t* name1, const char16_t* name2) {
  return [=](AccountNamesRecord& r) {
    PutUtf16(r.Name1, name1);
    PutUtf16(r.Name2, name2);
  };
}

auto SetState(const char16_t* name1, const char16_t* name2, uint32_t value1, const char* text) {
  return [=](ReqSetAccountState2& r) {
    r.Value1 = value1;
    r.Value2 = value1 + 1;
    r.Value3 = value1 + 2;
    PutUtf16(r.Name1, name1);
    PutUtf16(r.Name2, name2);
    PutByteText(r.Text, text);
  };
}

template <uint32_t command>
using Answer = typename CommandTraits<command>::Response;

class StateServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(client_.Join()); }

  // "cmd=... seq=... id=<client> module=0x20001 " for the journal.
  std::string Head(uint32_t command, uint32_t sequence) {
    char head[96];
    std::snprintf(head, sizeof head, "cmd=0x%X seq=%u id=%u module=0x20001 ", (unsigned)command,
                  (unsigned)sequence, (unsigned)client_.GetID());
    return head;
  }

  TestClientNode client_;
};

TEST_F(StateServiceTest, AnswersEveryRequestToTheRequestingNodeAndJournalsIt) {
  const std::wstring journal = TempFile(L"orv-svc-journal-");
  StateServiceProcess service({L"--journal", journal});
  ASSERT_TRUE(service.WaitReady());
  EXPECT_TRUE(MutexExists());
  const NodeRecord record = RecordOf(service.Pid());
  EXPECT_EQ(service.NodeId(), record.node_id);
  EXPECT_EQ(0x10001u, record.module);
  EXPECT_EQ(service.Port(), record.port);
  // Another client of the same module that must not see the answers.
  NodeHelperProcess bystander({L"--group", L"GROUPQUICK200", L"--module", L"20001"});
  ASSERT_TRUE(bystander.Started());

  std::vector<std::string> expected;
  uint32_t s = client_.Send<kCmdSetLoginState2>(SetState(u"alice", u"north", 1, "online"));
  Answer<kCmdSetLoginState2> set;
  ASSERT_TRUE(client_.Await<kCmdSetLoginState2>(s, &set));
  EXPECT_TRUE(set.IsResponse());
  EXPECT_EQ(service.NodeId(), set.GetSourceId());
  EXPECT_EQ(0x10001u, set.GetSourceModule());
  EXPECT_EQ(0u, set.GetResult());
  EXPECT_EQ(1u, set.GetPayload().Value);
  expected.push_back(Head(kCmdSetLoginState2, s) +
                     "size=376 Value1=1 Value2=2 Value3=3 Name1=\"alice\" Name2=\"north\" "
                     "Text=\"online\" answer=yes");

  s = client_.Send<kCmdSetLoginState2>(SetState(u"bob", u"south", 7, "away"));
  ASSERT_TRUE(client_.Await<kCmdSetLoginState2>(s, &set));
  expected.push_back(Head(kCmdSetLoginState2, s) +
                     "size=376 Value1=7 Value2=8 Value3=9 Name1=\"bob\" Name2=\"south\" "
                     "Text=\"away\" answer=yes");

  s = client_.Send<kCmdGetLoginState2>(Names(u"alice", u"north"));
  Answer<kCmdGetLoginState2> short_form;
  ASSERT_TRUE(client_.Await<kCmdGetLoginState2>(s, &short_form));
  EXPECT_EQ("online", GetByteText(short_form.GetPayload().Text));
  expected.push_back(Head(kCmdGetLoginState2, s) + "size=284 Name2=\"north\" Name1=\"alice\" answer=yes");

  s = client_.Send<kCmdGetLoginState3>(Names(u"bob", u"south"));
  Answer<kCmdGetLoginState3> long_form;
  ASSERT_TRUE(client_.Await<kCmdGetLoginState3>(s, &long_form));
  EXPECT_EQ("away", GetByteText(long_form.GetPayload().Text));
  EXPECT_EQ(7u, long_form.GetPayload().Value);
  EXPECT_EQ("value1=7 value2=8 value3=9", GetByteText(long_form.GetPayload().Data));
  expected.push_back(Head(kCmdGetLoginState3, s) + "size=284 Name2=\"south\" Name1=\"bob\" answer=yes");

  std::string keys[2];
  for (std::string& key : keys) {
    s = client_.Send<kCmdGetClientVKey>(Names(u"alice", u"north"));
    Answer<kCmdGetClientVKey> answer;
    ASSERT_TRUE(client_.Await<kCmdGetClientVKey>(s, &answer));
    key = GetByteText(answer.GetPayload().Text);
    EXPECT_EQ(1u, answer.GetPayload().Value);
    expected.push_back(Head(kCmdGetClientVKey, s) + "size=284 Name2=\"north\" Name1=\"alice\" answer=yes");
  }
  EXPECT_EQ(32u, keys[0].size());
  EXPECT_EQ(keys[0], keys[1]);

  s = client_.Send<kCmdGetAccountIdEntries2>([](ReqGetAccountIdEntries2& r) { r.Value = 3; });
  Answer<kCmdGetAccountIdEntries2> ids;
  ASSERT_TRUE(client_.Await<kCmdGetAccountIdEntries2>(s, &ids));
  ASSERT_EQ(2u, ids.GetPayload().Count);
  EXPECT_EQ(u"alice", GetUtf16(ids.GetPayload().Entries[0]));
  EXPECT_EQ(u"bob", GetUtf16(ids.GetPayload().Entries[1]));
  expected.push_back(Head(kCmdGetAccountIdEntries2, s) + "size=28 Value=3 answer=yes");

  s = client_.Send<kCmdGetAccountPtEntries2>([&](ReqGetAccountPtEntries2& r) {
    r.Count = 2;
    PutUtf16(r.Entries[0], GetUtf16(ids.GetPayload().Entries[0]));
    PutUtf16(r.Entries[1], GetUtf16(ids.GetPayload().Entries[1]));
  });
  Answer<kCmdGetAccountPtEntries2> pts;
  ASSERT_TRUE(client_.Await<kCmdGetAccountPtEntries2>(s, &pts));
  EXPECT_EQ(u"north", GetUtf16(pts.GetPayload().Entries[0]));
  EXPECT_EQ(u"south", GetUtf16(pts.GetPayload().Entries[1]));
  expected.push_back(Head(kCmdGetAccountPtEntries2, s) +
                     "size=13028 Count=2 Entries=[\"alice\",\"bob\"] answer=yes");

  s = client_.Send<kCmdSetGameInfo>([](ReqSetGameInfo2& r) {
    r.Value1 = 1;
    r.Value2 = 2;
    r.Value3 = 3;
    r.Value4 = 4;
    PutUtf16(r.Name1, u"game");
    PutUtf16(r.Name2, u"zone");
  });
  Answer<kCmdSetGameInfo> game;
  ASSERT_TRUE(client_.Await<kCmdSetGameInfo>(s, &game));
  expected.push_back(Head(kCmdSetGameInfo, s) +
                     "size=300 Value1=1 Value2=2 Value4=4 Value3=3 Name2=\"zone\" Name1=\"game\" answer=yes");
  s = client_.Send<kCmdSetWindowGameInfo>([](ReqSetGameWindowInfo& r) {
    r.Value1 = 5;
    r.Flag = 1;
  });
  Answer<kCmdSetWindowGameInfo> window;
  ASSERT_TRUE(client_.Await<kCmdSetWindowGameInfo>(s, &window));
  expected.push_back(Head(kCmdSetWindowGameInfo, s) + "size=40 Value1=5 Value2=0 Value3=0 Flag=1 answer=yes");

  // No answers to these two: the answer to the request after them is the
  // next message (the service handles one message at a time, in order).
  s = client_.Send<kCmdUpdateWindowGameHandle>([](ReqUpdateGameWindowHandle& r) { r.Value = 0x1234; });
  expected.push_back(Head(kCmdUpdateWindowGameHandle, s) + "size=28 Value=4660 answer=none");
  s = client_.Send<kCmdUpdateGameInfo>([](ReqUpdateGameInfo& r) { r.Value1 = 10; });
  expected.push_back(Head(kCmdUpdateGameInfo, s) + "size=32 Value1=10 Value2=0 answer=none");

  s = client_.Send<kCmdDelLoginState2>([](ReqDelAccountState2& r) {
    PutUtf16(r.Name1, u"alice");
    PutUtf16(r.Name2, u"north");
  });
  ASSERT_TRUE(client_.WaitCount(1, 5000));
  auto next = client_.Take();
  ASSERT_EQ(1u, next.size());
  Answer<kCmdDelLoginState2> del;
  ASSERT_TRUE(del.Decode(next[0].data(), (uint32_t)next[0].size()));
  EXPECT_EQ(kCmdDelLoginState2, del.GetCommand());
  EXPECT_EQ(s, del.GetSequence());
  EXPECT_EQ(1u, del.GetPayload().Value);
  expected.push_back(Head(kCmdDelLoginState2, s) + "size=288 Value=0 Name2=\"north\" Name1=\"alice\" answer=yes");

  s = client_.Send<kCmdGetLoginState2>(Names(u"alice", u"north"));
  ASSERT_TRUE(client_.Await<kCmdGetLoginState2>(s, &short_form));
  EXPECT_EQ(1u, short_form.GetResult());
  EXPECT_EQ("", GetByteText(short_form.GetPayload().Text));
  expected.push_back(Head(kCmdGetLoginState2, s) + "size=284 Name2=\"north\" Name1=\"alice\" answer=yes");

  EXPECT_EQ("received 0", bystander.Command("received"));
  EXPECT_EQ(expected, FileLines(journal));

  ASSERT_TRUE(service.RequestStop());
  DWORD code = 99;
  ASSERT_TRUE(service.WaitExit(10000, &code));
  EXPECT_EQ(0u, code);
  EXPECT_EQ(0u, RecordOf(service.Pid()).node_id);
  EXPECT_FALSE(MutexExists());
  const std::vector<std::string> lines = service.Lines();
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ("stopped: " + std::to_string(expected.size()) + " messages received, 1 accounts", lines[1]);
  EXPECT_EQ("account name1=\"bob\" name2=\"south\" value1=7 value2=8 value3=9 text=\"away\"", lines[2]);
  EXPECT_EQ("game value1=10 value2=0 value3=3 value4=4 name1=\"game\" name2=\"zone\"", lines[3]);
  EXPECT_EQ("window value1=5 value2=0 value3=0 flag=1 handle=0x1234", lines[4]);
  DeleteFileW(journal.c_str());
}

TEST_F(StateServiceTest, StopCommandEndsTheServiceAndLeavesNoRecord) {
  // Held open, so that the segment outlives the service.
  CClientServerDataManager ports;
  ASSERT_TRUE(ports.Init("GROUPQUICK200", 1000));
  StateServiceProcess service;
  ASSERT_TRUE(service.WaitReady());
  ASSERT_NE(0u, RecordOf(service.Pid()).node_id);
  EXPECT_EQ(service.UdpPort(), ports.Find());
  // A second service finds the mutex and does not start.
  {
    StateServiceProcess second;
    DWORD code = 99;
    ASSERT_TRUE(second.WaitExit(20000, &code));
    EXPECT_EQ(1u, code);
  }
  StateServiceProcess stopper({L"--stop", std::to_wstring(service.Pid())});
  DWORD code = 99;
  ASSERT_TRUE(stopper.WaitExit(20000, &code));
  EXPECT_EQ(0u, code);
  EXPECT_EQ(std::vector<std::string>{"stopped " + std::to_string(service.Pid())}, stopper.Lines());
  ASSERT_TRUE(service.WaitExit(1000, &code));
  EXPECT_EQ(0u, code);
  EXPECT_EQ(0u, RecordOf(service.Pid()).node_id);
  EXPECT_EQ(0u, ports.Find());
  EXPECT_FALSE(MutexExists());

  // Nobody left to stop.
  StateServiceProcess again({L"--stop", std::to_wstring(service.Pid())});
  ASSERT_TRUE(again.WaitExit(20000, &code));
  EXPECT_EQ(1u, code);
}

// Ctrl-C needs a console that the service shares with the sender:
// ctrl_c_helper makes one, runs the service on it and reports.
TEST(StateServiceConsoleTest, CtrlCStopsItCleanly) {
  ChildProcess helper;
  ASSERT_TRUE(helper.Start(L"ctrl_c_helper.exe", {}));
  ASSERT_TRUE(helper.WaitExit(60000));
  DWORD code = 99;
  helper.GetExitCode(&code);
  EXPECT_EQ(0u, code) << "see ctrl_c_helper.cpp for the meaning";
}

TEST_F(StateServiceTest, NoMutexRunsWithoutIt) {
  StateServiceProcess service({L"--no-mutex"});
  ASSERT_TRUE(service.WaitReady());
  EXPECT_FALSE(MutexExists());
  const uint32_t s = client_.Send<kCmdGetLoginState2>(Names(u"a", u"b"));
  Answer<kCmdGetLoginState2> answer;
  EXPECT_TRUE(client_.Await<kCmdGetLoginState2>(s, &answer));
}

TEST_F(StateServiceTest, NoAnswerWithholdsOnlyThatCommand) {
  const std::wstring journal = TempFile(L"orv-svc-withheld-");
  StateServiceProcess service({L"--no-answer", L"0x20001023", L"--journal", journal});
  ASSERT_TRUE(service.WaitReady());
  const uint32_t withheld = client_.Send<kCmdSetLoginState2>(SetState(u"a", u"b", 1, "t"));
  const uint32_t s = client_.Send<kCmdGetLoginState2>(Names(u"a", u"b"));
  Answer<kCmdGetLoginState2> answer;
  ASSERT_TRUE(client_.Await<kCmdGetLoginState2>(s, &answer));  // the only message
  EXPECT_EQ("t", GetByteText(answer.GetPayload().Text));     // yet it was served
  const std::vector<std::string> lines = FileLines(journal);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(Head(kCmdSetLoginState2, withheld) +
                "size=376 Value1=1 Value2=2 Value3=3 Name1=\"a\" Name2=\"b\" Text=\"t\" answer=withheld",
            lines[0]);
  service.RequestStop();
  DWORD code = 0;
  service.WaitExit(10000, &code);
  DeleteFileW(journal.c_str());
}

TEST_F(StateServiceTest, DelayHoldsTheAnswerBack) {
  StateServiceProcess service({L"--delay", L"400"});
  ASSERT_TRUE(service.WaitReady());
  const DWORD start = GetTickCount();
  const uint32_t s = client_.Send<kCmdGetLoginState3>(Names(u"a", u"b"));
  Answer<kCmdGetLoginState3> answer;
  ASSERT_TRUE(client_.Await<kCmdGetLoginState3>(s, &answer));
  EXPECT_GE(GetTickCount() - start, 390u);
}

TEST_F(StateServiceTest, WrongSequenceFirstThenTheRightOne) {
  StateServiceProcess service({L"--wrong-sequence-first"});
  ASSERT_TRUE(service.WaitReady());
  const uint32_t s = client_.Send<kCmdGetLoginState2>(Names(u"a", u"b"));
  ASSERT_TRUE(client_.WaitCount(2, 5000));
  const auto received = client_.Take();
  ASSERT_EQ(2u, received.size());
  Answer<kCmdGetLoginState2> first, second;
  ASSERT_TRUE(first.Decode(received[0].data(), (uint32_t)received[0].size()));
  ASSERT_TRUE(second.Decode(received[1].data(), (uint32_t)received[1].size()));
  EXPECT_EQ(kCmdGetLoginState2, first.GetCommand());
  EXPECT_EQ(s + 0x80000000u, first.GetSequence());
  EXPECT_EQ(kCmdGetLoginState2, second.GetCommand());
  EXPECT_EQ(s, second.GetSequence());
}

TEST_F(StateServiceTest, AnswerTwiceSendsTheSameAnswerTwice) {
  StateServiceProcess service({L"--answer-twice"});
  ASSERT_TRUE(service.WaitReady());
  const uint32_t s = client_.Send<kCmdDelLoginState2>([](ReqDelAccountState2&) {});
  ASSERT_TRUE(client_.WaitCount(2, 5000));
  const auto received = client_.Take();
  ASSERT_EQ(2u, received.size());
  EXPECT_EQ(received[0], received[1]);
  Answer<kCmdDelLoginState2> answer;
  ASSERT_TRUE(answer.Decode(received[0].data(), (uint32_t)received[0].size()));
  EXPECT_EQ(s, answer.GetSequence());
}

TEST_F(StateServiceTest, WrongCommandLineIsRefused) {
  StateServiceProcess service({L"--delay", L"soon"});
  DWORD code = 0;
  ASSERT_TRUE(service.WaitExit(20000, &code));
  EXPECT_EQ(2u, code);
  EXPECT_TRUE(service.Lines().empty());
}

}  // namespace

}  // namespace orv
