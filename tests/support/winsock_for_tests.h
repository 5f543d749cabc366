// Tests start Windows Sockets themselves; in the library the process
// environment does it when the module loads.
#pragma once

#include <winsock2.h>

namespace orv {

struct WinsockForTests {
  WinsockForTests() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockForTests() { WSACleanup(); }
};

}  // namespace orv
