// One named file mapping backed by the paging file and its view.
#pragma once

#include <cstdint>

#include "base/scoped_handle.h"
#include "registry/mapped_view.h"

namespace orv {

class CSharedDataBase {
 public:
  CSharedDataBase() = default;
  ~CSharedDataBase() { Close(); }
  CSharedDataBase(const CSharedDataBase&) = delete;
  CSharedDataBase& operator=(const CSharedDataBase&) = delete;

  // Creates the mapping (or attaches to an existing one) and maps `size`
  // bytes writable. 0 when this call created it, 183 (ERROR_ALREADY_EXISTS)
  // when it existed, any other value is the failure's system error code.
  uint32_t Init(const char* mapping_name, uint32_t size);
  // Attaches read-only to an existing mapping, the whole of it.
  bool Open(const char* mapping_name);
  void Close();

  void* GetData() const { return view_.Get(); }
  // Bytes mapped: the given size after Init, the whole mapping after Open;
  // 0 when nothing is mapped.
  size_t Size() const { return view_.Size(); }
  // False after Open: the view is read-only and must never be written.
  bool Writable() const { return view_.Writable(); }

 private:
  ScopedHandle mapping_;
  MappedView view_;
};

}  // namespace orv
