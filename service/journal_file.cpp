/*
 * Writes each line to a file and flushes it at once, skipping lines while no file is open.
 */
#include "journal_file.h"

#include <cstdio>

namespace orv {

JournalFile::~JournalFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool JournalFile::Open(const std::wstring& path) {
  // A second Open closes the earlier file first.
  if (file_ != nullptr) std::fclose(file_);
  file_ = _wfopen(path.c_str(), L"wb");
  return file_ != nullptr;
}

void JournalFile::Write(const std::string& line) {
  if (file_ == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

}  // namespace orv
