// The service's model: login states keyed by both names, the 100-account
// limit, Pt entries for repeated ids, the client key and the game reports.
#include "state_model.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {

namespace {

// A fixed secret lets separate models in these tests produce equal keys.
const ClientKeySecret kSecret = {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull};

// Builds names such as "id7"; widening each char is enough because to_string yields only ASCII
// digits here.
std::u16string Numbered(const char16_t* prefix, int i) {
  std::u16string text = prefix;
  for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
  return text;
}

// Two accounts share name1, so a lookup by that name alone would mix them up.
TEST(StateModelTest, LoginStatesAreKeyedByBothNames) {
  StateModel model(kSecret);
  EXPECT_TRUE(model.SetLoginState(u"alice", u"north", {1, 2, 3, "online"}));
  EXPECT_TRUE(model.SetLoginState(u"alice", u"south", {4, 5, 6, "away"}));
  // The same two names in swapped order are a different account.
  EXPECT_EQ(nullptr, model.FindLoginState(u"north", u"alice"));
  ASSERT_NE(nullptr, model.FindLoginState(u"alice", u"north"));
  EXPECT_EQ("online", model.FindLoginState(u"alice", u"north")->text);

  // Setting a known account replaces its state and keeps its place.
  EXPECT_TRUE(model.SetLoginState(u"alice", u"north", {7, 8, 9, "busy"}));
  // Still two accounts: the second set of (alice, north) replaced the state at index 0 and did not
  // append.
  ASSERT_EQ(2u, model.Accounts().size());
  EXPECT_EQ(u"north", model.Accounts()[0].name2);
  EXPECT_EQ(7u, model.Accounts()[0].state.value1);
  EXPECT_EQ("busy", model.Accounts()[0].state.text);

  EXPECT_TRUE(model.DelLoginState(u"alice", u"north"));
  // A second delete finds nothing and reports that by returning false.
  EXPECT_FALSE(model.DelLoginState(u"alice", u"north"));
  EXPECT_EQ(nullptr, model.FindLoginState(u"alice", u"north"));
  ASSERT_EQ(1u, model.Accounts().size());
  // The remaining account has moved from index 1 to index 0.
  EXPECT_EQ(u"south", model.Accounts()[0].name2);
}

// Fills the model to its limit, then checks that only new accounts are turned away.
TEST(StateModelTest, AtMostAHundredAccounts) {
  StateModel model(kSecret);
  // The index makes each name1 distinct; a repeated pair would replace a state and leave the list
  // short of the limit.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(model.SetLoginState(Numbered(u"id", i), u"pt", {}));
  EXPECT_FALSE(model.SetLoginState(u"one-more", u"pt", {}));
  // The refused account must leave no trace.
  EXPECT_EQ(nullptr, model.FindLoginState(u"one-more", u"pt"));
  // A known account can still change, and a deleted one frees a place.
  EXPECT_TRUE(model.SetLoginState(u"id7", u"pt", {1, 1, 1, "x"}));
  EXPECT_TRUE(model.DelLoginState(u"id0", u"pt"));
  EXPECT_TRUE(model.SetLoginState(u"one-more", u"pt", {}));
  EXPECT_EQ(100u, model.Accounts().size());
  // The new account goes to the end and does not take the place that id0 had at the front.
  EXPECT_EQ(u"one-more", model.Accounts().back().name1);
}

// The repeated name1 at positions 0 and 2 tells the lookup by position from the search by name.
TEST(StateModelTest, PtEntryFollowsPositionThenFirstMatch) {
  StateModel model(kSecret);
  model.SetLoginState(u"same", u"first", {});
  model.SetLoginState(u"other", u"second", {});
  model.SetLoginState(u"same", u"third", {});
  EXPECT_EQ(u"first", model.PtEntry(0, u"same"));
  EXPECT_EQ(u"second", model.PtEntry(1, u"other"));
  EXPECT_EQ(u"third", model.PtEntry(2, u"same"));
  EXPECT_EQ(u"first", model.PtEntry(1, u"same"));  // position holds another id
  // A position past the end is allowed and goes straight to the search.
  EXPECT_EQ(u"second", model.PtEntry(99, u"other"));
  EXPECT_EQ(u"", model.PtEntry(0, u"nobody"));
}

// Checks the key's form and what it depends on, not a fixed key text.
TEST(StateModelTest, ClientKeyIsStablePerAccountAndDependsOnTheSecret) {
  StateModel model(kSecret);
  const std::string key = model.ClientKey(u"alice", u"north");
  ASSERT_EQ(32u, key.size());
  EXPECT_EQ(std::string::npos, key.find_first_not_of("0123456789ABCDEF"));
  EXPECT_EQ(key, model.ClientKey(u"alice", u"north"));
  // A second model with the same secret gives the same key, so the key depends on no state of the
  // model.
  EXPECT_EQ(key, StateModel(kSecret).ClientKey(u"alice", u"north"));
  EXPECT_NE(key, model.ClientKey(u"north", u"alice"));
  // Both pairs join to "abc", so the key has to depend on where one name ends and the next begins.
  EXPECT_NE(model.ClientKey(u"ab", u"c"), model.ClientKey(u"a", u"bc"));
  EXPECT_NE(key, StateModel({1, 2}).ClientKey(u"alice", u"north"));
}

// Each update follows a full report, to show which fields it replaces and which it leaves.
TEST(StateModelTest, GameAndWindowReportsAreKept) {
  StateModel model(kSecret);
  EXPECT_FALSE(model.Game().reported);
  EXPECT_FALSE(model.Window().reported);
  model.SetGameInfo(1, 2, 3, 4, u"game", u"zone");
  model.UpdateGameInfo(10, 20);
  EXPECT_TRUE(model.Game().reported);
  EXPECT_EQ(10u, model.Game().value1);
  EXPECT_EQ(20u, model.Game().value2);
  // UpdateGameInfo takes two values only, so everything from here to the names must still be from
  // SetGameInfo.
  EXPECT_EQ(3u, model.Game().value3);
  EXPECT_EQ(4u, model.Game().value4);
  EXPECT_EQ(u"game", model.Game().name1);
  EXPECT_EQ(u"zone", model.Game().name2);

  model.SetWindowInfo(5, 6, 7, 1);
  model.UpdateWindowHandle(0x10066);
  EXPECT_TRUE(model.Window().reported);
  EXPECT_EQ(7u, model.Window().value3);
  EXPECT_EQ(1u, model.Window().flag);
  EXPECT_TRUE(model.Window().handle_reported);
  EXPECT_EQ(0x10066u, model.Window().handle);
}

}  // namespace

}  // namespace orv
