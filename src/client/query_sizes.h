// Sizes that both clients' queries report and require.
#pragma once

#include <cstdint>

namespace orv {

// The smallest `text` buffer a query accepts, and what its size query reports.
constexpr unsigned int kQueryTextSize = 80;
// What the account-list size query reports: buffers, and bytes per buffer
// (also the smallest `size` the list accepts).
constexpr unsigned int kAccountListCount = 100;
constexpr unsigned int kAccountEntrySize = 260;

}  // namespace orv
