// A registry segment opened read-only for inspection: no lock is taken and
// nothing is ever written. The segment is outside input; it is read only
// through the bounds-checked reader, limited to what is really mapped.
#pragma once

#include <cstddef>
#include <string>

#include "registry/segment_span.h"
#include "registry/shared_data_base.h"

namespace orv {

class ReadOnlySegment {
 public:
  using Check = bool (*)(const SegmentReader& segment);

  // Opens `mapping_name` and runs `check` on it. On failure `error` gets a
  // one-line reason naming `what` ("node registry of group X").
  bool Open(const std::string& mapping_name, size_t size, Check check, const std::string& what,
            std::string* error);
  // Whether the last Open failed because the segment does not exist.
  bool Missing() const { return missing_; }
  SegmentReader Reader() const;

 private:
  CSharedDataBase segment_;
  size_t size_ = 0;
  bool missing_ = false;
};

}  // namespace orv
