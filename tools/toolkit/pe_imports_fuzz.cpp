// Fuzz target: any bytes as a DLL file whose imports orvctl reads.
#include <cstddef>
#include <cstdint>

#include "toolkit/pe_imports.h"

namespace orv {

int FuzzOneInput(const uint8_t* data, size_t size) {
  PeImports imports;
  ReadPeImports(data, size, &imports);
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
