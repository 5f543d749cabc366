// orv_example_cpp: the state client from C++, on a thread of its own.
//
// A client belongs to the thread that created it: its answers arrive through
// that thread's message queue, so every call and the release must happen
// there. This program gives the client a worker thread: the thread creates
// it, owns it in a std::unique_ptr whose deleter is orvReleaseStateClient,
// records the login state of one account (SetLoginState2), reads it back
// (GetLoginState2), lists the accounts the service knows (GetAccountList2),
// deletes the state (DelLoginState2) and lets the pointer release the client
// before the thread ends. The main thread only waits.
//
// Needs a running state service; the SDK's bin/orv-state-service.exe will
// do. Exit status 0 when every step did what it should, 1 otherwise.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "orvlumenclient.h"

namespace {

// The release function is the deleter: a client is never deleted directly.
using StateClient = std::unique_ptr<IOrvStateClient, decltype(&orvReleaseStateClient)>;

const char kName1[] = "example-cpp";
const char kName2[] = "Game written in C++";
const char kText[] = "hello from C++";

bool Fail(const char* step) {
  std::fprintf(stderr, "orv_example_cpp: %s failed\n", step);
  return false;
}

// GetLoginState2 into a buffer of the size its size query asks for.
bool GetText(IOrvStateClient& client, std::string* text) {
  unsigned int size = 0;
  if (!client.GetLoginState2(kName1, kName2, nullptr, &size)) return false;
  std::vector<char> buffer(size);
  if (!client.GetLoginState2(kName1, kName2, buffer.data(), &size)) return false;
  text->assign(buffer.data());
  return true;
}

bool ListAccounts(IOrvStateClient& client) {
  unsigned int count = 0, size = 0;
  // The size query: how many entries of how many bytes each list needs.
  if (!client.GetAccountList2(0, nullptr, nullptr, &count, &size)) return false;
  std::vector<char> storage(2 * static_cast<size_t>(count) * size);
  std::vector<char*> pt(count), id(count);
  for (unsigned int i = 0; i < count; ++i) {
    pt[i] = &storage[static_cast<size_t>(i) * size];
    id[i] = &storage[static_cast<size_t>(count + i) * size];
  }
  if (!client.GetAccountList2(0, pt.data(), id.data(), &count, &size)) return false;
  std::printf("list: %u account(s)\n", count);
  for (unsigned int i = 0; i < count; ++i) std::printf("  id \"%s\" pt \"%s\"\n", id[i], pt[i]);
  return true;
}

// Runs on the worker thread, from the client's creation to its release.
bool Session() {
  StateClient client(orvCreateStateClient(), &orvReleaseStateClient);
  if (!client) return Fail("orvCreateStateClient");
  // Without a service every awaited call would wait for its answer in vain.
  if (!client->IsServerAlive()) return Fail("IsServerAlive (no state service runs)");

  if (!client->SetLoginState2(kName1, kName2, 4, 5, 6, kText)) return Fail("SetLoginState2");
  std::printf("set: \"%s\" \"%s\" 4 5 6 \"%s\"\n", kName1, kName2, kText);

  std::string text;
  if (!GetText(*client, &text)) return Fail("GetLoginState2");
  std::printf("get: text \"%s\"\n", text.c_str());
  if (text != kText) return Fail("GetLoginState2 (another text)");

  if (!ListAccounts(*client)) return Fail("GetAccountList2");

  if (!client->DelLoginState2(kName1, kName2, 0)) return Fail("DelLoginState2");
  std::printf("delete: \"%s\" \"%s\"\n", kName1, kName2);

  // The service no longer knows the account: its answer is empty.
  if (!GetText(*client, &text)) return Fail("GetLoginState2 after the delete");
  std::printf("get after delete: text \"%s\"\n", text.c_str());
  if (!text.empty()) return Fail("GetLoginState2 after the delete (the text is still there)");
  return true;
}  // `client` is released here, on the thread that created it.

}  // namespace

int main() {
  bool ok = false;
  std::thread worker([&ok] { ok = Session(); });
  worker.join();
  return ok ? 0 : 1;
}
