// What orvctl reads from a DLL file to explain why it does not load: the
// machine it was built for and the names of the DLLs it imports. The file is
// outside input (anything may lie beside orvctl under that name): every
// offset is checked against the bytes given, and a damaged file only makes
// the reading fail. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct PeImports {
  uint16_t machine = 0;           // IMAGE_FILE_HEADER.Machine: 0x14c i386, 0x8664 x86-64
  std::vector<std::string> dlls;  // import descriptors' names, in file order
};

// Reads the PE headers and the import directory of a file's `size` bytes.
// False when the bytes are no PE image or its import directory cannot be
// followed; `out` then holds what was read before (the machine, say).
bool ReadPeImports(const uint8_t* bytes, size_t size, PeImports* out);

// "32-bit x86", "64-bit x86-64", or "machine 0x1234".
std::string MachineName(uint16_t machine);

}  // namespace orv
