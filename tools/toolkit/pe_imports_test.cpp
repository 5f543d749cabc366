#include "toolkit/pe_imports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace orv {

namespace {

// A small PE image of one section: its import descriptors at RVA 0x1000
// (file offset 0x200), one per name, the names from RVA 0x1100 on.
struct ImageBuilder {
  bool pe32_plus = false;
  uint16_t machine = 0x14c;
  std::vector<std::string> names = {"KERNEL32.dll", "orvmissing.dll"};

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> image(0x400, 0);
    auto u16 = [&](size_t at, uint16_t v) {
      image[at] = v & 0xff;
      image[at + 1] = v >> 8;
    };
    auto u32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    u16(0, 0x5A4D);
    u32(0x3C, 0x40);
    u32(0x40, 0x00004550);
    const size_t coff = 0x44;
    u16(coff, machine);
    u16(coff + 2, 1);
    const size_t optional = coff + 20;
    const size_t directories = optional + (pe32_plus ? 112 : 96);
    u16(coff + 16, static_cast<uint16_t>(directories + 16 * 8 - optional));
    u16(optional, pe32_plus ? 0x20B : 0x10B);
    u32(directories - 4, 16);
    u32(directories + 8, 0x1000);  // import directory
    const size_t section = directories + 16 * 8;
    u32(section + 12, 0x1000);
    u32(section + 16, 0x200);
    u32(section + 20, 0x200);
    for (size_t i = 0; i < names.size(); ++i) {
      const uint32_t name_rva = 0x1100 + 0x20 * static_cast<uint32_t>(i);
      u32(0x200 + 20 * i + 12, name_rva);
      std::memcpy(&image[name_rva - 0x1000 + 0x200], names[i].c_str(), names[i].size() + 1);
    }
    return image;
  }
};

TEST(PeImports, ReadsMachineAndImportedDllsOfBothFormats) {
  for (bool plus : {false, true}) {
    ImageBuilder builder;
    builder.pe32_plus = plus;
    builder.machine = plus ? 0x8664 : 0x14c;
    const std::vector<uint8_t> image = builder.Build();
    PeImports imports;
    ASSERT_TRUE(ReadPeImports(image.data(), image.size(), &imports)) << plus;
    EXPECT_EQ(imports.machine, builder.machine);
    EXPECT_EQ(imports.dlls, builder.names);
  }
  EXPECT_EQ(MachineName(0x14c), "32-bit x86");
  EXPECT_EQ(MachineName(0x8664), "64-bit x86-64");
  EXPECT_EQ(MachineName(0xaa64), "machine 0xaa64");
}

TEST(PeImports, DamagedImagesFailWithoutReadingOutside) {
  const std::vector<uint8_t> good = ImageBuilder().Build();
  struct Case {
    const char* what;
    size_t offset;  // a byte to change, or the size to cut to
    uint8_t value;
    bool cut;
  } cases[] = {
      {"no MZ", 0, 'X', false},
      {"PE header beyond the file", 0x3D, 0x7F, false},
      {"no PE signature", 0x40, 'X', false},
      {"unknown optional header", 0x58, 0x33, false},
      {"name outside every section", 0x200 + 12 + 1, 0x30, false},
      {"name not printable", 0x300, 0x07, false},
      {"file cut inside the descriptors", 0x210, 0, true},
      {"file cut inside a name", 0x305, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> image = good;
    if (c.cut) {
      image.resize(c.offset);
    } else {
      image[c.offset] = c.value;
    }
    // A copy of exactly the bytes, so that the sanitizer catches a read past them.
    std::vector<uint8_t> exact(image);
    PeImports imports;
    EXPECT_FALSE(ReadPeImports(exact.data(), exact.size(), &imports));
  }
  PeImports imports;
  EXPECT_FALSE(ReadPeImports(nullptr, 0, &imports));

  // An unterminated name that runs to the end of the file.
  std::vector<uint8_t> image = good;
  image.resize(0x30E);
  EXPECT_FALSE(ReadPeImports(image.data(), image.size(), &imports));
}

TEST(PeImports, ImageWithoutImportsHasNone) {
  std::vector<uint8_t> image = ImageBuilder().Build();
  // The import directory's address (PE32: directories at 0x58 + 96).
  std::memset(&image[0x58 + 96 + 8], 0, 4);
  PeImports imports;
  ASSERT_TRUE(ReadPeImports(image.data(), image.size(), &imports));
  EXPECT_TRUE(imports.dlls.empty());
  EXPECT_EQ(imports.machine, 0x14c);
}

}  // namespace

}  // namespace orv
