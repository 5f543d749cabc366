// CSocketBase: owner of one socket handle (INVALID_SOCKET when none); closes
// it on destruction. Derived classes say how the socket is made.
// Windows Sockets must be started for the process (the process environment
// does it when the library loads).
#pragma once

#include <winsock2.h>

#include <cstdint>

namespace orv {

class CSocketBase {
 public:
  CSocketBase() = default;
  // Not virtual: a socket object is never deleted through its base.
  ~CSocketBase();
  CSocketBase(const CSocketBase&) = delete;
  CSocketBase& operator=(const CSocketBase&) = delete;

  // Creates the socket (closing any held one first).
  virtual bool _InitSocket() = 0;

  // Closes the held socket, if any; on failure the handle is kept.
  bool _ClearSocket();
  // Binds the held socket to the dotted IPv4 `address` and `port` (0: the
  // system chooses) and reports the port actually bound, 0 on failure.
  uint16_t _BindPort(const char* address, uint16_t port);
  // A port the system considers free right now on `address`, 0 on failure.
  // The socket used for asking is closed again; nothing reserves the port.
  uint16_t GetFreePort(const char* address);

  SOCKET Socket() const { return socket_; }

 protected:
  SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace orv
