// One client of the DLL for the length of one command or run: the library
// loaded, a client created through its factory on this thread, and given
// back through the matching release function before the library is freed.
// orvctl's commands and the benchmark drive the DLL through it, as a game
// would. Windows only.
#pragma once

#include <string>

#include "toolkit/client_library.h"

namespace orv {

template <class Interface>
class ClientSession {
 public:
  ClientSession() = default;
  ~ClientSession() {
    if (client_) Release(client_);
  }
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  // False with a one-line reason when the DLL cannot be loaded or the
  // factory returns null.
  bool Open(std::string* error) {
    if (!library_.Load(error)) return false;
    client_ = Create();
    if (!client_) {
      *error = std::string(FactoryName()) + " returned null: the client could not start (" +
               StartHint() + "; see: orvctl doctor)";
      return false;
    }
    return true;
  }

  Interface* operator->() const { return client_; }

 private:
  static const char* FactoryName();
  static const char* StartHint();
  Interface* Create();
  void Release(Interface* client);

  ClientLibrary library_;  // declared first: freed after the client is released
  Interface* client_ = nullptr;
};

using StateSession = ClientSession<IOrvStateClient>;
using WebSession = ClientSession<IOrvWebStateClient>;

template <>
inline const char* StateSession::FactoryName() {
  return "orvCreateStateClient";
}
template <>
inline const char* StateSession::StartHint() {
  return "it joins the node network through the shared registries";
}
template <>
inline IOrvStateClient* StateSession::Create() {
  return library_.create_state();
}
template <>
inline void StateSession::Release(IOrvStateClient* client) {
  library_.release_state(client);
}

template <>
inline const char* WebSession::FactoryName() {
  return "orvCreateWebStateClient";
}
template <>
inline const char* WebSession::StartHint() {
  return "it opens the client-server registry and a UDP port on 127.0.0.1";
}
template <>
inline IOrvWebStateClient* WebSession::Create() {
  return library_.create_web();
}
template <>
inline void WebSession::Release(IOrvWebStateClient* client) {
  library_.release_web(client);
}

}  // namespace orv
