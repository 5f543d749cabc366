/*
 * Keeps the accounts in one vector and searches it from the front, comparing both names. The
 * vector's order carries meaning: new accounts go to the end, changes happen in place, and PtEntry
 * reads it by position. The game and window reports are single records that later reports
 * overwrite.
 */
#include "state_model.h"

#include <algorithm>

namespace orv {

std::vector<AccountState>::iterator StateModel::Find(const std::u16string& name1,
                                                     const std::u16string& name2) {
  return std::find_if(accounts_.begin(), accounts_.end(), [&](const AccountState& a) {
    return a.name1 == name1 && a.name2 == name2;
  });
}

bool StateModel::SetLoginState(const std::u16string& name1, const std::u16string& name2,
                               const LoginState& state) {
  auto found = Find(name1, name2);
  if (found != accounts_.end()) {
    found->state = state;
    return true;
  }
  // Tested only after the search, so a known account can still change when the list is full.
  if (accounts_.size() >= kMaxAccounts) return false;
  accounts_.push_back(AccountState{name1, name2, state});
  return true;
}

const LoginState* StateModel::FindLoginState(const std::u16string& name1,
                                             const std::u16string& name2) const {
  for (const AccountState& a : accounts_) {
    if (a.name1 == name1 && a.name2 == name2) return &a.state;
  }
  return nullptr;
}

bool StateModel::DelLoginState(const std::u16string& name1, const std::u16string& name2) {
  auto found = Find(name1, name2);
  if (found == accounts_.end()) return false;
  // Later accounts move down one place, which also shifts the positions PtEntry looks at.
  accounts_.erase(found);
  return true;
}

std::u16string StateModel::PtEntry(size_t position, const std::u16string& id) const {
  // With (same, first), (other, second), (same, third), position 2 and "same" give "third";
  // position 1 and "same" fall through to the search and give "first".
  if (position < accounts_.size() && accounts_[position].name1 == id) {
    return accounts_[position].name2;
  }
  for (const AccountState& a : accounts_) {
    if (a.name1 == id) return a.name2;
  }
  return std::u16string();
}

void StateModel::SetGameInfo(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4,
                             const std::u16string& name1, const std::u16string& name2) {
  game_ = GameInfo{true, value1, value2, value3, value4, name1, name2};
}

// Without an earlier SetGameInfo the record still counts as reported, with value3 and value4 at 0
// and both names empty.
void StateModel::UpdateGameInfo(uint32_t value1, uint32_t value2) {
  game_.reported = true;
  game_.value1 = value1;
  game_.value2 = value2;
}

void StateModel::SetWindowInfo(uint32_t value1, uint32_t value2, uint32_t value3, uint8_t flag) {
  window_.reported = true;
  window_.value1 = value1;
  window_.value2 = value2;
  window_.value3 = value3;
  window_.flag = flag;
}

// The handle has a mark of its own, so it can be known while the other window values are not.
void StateModel::UpdateWindowHandle(uint32_t handle) {
  window_.handle_reported = true;
  window_.handle = handle;
}

}  // namespace orv
