// Test support: the caller buffers of an account list, `count` buffers of
// `size` bytes for each of the two arrays, as a game allocates them after the
// size query (filled with 'x', so that a test sees what was written). Owned
// by the test; the pointers stay valid while the object lives. Test-only.
//
//   EntryBuffers buffers(100);
//   client->GetAccountList2(0, buffers.pt.data(), buffers.id.data(), &count, &size);
#pragma once

#include <vector>

namespace orv {

struct EntryBuffers {
  explicit EntryBuffers(unsigned int count, unsigned int size = 260)
      : storage(2 * count, std::vector<char>(size, 'x')) {
    for (unsigned int i = 0; i < count; ++i) {
      pt.push_back(storage[i].data());
      id.push_back(storage[count + i].data());
    }
  }
  std::vector<std::vector<char>> storage;
  std::vector<char*> pt, id;
};

}  // namespace orv
