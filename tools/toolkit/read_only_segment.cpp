#include "toolkit/read_only_segment.h"

#include <cstdint>

namespace orv {

bool ReadOnlySegment::Open(const std::string& mapping_name, size_t size, Check check,
                           const std::string& what, std::string* error) {
  segment_.Close();
  size_ = 0;
  missing_ = false;
  if (!segment_.Open(mapping_name.c_str())) {
    missing_ = true;
    *error = "the " + what + " does not exist";
    return false;
  }
  if (segment_.Size() < size) {
    *error = "the " + what + " is smaller than its layout";
    return false;
  }
  size_ = size;
  if (!check(Reader())) {
    *error = "the " + what + " fails its header check";
    return false;
  }
  return true;
}

SegmentReader ReadOnlySegment::Reader() const {
  return SegmentReader(static_cast<const uint8_t*>(segment_.GetData()), size_);
}

}  // namespace orv
