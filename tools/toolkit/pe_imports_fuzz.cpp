// Fuzz target: any bytes as a DLL file whose imports orvctl reads, and
// well-formed DLL images built here from the input (machine, PE32 or PE32+,
// the imported names), so that a reading gone wrong shows as well as one
// gone out of bounds:
//   - any bytes: a reading that succeeds found the "MZ" and "PE" signatures
//     and the machine where the file has them, and every name it gives is
//     a zero-terminated run of printable bytes of the file;
//   - a built image reads back as exactly the machine and names it was
//     built from, in order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/fuzz_check.h"
#include "toolkit/pe_imports.h"

namespace orv {

namespace {

uint32_t U16At(const uint8_t* bytes, size_t at) { return bytes[at] | bytes[at + 1] << 8; }
uint32_t U32At(const uint8_t* bytes, size_t at) {
  return U16At(bytes, at) | U16At(bytes, at + 2) << 16;
}

void Put16(std::vector<uint8_t>* image, size_t at, uint32_t value) {
  (*image)[at] = static_cast<uint8_t>(value);
  (*image)[at + 1] = static_cast<uint8_t>(value >> 8);
}
void Put32(std::vector<uint8_t>* image, size_t at, uint32_t value) {
  Put16(image, at, value & 0xFFFF);
  Put16(image, at + 2, value >> 16);
}

// A name the file holds: printable bytes followed by a zero.
bool InFile(const uint8_t* bytes, size_t size, const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  for (char c : name) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  for (size_t at = 0; at + name.size() < size; ++at) {
    if (std::memcmp(bytes + at, name.data(), name.size()) == 0 && bytes[at + name.size()] == 0)
      return true;
  }
  return false;
}

void CheckAnyBytes(const uint8_t* bytes, size_t size) {
  PeImports imports;
  const bool ok = ReadPeImports(bytes, size, &imports);
  for (const std::string& name : imports.dlls) ORV_FUZZ_CHECK(InFile(bytes, size, name));
  if (!ok) return;
  ORV_FUZZ_CHECK(size >= 0x40 && bytes[0] == 'M' && bytes[1] == 'Z');
  const uint32_t pe = U32At(bytes, 0x3C);
  ORV_FUZZ_CHECK(uint64_t{pe} + 6 <= size && std::memcmp(bytes + pe, "PE\0\0", 4) == 0);
  ORV_FUZZ_CHECK(imports.machine == U16At(bytes, pe + 4));
}

// A DLL image: headers, one section at address 0x1000 holding the import
// descriptors and then the names.
std::vector<uint8_t> BuildImage(uint16_t machine, bool pe32_plus,
                                const std::vector<std::string>& names) {
  constexpr uint32_t kPe = 0x40, kCoff = kPe + 4, kOptional = kCoff + 20;
  constexpr uint32_t kRaw = 0x200, kAddress = 0x1000;
  const uint32_t directories = kOptional + (pe32_plus ? 112 : 96);
  const uint32_t optional_size = directories - kOptional + 2 * 16;
  const uint32_t section_table = kOptional + optional_size;
  const uint32_t descriptors = static_cast<uint32_t>(names.size() + 1) * 20;
  uint32_t data_size = descriptors;
  for (const std::string& name : names) data_size += static_cast<uint32_t>(name.size()) + 1;

  std::vector<uint8_t> image(kRaw + data_size, 0);
  image[0] = 'M';
  image[1] = 'Z';
  Put32(&image, 0x3C, kPe);
  std::memcpy(&image[kPe], "PE\0\0", 4);
  Put16(&image, kCoff, machine);
  Put16(&image, kCoff + 2, 1);  // one section
  Put16(&image, kCoff + 16, optional_size);
  Put16(&image, kOptional, pe32_plus ? 0x20B : 0x10B);
  Put32(&image, directories - 4, 2);  // export and import directory
  Put32(&image, directories + 8, kAddress);
  Put32(&image, directories + 12, descriptors);
  Put32(&image, section_table + 8, data_size);   // VirtualSize
  Put32(&image, section_table + 12, kAddress);   // VirtualAddress
  Put32(&image, section_table + 16, data_size);  // SizeOfRawData
  Put32(&image, section_table + 20, kRaw);       // PointerToRawData
  uint32_t name_at = descriptors;
  for (size_t i = 0; i < names.size(); ++i) {
    Put32(&image, kRaw + 20 * i + 12, kAddress + name_at);
    std::memcpy(&image[kRaw + name_at], names[i].data(), names[i].size());
    name_at += static_cast<uint32_t>(names[i].size()) + 1;
  }
  return image;
}

void CheckBuilt(const uint8_t* data, size_t size) {
  if (size < 3) return;
  const uint16_t machine = static_cast<uint16_t>(U16At(data, 0));
  const bool pe32_plus = data[2] & 1;
  // The rest: names, each a length byte (1..64) and that many bytes made
  // printable.
  std::vector<std::string> names;
  for (size_t at = 3; at < size && names.size() < 64;) {
    const size_t length = 1 + data[at++] % 64;
    std::string name;
    for (size_t i = 0; i < length && at < size; ++i) name += static_cast<char>(0x20 + data[at++] % 95);
    if (!name.empty()) names.push_back(name);
  }
  const std::vector<uint8_t> image = BuildImage(machine, pe32_plus, names);
  PeImports imports;
  ORV_FUZZ_CHECK(ReadPeImports(image.data(), image.size(), &imports));
  ORV_FUZZ_CHECK(imports.machine == machine);
  ORV_FUZZ_CHECK(imports.dlls == names);
  // Cut short anywhere within the names, the image no longer reads.
  if (!names.empty()) {
    ORV_FUZZ_CHECK(!ReadPeImports(image.data(), image.size() - 1, &imports));
  }
  const std::string text = MachineName(machine);
  if (machine == 0x14c) {
    ORV_FUZZ_CHECK(text == "32-bit x86");
  } else if (machine == 0x8664) {
    ORV_FUZZ_CHECK(text == "64-bit x86-64");
  } else {
    char expected[32];
    std::snprintf(expected, sizeof expected, "machine 0x%04x", machine);
    ORV_FUZZ_CHECK(text == expected);
  }
}

}  // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
  // Byte 0 odd: the rest builds an image; else the rest is the file.
  if (size == 0) return 0;
  if (data[0] & 1) {
    CheckBuilt(data + 1, size - 1);
  } else {
    // An exact-size copy, so that ASan sees any read past the file.
    const std::vector<uint8_t> file(data + 1, data + size);
    CheckAnyBytes(file.data(), file.size());
  }
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
