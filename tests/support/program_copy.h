// Test support: a copy of a program that lies beside the test executable, in
// a new temporary folder of its own, removed with everything in it (the
// copy's logs too) when the object goes. A test chooses what lies beside the
// copy (Put, Write) and how the folder is named (a blank in it, as under
// "C:\Program Files"). Runs on the test's thread. Test-only.
//
//   ProgramCopy copy(L"node_helper.exe", L"orv copy ");
//   ASSERT_TRUE(copy.Ok());
//   ChildProcess child;
//   child.Start(copy.Exe().c_str(), {});
#pragma once

#include <windows.h>

#include <string>

#include "base/module_path.h"
#include "base/scoped_handle.h"

namespace orv {

class ProgramCopy {
 public:
  // `program`: the file name of the program beside the test executable.
  // `folder_prefix`: how the folder's name begins; the process id and a tick
  // count make it unique.
  ProgramCopy(const wchar_t* program, const wchar_t* folder_prefix) : program_(program) {
    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp, length) + folder_prefix + std::to_wstring(GetCurrentProcessId()) +
              L"-" + std::to_wstring(GetTickCount()) + L"\\";
    ok_ = CreateDirectoryW(folder_.c_str(), nullptr) &&
          CopyFileW(PathBesideExe(program_).c_str(), Exe().c_str(), FALSE);
  }
  ~ProgramCopy() { RemoveTree(folder_); }
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  bool Ok() const { return ok_; }
  // The folder's full path, ending in a backslash.
  const std::wstring& Folder() const { return folder_; }
  // The copy's full path.
  std::wstring Exe() const { return folder_ + program_; }

  // Copies `from` (a full path) into the folder as `name`.
  bool Put(const std::wstring& from, const wchar_t* name) {
    return CopyFileW(from.c_str(), (folder_ + name).c_str(), FALSE) != 0;
  }
  // Writes `bytes` into the folder as `name`.
  bool Write(const wchar_t* name, const std::string& bytes) {
    ScopedHandle file(CreateFileW((folder_ + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.Valid() &&
           WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
  }

 private:
  static void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(folder + name + L"\\");
        } else {
          DeleteFileW((folder + name).c_str());
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }

  std::wstring program_;
  std::wstring folder_;
  bool ok_ = false;
};

}  // namespace orv
