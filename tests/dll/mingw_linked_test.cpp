// A MinGW program linked against the DLL's import library (not loaded by
// hand): the loader binds the decorated stdcall references to the plain
// export names.
#include <gtest/gtest.h>

#include "orvlumenclient.h"

namespace orv {

TEST(MingwLinked, ImportsBindToTheExports) {
  IOrvStateClient* state = orvCreateStateClient();
  ASSERT_NE(state, nullptr);
  unsigned int count = 0, size = 0;
  EXPECT_EQ(state->GetAccountList2(0, nullptr, nullptr, &count, &size), 1);
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(size, 260u);
  orvReleaseStateClient(state);

  IOrvWebStateClient* web = orvCreateWebStateClient();
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->NotifyTicketExpired(nullptr, nullptr), 0);
  orvReleaseWebStateClient(web);
}

}  // namespace orv
