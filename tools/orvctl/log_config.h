// What the DLL makes of the log.config beside it, and the doctor's line
// for it. The DLL reads the file once when it is loaded; its whole content
// must be a level name, so a name followed by a line break (what `echo`
// writes) switches logging off altogether. Platform-free.
#pragma once

#include <string>

namespace orv {

struct LogConfigVerdict {
  enum Kind {
    kAbsent,      // no file: the default level, warnings and worse
    kLevel,       // a level name and nothing else
    kTrailing,    // a level name followed by a line break or blanks: nothing logged
    kByteOrder,   // a level name behind a UTF-8 byte-order mark: nothing logged
    kEmpty,       // nothing logged
    kUnknown,     // no level name: nothing logged
  };
  Kind kind = kAbsent;
  int level = 0;          // the level the DLL logs at (0: none)
  std::string name;       // the level name found, lower-case
  bool line_break = false;  // kTrailing: the tail holds a line break
};

// `content` is the file's bytes, null when there is no file.
LogConfigVerdict JudgeLogConfig(const std::string* content);

// What the verdict means for the user, e.g. "\"debug\": the DLL logs Debug
// lines and everything more severe".
std::string LogConfigText(const LogConfigVerdict& verdict, const std::string* content);

}  // namespace orv
