// The exports and the two interface implementations, in process: lifetime,
// forwarding and the scope lines around them.
#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/orv_state_client_impl.h"
#include "client/orv_web_state_client_impl.h"
#include "orvlumenclient.h"
#include "support/trace_line_matcher.h"

namespace orv {

namespace {

// True for the exports, the interface implementations and the clients'
// operations; the node and transport layers below them trace themselves too,
// as do the clients' own waits.
bool IsInterfaceScope(const std::string& name) {
  // These two names also begin with "LumenClient::", so they have to be turned away before the
  // prefix tests below would accept them.
  if (name == "LumenClient::WaitResponse" || name == "LumenClient::PostMessageW") return false;
  // rfind with start position 0 can match at the beginning only, which makes it a prefix test. It
  // is case-sensitive and anchored: "COrvX" fails the "orv" test, and "CWebLumenClient::StartUp"
  // fails the "LumenClient::" test, so each has its own prefix here.
  return name.rfind("orv", 0) == 0 || name.rfind("COrv", 0) == 0 ||
         name.rfind("LumenClient::", 0) == 0 || name.rfind("CWebLumenClient::", 0) == 0;
}

// The function name of a tracer line ("<level> TH: n TS: n <function> ...").
std::string FunctionOf(const std::string& line) {
  // The marker is five characters long, so at + 5 is the first digit of the number, and the next
  // space ends that number. In " TS: 12 Foo Bar" the marker is at 0, the space at 7 and the
  // following one at 11, which gives "Foo". A line without the marker, or with nothing after the
  // number, gives an empty name, which IsInterfaceScope rejects.
  size_t at = line.find(" TS: ");
  if (at == std::string::npos) return std::string();
  at = line.find(' ', at + 5);
  if (at == std::string::npos) return std::string();
  const size_t end = line.find(' ', at + 1);
  return line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The interface scopes' entry and exit lines, in order, as "+name" and "-name".
std::vector<std::string> Scopes(const TraceCapture& cap) {
  std::vector<std::string> out;
  for (const std::string& message : cap.Messages()) {
    const std::string entry = "Entry function ", exit = "Exit function ";
    std::string name;
    char sign = 0;
    if (message.rfind(entry, 0) == 0) {
      // The extra 1 drops the character that ends the message after the name; left in, the name
      // would equal none of the expected strings.
      name = message.substr(entry.size(), message.size() - entry.size() - 1);
      sign = '+';
    } else if (message.rfind(exit, 0) == 0) {
      // An exit message carries a measured time after the name. It differs from run to run, so the
      // text is cut there to leave something that can be compared.
      const std::string rest = message.substr(exit.size());
      name = rest.substr(0, rest.find(" time cost "));
      sign = '-';
    }
    // A sign still at 0 marks a message that is neither entry nor exit. Filtering by name here
    // keeps the order of the remaining scopes, so nesting shows as "+a", "+b", "-b", "-a".
    if (sign != 0 && IsInterfaceScope(name)) out.push_back(sign + name);
  }
  return out;
}

// Lines the interface layer wrote itself, besides its scope lines.
std::vector<std::string> InterfaceMessages(const TraceCapture& cap) {
  std::vector<std::string> out;
  for (const std::string& line : cap.Lines()) {
    const std::string function = FunctionOf(line);
    if (!IsInterfaceScope(function)) continue;
    // The text starts one separator after the function name. Taking it from the full line, not
    // from Messages(), is what allows filtering by the function that wrote it.
    const std::string message = line.substr(line.find(function) + function.size() + 1);
    if (message.rfind("Entry function ", 0) == 0 || message.rfind("Exit function ", 0) == 0 ||
        message.rfind("Function ", 0) == 0) {
      continue;
    }
    out.push_back(message);
  }
  return out;
}

using Strings = std::vector<std::string>;

// The capture has to exist before the factory runs, or the entry line of the export would be
// missed.
TEST(StateClientExports, CreateStartsTheClientAndReleaseDestroysIt) {
  TraceCapture cap;
  IOrvStateClient* client = orvCreateStateClient();
  ASSERT_NE(client, nullptr);
  // The cast is valid because the factory builds exactly this implementation type. The handle is
  // copied out now since the client is gone after the release, while IsWindow needs nothing but
  // the handle value.
  const HWND window = static_cast<COrvStateClientImpl*>(client)->Client().Window();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(Scopes(cap), (Strings{"+orvCreateStateClient", "+LumenClient::StartUp",
                                  "-LumenClient::StartUp", "-orvCreateStateClient"}));

  // Without this the creation scopes would precede those of the release, and the exact comparison
  // below would fail.
  cap.Clear();
  orvReleaseStateClient(client);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(Scopes(cap),
            (Strings{"+orvReleaseStateClient", "+COrvStateClientImpl::~COrvStateClientImpl",
                     "+LumenClient::ShutDown", "-LumenClient::ShutDown",
                     "-COrvStateClientImpl::~COrvStateClientImpl", "-orvReleaseStateClient"}));
  // An empty list also shows that the stop inside the destructor succeeded, because a failed one
  // writes a line under the destructor's name.
  EXPECT_TRUE(InterfaceMessages(cap).empty());
}

TEST(StateClientExports, ReleaseAfterShutDownThroughTheInterfaceStopsASecondTime) {
  IOrvStateClient* client = orvCreateStateClient();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->ShutDown(), 1);
  // Capturing starts after the explicit stop, so index 2 below is the destructor's own: 0 is the
  // release export, 1 the destructor, 2 the stop.
  TraceCapture cap;
  orvReleaseStateClient(client);
  EXPECT_EQ(Scopes(cap)[2], "+LumenClient::ShutDown");
  // The second stop succeeds too: no "ShutDown Failed" line.
  EXPECT_TRUE(InterfaceMessages(cap).empty());
}

// Unlike the state client, the web client opens a further scope for its message window while
// starting, so six scope lines are expected here instead of four.
TEST(WebStateClientExports, CreateStartsTheClientAndReleaseDestroysIt) {
  TraceCapture cap;
  IOrvWebStateClient* client = orvCreateWebStateClient();
  ASSERT_NE(client, nullptr);
  const HWND window = static_cast<COrvWebStateClientImpl*>(client)->Client().Window();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(Scopes(cap),
            (Strings{"+orvCreateWebStateClient", "+CWebLumenClient::StartUp",
                     "+CWebLumenClient::InitialMsgWnd", "-CWebLumenClient::InitialMsgWnd",
                     "-CWebLumenClient::StartUp", "-orvCreateWebStateClient"}));

  cap.Clear();
  orvReleaseWebStateClient(client);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(
      Scopes(cap),
      (Strings{"+orvReleaseWebStateClient", "+COrvWebStateClientImpl::~COrvWebStateClientImpl",
               "+CWebLumenClient::ShutDown", "-CWebLumenClient::ShutDown",
               "-COrvWebStateClientImpl::~COrvWebStateClientImpl", "-orvReleaseWebStateClient"}));
}

// The scope opens before the null check, so each export still writes its pair of lines, but no
// destructor or stop appears between them.
TEST(Exports, ReleaseOfNullWritesOnlyItsScope) {
  TraceCapture cap;
  orvReleaseStateClient(nullptr);
  orvReleaseWebStateClient(nullptr);
  EXPECT_EQ(Scopes(cap), (Strings{"+orvReleaseStateClient", "-orvReleaseStateClient",
                                  "+orvReleaseWebStateClient", "-orvReleaseWebStateClient"}));
  EXPECT_TRUE(InterfaceMessages(cap).empty());
}

// Each slot reaches its client operation inside its own scope (none for the
// start, stop and alive slots) and returns the client's result unchanged.
struct Forwarding {
  std::string slot;    // the implementation's scope, or "" for none
  std::string target;  // the client operation's scope
  int result;
  std::function<int()> call;
};

// The capture starts just before the call, so earlier rows leave nothing in it. The exact list
// comparison also fails if a slot reaches a second client operation or closes its scopes in the
// wrong order. SCOPED_TRACE puts the target's name on a failure, since all rows share these lines.
void ExpectForwarding(const Forwarding& f) {
  SCOPED_TRACE(f.target);
  TraceCapture cap;
  EXPECT_EQ(f.call(), f.result);
  if (f.slot.empty()) {
    EXPECT_EQ(Scopes(cap), (Strings{"+" + f.target, "-" + f.target}));
  } else {
    EXPECT_EQ(Scopes(cap), (Strings{"+" + f.slot, "+" + f.target, "-" + f.target, "-" + f.slot}));
  }
}

TEST(StateClientSlots, EverySlotForwardsToItsLumenClientOperation) {
  IOrvStateClient* client = orvCreateStateClient();
  ASSERT_NE(client, nullptr);
  unsigned int value = 0, size = 0, count = 0;
  char text[80];
  const std::string impl = "COrvStateClientImpl::", lumen = "LumenClient::";
  const Forwarding table[] = {
      {impl + "SetLoginState2", lumen + "SetLoginState2", 0,
       [&] { return client->SetLoginState2("a", "b", 1, 2, 3, "t"); }},
      {impl + "GetLoginState2", lumen + "GetLoginState2", 1,
       [&] { return client->GetLoginState2("a", "b", nullptr, &size); }},
      {impl + "GetLoginState3", lumen + "GetLoginState3", 1,
       [&] { return client->GetLoginState3("a", "b", &value, nullptr, nullptr, &size); }},
      {impl + "DelLoginState2", lumen + "DelLoginState2", 0,
       [&] { return client->DelLoginState2("a", "b", 1); }},
      {impl + "GetAccountList2", lumen + "GetAccountEntries2", 1,
       [&] { return client->GetAccountList2(0, nullptr, nullptr, &count, &size); }},
      {"", lumen + "IsServerAlive", 0, [&] { return client->IsServerAlive(); }},
      // No service node runs here: what only sends reaches no one, 0.
      {impl + "SetGameInfo", lumen + "SetGameInfo", 0,
       [&] { return client->SetGameInfo(1, 2, 3, 4, "a", "b"); }},
      {impl + "SetWindowGameInfo", lumen + "SetWindowGameInfo", 0,
       [&] { return client->SetWindowGameInfo(1, 2, 3, 1); }},
      {impl + "UpdateWindowGameHandle", lumen + "UpdateWindowGameHandle", 0,
       [&] { return client->UpdateWindowGameHandle(1); }},
      {impl + "UpdateGameInfo", lumen + "UpdateGameInfo", 0,
       [&] { return client->UpdateGameInfo(1, 2); }},
      {impl + "GetClientVKey", lumen + "GetClientVKey", 0,
       [&] {
         size = 79;
         return client->GetClientVKey("a", "b", &value, nullptr, text, &size);
       }},
      {"", lumen + "ShutDown", 1, [&] { return client->ShutDown(); }},
      {"", lumen + "StartUp", 1, [&] { return client->StartUp(); }},
  };
  for (const Forwarding& f : table) ExpectForwarding(f);
  orvReleaseStateClient(client);
}

// The table has no start or stop rows, as this interface has no such slots; the factory and the
// release cover them. Expected results are specific to this client: SetGameInfo gives 0 here but 1
// in the state client's table.
TEST(WebStateClientSlots, EverySlotForwardsToItsWebClientOperation) {
  IOrvWebStateClient* client = orvCreateWebStateClient();
  ASSERT_NE(client, nullptr);
  unsigned int value = 0, size = 0, count = 0;
  const std::string impl = "COrvWebStateClientImpl::", web = "CWebLumenClient::";
  const Forwarding table[] = {
      {impl + "SetLoginState", web + "SetLoginState", 0,
       [&] { return client->SetLoginState("a", "b", 1, 2, 3, "t"); }},
      {impl + "DelLoginState", web + "DelLoginState", 0,
       [&] { return client->DelLoginState("a", "b", 1); }},
      {impl + "GetAccountList", web + "GetAccountEntries", 1,
       [&] { return client->GetAccountList(nullptr, nullptr, &count, &size); }},
      {impl + "GetLoginState", web + "GetLoginState", 1,
       [&] { return client->GetLoginState("a", &value, nullptr, nullptr, &size); }},
      {impl + "GetClientVKey", web + "GetClientVKey", 1,
       [&] { return client->GetClientVKey("a", &value, nullptr, nullptr, &size, 5); }},
      {"", web + "IsServerAlive", 0, [&] { return client->IsServerAlive(); }},
      {impl + "SetGameInfo", web + "SetGameInfo", 0,
       [&] { return client->SetGameInfo(1, 2, &value, &size); }},
      {impl + "NotifyTicketExpired", web + "NotifyTicketExpired", 0,
       [&] { return client->NotifyTicketExpired(&value, &size); }},
  };
  // ExpectForwarding uses EXPECT checks, which do not stop the test, so a failing row still lets
  // the remaining rows and the release run.
  for (const Forwarding& f : table) ExpectForwarding(f);
  orvReleaseWebStateClient(client);
}

}  // namespace

}  // namespace orv
