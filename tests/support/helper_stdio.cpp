#include "support/helper_stdio.h"

#include <windows.h>

namespace orv {

void WriteStdout(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
            &written, nullptr);
}

bool ReadStdinLine(std::string* line) {
  line->clear();
  char c = 0;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got == 1) {
    if (c == '\n') return true;
    if (c != '\r') *line += c;
  }
  return !line->empty();
}

}  // namespace orv
