#include "ppnet/protected_process_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {

namespace {

std::vector<uint8_t> Image(uint32_t id, uint32_t protege, uint32_t protector, uint32_t pid) {
  ProtectedProcessRecord r;
  r.protege_id = protege;
  r.protector_id = protector;
  r.protege_process_id = pid;
  uint8_t bytes[ProtectedProcessRecord::kSize];
  r.Write(bytes);
  std::vector<uint8_t> image(bytes, bytes + sizeof bytes);
  image[0] = static_cast<uint8_t>(id);
  image[1] = static_cast<uint8_t>(id >> 8);
  return image;
}

TEST(ProtectedProcessRecord, WritesTheWireLayoutAndReadsItBack) {
  const std::vector<uint8_t> image = Image(0x1001, 0x11223344, 0x55667788, 0x99AABBCC);
  const uint8_t expected[20] = {0x01, 0x10, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x44, 0x33,
                                0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0xCC, 0xBB, 0xAA, 0x99};
  EXPECT_EQ(image, std::vector<uint8_t>(expected, expected + 20));
  ProtectedProcessRecord r;
  ASSERT_TRUE(ProtectedProcessRecord::Parse(image.data(), image.size(), &r));
  EXPECT_EQ(r.protege_id, 0x11223344u);
  EXPECT_EQ(r.protector_id, 0x55667788u);
  EXPECT_EQ(r.protege_process_id, 0x99AABBCCu);
}

TEST(ProtectedProcessRecord, RefusesOtherLengthsAndIds) {
  std::vector<uint8_t> image = Image(0x1001, 1, 2, 3);
  const size_t sizes[] = {0, 8, 19};
  for (size_t size : sizes) {
    ProtectedProcessRecord r;
    r.protege_id = 77;
    EXPECT_FALSE(ProtectedProcessRecord::Parse(image.data(), size, &r)) << size;
    EXPECT_EQ(r.protege_id, 77u) << "a refused record leaves the output alone";
  }
  image.push_back(0);
  ProtectedProcessRecord r;
  EXPECT_FALSE(ProtectedProcessRecord::Parse(image.data(), 21, &r));
  const std::vector<uint8_t> heartbeat_id = Image(0x1002, 1, 2, 3);
  EXPECT_FALSE(ProtectedProcessRecord::Parse(heartbeat_id.data(), 20, &r));
  EXPECT_FALSE(ProtectedProcessRecord::Parse(nullptr, 20, &r));
}

}  // namespace

}  // namespace orv
