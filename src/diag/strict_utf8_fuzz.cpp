// Fuzz target: the strict UTF-8 conversion over any bytes. What it takes
// must come back byte for byte through the way back, and every unit it
// writes must form valid UTF-16; what it refuses leaves nothing and names an
// offset inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "diag/strict_utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  std::u16string wide;
  size_t bad = size;
  if (!orv::StrictUtf8ToUtf16(bytes, size, &wide, &bad)) {
    if (!wide.empty() || bad >= size) std::abort();
    // Everything before the offending sequence is well formed.
    std::u16string prefix;
    if (!orv::StrictUtf8ToUtf16(bytes, bad, &prefix)) std::abort();
    return 0;
  }
  std::string back;
  if (!orv::StrictUtf16ToUtf8(wide.data(), wide.size(), &back)) std::abort();
  if (back != std::string(bytes, size)) std::abort();
  return 0;
}
