// What the reference state service knows, all in memory and lost when it
// ends. Platform-free.
//
// - Login states, keyed by the pair of names (name1, name2), compared unit by
//   unit: three values and a short text each. An account is a pair that has a
//   login state; at most kMaxAccounts are known at once, in the order they
//   were first set. Setting a known account replaces its state; a new account
//   beyond the limit is refused. Deleting forgets the account.
// - The account list: the Id entry of an account is its name1, its Pt entry
//   its name2.
// - A client key per account (client_key.h), the same for the whole run.
// - The game information (four values, two names), the window information
//   (three values, a flag) and the window handle that games last reported;
//   an update of the game information replaces its first two values.
//
// Threads: not thread-safe; the service uses it on its receiving thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client_key.h"

namespace orv {

struct LoginState {
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  uint32_t value3 = 0;
  std::string text;  // at most 79 bytes, as received
};

struct AccountState {
  std::u16string name1;
  std::u16string name2;
  LoginState state;
};

struct GameInfo {
  bool reported = false;
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  uint32_t value3 = 0;
  uint32_t value4 = 0;
  std::u16string name1;
  std::u16string name2;
};

struct WindowInfo {
  bool reported = false;
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  uint32_t value3 = 0;
  uint8_t flag = 0;
  bool handle_reported = false;
  uint32_t handle = 0;
};

class StateModel {
 public:
  static constexpr size_t kMaxAccounts = 100;

  explicit StateModel(const ClientKeySecret& secret) : secret_(secret) {}

  // False (nothing changed) for a new account when kMaxAccounts are known.
  bool SetLoginState(const std::u16string& name1, const std::u16string& name2,
                     const LoginState& state);
  // Null for an unknown account; valid until the model changes.
  const LoginState* FindLoginState(const std::u16string& name1,
                                   const std::u16string& name2) const;
  // False when the account was not known.
  bool DelLoginState(const std::u16string& name1, const std::u16string& name2);

  // The known accounts in the order they were first set.
  const std::vector<AccountState>& Accounts() const { return accounts_; }
  // The Pt entry for the Id entry `id` at `position` of a list: the name2 of
  // the account at that position when its name1 is `id` (so that two accounts
  // with the same name1 keep their own entries), else of the first account
  // whose name1 is `id`, else empty.
  std::u16string PtEntry(size_t position, const std::u16string& id) const;

  std::string ClientKey(const std::u16string& name1, const std::u16string& name2) const {
    return ClientKeyText(secret_, name1, name2);
  }

  void SetGameInfo(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4,
                   const std::u16string& name1, const std::u16string& name2);
  void UpdateGameInfo(uint32_t value1, uint32_t value2);
  void SetWindowInfo(uint32_t value1, uint32_t value2, uint32_t value3, uint8_t flag);
  void UpdateWindowHandle(uint32_t handle);
  const GameInfo& Game() const { return game_; }
  const WindowInfo& Window() const { return window_; }

 private:
  std::vector<AccountState>::iterator Find(const std::u16string& name1,
                                           const std::u16string& name2);

  ClientKeySecret secret_;
  std::vector<AccountState> accounts_;
  GameInfo game_;
  WindowInfo window_;
};

}  // namespace orv
