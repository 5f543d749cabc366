#include "dll_log_tail.h"

#include <windows.h>

#include <vector>

#include "base/module_path.h"
#include "base/scoped_handle.h"
#include "segment_text.h"

namespace orv {

namespace {

// At most this much of the log's end is read; a reason is one short line.
constexpr uint64_t kTailBytes = 4096;

// The important log of this process in any day folder ("" when none). The
// day is the one on which the process started logging.
std::wstring FindImportantLog() {
  const std::wstring logs = PathBesideExe(L"logs\\");
  const std::wstring name = L"orvlumenclient.dll_" +
                            std::to_wstring(GetCurrentProcessId()) + L"_imp.log";
  WIN32_FIND_DATAW found;
  ScopedFindHandle search(FindFirstFileW((logs + L"*").c_str(), &found));
  if (!search) return L"";
  std::wstring result;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == L'.')
      continue;
    const std::wstring candidate = logs + found.cFileName + L"\\" + name;
    if (GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) {
      result = candidate;
      break;
    }
  } while (FindNextFileW(search.Get(), &found));
  return result;
}

ScopedHandle OpenShared(const std::wstring& path) {
  return ScopedHandle(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

uint64_t FileSize(HANDLE file) {
  LARGE_INTEGER size;
  return GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

}  // namespace

void DllLogTail::Mark() {
  path_ = FindImportantLog();
  size_ = 0;
  if (path_.empty()) return;
  ScopedHandle file = OpenShared(path_);
  if (file) size_ = FileSize(file.Get());
}

std::string DllLogTail::LastNewLine() const {
  const std::wstring path = path_.empty() ? FindImportantLog() : path_;
  if (path.empty()) return "";
  ScopedHandle file = OpenShared(path);
  if (!file) return "";
  const uint64_t size = FileSize(file.Get());
  if (size <= size_) return "";
  const uint64_t from = size - size_ > kTailBytes ? size - kTailBytes : size_;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(from);
  if (!SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN)) return "";
  std::vector<uint8_t> bytes(static_cast<size_t>(size - from));
  DWORD got = 0;
  if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr))
    return "";
  // The last non-empty line, without its line break.
  size_t end = got;
  while (end > 0 && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r')) --end;
  size_t begin = end;
  while (begin > 0 && bytes[begin - 1] != '\n') --begin;
  return PrintableText(bytes.data() + begin, end - begin, 200);
}

}  // namespace orv
