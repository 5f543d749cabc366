// Test helper: a game in a process of its own that uses orvlumenclient.dll
// (beside it) as a game does. The client is made on the main thread, which
// runs no message loop of its own: only the client's waits pump its queue.
//   game_helper state|web|both
// ("both": a state client and a web client). Prints "ready <process id>
// <main thread id>" once the clients are made ("failed" when they are not),
// then takes commands on standard input, one per line, each answered with
// one line:
//   set <name> <text>   SetLoginState2 / SetLoginState (name, name, 1, 2, 3,
//                       text), each client: "set <result>" (the lowest)
//   get <name>          GetLoginState3 (name, name) / GetLoginState (name),
//                       each client: "get <result> <value> <text>" (the last;
//                       result the lowest)
//   free-library        FreeLibrary of the game's reference, the clients
//                       kept: "freed <1 while the DLL is still mapped, else 0>"
//   pump <ms>           answers "pumping", runs this thread's queue for <ms>
//                       as a game's loop does, then prints "pumped"
//   release             releases the clients through the functions taken at
//                       load: "released <1 while the DLL is still mapped>"
//   mapped              "mapped <1 while the DLL is mapped, else 0>"
//   release-elsewhere   queues a message for every window of this process,
//                       releases the client on another thread, which then
//                       frees the DLL, and runs this thread's queue for a
//                       while as a game's loop does: "released <windows of
//                       this process left>"
//   quit                releases the client and ends (so does the end of the input)
#include <windows.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/client_dll.h"
#include "support/helper_stdio.h"
#include "support/window_probe.h"

namespace orv {

namespace {

// The clients, made through the DLL's exports on this thread.
class GameClient {
 public:
  bool Make(bool state, bool web) {
    dll_.reset(new ClientDll);
    if (!dll_->Loaded()) return false;
    if (state) state_ = dll_->State();
    if (web) web_ = dll_->Web();
    return (!state || state_ != nullptr) && (!web || web_ != nullptr);
  }

  int Set(const std::string& name, const std::string& text) {
    int result = 1;
    if (state_) result &= state_->SetLoginState2(name.c_str(), name.c_str(), 1, 2, 3, text.c_str());
    if (web_) result &= web_->SetLoginState(name.c_str(), name.c_str(), 1, 2, 3, text.c_str());
    return result;
  }

  int Get(const std::string& name, unsigned int* value, char (&text)[80]) {
    char data[1024] = {};
    int result = 1;
    if (state_) {
      unsigned int size = sizeof text;
      result &= state_->GetLoginState3(name.c_str(), name.c_str(), value, data, text, &size);
    }
    if (web_) {
      unsigned int size = sizeof text;
      result &= web_->GetLoginState(name.c_str(), value, data, text, &size);
    }
    return result;
  }

  // The game lets go of the DLL; the clients stay.
  void FreeLibraryOnly() { dll_->Free(); }

  // Releases the clients, then frees the DLL (when not done before), on the
  // calling thread.
  void ReleaseAndFree() {
    state_.reset();
    web_.reset();
    dll_.reset();
  }

 private:
  std::unique_ptr<ClientDll> dll_;
  ClientDll::StateClient state_{nullptr, nullptr};
  ClientDll::WebClient web_{nullptr, nullptr};
};

// This thread's queue, served as a game's own loop serves it, for `ms`.
void RunQueue(DWORD ms) {
  const DWORD start = GetTickCount();
  MSG message;
  while (GetTickCount() - start < ms) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(5);
  }
}

std::string Run(GameClient& client, const std::string& line, bool* quit) {
  std::istringstream in(line);
  std::string command, name, text;
  in >> command >> name >> text;
  if (command == "set") return "set " + std::to_string(client.Set(name, text)) + "\n";
  if (command == "get") {
    char got[80] = {};
    unsigned int value = 0;
    const int result = client.Get(name, &value, got);
    return "get " + std::to_string(result) + " " + std::to_string(value) + " " + got + "\n";
  }
  if (command == "release-elsewhere") {
    const DWORD pid = GetCurrentProcessId();
    // Something for every window to handle once this thread runs its queue.
    for (HWND window : WindowsOfProcess(pid)) PostMessageW(window, WM_APP, 0, 0);
    std::thread([&client] { client.ReleaseAndFree(); }).join();
    RunQueue(300);
    return "released " + std::to_string(WindowsOfProcess(pid).size()) + "\n";
  }
  if (command == "free-library") {
    client.FreeLibraryOnly();
    return std::string("freed ") + (ClientDll::Mapped() ? "1" : "0") + "\n";
  }
  if (command == "pump") {
    WriteStdout("pumping\n");
    RunQueue(static_cast<DWORD>(std::stoul(name)));
    return "pumped\n";
  }
  if (command == "release") {
    client.ReleaseAndFree();
    return std::string("released ") + (ClientDll::Mapped() ? "1" : "0") + "\n";
  }
  if (command == "mapped") return std::string("mapped ") + (ClientDll::Mapped() ? "1" : "0") + "\n";
  if (command == "quit") {
    *quit = true;
    return "bye\n";
  }
  return "?\n";
}

int HelperMain(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "state";
  GameClient client;
  if (!client.Make(kind != "web", kind != "state")) {
    WriteStdout("failed\n");
    return 1;
  }
  WriteStdout("ready " + std::to_string(GetCurrentProcessId()) + " " +
              std::to_string(GetCurrentThreadId()) + "\n");
  std::string line;
  bool quit = false;
  while (!quit && ReadStdinLine(&line)) WriteStdout(Run(client, line, &quit));
  client.ReleaseAndFree();
  return 0;
}

}  // namespace

}  // namespace orv

int main(int argc, char** argv) { return orv::HelperMain(argc, argv); }
