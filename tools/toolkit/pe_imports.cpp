#include "toolkit/pe_imports.h"

#include <cstdio>

namespace orv {

namespace {

// The imports a real DLL has are a few dozen; more means a damaged table.
constexpr size_t kMaxDescriptors = 1024;
constexpr size_t kMaxNameLength = 255;

constexpr uint16_t kMachineI386 = 0x14c;
constexpr uint16_t kMachineAmd64 = 0x8664;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Has(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  bool U16(uint64_t offset, uint16_t* value) const {
    if (!Has(offset, 2)) return false;
    *value = static_cast<uint16_t>(data_[offset] | (data_[offset + 1] << 8));
    return true;
  }
  bool U32(uint64_t offset, uint32_t* value) const {
    if (!Has(offset, 4)) return false;
    *value = static_cast<uint32_t>(data_[offset]) |
             (static_cast<uint32_t>(data_[offset + 1]) << 8) |
             (static_cast<uint32_t>(data_[offset + 2]) << 16) |
             (static_cast<uint32_t>(data_[offset + 3]) << 24);
    return true;
  }
  uint8_t At(uint64_t offset) const { return data_[offset]; }

 private:
  const uint8_t* data_;
  size_t size_;
};

struct Section {
  uint32_t address;  // VirtualAddress
  uint32_t raw_size;
  uint32_t raw_offset;
};

// The file offset of an address of the loaded image; false when no
// section's file data holds it.
bool FileOffset(const std::vector<Section>& sections, uint32_t address, uint64_t* offset) {
  for (const Section& s : sections) {
    if (address >= s.address && address - s.address < s.raw_size) {
      *offset = static_cast<uint64_t>(s.raw_offset) + (address - s.address);
      return true;
    }
  }
  return false;
}

// A zero-terminated DLL name of printable ASCII.
bool ReadName(const Bytes& file, uint64_t offset, std::string* name) {
  name->clear();
  for (size_t i = 0; i <= kMaxNameLength; ++i) {
    if (!file.Has(offset + i, 1)) return false;
    const uint8_t c = file.At(offset + i);
    if (c == 0) return !name->empty();
    if (c < 0x20 || c > 0x7E) return false;
    name->push_back(static_cast<char>(c));
  }
  return false;
}

}  // namespace

bool ReadPeImports(const uint8_t* bytes, size_t size, PeImports* out) {
  *out = PeImports();
  if (bytes == nullptr) return false;
  const Bytes file(bytes, size);
  uint16_t mz = 0;
  uint32_t pe_offset = 0;
  uint32_t signature = 0;
  if (!file.U16(0, &mz) || mz != 0x5A4D || !file.U32(0x3C, &pe_offset) ||
      !file.U32(pe_offset, &signature) || signature != 0x00004550) {
    return false;
  }
  const uint64_t coff = static_cast<uint64_t>(pe_offset) + 4;
  uint16_t section_count = 0;
  uint16_t optional_size = 0;
  uint16_t magic = 0;
  if (!file.U16(coff, &out->machine) || !file.U16(coff + 2, &section_count) ||
      !file.U16(coff + 16, &optional_size) || !file.U16(coff + 20, &magic)) {
    return false;
  }
  const uint64_t optional = coff + 20;
  // PE32 and PE32+ differ in where the data directories start.
  uint64_t directory_count_at = 0;
  if (magic == 0x10B) {
    directory_count_at = optional + 92;
  } else if (magic == 0x20B) {
    directory_count_at = optional + 108;
  } else {
    return false;
  }
  uint32_t directory_count = 0;
  uint32_t import_address = 0;
  if (!file.U32(directory_count_at, &directory_count)) return false;
  // The import directory is entry 1; an image without it imports nothing.
  if (directory_count < 2 || directory_count_at + 4 + 16 > optional + optional_size) return true;
  if (!file.U32(directory_count_at + 4 + 8, &import_address)) return false;
  if (import_address == 0) return true;

  std::vector<Section> sections;
  const uint64_t table = optional + optional_size;
  for (uint16_t i = 0; i < section_count; ++i) {
    const uint64_t at = table + 40ull * i;
    Section s;
    if (!file.U32(at + 12, &s.address) || !file.U32(at + 16, &s.raw_size) ||
        !file.U32(at + 20, &s.raw_offset)) {
      return false;
    }
    sections.push_back(s);
  }

  uint64_t descriptor = 0;
  if (!FileOffset(sections, import_address, &descriptor)) return false;
  for (size_t i = 0; i < kMaxDescriptors; ++i, descriptor += 20) {
    uint32_t words[5];
    for (int w = 0; w < 5; ++w) {
      if (!file.U32(descriptor + 4 * w, &words[w])) return false;
    }
    if (words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0 && words[4] == 0) {
      return true;  // the table's terminator
    }
    uint64_t name_at = 0;
    std::string name;
    if (!FileOffset(sections, words[3], &name_at) || !ReadName(file, name_at, &name)) {
      return false;
    }
    out->dlls.push_back(name);
  }
  return false;
}

std::string MachineName(uint16_t machine) {
  if (machine == kMachineI386) return "32-bit x86";
  if (machine == kMachineAmd64) return "64-bit x86-64";
  char text[32];
  std::snprintf(text, sizeof text, "machine 0x%04x", machine);
  return text;
}

}  // namespace orv
