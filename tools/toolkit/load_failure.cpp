#include "toolkit/load_failure.h"

#include <set>
#include <vector>

#include "base/scoped_handle.h"
#include "diag/string_convert.h"

namespace orv {

namespace {

// A DLL file is a few MB; anything much larger is not one.
constexpr uint64_t kMaxFileBytes = 256ull << 20;
// Dependency chains of real DLLs are short; this also ends any cycle.
constexpr int kMaxDepth = 4;

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>* bytes) {
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
      static_cast<uint64_t>(size.QuadPart) > kMaxFileBytes) {
    return false;
  }
  bytes->resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  return bytes->empty() ||
         (ReadFile(file.Get(), bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr) &&
          got == bytes->size());
}

// The folder of `path`, with its last backslash.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Where the loader would find `name` for a DLL in `folder`: that folder (the
// program's, beside which the DLL lies), the system folders, then PATH.
// Empty when it finds none.
std::wstring FindDll(const std::wstring& folder, const std::wstring& name) {
  wchar_t path[MAX_PATH];
  DWORD length = 0;
  if (!folder.empty()) {
    length = SearchPathW(folder.c_str(), name.c_str(), nullptr, MAX_PATH, path, nullptr);
    if (length > 0 && length < MAX_PATH) return std::wstring(path, length);
  }
  length = SearchPathW(nullptr, name.c_str(), nullptr, MAX_PATH, path, nullptr);
  if (length > 0 && length < MAX_PATH) return std::wstring(path, length);
  return L"";
}

// Whether the system has `name` at all for a DLL in `folder`: a file there,
// loaded already, or loadable as data (which runs none of its code). Covers
// the names the system resolves without a file of that name.
bool DllPresent(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && FileExists(folder + name)) return true;
  if (GetModuleHandleW(name.c_str()) != nullptr) return true;
  HMODULE data = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (data == nullptr) return false;
  FreeLibrary(data);
  return true;
}

// The chain of imports from the DLL at `path` down to the first that is not
// found ("a.dll, which needs b.dll"); empty when every import is found.
std::string MissingImportBelow(const std::wstring& folder, const std::wstring& path, int depth,
                               std::set<std::wstring>* seen) {
  PeImports imports;
  if (depth > kMaxDepth || !seen->insert(path).second || !ReadPeFile(path, &imports)) return "";
  for (const std::string& dll : imports.dlls) {
    const std::wstring name = Utf8ToWide(dll.c_str());
    if (!DllPresent(folder, name)) return dll;
  }
  for (const std::string& dll : imports.dlls) {
    const std::wstring found = FindDll(folder, Utf8ToWide(dll.c_str()));
    if (found.empty()) continue;
    const std::string deeper = MissingImportBelow(folder, found, depth + 1, seen);
    if (!deeper.empty()) return dll + ", which needs " + deeper;
  }
  return "";
}

std::string SystemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length ? std::wstring(text, length) : L"";
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return WideToUtf8(message.c_str());
}

}  // namespace

bool ReadPeFile(const std::wstring& path, PeImports* out) {
  std::vector<uint8_t> bytes;
  return ReadWholeFile(path, &bytes) && ReadPeImports(bytes.data(), bytes.size(), out);
}

std::string MissingImport(const std::wstring& path) {
  std::set<std::wstring> seen;
  return MissingImportBelow(FolderOf(path), path, 0, &seen);
}

std::string ExplainLoadFailure(const std::wstring& path, DWORD error) {
  const std::string shown = WideToUtf8(path.c_str());
  const std::string code = " (error " + std::to_string(error) + ")";
  if (!FileExists(path)) {
    return "cannot load " + shown +
           ": there is no such file; orvctl loads the DLL from its own "
           "folder, so put the orvlumenclient.dll of orvctl's build beside it" +
           code;
  }
  PeImports imports;
  const bool image = ReadPeFile(path, &imports);
  if (error == ERROR_BAD_EXE_FORMAT) {
    if (imports.machine != 0 && imports.machine != kOwnMachine) {
      return "cannot load " + shown + ": it is a " + MachineName(imports.machine) +
             " DLL and this orvctl is " + MachineName(kOwnMachine) +
             "; use the orvctl of the DLL's build" + code;
    }
    return "cannot load " + shown + ": it is not a Windows DLL" + code;
  }
  if (error == ERROR_MOD_NOT_FOUND && image) {
    const std::string missing = MissingImport(path);
    if (!missing.empty()) {
      return "cannot load " + shown + ": it needs " + missing +
             ", which is not found (looked beside orvctl, in the system folders and on PATH)" +
             code;
    }
    std::string list;
    for (const std::string& dll : imports.dlls) list += (list.empty() ? "" : ", ") + dll;
    return "cannot load " + shown + ": a DLL it needs is missing, although its imports (" + list +
           ") are all found" + code;
  }
  const std::string text = SystemText(error);
  return "cannot load " + shown + (text.empty() ? "" : ": " + text) + code;
}

}  // namespace orv
