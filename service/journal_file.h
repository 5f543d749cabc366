// The file of the service's request journal: one line per received message,
// flushed at once, so that whoever reads the file after an answer arrived
// finds the request's line there.
#pragma once

#include <cstdio>
#include <string>

namespace orv {

class JournalFile {
 public:
  JournalFile() = default;
  ~JournalFile();
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  // Creates or empties the file; false when it cannot be opened.
  bool Open(const std::wstring& path);
  // The receiving thread: the line and a line break.
  void Write(const std::string& line);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace orv
