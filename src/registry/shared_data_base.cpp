/*
 * Holds a named mapping's handle and its view as a pair: a failure in either step leaves neither
 * behind. Init maps a given length writable, Open maps the whole object read-only, and both close
 * the previous pair first, so a pointer taken from GetData earlier is no longer valid after either
 * call.
 */
#include "registry/shared_data_base.h"

#include <windows.h>

#include "diag/tracer.h"

namespace orv {

uint32_t CSharedDataBase::Init(const char* mapping_name, uint32_t size) {
  ORV_TRACE_SCOPE("CSharedDataBase::Init");
  Close();
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                      mapping_name);
  // Read at once, before another call can replace it: with a valid handle, this code alone tells a
  // new mapping (0) from an existing one (183).
  const DWORD created_code = GetLastError();
  if (!mapping) {
    ORV_LOG(kTraceError, "[!UT-SDB-I!] CreateFileMapping Failed,code = %u\n",
            static_cast<unsigned>(created_code));
    return created_code;
  }
  mapping_.Reset(mapping);
  // An existing mapping smaller than `size` makes this fail, so the view is
  // never shorter than the length recorded for it.
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size);
  if (!view) {
    const DWORD code = GetLastError();
    ORV_LOG(kTraceError, "[!UT-SDB-I!] MapViewOfFile Failed,code = %u\n",
            static_cast<unsigned>(code));
    mapping_.Reset();
    return code;
  }
  view_.Reset(view, size, true);
  return created_code;
}

bool CSharedDataBase::Open(const char* mapping_name) {
  ORV_TRACE_SCOPE("CSharedDataBase::Open");
  Close();
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, TRUE, mapping_name);
  if (!mapping) {
    ORV_LOG(kTraceInfo, "[!UT-SDB-O!] OpenFileMapping Failed,code = %u\n",
            static_cast<unsigned>(GetLastError()));
    return false;
  }
  mapping_.Reset(mapping);
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (!view) {
    ORV_LOG(kTraceError, "[!UT-SDB-O!] MapViewOfFile Failed,code = %u\n",
            static_cast<unsigned>(GetLastError()));
    mapping_.Reset();
    return false;
  }
  // The creator chose the size; what is mapped is what may be read.
  MEMORY_BASIC_INFORMATION info = {};
  size_t size = 0;
  // RegionSize counts whole pages, so with 4 KiB pages a 12-byte mapping reports 4096. If the
  // query fails, the size stays 0 and bounds-checked readers get nothing.
  if (VirtualQuery(view, &info, sizeof info) == sizeof info) size = info.RegionSize;
  view_.Reset(view, size, false);
  return true;
}

void CSharedDataBase::Close() {
  view_.Reset();
  mapping_.Reset();
}

}  // namespace orv
