// Test support, the helper programs' side of ChildProcess: lines on their
// own standard input and output. Test-only.
#pragma once

#include <string>

namespace orv {

// Writes `text` as it is to standard output.
void WriteStdout(const std::string& text);
// The next line of standard input without its "\r\n"; false at the input's
// end when nothing was read.
bool ReadStdinLine(std::string* line);

}  // namespace orv
