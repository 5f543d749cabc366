// The reason for a failed client call, taken from the DLL's own log: the DLL
// reports every failure as 0 and writes its reason as one line into this
// process's important log (logs/<day>/orvlumenclient.dll_<pid>_imp.log beside
// the DLL). Mark before the call; LastNewLine after it gives the last line
// written since, or "" when there is none (logging switched off, say).
#pragma once

#include <cstdint>
#include <string>

namespace orv {

class DllLogTail {
 public:
  DllLogTail() { Mark(); }
  void Mark();
  std::string LastNewLine() const;

 private:
  std::wstring path_;  // empty while the log does not exist yet
  uint64_t size_ = 0;
};

}  // namespace orv
